// The programming engine alone, with no window at all: on virtual time, through the port
// object, against the simulated radio, with its files in a folder of its own. A small view in the
// test does what both real views do: it confirms "Ready for Programming" and closes a stopped run,
// each once the step has returned.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <string>
#include <vector>

#include "EngineRig.h"
#include "loader/ProgrammingEngine.h"
#include "tests/Skip.h"
#include "tests/SpecialFiles.h"

using enginetest::hexFile;
using loader::BootStep;
using loader::ProgrammingEngine;
using loader::RunOutcome;
using radiosim::Fault;
using MessageKind = ProgrammingEngine::MessageKind;

Q_DECLARE_METATYPE(loader::RunOutcome)

namespace {

std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<std::uint8_t>(i * 7 + i / 256 + seed);
    }
    return v;
}

// The program file of these tests: pages 0 to 3 (its last record, ending on a page's end,
// marks page 4 too).
const std::vector<std::uint8_t> kProgram = pattern(4 * 128, 5);

// The engine's rig with the small view in front of it.
struct Rig : enginetest::EngineRig {
    // What the engine said, as a view sees it.
    QStringList messages;  // "kind: text"
    int stops = 0;
    int closeRequests = 0;
    std::optional<loader::RunEnd> finished;

    // startUpMs: how long the engine has been there when the test begins.
    explicit Rig(int startUpMs = 1000) {
        writeFile("RADIO.OBJ", hexFile(kProgram));
        QObject::connect(&engine, &ProgrammingEngine::message, [this](MessageKind k, QString t) {
            static const char* const kKinds[] = {"error", "plain", "report"};
            messages << QStringLiteral("%1: %2").arg(kKinds[static_cast<int>(k)], t);
        });
        QObject::connect(&engine, &ProgrammingEngine::readyForProgramming,
                         [this] { scheduler.schedule(0, [this] { engine.confirm(); }); });
        QObject::connect(&engine, &ProgrammingEngine::stopped, [this] {
            ++stops;
            scheduler.schedule(0, [this] { engine.close(); });
        });
        QObject::connect(&engine, &ProgrammingEngine::closeRequested, [this] {
            ++closeRequests;
            engine.close();
        });
        QObject::connect(&engine, &ProgrammingEngine::finished,
                         [this](const loader::RunEnd& e) { finished = e; });
        startUp(startUpMs);
    }

    bool runToEnd() {
        engine.start();
        return scheduler.advanceUntil([this] { return finished.has_value(); }, 30'000);
    }
};

}  // namespace

class TestEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every way a run ends, with no window: the typed end, what the user was told, and
    // whether the run asked for its close itself or stopped for the user to close it.
    void endsOfARun_data() {
        QTest::addColumn<QString>("setup");  // a radio fault, or a file or port to spoil
        QTest::addColumn<int>("arg");
        QTest::addColumn<RunOutcome>("outcome");
        QTest::addColumn<QString>("message");  // the end's message, from its start
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("stops");  // else it closes by itself
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pagesStored");

        const QStringList none;
        QTest::newRow("good radio")
            << "" << 0 << RunOutcome::Done << "done" << none << false << 512 << 5;
        QTest::newRow("already in its loader")
            << "already-in-loader" << 0 << RunOutcome::Done << "done" << none << false << 512 << 5;
        QTest::newRow("BB once on a header")
            << "bb-once-header" << 2 << RunOutcome::Done << "done"
            << QStringList{"plain: BB error!"} << false << 512 << 5;
        QTest::newRow("CC once on data") << "cc-once-data" << 1 << RunOutcome::Done << "done"
                                         << QStringList{"plain: CC error!"} << false << 512 << 5;
        QTest::newRow("silent") << "silent" << 0 << RunOutcome::NoResponse
                                << "VORLIX not responding"
                                << QStringList{"error: VORLIX not responding"} << false << -1 << 0;
        QTest::newRow("answers too late")
            << "late" << 500 << RunOutcome::NoResponse << "VORLIX not responding"
            << QStringList{"error: VORLIX not responding"} << false << -1 << 0;
        QTest::newRow("wrong wake reply")
            << "wrong-wake-reply" << 0 << RunOutcome::NoResponse
            << "Unexpected reply 0x5A from VORLIX" << none << true << -1 << 0;
        QTest::newRow("wrong handshake")
            << "wrong-handshake" << 0 << RunOutcome::NoResponse << "VORLIX does not respond"
            << QStringList{"error: VORLIX does not respond"} << true << -1 << 0;
        QTest::newRow("no ready") << "no-ready" << 0 << RunOutcome::Timeout << "Time outx"
                                  << QStringList{"error: Time outx"} << false << -1 << 0;
        QTest::newRow("no header acknowledge")
            << "no-header-ack" << 2 << RunOutcome::Timeout << "Time out error 1!"
            << QStringList{"plain: Time out error 1!"} << true << 2 << 2;
        QTest::newRow("no page acknowledge")
            << "no-data-ack" << 3 << RunOutcome::Timeout << "Time out error 2!"
            << QStringList{"plain: Time out error 2!"} << true << 3 << 3;
        QTest::newRow("cable pulled")
            << "cable-pulled" << 1 << RunOutcome::Timeout << "Time out error 1!"
            << QStringList{"plain: Receive Error!", "plain: Time out error 1!"} << true << 2 << 2;
        // A peer that says "ready" to every byte the moment it hears it: what it says while
        // the page's bytes are still going out is no acknowledge.
        QTest::newRow("answers at once")
            << "answers-at-once" << 0 << RunOutcome::Timeout << "Time out error 2!"
            << QStringList{"plain: Time out error 2!"} << true << 0 << 0;
        QTest::newRow("port held by another program")
            << "port" << 0 << RunOutcome::Port << "The device is already open"
            << QStringList{"plain: The device is already open"} << true << -1 << 0;
        QTest::newRow("no boot.obj")
            << "no-boot" << 0 << RunOutcome::BootFile << "Boot file not found"
            << QStringList{"error: Boot file not found"} << false << -1 << 0;
        QTest::newRow("boot.obj checksum")
            << "boot-checksum" << 0 << RunOutcome::BootFile
            << "Boot file Checksum failiure\nboot.obj line 2: "
            << QStringList{"error: Boot file Checksum failiure\nboot.obj line 2: "} << false << -1
            << 0;
        QTest::newRow("boot.obj cut")
            << "boot-cut" << 0 << RunOutcome::BootFile << "Boot file damaged\nboot.obj line 1: "
            << QStringList{"error: Boot file damaged\nboot.obj line 1: "} << false << -1 << 0;
        QTest::newRow("object file damaged")
            << "object-damaged" << 0 << RunOutcome::ObjectFile
            << "RADIO.OBJ line 3: " << QStringList{"plain: RADIO.OBJ line 3: "} << true << -1 << 0;
        QTest::newRow("object file gone")
            << "object-gone" << 0 << RunOutcome::ObjectFile
            << "Cannot open RADIO.OBJ: " << QStringList{"report: Cannot open RADIO.OBJ: "} << true
            << -1 << 0;
        QTest::newRow("no object file chosen")
            << "object-none" << 0 << RunOutcome::ObjectFile << "No object file has been chosen"
            << QStringList{"report: No object file has been chosen"} << true << -1 << 0;
    }
    void endsOfARun() {
        QFETCH(QString, setup);
        QFETCH(int, arg);
        QFETCH(RunOutcome, outcome);
        QFETCH(QString, message);
        QFETCH(QStringList, shown);
        QFETCH(bool, stops);
        QFETCH(int, page);
        QFETCH(int, pagesStored);

        Rig r;
        if (const auto fault = radiosim::faultFromName(setup.toStdString())) {
            r.radio.setFault(*fault, arg);
        } else if (setup == "port") {
            r.faults.fail(testing::FaultyDriver::Call::OpenComm,
                          serial::CommError(serial::CommError::Code::Busy));
        } else if (setup == "no-boot") {
            QVERIFY(QFile::remove(r.dir.filePath("boot.obj")));
        } else if (setup == "boot-checksum") {
            std::string text = hexFile(pattern(770, 3));
            const std::size_t second = text.find("\r\n:") + 2;
            text[second + 9] = text[second + 9] == '0' ? '1' : '0';  // a data digit
            r.writeFile("boot.obj", text);
        } else if (setup == "boot-cut") {
            r.writeFile("boot.obj", ":10000000FFFF\r\n" + hexFile(pattern(770, 3)));
        } else if (setup == "object-damaged") {
            std::string text = hexFile(kProgram);
            const std::size_t third = text.find("\r\n:", text.find("\r\n:") + 1) + 2;
            text[third + 12] = 'G';
            r.writeFile("RADIO.OBJ", text);
        } else if (setup == "object-gone") {
            // Read only at OK: the file has gone by then.
            QObject::connect(&r.engine, &ProgrammingEngine::readyForProgramming,
                             [&r] { QFile::remove(r.dir.filePath("RADIO.OBJ")); });
        } else if (setup == "object-none") {
            r.settings.file.clear();
        }

        QVERIFY(r.runToEnd());
        QCOMPARE(r.finished->outcome, outcome);
        QVERIFY2(r.finished->message.startsWith(message), qPrintable(r.finished->message));
        QCOMPARE(r.engine.end()->outcome, outcome);
        QCOMPARE(r.messages.size(), shown.size());
        for (int i = 0; i < shown.size(); ++i) {
            QVERIFY2(r.messages[i].startsWith(shown[i]), qPrintable(r.messages[i]));
        }
        QCOMPARE(r.stops, stops ? 1 : 0);
        QCOMPARE(r.closeRequests, stops ? 0 : 1);
        QCOMPARE(r.finished->page, page);
        QCOMPARE(int(r.radio.pagesWritten().size()), pagesStored);
        // A port that never opened has no line to switch.
        QVERIFY(outcome == RunOutcome::Port ? !r.driver.isOpen() && !r.port.isOpen()
                                            : r.switchedOff());
        QVERIFY(!r.engine.isActive());
        QVERIFY(!r.engine.isRunning());
        QVERIFY(!r.engine.isWriting());
        if (outcome == RunOutcome::Done) {
            for (int p = 0; p < 4; ++p) {
                QVERIFY(std::equal(kProgram.begin() + p * 128, kProgram.begin() + (p + 1) * 128,
                                   r.radio.flash().begin() + p * 128));
            }
        }
        if (outcome == RunOutcome::BootFile || setup.startsWith("object-d")) {
            // A damaged file sends nothing of itself: the boot code never went out, or no page.
            QVERIFY(r.radio.bootCode().empty() || outcome != RunOutcome::BootFile);
            QVERIFY(r.radio.pagesWritten().empty());
        }
    }

    // The end tells the SHA-256 of what was read: boot.obj once its code was sent, the
    // object file once its pages began; nothing of a file the run never got to.
    void endsTellTheHashesOfWhatWasRead_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("boot");
        QTest::addColumn<bool>("object");
        QTest::newRow("done") << "" << true << true;
        QTest::newRow("stopped at a page") << "no-data-ack" << true << true;
        QTest::newRow("never ready") << "no-ready" << true << false;
        QTest::newRow("silent") << "silent" << false << false;
    }
    void endsTellTheHashesOfWhatWasRead() {
        QFETCH(QString, fault);
        QFETCH(bool, boot);
        QFETCH(bool, object);
        Rig r;
        if (!fault.isEmpty()) {
            r.radio.setFault(*radiosim::faultFromName(fault.toStdString()), 1);
        }
        QVERIFY(r.runToEnd());
        const auto sha = [&r](const char* name) {
            QFile f(r.dir.filePath(name));
            return f.open(QIODevice::ReadOnly)
                       ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                       : QByteArray();
        };
        QCOMPARE(r.finished->bootFileSha256, boot ? sha("boot.obj") : QByteArray());
        QCOMPARE(r.finished->objectFileSha256, object ? sha("RADIO.OBJ") : QByteArray());
    }

    // boot.obj or the object file as no regular file ends the run as a file it cannot use
    // does, named for what it is, and nothing of it reaches the radio: boot.obj in an error
    // box and a run that closes itself before the boot code; the object file, read at OK, in
    // the report and a stopped run before the first page.
    void specialFilesEndTheRun_data() {
        QTest::addColumn<QString>("file");
        testing::addSpecialColumns();
        for (const char* file : {"boot.obj", "RADIO.OBJ"}) {
            for (const auto& [name, kind] : testing::kSpecials) {
                QTest::addRow("%s %s", file, name)
                    << file << static_cast<int>(kind) << testing::saidOf(kind);
            }
        }
    }
    void specialFilesEndTheRun() {
        QFETCH(QString, file);
        QFETCH(int, special);
        QFETCH(QString, said);
        const auto kind = static_cast<testing::Special>(special);
        if (!testing::canMake(kind)) {
            VORLIX_SKIP("root reads any file");
        }
        Rig r;
        const QString path = r.dir.filePath(file);
        QVERIFY(testing::makeSpecial(kind, path));
        const testing::FifoWatchdog watchdog(path);

        QVERIFY(r.runToEnd());
        QVERIFY(!watchdog.wasReleased());
        if (file == "boot.obj") {
            const QString text = "Cannot open the boot file boot.obj: " + said;
            QCOMPARE(r.finished->outcome, RunOutcome::BootFile);
            QCOMPARE(r.finished->message, text);
            QCOMPARE(r.messages, QStringList{"error: " + text});
            QCOMPARE(r.closeRequests, 1);
            QVERIFY(r.radio.bootCode().empty());
        } else {
            const QString text = "Cannot open RADIO.OBJ: " + said;
            QCOMPARE(r.finished->outcome, RunOutcome::ObjectFile);
            QCOMPARE(r.finished->message, text);
            QCOMPARE(r.messages, QStringList{"report: " + text});
            QCOMPARE(r.stops, 1);
            QCOMPARE(r.finished->page, -1);
        }
        QVERIFY(r.radio.pagesWritten().empty());
        QVERIFY(r.switchedOff());
        QVERIFY(testing::stillSpecial(kind, path));
    }

    // Cancel at "Ready for Programming" and a session closed mid-run both end as cancelled,
    // with the radio off.
    void closingEndsAsCancelled() {
        Rig r;
        QObject::disconnect(&r.engine, &ProgrammingEngine::readyForProgramming, nullptr, nullptr);
        r.engine.start();
        QVERIFY(r.scheduler.advanceUntil([&] { return r.engine.isReady(); }, 5000));
        QCOMPARE(r.engine.bootStep(), BootStep::WaitReady);
        QVERIFY(!r.engine.isRunning());
        QVERIFY(!r.engine.end());
        r.engine.close();
        QCOMPARE(r.finished->outcome, RunOutcome::Cancelled);
        QCOMPARE(r.finished->page, -1);
        QVERIFY(r.switchedOff());
        QVERIFY(r.radio.pagesWritten().empty());

        // A second session starts afresh and may be closed in the middle of the pages.
        r.finished.reset();
        r.engine.start();
        QVERIFY(r.scheduler.advanceUntil([&] { return r.engine.isReady(); }, 5000));
        r.engine.confirm();
        QVERIFY(r.scheduler.advanceUntil([&] { return r.engine.currentPage() == 2; }, 5000));
        QVERIFY(r.engine.isWriting());
        r.engine.close();
        QCOMPARE(r.finished->outcome, RunOutcome::Cancelled);
        QCOMPARE(r.finished->page, 2);
        QVERIFY(r.switchedOff());
        QVERIFY(!r.engine.isWriting());
        r.scheduler.advance(1000);
        QCOMPARE(int(r.radio.pagesWritten().size()), 2);
    }

    // A session started soon after the engine was made (batch mode reads the whole object
    // file between making the engine and starting it) still gives the radio its full power-up
    // time: the wake-up leaves 500 ms after the radio is switched on, not 500 ms after the
    // engine was made, when the radio may still be deaf.
    void wakeUpComesAFullIntervalAfterPowerOn() {
        Rig r(0);
        r.scheduler.advance(450);
        const platform::TimeNs poweredOn = r.scheduler.now();
        QVERIFY(r.runToEnd());
        QCOMPARE(r.driver.sentToRadio().front().at - serial::kByteTimeNs,
                 poweredOn + platform::ms(500));
        QCOMPARE(r.finished->outcome, RunOutcome::Done);
    }

    // The engine reads the object file and "boot.obj" from the folder it is given, never from
    // the program's current folder, whatever lies there under the same names.
    void filesComeFromTheFolderGiven() {
        Rig r;
        QTemporaryDir elsewhere;
        const QString oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        QFile decoy(elsewhere.filePath("boot.obj"));
        QVERIFY(decoy.open(QIODevice::WriteOnly));
        decoy.write(":not a record\r\n");
        decoy.close();
        QVERIFY(QFile::copy(elsewhere.filePath("boot.obj"), elsewhere.filePath("RADIO.OBJ")));
        const bool ended = r.runToEnd();
        QDir::setCurrent(oldCwd);
        QVERIFY(ended);
        QCOMPARE(r.finished->outcome, RunOutcome::Done);
        QCOMPARE(r.radio.bootCode(), pattern(770, 3));
        QCOMPARE(int(r.radio.pagesWritten().size()), 5);
    }

    // A radio's UART may put out a byte as it is switched on, a while before the wake-up goes
    // out: whatever it is, it is no answer to the wake-up, and the run goes through the whole
    // boot as with a quiet radio.
    void byteBeforeTheWakeUpIsNoReply_data() {
        QTest::addColumn<int>("stray");
        QTest::addColumn<bool>("silent");  // the radio then answers nothing at all
        QTest::newRow("0xAA, as if already in the loader") << 0xAA << false;
        QTest::newRow("0x55, as if the loader woke") << 0x55 << false;
        QTest::newRow("0x2B, as if nothing came") << 0x2B << false;
        QTest::newRow("0x55 from a radio that answers nothing") << 0x55 << true;
    }
    void byteBeforeTheWakeUpIsNoReply() {
        QFETCH(int, stray);
        QFETCH(bool, silent);
        Rig r;
        // Switched off by an earlier run, so the run switches it on.
        r.radio.setDtr(true, r.scheduler.now());
        r.radio.setFault(radiosim::Fault::StrayByte, stray);
        if (silent) {
            r.radio.setFault(radiosim::Fault::Silent);
        }
        const platform::TimeNs poweredOn = r.scheduler.now();
        QVERIFY(r.runToEnd());
        if (silent) {
            // The stray byte alone came, before the wake-up: the radio never answered it.
            QCOMPARE(r.finished->outcome, RunOutcome::NoResponse);
            QCOMPARE(r.messages, QStringList{"error: VORLIX not responding"});
            QVERIFY(r.radio.bootCode().empty());
            QVERIFY(r.switchedOff());
            return;
        }
        // The stray byte reached the port before the wake-up left it.
        const auto& heard = r.driver.receivedFromRadio();
        QVERIFY(!heard.empty());
        QCOMPARE(int(heard.front().byte), stray);
        QVERIFY(heard.front().at < poweredOn + platform::ms(500));
        QCOMPARE(r.driver.sentToRadio().front().byte, std::uint8_t(0x41));
        QCOMPARE(r.finished->outcome, RunOutcome::Done);
        QVERIFY(r.messages.isEmpty());
        QCOMPARE(r.radio.bootCode().size(), std::size_t(770));
        QCOMPARE(int(r.radio.pagesWritten().size()), 5);
        for (int p = 0; p < 4; ++p) {
            QVERIFY(std::equal(kProgram.begin() + p * 128, kProgram.begin() + (p + 1) * 128,
                               r.radio.flash().begin() + p * 128));
        }
        QVERIFY(r.radio.violations().empty());
        QVERIFY(r.switchedOff());
    }

    // The one line that keeps a run's end in view.
    void summaries() {
        loader::RunEnd done;
        done.outcome = RunOutcome::Done;
        done.file = QStringLiteral("RADIO.OBJ");
        done.port = QStringLiteral("COM1");
        done.pagesWritten = 455;
        done.elapsed = platform::ms(83'400);
        QCOMPARE(done.summary(), QStringLiteral("RADIO.OBJ programmed on COM1, 455 pages, 1:23"));
        done.pagesWritten = 1;
        done.port = QStringLiteral("COM1\x1b[2J");
        QCOMPARE(done.summary(),
                 QStringLiteral("RADIO.OBJ programmed on COM1\\x1B[2J, 1 page, 1:23"));
        // A name holding what looks like a placeholder is said as it is.
        done.file = QStringLiteral("50%1.OBJ");
        done.port = QStringLiteral("/dev/pts/%2");
        QCOMPARE(done.summary(), QStringLiteral("50%1.OBJ programmed on /dev/pts/%2, 1 page, 1:23"));

        loader::RunEnd stopped;
        stopped.outcome = RunOutcome::Timeout;
        stopped.message = QStringLiteral("Time out error 2!");
        stopped.page = 36;
        QCOMPARE(stopped.summary(), QStringLiteral("Stopped at page 36: Time out error 2!"));
        stopped.outcome = RunOutcome::BootFile;
        stopped.message = QStringLiteral("Boot file damaged\nboot.obj line 3: a cut line");
        stopped.page = -1;
        QCOMPARE(stopped.summary(),
                 QStringLiteral("Stopped before programming: Boot file damaged boot.obj line 3: "
                                "a cut line"));

        loader::RunEnd cancelled;
        cancelled.outcome = RunOutcome::Cancelled;
        cancelled.message = QStringLiteral("Cancelled");
        QCOMPARE(cancelled.summary(), QStringLiteral("Cancelled before programming"));
    }

    // The program told to end while a message of a step is up (a logout at "BB error!"):
    // once the message returns, the step goes no further, and nothing more reaches the line.
    void closedWhileAMessageIsUp() {
        Rig r;
        r.radio.setFault(Fault::BbOnceOnData, 1);
        QObject::connect(&r.engine, &ProgrammingEngine::message, [&](MessageKind, QString text) {
            if (text == QLatin1String("BB error!")) {
                r.engine.cancel(QStringLiteral("SIGTERM received"));
            }
        });
        QVERIFY(r.runToEnd());
        QCOMPARE(r.finished->outcome, RunOutcome::Cancelled);
        QCOMPARE(r.finished->message, QStringLiteral("SIGTERM received"));
        QCOMPARE(r.finished->page, 1);
        QCOMPARE(r.finished->summary(), QStringLiteral("Cancelled at page 1: SIGTERM received"));
        const std::size_t sent = r.driver.sentToRadio().size();
        r.scheduler.advance(5000);
        QCOMPARE(r.driver.sentToRadio().size(), sent);
        QVERIFY(!r.engine.isRunning());
        QCOMPARE(r.stops, 0);
        QVERIFY(r.switchedOff());
    }

    // A signal that finds the run already stopped (a radio that stopped answering, its
    // message waiting for Cancel) switches the radio off and keeps the end the run stopped
    // with: the signal did not cancel it.
    void cancelAfterAStopKeepsTheStop() {
        Rig r;
        QObject::disconnect(&r.engine, &ProgrammingEngine::stopped, nullptr, nullptr);
        QObject::connect(&r.engine, &ProgrammingEngine::stopped, [&] { ++r.stops; });
        r.radio.setFault(Fault::NoDataAck, 2);
        r.engine.start();
        QVERIFY(r.scheduler.advanceUntil([&] { return r.stops == 1; }, 30'000));
        QVERIFY(r.engine.isActive());
        QVERIFY(!r.engine.isWriting());
        QVERIFY(r.engine.pagesBegun());
        r.engine.cancel(QStringLiteral("SIGTERM received"));
        QCOMPARE(r.finished->outcome, RunOutcome::Timeout);
        QCOMPARE(r.finished->summary(), QStringLiteral("Stopped at page 2: Time out error 2!"));
        QVERIFY(r.switchedOff());
    }

    // The trace names the step from the engine's own table: the boot steps until the pages
    // begin, then the page and its step, and the boot step again once the image is released.
    void stepDescriptions() {
        Rig r;
        r.radio.setFault(Fault::NoHeaderAck, 2);
        QCOMPARE(r.engine.stepDescription(), QStringLiteral("idle"));
        QStringList seen;
        auto note = [&] { seen << r.engine.stepDescription(); };
        QObject::connect(&r.engine, &ProgrammingEngine::statusChanged, note);
        QObject::connect(&r.engine, &ProgrammingEngine::message, note);
        QVERIFY(r.runToEnd());
        QCOMPARE(seen, QStringList({"idle",                          // radio switched on
                                    "boot step 3 (boot code)",       // "Loading boot code"
                                    "boot step 4 (wait for ready)",  // "Ready for Programming"
                                    "boot step 4 (wait for ready)",  // confirmed
                                    "page 2, step 1 (header acknowledge, data)"}));  // time-out
        QCOMPARE(loader::describePageStep(300, loader::PageStep::HeaderAck),
                 QStringLiteral("page 300, step 1 (header acknowledge, data)"));
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "test_engine.moc"
