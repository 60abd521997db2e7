// Ctrl-C, a kill and a hang-up during the pages of a run from the terminal: the built program
// as a child process against the simulated radio program, in real time. Each stops the run
// the way Cancel does: the radio switched off, the port closed (a new run opens it at once),
// the trace told why, and nothing sent after the stop.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "tests/EndToEnd.h"

namespace {

using testing::kDemoFolder;
using testing::kRadloadPath;
constexpr int kDeadlineMs = 60'000;

QString readText(const QString& path) {
    return QString::fromLocal8Bit(testing::readFile(path));
}

}  // namespace

class TestSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalStopsTheRunLikeCancel_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("twice");  // a second one while the stop runs
        QTest::newRow("Ctrl-C") << int(SIGINT) << "SIGINT" << false;
        QTest::newRow("Ctrl-C twice") << int(SIGINT) << "SIGINT" << true;
        QTest::newRow("kill") << int(SIGTERM) << "SIGTERM" << false;
        QTest::newRow("hang-up") << int(SIGHUP) << "SIGHUP" << false;
    }
    void signalStopsTheRunLikeCancel() {
        QFETCH(int, signal);
        QFETCH(QString, name);
        QFETCH(bool, twice);

        QTemporaryDir dir;
        QFile::copy(kDemoFolder + "/boot.obj", dir.filePath("boot.obj"));
        QFile::copy(kDemoFolder + "/RADIO.OBJ", dir.filePath("RADIO.OBJ"));
        QFile one(dir.filePath("ONE.OBJ"));
        QVERIFY(one.open(QIODevice::WriteOnly));
        one.write(":101000000102030405060708090A0B0C0D0E0F1058\r\n:00000001FF\r\n");
        one.close();
        testing::Simulator sim;
        const QString device = sim.start({"--report", dir.filePath("report.txt")});
        QVERIFY(!device.isEmpty());

        // radload on the radio, in the folder, with a settings folder of its own.
        const auto prepare = [&](testing::ProgramRun& radload) {
            radload.set("VORLIX_COM1", device)
                .set("XDG_CONFIG_HOME", dir.filePath("config"))
                .set("XDG_DATA_HOME", dir.filePath("data"))
                .unset("DISPLAY")
                .inFolder(dir.path());
        };
        testing::ProgramRun radload(
            kRadloadPath, {"--program", dir.filePath("RADIO.OBJ"), "--no-retain", "--trace",
                           dir.filePath("trace.txt")});
        prepare(radload);
        QVERIFY(radload.start());

        // Mid-pages: the progress line of the first tenth.
        QVERIFY(radload.waitForOutput("10%", kDeadlineMs));
        radload.sendSignal(signal);
        if (twice) {
            radload.sendSignal(signal);
        }
        const testing::ProgramResult stopped = radload.finish(10'000);
        QVERIFY2(stopped.exitCode == 128 + signal, qPrintable(stopped.describe()));

        // One line names the signal and where the run was.
        const QString& err = stopped.err;
        const auto last =
            QRegularExpression(
                QStringLiteral("RadLoad: Cancelled at page (\\d+): %1 received\\n$").arg(name))
                .match(err);
        QVERIFY2(last.hasMatch(), qPrintable(err));
        const int page = last.captured(1).toInt();

        // The trace says why, then the radio is switched off and the port closed; no byte
        // goes out after the stop.
        const QString trace = readText(dir.filePath("trace.txt"));
        const int stop =
            trace.indexOf(QStringLiteral("stop %1 received at page %2").arg(name).arg(page));
        QVERIFY2(stop > 0, qPrintable(trace.right(2000)));
        const QString after = trace.mid(stop);
        QVERIFY2(!after.contains("PC>"), qPrintable(after));
        const int dtr = after.indexOf("DTR set (radio power off)");
        const int rts = after.indexOf("RTS set (boot mode off)");
        const int close = after.indexOf("close port");
        QVERIFY2(dtr > 0 && rts > dtr && close > rts, qPrintable(after));

        // The port is free at once: a new run programs the radio.
        testing::ProgramRun again(kRadloadPath,
                                  {"--program", dir.filePath("ONE.OBJ"), "--no-retain"});
        prepare(again);
        const testing::ProgramResult second = again.run(kDeadlineMs);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));

        QCOMPARE(sim.stop().exitCode, 0);
        const QString report = readText(dir.filePath("report.txt"));
        QVERIFY2(report.contains("violations: 0"), qPrintable(report));
        // The stopped run's pages all lie at or below the page it stopped at; the second run
        // starts again from the first.
        QVERIFY(report.contains(QRegularExpression("pages written: \\d+\\n")));
        const QList<int> written = testing::pagesStored(report);
        int previous = -1;
        for (const int p : written) {
            if (p <= previous) {
                break;  // the second run
            }
            QVERIFY2(p <= page, qPrintable(report));
            previous = p;
        }
    }
};

QTEST_GUILESS_MAIN(TestSignals)
#include "test_signals.moc"
