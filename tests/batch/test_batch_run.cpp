// Batch mode as a view of the programming engine, in the test's own process on virtual time:
// no window is made, and the exit status comes from how the run ended, not from what it said.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "loader/RunEnd.h"
#include "platform/Dialogs.h"
#include "platform/VirtualScheduler.h"
#include "programmer/BatchRun.h"
#include "programmer/Bench.h"
#include "programmer/CommandLine.h"
#include "programmer/OutputStream.h"
#include "programmer/PortListing.h"
#include "programmer/RunOutput.h"
#include "programmer/RunRecord.h"
#include "programmer/StreamDialogs.h"
#include "radiosim/RadioModel.h"
#include "radiosim/SimulatedDriver.h"
#include "serial/LineTrace.h"
#include "tests/FaultyDriver.h"
#include "tests/HeldRecordLock.h"
#include "tests/Skip.h"
#include "tests/image/HexRecords.h"

using loader::RunOutcome;
using programmer::BatchExit;

Q_DECLARE_METATYPE(loader::RunOutcome)

namespace {

// A stream the test reads back.
struct Capture {
    std::FILE* file = std::tmpfile();
    ~Capture() { std::fclose(file); }
    QString text() const {
        std::fflush(file);
        std::rewind(file);
        QByteArray all;
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) {
            all.append(buf, static_cast<qsizetype>(n));
        }
        return QString::fromLocal8Bit(all);
    }
};

struct BatchRig {
    Capture out;
    Capture err;
    programmer::StreamDialogs dialogs{QStringLiteral("RadLoad"), err.file};
    platform::VirtualScheduler scheduler{&dialogs};
    radiosim::RadioModel radio;
    radiosim::SimulatedDriver driver{scheduler, radio};
    testing::FaultyDriver faults{driver};
    // In front of the radio as --trace puts it; with no file it passes everything on.
    serial::LineTrace trace;
    programmer::BatchRun run{scheduler, trace, dialogs, out.file};
    QTemporaryDir dir;
    QString oldCwd = QDir::currentPath();
    bool traced;

    explicit BatchRig(std::FILE* traceFile = nullptr, const QString& traceName = {})
        : trace(faults, traceFile, QStringLiteral("RADLOAD"), traceName),
          traced(traceFile != nullptr) {
        trace.setFailureReport(err.file, QStringLiteral("radload"));
        std::string boot;
        for (int a = 0; a < 770; a += 10) {
            boot += hexrec::data(static_cast<std::uint16_t>(a), hexrec::bytes(10, a & 0xFF)) + "\n";
        }
        write("boot.obj", boot + hexrec::endOfFile() + "\n");
        write("ONE.OBJ",
              hexrec::data(0x0100, hexrec::bytes(16, 0x40)) + "\n" + hexrec::endOfFile() + "\n");
    }
    ~BatchRig() { QDir::setCurrent(oldCwd); }

    void write(const QString& name, const std::string& text) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    int programs(const QString& name) {
        programmer::CommandLine cmd;
        cmd.programFile = dir.filePath(name);
        cmd.retain = false;
        if (!run.start(cmd, dir.filePath(QStringLiteral("config/RADLOAD.INI")),
                       traced ? &trace : nullptr)) {
            return run.exitStatus();
        }
        scheduler.advanceUntil([this] { return run.isFinished(); }, 60'000);
        return run.isFinished() ? run.exitStatus() : -1;
    }
};

// What a run gives its output and its dialogs, in the order it gives it.
struct Transcript : programmer::RunOutput, platform::Dialogs {
    QStringList said;
    void line(const QString& text) override { said << "line " + text; }
    void progress(const QString&, int) override { said << QStringLiteral("progress"); }
    void beforeMessage() override { said << QStringLiteral("make way"); }
    void errorBox(const QString& text) override { said << "message " + text; }
    void showMessage(const QString& text) override { said << "message " + text; }
    void reportError(const QString& text) override { said << "message " + text; }
};

}  // namespace

class TestBatchRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The status of each way a run ends. The message beside it plays no part: the same
    // outcome gives the same status whatever was said, or if nothing was.
    void exitStatusComesFromTheOutcome_data() {
        QTest::addColumn<RunOutcome>("outcome");
        QTest::addColumn<int>("status");
        QTest::newRow("done") << RunOutcome::Done << 0;
        QTest::newRow("port") << RunOutcome::Port << 2;
        QTest::newRow("no response") << RunOutcome::NoResponse << 3;
        QTest::newRow("boot file") << RunOutcome::BootFile << 4;
        QTest::newRow("object file") << RunOutcome::ObjectFile << 5;
        QTest::newRow("time-out") << RunOutcome::Timeout << 6;
        QTest::newRow("cancelled") << RunOutcome::Cancelled << 1;
        QTest::newRow("other") << RunOutcome::Other << 1;
    }
    void exitStatusComesFromTheOutcome() {
        QFETCH(RunOutcome, outcome);
        QFETCH(int, status);
        for (const QString& said :
             {QStringLiteral("Time outx"), QStringLiteral("VORLIX "), QStringLiteral("Boot file"),
              QStringLiteral("allocat"), QString()}) {
            loader::RunEnd end;
            end.outcome = outcome;
            end.message = said;
            QCOMPARE(programmer::exitStatus(end.outcome), status);
        }
    }

    // A whole run with no window: the radio gets the page, the run its status and lines.
    void programsWithoutAWindow() {
        BatchRig r;
        QCOMPARE(r.programs(QStringLiteral("ONE.OBJ")), BatchExit::kDone);
        QCOMPARE(r.radio.pagesWritten(), std::vector<int>({2}));
        const QString out = r.out.text();
        QVERIFY2(out.contains("through COM1\nLoading boot code\nReady for Programming\n"
                              "programming, confirmed\n"),
                 qPrintable(out));
        QVERIFY2(out.contains(QRegularExpression("page 511/511 +100%")), qPrintable(out));
        // Its last line says how it ended.
        QVERIFY2(out.endsWith("done\nONE.OBJ programmed on COM1, 1 page, 0:07\n"), qPrintable(out));
        QVERIFY(r.err.text().isEmpty());
        QVERIFY(r.radio.dtrSet());
        QVERIFY(!r.driver.isOpen());
        // The settings file is read, never written.
        QVERIFY(!QFile::exists(r.dir.filePath("config/RADLOAD.INI")));
    }

    // The time left in the progress lines comes from the pages still to be written, not from
    // the page number: a page that is not marked takes one step, a marked one about 17. Each
    // line's estimate lies within a second of what the run then took.
    void remainingTimeFollowsThePagesLeft_data() {
        QTest::addColumn<int>("first");  // the first marked page
        QTest::addColumn<int>("step");   // between marked pages
        QTest::addColumn<int>("count");
        QTest::newRow("pages at the start") << 0 << 1 << 10;
        QTest::newRow("pages at the end") << 500 << 1 << 10;
        QTest::newRow("pages all over") << 0 << 50 << 11;
    }
    void remainingTimeFollowsThePagesLeft() {
        QFETCH(int, first);
        QFETCH(int, step);
        QFETCH(int, count);
        BatchRig r;
        std::string file;
        for (int i = 0; i < count; ++i) {
            // 127 bytes: the page of the address just past the record is the same page.
            const int page = first + i * step;
            file +=
                hexrec::data(static_cast<std::uint16_t>(page * 128), hexrec::bytes(16, 1)) + "\n";
        }
        r.write("SPARSE.OBJ", file + hexrec::endOfFile() + "\n");
        QCOMPARE(r.programs(QStringLiteral("SPARSE.OBJ")), BatchExit::kDone);
        const QString out = r.out.text();
        const auto seconds = [](const QString& clock) {
            return clock.section(':', 0, 0).toInt() * 60 + clock.section(':', 1, 1).toInt();
        };
        const QRegularExpression progress(QStringLiteral(
            "page +\\d+/511 +\\d+%  elapsed (\\d+:\\d\\d)  remaining (\\d+:\\d\\d)"));
        QList<std::pair<int, int>> lines;  // elapsed, remaining
        for (auto it = progress.globalMatch(out); it.hasNext();) {
            const auto m = it.next();
            lines.push_back({seconds(m.captured(1)), seconds(m.captured(2))});
        }
        QCOMPARE(lines.size(), 11);
        const int total = lines.last().first;  // at 100 %
        for (const auto& [elapsed, remaining] : lines) {
            QVERIFY2(std::abs(total - elapsed - remaining) <= 1, qPrintable(out));
        }
    }

    // The status the engine's end gives, for a run that stops and one that closes by itself.
    void stopsGiveTheEnginesOutcome_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no header acknowledge") << "no-header-ack" << 6 << "Time out error 1!";
        QTest::newRow("wrong handshake") << "wrong-handshake" << 3 << "VORLIX does not respond";
        QTest::newRow("wrong wake reply")
            << "wrong-wake-reply" << 3 << "Unexpected reply 0x5A from VORLIX";
    }
    void stopsGiveTheEnginesOutcome() {
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(QString, message);
        BatchRig r;
        r.radio.setFault(*radiosim::faultFromName(fault.toStdString()), 2);
        QCOMPARE(r.programs(QStringLiteral("ONE.OBJ")), status);
        QCOMPARE(programmer::exitStatus(r.run.engine().end()->outcome), status);
        // Why it stopped is a message: on the error stream, and the output's last line is
        // no failure of its own.
        QVERIFY2(r.err.text().contains(message), qPrintable(r.err.text()));
        QVERIFY2(!r.out.text().contains(message), qPrintable(r.out.text()));
        QVERIFY2(r.err.text().endsWith("RadLoad: Stopped before programming: " + message.toUtf8() +
                                       "\n") ||
                     r.err.text().contains("RadLoad: Stopped at page 2: " + message),
                 qPrintable(r.err.text()));
        QVERIFY(r.radio.dtrSet());
        QVERIFY(!r.driver.isOpen());
    }

    // Every way the boot file fails gives its one status, however the message begins.
    void bootFileEndsGiveItsStatus_data() {
        QTest::addColumn<QString>("boot");  // "missing", "folder" or the file's text
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing"
                                 << "Boot file not found";
        QTest::newRow("a folder") << "folder"
                                  << "Cannot open the boot file boot.obj: ";
        QTest::newRow("bad checksum")
            << QString::fromStdString(":0300000001020300\n") << "Boot file Checksum failiure";
    }
    void bootFileEndsGiveItsStatus() {
        QFETCH(QString, boot);
        QFETCH(QString, message);
        BatchRig r;
        QVERIFY(QFile::remove(r.dir.filePath("boot.obj")));
        if (boot == QLatin1String("folder")) {
            QVERIFY(QDir(r.dir.path()).mkdir("boot.obj"));
        } else if (boot != QLatin1String("missing")) {
            r.write("boot.obj", boot.toStdString());
        }
        QCOMPARE(r.programs(QStringLiteral("ONE.OBJ")), BatchExit::kBootFile);
        QVERIFY2(r.err.text().contains(message), qPrintable(r.err.text()));
        QVERIFY(r.radio.bootCode().empty());
        QVERIFY(r.radio.pagesWritten().empty());
        QVERIFY(r.radio.dtrSet());
        QVERIFY(!r.driver.isOpen());
    }

    // A damaged file is refused before the port is opened, with the page write's message.
    void damagedFileNeverReachesThePort() {
        BatchRig r;
        r.write("BAD.OBJ", hexrec::data(0x0100, hexrec::bytes(16, 0x40)) + "\n:1001100000\n");
        QCOMPARE(r.programs(QStringLiteral("BAD.OBJ")), BatchExit::kObjectFile);
        QVERIFY(r.faults.records().empty());
        QVERIFY2(r.err.text().contains("BAD.OBJ line 2: ") &&
                     r.err.text().contains("Nothing was sent to the radio."),
                 qPrintable(r.err.text()));
        QVERIFY(!r.out.text().contains("Loading boot code"));
    }

    // Every run that touched the radio is one line of the record, made before the run's last
    // line, with its outcome, pages and the hash of the file; a file refused before the port
    // opened touched no radio and leaves none. The exit status is the run's.
    void eachRunThatTouchedTheRadioIsALineOfTheRecord_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");  // empty: no line
        QTest::addColumn<int>("pages");
        QTest::newRow("done") << "" << 0 << "done" << 1;
        QTest::newRow("time-out") << "no-data-ack" << 6 << "stopped" << 0;
        QTest::newRow("port refused") << "port" << 2 << "stopped" << 0;
        QTest::newRow("signal") << "signal" << 143 << "cancelled" << 0;
        QTest::newRow("damaged file") << "damaged" << 5 << "" << 0;
    }
    void eachRunThatTouchedTheRadioIsALineOfTheRecord() {
        QFETCH(QString, setup);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        QFETCH(int, pages);
        BatchRig r;
        programmer::RunRecord record(r.dir.filePath("data/runs.csv"));
        r.run.setRecord(&record);
        QString lastLineWhenRecorded;
        connect(&record, &programmer::RunRecord::appended, &record,
                [&] { lastLineWhenRecorded = r.out.text() + r.err.text(); });
        if (setup == "no-data-ack") {
            r.radio.setFault(radiosim::Fault::NoDataAck, 2);
        } else if (setup == "port") {
            r.faults.fail(testing::FaultyDriver::Call::OpenComm,
                          serial::CommError(serial::CommError::Code::Busy));
        } else if (setup == "signal") {
            connect(&r.run.engine(), &loader::ProgrammingEngine::readyForProgramming, &r.run,
                    [&] { r.run.stopBySignal(SIGTERM); });
        } else if (setup == "damaged") {
            r.write("ONE.OBJ", hexrec::data(0x0100, hexrec::bytes(16, 0x40)) + "\n:1001100000\n");
        }
        QCOMPARE(r.programs(QStringLiteral("ONE.OBJ")), status);
        const std::vector<QStringList> lines = record.read().lines;
        if (outcome.isEmpty()) {
            QVERIFY(lines.empty());
            return;
        }
        QCOMPARE(lines.size(), std::size_t(1));
        const QStringList& f = lines[0];
        QCOMPARE(f[programmer::RunRecord::Outcome], outcome);
        QCOMPARE(f[programmer::RunRecord::PagesWritten], QString::number(pages));
        QCOMPARE(f[programmer::RunRecord::ObjectFile],
                 QDir::toNativeSeparators(r.dir.filePath("ONE.OBJ")));
        QCOMPARE(f[programmer::RunRecord::ObjectFileSha256],
                 programmer::RunRecord::fileSha256(r.dir.filePath("ONE.OBJ")));
        QCOMPARE(f[programmer::RunRecord::Retain], QString("off"));
        QCOMPARE(f[programmer::RunRecord::Port], QString("COM1"));
        // In the record before the run said how it ended.
        const QString summary = r.run.end()->summary();
        QVERIFY2(!lastLineWhenRecorded.contains(summary), qPrintable(lastLineWhenRecorded));
        QVERIFY((r.out.text() + r.err.text()).contains(summary));
    }

    // A record that cannot be written changes no run and no exit status: it is said once on
    // the error stream, before the run's last line, and the runs go on.
    void anUnwritableRecordChangesNoRun() {
        BatchRig r;
        QVERIFY(QDir().mkpath(r.dir.filePath("data/runs.csv")));
        programmer::RunRecord record(r.dir.filePath("data/runs.csv"));
        r.run.setRecord(&record);
        int said = 0;
        connect(&r.run, &programmer::BatchRun::recordProblem, &r.run, [&](const QString& text) {
            ++said;
            r.dialogs.showMessage(text);
        });
        QCOMPARE(r.programs(QStringLiteral("ONE.OBJ")), BatchExit::kDone);
        QCOMPARE(said, 1);
        QVERIFY2(r.err.text().startsWith("RadLoad: The run record ") &&
                     r.err.text().contains(" cannot be written: it is a directory, not a file"),
                 qPrintable(r.err.text()));
        QVERIFY(r.out.text().endsWith("ONE.OBJ programmed on COM1, 1 page, 0:07\n"));
        QCOMPARE(r.radio.pagesWritten(), std::vector<int>({2}));

        // A bench's radios share the record: said once for all of them.
        radiosim::RadioModel radios[2];
        radiosim::SimulatedDriver first(r.scheduler, radios[0]);
        radiosim::SimulatedDriver second(r.scheduler, radios[1]);
        Capture err;
        programmer::RunRecord shared(r.dir.filePath("data/runs.csv"));
        programmer::Bench bench(r.scheduler, r.out.file, err.file);
        bench.setRecord(&shared);
        bench.addRadio(QStringLiteral("radio0"), QStringLiteral("COM1"), first, nullptr, nullptr);
        bench.addRadio(QStringLiteral("radio1"), QStringLiteral("COM1"), second, nullptr, nullptr);
        programmer::CommandLine cmd;
        cmd.programFile = r.dir.filePath("ONE.OBJ");
        cmd.retain = false;
        bench.start(cmd, r.dir.filePath("config/RADLOAD.INI"));
        QVERIFY(r.scheduler.advanceUntil([&] { return bench.isFinished(); }, 60'000));
        QCOMPARE(bench.exitStatus(), BatchExit::kDone);
        QCOMPARE(err.text().count("The run record"), 1);
        QVERIFY2(err.text().startsWith("RadLoad: The run record "), qPrintable(err.text()));
    }

    // Every message of a run, the record's too, comes once its output has made way for it
    // (on a terminal the progress line ended and the lines before it out), done or not.
    void eachMessageComesAfterTheOutputMadeWay_data() {
        QTest::addColumn<bool>("stops");
        QTest::newRow("done") << false;
        QTest::newRow("stopped") << true;
    }
    void eachMessageComesAfterTheOutputMadeWay() {
        QFETCH(bool, stops);
        BatchRig r;
        if (stops) {
            r.radio.setFault(radiosim::Fault::NoDataAck, 2);
        }
        QVERIFY(QDir().mkpath(r.dir.filePath("data/runs.csv")));
        programmer::RunRecord record(r.dir.filePath("data/runs.csv"));
        Transcript t;
        programmer::BatchRun run(r.scheduler, r.driver, t, t);
        run.setRecord(&record);
        connect(&run, &programmer::BatchRun::recordProblem, &run,
                [&](const QString& text) { t.showMessage(text); });
        programmer::CommandLine cmd;
        cmd.programFile = r.dir.filePath("ONE.OBJ");
        cmd.retain = false;
        QVERIFY(run.start(cmd, r.dir.filePath("config/RADLOAD.INI")));
        QVERIFY(r.scheduler.advanceUntil([&] { return run.isFinished(); }, 60'000));
        QCOMPARE(t.said.filter(QRegularExpression("^message The run record ")).size(), 1);
        QCOMPARE(t.said.filter(QRegularExpression("^message ")).size(), stops ? 3 : 1);
        for (int i = 0; i < t.said.size(); ++i) {
            if (t.said[i].startsWith("message ")) {
                QVERIFY2(i > 0 && t.said[i - 1] == "make way", qPrintable(t.said.join(" | ")));
            }
        }
    }

    // A record that another program holds keeps the run's end back until the line is in
    // it, five seconds at the most, the radio switched off meanwhile. Held for longer, the
    // run ends with its own status and says that the record kept its line out; a stop
    // signal meanwhile gives the signal's status once the record is done with.
    void aHeldRecordHoldsTheEndBack_data() {
        QTest::addColumn<int>("heldMs");    // from the switch-off; -1: all along
        QTest::addColumn<int>("signalMs");  // a SIGTERM then; -1: none
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("endMs");  // the end told, from the switch-off
        QTest::addColumn<bool>("recorded");
        QTest::newRow("let go") << 1000 << -1 << 0 << 1000 << true;
        QTest::newRow("held all along") << -1 << -1 << 0 << 5000 << false;
        QTest::newRow("a signal meanwhile") << 1000 << 500 << 143 << 1000 << true;
    }
    void aHeldRecordHoldsTheEndBack() {
        QFETCH(int, heldMs);
        QFETCH(int, signalMs);
        QFETCH(int, status);
        QFETCH(int, endMs);
        QFETCH(bool, recorded);
        BatchRig r;
        const QString path = r.dir.filePath("data/runs.csv");
        QCOMPARE(programmer::RunRecord(path).appendFields({"first"}), QString());
        auto lock = std::make_unique<testing::HeldRecordLock>(path);
        QVERIFY(lock->held());
        programmer::RunRecord record(path, r.scheduler, programmer::RunRecord::Writing::OnTheLoop);
        r.run.setRecord(&record);
        connect(&r.run, &programmer::BatchRun::recordProblem, &r.run,
                [&](const QString& text) { r.dialogs.showMessage(text); });
        platform::TimeNs offAt = -1;
        connect(&r.run.engine(), &loader::ProgrammingEngine::finished, &r.run, [&] {
            offAt = r.scheduler.now();
            QVERIFY(r.radio.dtrSet());
            if (heldMs >= 0) {
                r.scheduler.schedule(platform::ms(heldMs), [&] { lock.reset(); });
            }
            if (signalMs >= 0) {
                r.scheduler.schedule(platform::ms(signalMs), [&] { r.run.stopBySignal(SIGTERM); });
            }
        });
        platform::TimeNs endAt = -1;
        connect(&r.run, &programmer::BatchRun::finished, &r.run,
                [&] { endAt = r.scheduler.now(); });
        QCOMPARE(r.programs(QStringLiteral("ONE.OBJ")), status);
        QCOMPARE(endAt - offAt, platform::ms(endMs));
        QVERIFY(!r.run.isRunning());
        QVERIFY2(r.out.text().endsWith("ONE.OBJ programmed on COM1, 1 page, 0:07\n"),
                 qPrintable(r.out.text()));
        lock.reset();
        QCOMPARE(record.read().lines.size(), std::size_t(recorded ? 2 : 1));
        QCOMPARE(r.err.text(),
                 recorded ? QString()
                          : "RadLoad: The run record " + QDir::toNativeSeparators(path) +
                                " is held by another program: the run on COM1 is not recorded "
                                "in it\n");
    }

    // A bench's status is that of its first radio that failed, in the order given, whatever
    // the others did; each radio runs to its own end.
    void benchEndsWithTheFirstFailure_data() {
        QTest::addColumn<QStringList>("faults");  // one radio each; "" a good one
        QTest::addColumn<int>("status");
        QTest::newRow("all good") << QStringList{"", "", ""} << 0;
        QTest::newRow("silent first") << QStringList{"silent", "", "no-header-ack"} << 3;
        QTest::newRow("time-out first") << QStringList{"", "no-header-ack", "silent"} << 6;
    }
    void benchEndsWithTheFirstFailure() {
        QFETCH(QStringList, faults);
        QFETCH(int, status);
        BatchRig r;  // its folder, files and scheduler
        std::vector<std::unique_ptr<radiosim::RadioModel>> radios;
        std::vector<std::unique_ptr<radiosim::SimulatedDriver>> drivers;
        programmer::Bench bench(r.scheduler, r.out.file, r.err.file);
        for (int i = 0; i < faults.size(); ++i) {
            radios.push_back(std::make_unique<radiosim::RadioModel>());
            if (!faults[i].isEmpty()) {
                radios.back()->setFault(*radiosim::faultFromName(faults[i].toStdString()), 2);
            }
            drivers.push_back(
                std::make_unique<radiosim::SimulatedDriver>(r.scheduler, *radios.back()));
            bench.addRadio(QStringLiteral("radio%1").arg(i), QStringLiteral("COM1"),
                           *drivers.back(), nullptr, nullptr);
        }
        programmer::CommandLine cmd;
        cmd.programFile = r.dir.filePath("ONE.OBJ");
        cmd.retain = false;
        bench.start(cmd, r.dir.filePath("config/RADLOAD.INI"));
        QVERIFY(r.scheduler.advanceUntil([&] { return bench.isFinished(); }, 60'000));
        QCOMPARE(bench.exitStatus(), status);
        for (int i = 0; i < faults.size(); ++i) {
            QCOMPARE(radios[static_cast<std::size_t>(i)]->pagesWritten(),
                     faults[i].isEmpty() ? std::vector<int>{2} : std::vector<int>{});
            QVERIFY(radios[static_cast<std::size_t>(i)]->dtrSet());
        }
        const QStringList table = bench.table().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(table.size(), 1 + faults.size());
        QVERIFY(table[1].startsWith("radio0"));
        QVERIFY(r.out.text().endsWith(bench.table()));
    }

    // A bench given the file by a name relative to where it began, through a folder: every
    // radio gets it, although the first run's start has moved into that folder.
    void benchTakesARelativeNameForEveryRadio() {
        BatchRig r;
        const QFileInfo folder(r.dir.path());
        QVERIFY(QDir::setCurrent(folder.absolutePath()));
        radiosim::RadioModel radios[2];
        radiosim::SimulatedDriver first(r.scheduler, radios[0]);
        radiosim::SimulatedDriver second(r.scheduler, radios[1]);
        programmer::Bench bench(r.scheduler, r.out.file, r.err.file);
        bench.addRadio(QStringLiteral("radio0"), QStringLiteral("COM1"), first, nullptr, nullptr);
        bench.addRadio(QStringLiteral("radio1"), QStringLiteral("COM1"), second, nullptr, nullptr);
        programmer::CommandLine cmd;
        cmd.programFile = folder.fileName() + QStringLiteral("/ONE.OBJ");
        cmd.retain = false;
        bench.start(cmd, r.dir.filePath("config/RADLOAD.INI"));
        QVERIFY(r.scheduler.advanceUntil([&] { return bench.isFinished(); }, 60'000));
        QVERIFY2(bench.exitStatus() == 0, qPrintable(r.err.text()));
        for (const radiosim::RadioModel& radio : radios) {
            QCOMPARE(radio.pagesWritten(), std::vector<int>{2});
        }
    }

    // A bench that goes away with its radios mid-run switches them off and says nothing more:
    // no radio's last line and no table from views that are being destroyed.
    void benchDestroyedMidRunSwitchesOffSilently() {
        BatchRig r;
        radiosim::RadioModel radios[2];
        radiosim::SimulatedDriver first(r.scheduler, radios[0]);
        radiosim::SimulatedDriver second(r.scheduler, radios[1]);
        auto bench = std::make_unique<programmer::Bench>(r.scheduler, r.out.file, r.err.file);
        bench->addRadio(QStringLiteral("radio0"), QStringLiteral("COM1"), first, nullptr, nullptr);
        bench->addRadio(QStringLiteral("radio1"), QStringLiteral("COM1"), second, nullptr, nullptr);
        programmer::CommandLine cmd;
        cmd.programFile = r.dir.filePath("ONE.OBJ");
        cmd.retain = false;
        bench->start(cmd, r.dir.filePath("config/RADLOAD.INI"));
        r.scheduler.advance(300);
        const QString out = r.out.text();
        const QString err = r.err.text();
        bench.reset();
        QCOMPARE(r.out.text(), out);
        QCOMPARE(r.err.text(), err);
        for (const radiosim::RadioModel& radio : radios) {
            QVERIFY(radio.dtrSet());
        }
        QVERIFY(!first.isOpen());
        QVERIFY(!second.isOpen());
    }

#ifndef Q_OS_WIN
    // On a terminal each radio keeps one line, drawn afresh in place; a radio whose run
    // stopped ends its line with why, not with the progress it last had.
    void benchLineOfAStoppedRadioSaysWhy() {
        BatchRig r;
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        QVERIFY(::fcntl(master, F_SETFL, O_NONBLOCK) == 0);
        std::FILE* terminal = std::fopen(::ptsname(master), "w");
        QVERIFY(terminal);
        QByteArray shown;
        const auto drain = [&] {
            char buf[4096];
            ssize_t n = 0;
            while ((n = ::read(master, buf, sizeof buf)) > 0) {
                shown.append(buf, static_cast<qsizetype>(n));
            }
        };
        {
            radiosim::RadioModel radios[2];
            radios[1].setFault(radiosim::Fault::NoDataAck, 2);
            radiosim::SimulatedDriver first(r.scheduler, radios[0]);
            radiosim::SimulatedDriver second(r.scheduler, radios[1]);
            programmer::Bench bench(r.scheduler, terminal, r.err.file);
            bench.addRadio(QStringLiteral("radio0"), QStringLiteral("COM1"), first, nullptr,
                           nullptr);
            bench.addRadio(QStringLiteral("radio1"), QStringLiteral("COM1"), second, nullptr,
                           nullptr);
            programmer::CommandLine cmd;
            cmd.programFile = r.dir.filePath("ONE.OBJ");
            cmd.retain = false;
            bench.start(cmd, r.dir.filePath("config/RADLOAD.INI"));
            QVERIFY(r.scheduler.advanceUntil(
                [&] {
                    drain();
                    return bench.isFinished();
                },
                60'000));
            QCOMPARE(bench.exitStatus(), BatchExit::kTimeout);
        }
        std::fclose(terminal);
        drain();
        ::close(master);
        const auto lastLineOf = [&](const char* label) {
            const QByteArray start = QByteArray("\x1b[2K") + label + "  ";
            const qsizetype at = shown.lastIndexOf(start);
            const qsizetype end = shown.indexOf('\r', at + start.size());
            return at < 0
                       ? QString()
                       : QString::fromUtf8(shown.mid(at + start.size(), end - at - start.size()));
        };
        QVERIFY2(lastLineOf("radio0").startsWith("ONE.OBJ programmed on COM1, 1 page"),
                 shown.constData());
        QCOMPARE(lastLineOf("radio1"), QStringLiteral("Stopped at page 2: Time out error 2!"));
    }

    // On a terminal, which its own thread writes, many lines come out whole and in the order
    // written, and drain() returns once they are out: a message written on standard error
    // after it comes after every one of them.
    void terminalLinesComeOutInOrderBeforeAMessage() {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        std::FILE* terminal = std::fopen(::ptsname(master), "w");
        std::FILE* errors = std::fopen(::ptsname(master), "w");
        QVERIFY(terminal && errors);
        termios raw{};
        QVERIFY(::tcgetattr(fileno(terminal), &raw) == 0);
        ::cfmakeraw(&raw);  // the bytes as written, no CR before each LF
        QVERIFY(::tcsetattr(fileno(terminal), TCSANOW, &raw) == 0);
        // More than the terminal holds unread: the lines are read as they come, until the
        // terminal is closed.
        QByteArray shown;
        std::thread reader([&] {
            char buf[4096];
            ssize_t n = 0;
            while ((n = ::read(master, buf, sizeof buf)) > 0) {
                shown.append(buf, static_cast<qsizetype>(n));
            }
        });
        QByteArray written;
        {
            programmer::OutputStream out(terminal, errors);
            QVERIFY(out.isTerminal());
            for (int i = 0; i < 5000; ++i) {
                const QString line = QStringLiteral("line %1\n").arg(i);
                out.write(line);
                written += line.toUtf8();
            }
            out.drain();
            std::fputs("message\n", errors);
            std::fflush(errors);
        }
        std::fclose(terminal);
        std::fclose(errors);
        reader.join();
        ::close(master);
        QCOMPARE(shown.size(), written.size() + 8);
        QVERIFY(shown == written + "message\n");
    }
#endif

    // A port name from the settings file is shown with its control characters escaped, so
    // none of them acts on the terminal.
    void portNameIsShownEscaped() {
        BatchRig r;
        QDir().mkpath(r.dir.filePath("config"));
        r.write("config/RADLOAD.INI", "[File]\nDefaultDir=x\n[Options]\nPort=COM1\x1b[2J\n");
        QCOMPARE(r.programs(QStringLiteral("ONE.OBJ")), BatchExit::kPort);
        QVERIFY2(r.out.text().contains("through COM1\\x1B[2J"), qPrintable(r.out.text()));
        QVERIFY(!r.out.text().contains('\x1b'));
        QVERIFY(!r.err.text().contains('\x1b'));

        // And cut where the settings file's rule cuts a value: at 255 characters.
        BatchRig longName;
        QDir().mkpath(longName.dir.filePath("config"));
        longName.write("config/RADLOAD.INI",
                       "[File]\nDefaultDir=x\n[Options]\nPort=COM1" + std::string(300, 'x') + "\n");
        QCOMPARE(longName.programs(QStringLiteral("ONE.OBJ")), BatchExit::kPort);
        QVERIFY2(longName.out.text().contains(" through COM1" + QString(251, 'x') + "\n"),
                 qPrintable(longName.out.text()));
    }

    // A trace that cannot be written (/dev/full fails every write as a full disk does) is
    // reported once and the run goes on to its end: done, it ends with the trace's status;
    // failed otherwise, with its own.
    void lostTraceEndsWithItsStatus_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<std::vector<int>>("pages");
        QTest::newRow("good radio") << "" << 7 << std::vector<int>{2};
        QTest::newRow("no header acknowledge") << "no-header-ack" << 6 << std::vector<int>{};
    }
    void lostTraceEndsWithItsStatus() {
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(std::vector<int>, pages);
#ifdef Q_OS_WIN
        VORLIX_SKIP("Windows has no device that fails every write as a full disk does");
#endif
        std::FILE* full = std::fopen("/dev/full", "w");
        QVERIFY(full);
        {
            BatchRig r(full, QStringLiteral("/dev/full"));
            if (!fault.isEmpty()) {
                r.radio.setFault(*radiosim::faultFromName(fault.toStdString()), 2);
            }
            QCOMPARE(r.programs(QStringLiteral("ONE.OBJ")), status);
            QCOMPARE(r.radio.pagesWritten(), pages);
            QVERIFY(r.radio.dtrSet());
            const QString err = r.err.text();
            QVERIFY2(err.startsWith("radload: Cannot write the trace file /dev/full: No space left "
                                    "on device; the run goes on, the trace ends here\n") &&
                         err.count("trace file") == 1,
                     qPrintable(err));
        }
        std::fclose(full);
    }

    // What --port names: COM1 to COM4 are the port names; a path is a device; on Windows so is
    // another COM number and a name in the device namespace.
    void portNameOrDevice_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("device");
        QTest::newRow("COM1") << "COM1" << false;
        QTest::newRow("COM4") << "COM4" << false;
#ifdef Q_OS_WIN
        QTest::newRow("com4 in small letters") << "com4" << false;
        QTest::newRow("COM7") << "COM7" << true;
        QTest::newRow("COM12 in the device namespace") << "\\\\.\\COM12" << true;
        QTest::newRow("a path") << "C:\\ports\\radio" << true;
#else
        QTest::newRow("a device") << "/dev/ttyUSB0" << true;
        QTest::newRow("COM7 is no path here") << "COM7" << false;
#endif
    }
    void portNameOrDevice() {
        QFETCH(QString, port);
        QFETCH(bool, device);
        QCOMPARE(programmer::isDevicePath(port), device);
    }

    // The ports --port names, as the system writes port names: on Windows in any letter case
    // and in or out of the device namespace, so that one port given in two ways is refused
    // rather than opened twice; on Linux exactly as given.
    void portsAsTheSystemWritesThem_data() {
        QTest::addColumn<QStringList>("given");  // the --port values, in order
        QTest::addColumn<QStringList>("ports");  // what the run takes; none on an error
        QTest::addColumn<QString>("error");
#ifdef Q_OS_WIN
        const QString wrong =
            "--port takes COM1, COM2, COM3, COM4 or another COM port such as COM7 or \\\\.\\COM12, "
            "not \"%1\"";
        QTest::newRow("com1 is COM1") << QStringList{"com1"} << QStringList{"COM1"} << "";
        QTest::newRow("Com4 is COM4") << QStringList{"Com4"} << QStringList{"COM4"} << "";
        QTest::newRow("Com7 is a device as given")
            << QStringList{"Com7"} << QStringList{"Com7"} << "";
        QTest::newRow("\\\\.\\com12 is a device as given")
            << QStringList{"\\\\.\\com12"} << QStringList{"\\\\.\\com12"} << "";
        QTest::newRow("COM1 and com1 are one port") << QStringList{"COM1", "com1"} << QStringList()
                                                    << "--port COM1 and --port com1 are one port";
        QTest::newRow("COM7 and com7 are one port") << QStringList{"COM7", "com7"} << QStringList()
                                                    << "--port COM7 and --port com7 are one port";
        QTest::newRow("COM7 and \\\\.\\com7 are one port")
            << QStringList{"COM7", "\\\\.\\com7"} << QStringList()
            << "--port COM7 and --port \\\\.\\com7 are one port";
        QTest::newRow("COM7 twice")
            << QStringList{"COM7", "COM7"} << QStringList() << "--port COM7 is given twice";
        QTest::newRow("COM1 and \\\\.\\COM1: a port name and a device")
            << QStringList{"COM1", "\\\\.\\COM1"} << QStringList{"COM1", "\\\\.\\COM1"} << "";
        QTest::newRow("COM7 and COM17")
            << QStringList{"COM7", "COM17"} << QStringList{"COM7", "COM17"} << "";
        QTest::newRow("COMPORT is no port")
            << QStringList{"COMPORT"} << QStringList() << wrong.arg("COMPORT");
        QTest::newRow("COM is no port") << QStringList{"COM"} << QStringList() << wrong.arg("COM");
#else
        const QString wrong =
            "--port takes COM1, COM2, COM3, COM4 or a device path such as /dev/ttyUSB0, not \"%1\"";
        QTest::newRow("com1 is no port")
            << QStringList{"com1"} << QStringList() << wrong.arg("com1");
        QTest::newRow("COM1 twice")
            << QStringList{"COM1", "COM1"} << QStringList() << "--port COM1 is given twice";
        QTest::newRow("two paths in other letters")
            << QStringList{"/dev/ttyUSB0", "/dev/ttyusb0"}
            << QStringList{"/dev/ttyUSB0", "/dev/ttyusb0"} << "";
        QTest::newRow("a path twice") << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB0"}
                                      << QStringList() << "--port /dev/ttyUSB0 is given twice";
#endif
    }
    void portsAsTheSystemWritesThem() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, ports);
        QFETCH(QString, error);
        QStringList args{"--program", "X.OBJ"};
        for (const QString& port : given) {
            args << "--port" << port;
        }
        const programmer::CommandLine cmd = programmer::parseCommandLine(args);
        QCOMPARE(cmd.error, error);
        if (error.isEmpty()) {
            QCOMPARE(cmd.ports, ports);
        }
    }

    // A device chosen for two ports is listed once, with both, when the system reads the two
    // names as one: on Windows in any letter case.
    void deviceOfTwoPortsIsListedOnce() {
        using serial::DeviceSource;
#ifdef Q_OS_WIN
        const QString first = "COM7", second = "com7";
        const QStringList listed{"COM7"};
#else
        const QString first = "/nonexistent/ttyUSB0", second = "/nonexistent/ttyusb0";
        const QStringList listed{first, second};
#endif
        const std::vector<serial::PortDevice> opened{{"COM1", first, DeviceSource::Settings},
                                                     {"COM2", second, DeviceSource::Settings}};
        QStringList shown;
        for (const programmer::ShownDevice& d : programmer::devicesToShow(opened, {})) {
            shown << d.info.path;
        }
        QCOMPARE(shown, listed);
    }

    // A bench's trace is named for each radio's port as the user calls it.
    void traceNamedForThePort_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("trace");
        QTest::newRow("COM3") << "COM3"
                              << "trace-COM3.txt";
#ifdef Q_OS_WIN
        QTest::newRow("\\\\.\\COM30") << "\\\\.\\COM30"
                                      << "trace-COM30.txt";
        QTest::newRow("COM30") << "COM30"
                               << "trace-COM30.txt";
#else
        QTest::newRow("/dev/ttyUSB0") << "/dev/ttyUSB0"
                                      << "trace-dev_ttyUSB0.txt";
        QTest::newRow("a by-id link") << "/dev/serial/by-id/usb-A-port0"
                                      << "trace-dev_serial_by-id_usb-A-port0.txt";
#endif
    }
    void traceNamedForThePort() {
        QFETCH(QString, port);
        QFETCH(QString, trace);
        QCOMPARE(programmer::tracePathFor(QStringLiteral("trace-%p.txt"), port), trace);
    }
};

QTEST_GUILESS_MAIN(TestBatchRun)
#include "test_batch_run.moc"
