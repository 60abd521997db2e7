// The run record as the built radload keeps it, against the simulator program: several
// RADLOADs appending at once, a file name a spreadsheet would take for a formula, a record
// that cannot be written or is held by another program, and --record-show.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "tests/EndToEnd.h"
#include "tests/HeldRecordLock.h"

namespace {

using testing::kDemoFolder;
using testing::kRadloadPath;
using testing::readFile;
constexpr int kDeadlineMs = 120'000;

// radload in the shop's folder, with a settings file and a data folder of the test's own and
// no device named in its environment.
std::unique_ptr<testing::ProgramRun> radload(const QTemporaryDir& dir, const QStringList& args) {
    auto p = std::make_unique<testing::ProgramRun>(kRadloadPath, args);
    p->set("XDG_CONFIG_HOME", dir.filePath("config")).set("XDG_DATA_HOME", dir.filePath("data"));
    for (const char* name : {"VORLIX_COM1", "VORLIX_COM2", "VORLIX_COM3", "VORLIX_COM4"}) {
        p->unset(name);
    }
    p->unset("DISPLAY").inFolder(dir.path());
    return p;
}

testing::ProgramResult run(const QTemporaryDir& dir, const QStringList& args) {
    return radload(dir, args)->run(kDeadlineMs);
}

void copyDemo(const QTemporaryDir& dir, const QString& as = QStringLiteral("RADIO.OBJ")) {
    QFile::copy(kDemoFolder + "/boot.obj", dir.filePath("boot.obj"));
    QFile::copy(kDemoFolder + "/RADIO.OBJ", dir.filePath(as));
}

// The record's lines after its heading, as bytes.
QList<QByteArray> recordLines(const QString& path) {
    QByteArray text = readFile(path);
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

}  // namespace

class TestRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Eight RADLOADs at once, each a run on a port whose device is missing, into one record
    // that none of them found: one heading, eight whole lines.
    void eightRadloadsAtOnceGiveEightWholeLines() {
        QTemporaryDir dir;
        copyDemo(dir);
        const QString record = dir.filePath("shared/runs.csv");
        std::vector<std::unique_ptr<testing::ProgramRun>> runs;
        for (int i = 0; i < 8; ++i) {
            runs.push_back(radload(
                dir, {"--program", "RADIO.OBJ", "--port",
                      dir.filePath(QStringLiteral("missing-%1").arg(i)), "--record", record}));
        }
        for (auto& r : runs) {
            QVERIFY(r->start());
        }
        for (auto& r : runs) {
            const testing::ProgramResult result = r->finish(kDeadlineMs);
            QVERIFY2(result.exitCode == 2, qPrintable(result.describe()));
        }
        const QList<QByteArray> lines = recordLines(record);
        QCOMPARE(lines.size(), 9);
        QVERIFY(
            lines[0].startsWith("\xEF\xBB\xBF"
                                "Start,End,User,"));
        QStringList ports;
        const QRegularExpression whole(
            "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d,[^\\r]*,stopped,\"?"
            "Stopped "
            "before programming: [^\\r]*,0,0\\r$");
        for (int i = 1; i < 9; ++i) {
            const QString line = QString::fromUtf8(lines[i]);
            QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
            ports << line.section(',', 9, 9);
        }
        ports.sort();
        ports.removeDuplicates();
        QCOMPARE(ports.size(), 8);
    }

    // An object file named as a spreadsheet formula: its name stays text in every field that
    // holds it, and the record's bytes say so.
    void aFormulaForAFileNameStaysText() {
        QTemporaryDir dir;
        const QString name = QStringLiteral("=HYPERLINK(\"x.example\",\"open\").OBJ");
        copyDemo(dir, name);
        testing::Simulator sim;
        const QString device = sim.start({"--report", dir.filePath("report.txt")});
        QVERIFY(!device.isEmpty());
        const testing::ProgramResult r =
            run(dir, {"--program", name, "--port", device, "--no-retain"});
        QCOMPARE(sim.stop().exitCode, 0);
        QVERIFY2(r.exitCode == 0, qPrintable(r.describe()));
        const QList<QByteArray> lines = recordLines(dir.filePath("data/vorlix/radload-runs.csv"));
        QCOMPARE(lines.size(), 2);
        const QByteArray& line = lines[1];
        // The message starts with the name: in quotes, with the apostrophe before it.
        QVERIFY2(line.contains(",done,\"'=HYPERLINK(\"\"x.example\"\",\"\"open\"\").OBJ "
                               "programmed on " +
                               device.toUtf8() + ", "),
                 line.constData());
        // The absolute name starts with the folder: quoted for its quotes and comma alone.
        QVERIFY2(line.contains(",\"" + dir.path().toUtf8() +
                               "/=HYPERLINK(\"\"x.example\"\",\"\"open\"\").OBJ\","),
                 line.constData());
        QVERIFY(!line.contains(",=") && !line.contains(",\"="));
    }

    // A record that cannot be written is said once on the error stream and changes no exit
    // status, of a run that was done or of one that failed.
    void anUnwritableRecordChangesNoExitStatus_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("--record names a folder") << "folder";
        QTest::newRow("the data folder cannot be made") << "data";
    }
    void anUnwritableRecordChangesNoExitStatus() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        copyDemo(dir);
        QStringList record;
        if (how == "folder") {
            QVERIFY(QDir().mkpath(dir.filePath("runs.csv")));
            record = QStringList{"--record", dir.filePath("runs.csv")};
        } else {
            // XDG_DATA_HOME is a file: no folder can be made in it.
            QFile f(dir.filePath("data"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        testing::Simulator sim;
        const QString device = sim.start();
        QVERIFY(!device.isEmpty());
        const testing::ProgramResult done =
            run(dir, QStringList{"--program", "RADIO.OBJ", "--port", device} + record);
        sim.stop();
        QVERIFY2(done.exitCode == 0, qPrintable(done.describe()));
        QCOMPARE(done.err.count("The run record"), 1);
        QVERIFY2(done.err.contains("cannot be written"), qPrintable(done.err));
        const testing::ProgramResult failed = run(
            dir, QStringList{"--program", "RADIO.OBJ", "--port", dir.filePath("no-such")} + record);
        QVERIFY2(failed.exitCode == 2, qPrintable(failed.describe()));
        QCOMPARE(failed.err.count("The run record"), 1);
    }

    // A record that another program holds is waited for a few seconds; held for longer, the
    // run says that its line is not in it, and ends with its own exit status.
    void aRecordHeldByAnotherProgramIsSaid() {
        QTemporaryDir dir;
        copyDemo(dir);
        const QString record = dir.filePath("runs.csv");
        const QString missing = dir.filePath("no-such");
        const QStringList args{"--program", "RADIO.OBJ", "--port", missing, "--record", record};
        QCOMPARE(run(dir, args).exitCode, 2);
        testing::HeldRecordLock lock(record);
        QVERIFY(lock.held());
        const testing::ProgramResult held = run(dir, args);
        QVERIFY2(held.exitCode == 2, qPrintable(held.describe()));
        // Before the run's last line, as every message of the record.
        const QStringList said = held.err.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(said.size() >= 2 &&
                     said[said.size() - 2] == "RadLoad: The run record " + record +
                                                  " is held by another program: the run on " +
                                                  missing + " is not recorded in it" &&
                     said.back().startsWith("RadLoad: Stopped before programming: "),
                 qPrintable(held.err));
        lock.release();
        QCOMPARE(recordLines(record).size(), 2);
    }

    // --record-show prints the last runs as a table; a wrong number is a wrong command line.
    void recordShowPrintsTheLastRuns() {
        QTemporaryDir dir;
        copyDemo(dir);
        const testing::ProgramResult none = run(dir, {"--record-show"});
        QCOMPARE(none.exitCode, 0);
        QVERIFY2(none.out.startsWith("No run is recorded in "), qPrintable(none.out));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(run(dir, {"--program", "RADIO.OBJ", "--port",
                               dir.filePath(QStringLiteral("no-such-%1").arg(i))})
                         .exitCode,
                     2);
        }
        const testing::ProgramResult shown = run(dir, {"--record-show", "2"});
        QVERIFY2(shown.exitCode == 0, qPrintable(shown.describe()));
        const QStringList lines = shown.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("end "));
        QVERIFY2(lines[1].contains(dir.filePath("no-such-1")) &&
                     lines[2].contains(dir.filePath("no-such-2")),
                 qPrintable(shown.out));
        QCOMPARE(run(dir, {"--record-show", "0"}).exitCode, 64);
        QCOMPARE(run(dir, {"--record-show", "--program", "RADIO.OBJ"}).exitCode, 64);
    }
};

QTEST_GUILESS_MAIN(TestRecord)
#include "test_record.moc"
