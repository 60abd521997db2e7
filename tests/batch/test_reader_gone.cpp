// RADLOAD from the terminal with its output on a pipe whose reader goes away after the first
// line, as in `radload --program FILE | head -1`: the built program as a child process against
// simulated radio programs, in real time. The run goes on to its own end: every page written,
// the radio switched off, the port closed and its lock gone, the trace complete and the exit
// status the run's own. Only the lines are lost, and standard error, while it serves, says so.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/EndToEnd.h"

namespace {

using testing::kDemoFolder;
using testing::kRadloadPath;
using testing::ProgramRun;
using testing::readFile;
using Outputs = testing::ProgramRun::Outputs;
constexpr int kDeadlineMs = 120'000;
constexpr int kPages = 12;

// Pages 0 to kPages - 1, each with contents of its own.
QByteArray objectFile() {
    QByteArray text;
    for (int address = 0; address < kPages * image::kPageSize; address += 16) {
        QByteArray data;
        for (int i = 0; i < 16; ++i) {
            data += static_cast<char>((address / image::kPageSize) * 29 + (address + i) * 5);
        }
        text += testing::hexRecord(address, data);
    }
    return text + ":00000001FF\r\n";
}

// The lock file QSerialPort keeps for device while it holds it.
bool lockFileLeft(const QString& device) {
    QString name = device.mid(QStringLiteral("/dev/").size());
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QFile::exists("/run/lock/LCK.." + name) || QFile::exists("/var/lock/LCK.." + name);
}

}  // namespace

class TestReaderGone : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runGoesOnToItsEnd_data() {
        QTest::addColumn<int>("radios");
        QTest::addColumn<bool>("errorsToo");  // standard error on the same pipe
        QTest::newRow("one radio, standard output") << 1 << false;
        QTest::newRow("one radio, standard output and error") << 1 << true;
        QTest::newRow("bench, standard output") << 2 << false;
        QTest::newRow("bench, standard output and error") << 2 << true;
    }
    void runGoesOnToItsEnd() {
        QFETCH(int, radios);
        QFETCH(bool, errorsToo);

        QTemporaryDir dir;
        QVERIFY(QFile::copy(kDemoFolder + "/boot.obj", dir.filePath("boot.obj")));
        QVERIFY(QDir(dir.path()).mkdir("config"));
        {
            QFile f(dir.filePath("RADIO.OBJ"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(objectFile());
        }
        std::vector<std::unique_ptr<testing::Simulator>> sims;
        QStringList args{"--program", dir.filePath("RADIO.OBJ"), "--no-retain", "--trace",
                         dir.filePath(radios > 1 ? "trace-%p.txt" : "trace.txt")};
        QStringList devices;
        for (int i = 0; i < radios; ++i) {
            sims.push_back(std::make_unique<testing::Simulator>());
            const QString device =
                sims.back()->start({"--flash-out", dir.filePath(QStringLiteral("flash%1").arg(i)),
                                    "--report", dir.filePath(QStringLiteral("report%1").arg(i))});
            QVERIFY(device.startsWith("/dev/"));
            devices << device;
            args << "--port" << device;
        }

        ProgramRun radload(kRadloadPath, args);
        radload.set("XDG_CONFIG_HOME", dir.filePath("config"))
            .set("XDG_DATA_HOME", dir.filePath("data"))
            .unset("DISPLAY")
            .inFolder(dir.path())
            .readBy("head", {"-1"}, errorsToo ? Outputs::StandardAndErrors : Outputs::Standard);
        for (const char* name : {"VORLIX_COM1", "VORLIX_COM2", "VORLIX_COM3", "VORLIX_COM4"}) {
            radload.unset(name);
        }
        const testing::ProgramResult r = radload.run(kDeadlineMs);
        QVERIFY2(r.exitCode == 0, qPrintable(r.describe()));
        // The reader had its line: the first one of the run.
        QVERIFY2(r.out.count('\n') == 1 && r.out.contains("programming "), qPrintable(r.out));
        if (!errorsToo) {
            QCOMPARE(r.err, QStringLiteral("radload: Cannot write to standard output: Broken "
                                           "pipe; the run goes on, its lines are dropped\n"));
        }

        const testing::ExpectedFlash want(objectFile());
        QVERIFY(want.loaded);
        for (int i = 0; i < radios; ++i) {
            QVERIFY2(!lockFileLeft(devices[i]), qPrintable(devices[i]));
            QCOMPARE(sims[static_cast<std::size_t>(i)]->stop().exitCode, 0);
            const QString report =
                QString::fromLocal8Bit(readFile(dir.filePath(QStringLiteral("report%1").arg(i))));
            QCOMPARE(testing::pagesStored(report), want.pages);
            QVERIFY2(report.contains("violations: 0\n"), qPrintable(report));
            const QString difference =
                want.differenceFrom(readFile(dir.filePath(QStringLiteral("flash%1").arg(i))));
            QVERIFY2(difference.isEmpty(), qPrintable(difference));

            // The trace to its end: the radio switched off, then the port closed.
            const QString tracePath =
                radios > 1 ? dir.filePath("trace-" + devices[i].mid(1).replace('/', '_') + ".txt")
                           : dir.filePath("trace.txt");
            const QString trace = QString::fromLocal8Bit(readFile(tracePath));
            QVERIFY2(trace.contains(QRegularExpression(
                         "  line DTR set \\(radio power off\\)[^\\n]*\\n(.*\\n)*.*  line RTS set "
                         "\\(boot mode off\\)[^\\n]*\\n(.*\\n)*.*  close port\\n.*  end of "
                         "trace\\n$")),
                     qPrintable(trace.right(1000)));
        }
    }
};

QTEST_GUILESS_MAIN(TestReaderGone)
#include "test_reader_gone.moc"
