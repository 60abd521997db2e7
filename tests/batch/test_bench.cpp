// A bench of radios from one command: the built program as a child process against three
// simulated radio programs at once, in real time. One radio's fault stops only that radio.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/EndToEnd.h"

namespace {

using testing::kDemoFolder;
using testing::kRadloadPath;
using testing::readFile;
constexpr int kDeadlineMs = 120'000;

// radload in dir, with no device named in its environment.
void inShop(testing::ProgramRun& p, const QTemporaryDir& dir) {
    p.set("XDG_CONFIG_HOME", dir.filePath("config"));
    p.set("XDG_DATA_HOME", dir.filePath("data"));
    for (const char* name : {"VORLIX_COM1", "VORLIX_COM2", "VORLIX_COM3", "VORLIX_COM4"}) {
        p.unset(name);
    }
    p.unset("DISPLAY").inFolder(dir.path());
}

testing::ProgramResult radload(const QTemporaryDir& dir, const QStringList& args,
                               testing::CallSite at = testing::CallSite::here()) {
    testing::ProgramRun p(kRadloadPath, args);
    inShop(p, dir);
    return p.run(kDeadlineMs, at);
}

}  // namespace

class TestBench : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three radios, the second of which stops acknowledging page 20: the other two end with
    // their flash equal to the file, the run ends with the faulty radio's status, and the
    // table names all three.
    void threeRadiosOneFaulty() {
        QTemporaryDir dir;
        QFile::copy(kDemoFolder + "/boot.obj", dir.filePath("boot.obj"));
        QFile::copy(kDemoFolder + "/RADIO.OBJ", dir.filePath("RADIO.OBJ"));
        testing::Simulator sims[3];
        QStringList devices;
        for (int i = 0; i < 3; ++i) {
            QStringList args{"--flash-out", dir.filePath(QStringLiteral("flash%1.bin").arg(i)),
                             "--report", dir.filePath(QStringLiteral("report%1.txt").arg(i))};
            if (i == 1) {
                args << "--fault"
                     << "no-data-ack=20";
            }
            devices << sims[i].start(args);
            QVERIFY(!devices.back().isEmpty());
        }

        const testing::ProgramResult r =
            radload(dir, {"--program", dir.filePath("RADIO.OBJ"), "--no-retain", "--port",
                          devices[0], "--port", devices[1], "--port", devices[2], "--trace",
                          dir.filePath("trace-%p.txt")});
        for (testing::Simulator& sim : sims) {
            QCOMPARE(sim.stop().exitCode, 0);
        }
        QVERIFY2(r.exitCode == 6,
                 qPrintable(QString("status %1\n%2%3").arg(r.exitCode).arg(r.out, r.err)));

        const testing::ExpectedFlash want(readFile(dir.filePath("RADIO.OBJ")));
        QVERIFY(want.loaded);
        const QByteArray& expected = want.flash;
        QCOMPARE(readFile(dir.filePath("flash0.bin")), expected);
        QCOMPARE(readFile(dir.filePath("flash2.bin")), expected);
        QVERIFY(readFile(dir.filePath("flash1.bin")) != expected);
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(readFile(dir.filePath(QStringLiteral("report%1.txt").arg(i)))
                         .contains("violations: 0"),
                     qPrintable(QString::number(i)));
        }

        // Each radio's lines carry its port; the faulty one's messages too.
        for (const QString& d : devices) {
            QVERIFY2(r.out.contains(d + ": programming "), qPrintable(r.out));
        }
        QVERIFY2(r.err.contains("RadLoad: " + devices[1] + ": Time out error 2!"),
                 qPrintable(r.err));
        // The table: a heading, then one row each, in the order given.
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        const int head = lines.indexOf(QRegularExpression("^port +device +outcome +pages +time$"));
        QVERIFY2(head >= 0 && head == lines.size() - 4, qPrintable(r.out));
        const QRegularExpression done("^(\\S+) +(\\S+) +done +(\\d+) +\\d+:\\d\\d$");
        const auto first = done.match(lines[head + 1]);
        const auto third = done.match(lines[head + 3]);
        QCOMPARE(first.captured(1), devices[0]);
        QCOMPARE(first.captured(2), devices[0]);
        QCOMPARE(third.captured(1), devices[2]);
        QVERIFY(first.captured(3).toInt() > 0);
        QCOMPARE(third.captured(3), first.captured(3));
        QVERIFY2(lines[head + 2].contains(QRegularExpression(
                     "^" + QRegularExpression::escape(devices[1]) +
                     " +\\S+ +Stopped at page 20: Time out error 2! +\\d+ +\\d+:\\d\\d$")),
                 qPrintable(lines[head + 2]));

        // A trace of its own for each radio, named for its port.
        for (const QString& d : devices) {
            QString name = d.mid(1);
            name.replace('/', '_');
            QVERIFY2(QFile::exists(dir.filePath("trace-" + name + ".txt")), qPrintable(name));
        }
    }

    // With two or more ports a trace must have a name of its own for each radio.
    void commandLine() {
        QTemporaryDir dir;
        const testing::ProgramResult r = radload(
            dir, {"--program", "X.OBJ", "--port", "COM1", "--port", "COM2", "--trace", "t.txt"});
        QCOMPARE(r.exitCode, 64);
        QVERIFY2(r.err.contains("%p"), qPrintable(r.err));
        const testing::ProgramResult twice =
            radload(dir, {"--program", "X.OBJ", "--port", "COM1", "--port", "COM1"});
        QCOMPARE(twice.exitCode, 64);
        QVERIFY2(twice.err.contains("--port COM1 is given twice"), qPrintable(twice.err));
        const testing::ProgramResult oneTrace =
            radload(dir, {"--program", "X.OBJ", "--port", "/dev/a_b", "--port", "/dev/a/b",
                          "--trace", "t-%p.txt"});
        QCOMPARE(oneTrace.exitCode, 64);
        QVERIFY2(oneTrace.err.contains("--port /dev/a_b and --port /dev/a/b would write one trace "
                                       "file, t-dev_a_b.txt"),
                 qPrintable(oneTrace.err));
        QVERIFY(!QFile::exists(dir.filePath("t-dev_a_b.txt")));
    }
};

QTEST_GUILESS_MAIN(TestBench)
#include "test_bench.moc"
