#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QtTest>

#include "ProgrammingRig.h"
#include "tests/Skip.h"

using namespace programmingtest;
using platform::RecordingDialogs;
using radiosim::Fault;
using Kind = RecordingDialogs::Kind;

namespace {

// Notes the progress bar's value each time it is painted.
class PaintLog : public QObject {
public:
    std::vector<int> values;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            values.push_back(static_cast<QProgressBar*>(o)->value());
        }
        return false;
    }
};

std::vector<std::uint8_t> wakeSyncAndReply() {
    const std::vector<std::uint8_t> all = bootExchange(bootCode());
    return std::vector<std::uint8_t>(all.begin(), all.begin() + 22);
}

}  // namespace

class TestProgrammingBoot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The whole boot sequence as the radio sees it: every byte, and when each group leaves.
    void exchangeByteForByte() {
        Rig r;
        // Before the window is shown the boot timer has nothing to do.
        QVERIFY(!r.engine.bootTimer().enabled());
        QVERIFY(r.faults.records().empty());
        const TimeNs shown = r.show();
        QVERIFY(!r.radio.dtrSet());  // radio on
        QVERIFY(r.radio.rtsSet());   // boot line off
        QVERIFY(r.scheduler.advanceUntil([&] { return r.ready(); }, 5000));

        QCOMPARE(r.sent(), bootExchange(bootCode()));
        const auto& s = r.driver.sentToRadio();
        QCOMPARE(s[0].at - kByteTimeNs, shown + ms(500));            // wake-up
        QCOMPARE(s[1].at - kByteTimeNs, shown + ms(600));            // 0xFF 0x00 .. 0x0F
        QCOMPARE(s[18].at - kByteTimeNs, shown + ms(700));           // handshake reply
        QCOMPARE(s[22].at - kByteTimeNs, shown + ms(710));           // 0xFF and the boot code
        QCOMPARE(s.back().at, shown + ms(710) + 771 * kByteTimeNs);  // one burst, no pause
        QCOMPARE(r.radio.bootCode(), bootCode());
        QVERIFY(r.radio.violations().empty());

        QVERIFY(r.okButton->isVisible());
        QVERIFY(r.cancelButton->isVisible());
        QVERIFY(!r.progressBar->isVisible());
        QVERIFY(!r.engine.bootTimer().enabled());
        QVERIFY(r.dialogs.entries().empty());
        QCOMPARE(r.window.windowTitle(), QStringLiteral("Programming"));

        r.pressCancel();
        QVERIFY(!r.window.isVisible());
        QCOMPARE(r.window.result(), int(QDialog::Rejected));
        QVERIFY(r.switchedOff());
        QCOMPARE(r.port.statusText(), QStringLiteral("Close OK"));
    }

    // Each way the radio can let the boot sequence down.
    void radioFailures_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("box");    // error box shown, empty for none
        QTest::addColumn<bool>("closes");    // else the window stays with only Cancel
        QTest::addColumn<int>("bytesSent");  // before the sequence stopped
        QTest::newRow("silent") << int(Fault::Silent) << "VORLIX not responding" << true << 1;
        QTest::newRow("wrong wake reply") << int(Fault::WrongWakeReply) << "" << false << 1;
        QTest::newRow("wrong handshake")
            << int(Fault::WrongHandshake) << "VORLIX does not respond" << false << 18;
        QTest::newRow("no ready") << int(Fault::NoReadyAfterBoot) << "Time outx" << true
                                  << 22 + 771;
    }
    void radioFailures() {
        QFETCH(int, fault);
        QFETCH(QString, box);
        QFETCH(bool, closes);
        QFETCH(int, bytesSent);
        Rig r;
        r.radio.setFault(static_cast<Fault>(fault));
        r.show();
        r.scheduler.advance(3000);
        QCOMPARE(r.dialogs.texts(), box.isEmpty() ? QStringList() : QStringList{box});
        if (!box.isEmpty()) {
            QCOMPARE(r.dialogs.entries()[0].kind, Kind::Error);
        }
        QCOMPARE(int(r.driver.sentToRadio().size()), bytesSent);
        if (!closes) {
            QVERIFY(r.onlyCancelOffered());
            r.pressCancel();
        }
        QVERIFY(!r.window.isVisible());
        QVERIFY(r.switchedOff());
    }

    void wrongWakeReplyIsNamed() {
        Rig r;
        r.radio.setFault(Fault::WrongWakeReply);
        r.show();
        r.scheduler.advance(700);
        QCOMPARE(r.statusLabel->text(), QStringLiteral("Unexpected reply 0x5A from VORLIX"));
    }

    // A broken boot file closes the window before one byte of it is sent.
    void damagedBootFile_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("box");
        QTest::newRow("checksum on last line")
            << "boot_bad_checksum_last_line.obj"
            << "Boot file Checksum failiure\nboot.obj line 4: checksum is 0x49, should be 0x48";
        QTest::newRow("cut line") << "boot_cut_line.obj"
                                  << "Boot file damaged\nboot.obj line 2: record is cut short: 25 "
                                     "characters, its count of 16 bytes needs 43";
        QTest::newRow("non-hex character")
            << "boot_non_hex.obj"
            << "Boot file damaged\nboot.obj line 3: character 'x' at position 21 is not a "
               "hexadecimal digit";
        QTest::newRow("beyond position 1024")
            << "boot_beyond_1024.obj"
            << "Boot file damaged\nboot.obj line 4: record of 6 bytes at 0x03FC reaches beyond "
               "position 1024 of the boot code";
        QTest::newRow("no data record") << "boot_no_data_record.obj"
                                        << "Boot file damaged\nboot.obj: the file holds no data "
                                           "record";
        QTest::newRow("line too long")
            << "boot_line_too_long.obj"
            << "Boot file damaged\nboot.obj line 2: line is 257 characters long, a record line "
               "holds at most 255";
        QTest::newRow("missing") << ""
                                 << "Boot file not found";
    }
    void damagedBootFile() {
        QFETCH(QString, fixture);
        QFETCH(QString, box);
        Rig r;
        QFile::remove(r.dir.filePath("boot.obj"));
        if (!fixture.isEmpty()) {
            r.writeFixture(fixture, "boot.obj");
        }
        r.show();
        QVERIFY(r.runUntilClosed(3000));
        QCOMPARE(r.dialogs.texts(), QStringList{box});
        QCOMPARE(r.dialogs.entries()[0].kind, Kind::Error);
        QCOMPARE(r.sent(), wakeSyncAndReply());
        QVERIFY(r.switchedOff());
    }

    // Positions no record wrote go out erased; a start address is no boot code.
    void unwrittenBootBytesAreErased() {
        Rig r;
        const std::vector<std::uint8_t> first = hexrec::bytes(16, 0x40);
        r.writeFile("boot.obj", hexrec::data(0x0010, first) + "\n" +
                                    hexrec::data(0x0300, {0x11, 0x22}) + "\n" +
                                    hexrec::record(5, 0, {0xDE, 0xAD, 0xBE, 0xEF}) + "\n" +
                                    hexrec::endOfFile() + "\n");
        QVERIFY(r.showUntilReady());
        std::vector<std::uint8_t> expected(770, 0xFF);
        std::copy(first.begin(), first.end(), expected.begin() + 0x10);
        expected[768] = 0x11;
        expected[769] = 0x22;
        QCOMPARE(r.radio.bootCode(), expected);
    }

    // An input/output failure while boot.obj is read becomes the unhandled-error report, and
    // the stopped window offers Cancel.
    void bootFileReadFailure() {
#ifdef Q_OS_WIN
        VORLIX_SKIP("Windows has no file that opens and then fails its first read");
#endif
        Rig r;
        QFile::remove(r.dir.filePath("boot.obj"));
        // Opens like any file, and fails at the first read.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), r.dir.filePath("boot.obj")));
        r.show();
        r.scheduler.advance(3000);
        QCOMPARE(r.dialogs.entries().size(), std::size_t(1));
        QCOMPARE(r.dialogs.entries()[0].kind, Kind::Report);
        QVERIFY2(r.dialogs.texts()[0].startsWith("Cannot read boot.obj: "),
                 qPrintable(r.dialogs.texts()[0]));
        QCOMPARE(r.sent(), wakeSyncAndReply());
        QVERIFY(r.onlyCancelOffered());
        r.pressCancel();
        QVERIFY(r.switchedOff());
    }

    // The ready byte is awaited for 20 polls once the burst has left the line; the reply is
    // tested before the count, so one that arrives for the 20th poll is taken.
    void readyAtTwentiethPoll_data() {
        QTest::addColumn<int>("marginUs");  // arrival before the 20th poll
        QTest::addColumn<bool>("ready");
        QTest::newRow("just before the 20th poll") << 1000 << true;
        QTest::newRow("just after the 20th poll") << -1000 << false;
    }
    void readyAtTwentiethPoll() {
        QFETCH(int, marginUs);
        QFETCH(bool, ready);
        Rig r;
        const TimeNs shown = r.scheduler.now();
        const TimeNs burst = shown + ms(710);
        const TimeNs lineDone = burst + 771 * kByteTimeNs;
        // Polls come every 10 ms from the burst on; those made while it is still on the line
        // do not count.
        const std::int64_t firstCounted = (lineDone - burst + ms(10) - 1) / ms(10);
        const TimeNs poll20 = burst + (firstCounted + 19) * ms(10);
        r.radio.setBootStartDelay(poll20 - marginUs * 1000 - kByteTimeNs - lineDone);
        r.show();
        r.scheduler.advanceNs(poll20 - r.scheduler.now() - 1);
        QVERIFY(r.dialogs.entries().empty());
        QVERIFY(!r.ready());
        r.scheduler.advanceNs(1);
        if (ready) {
            QVERIFY(r.ready());
            QVERIFY(r.dialogs.entries().empty());
        } else {
            QCOMPARE(r.dialogs.texts(), QStringList{"Time outx"});
            r.scheduler.runDue();
            QVERIFY(!r.window.isVisible());
            QVERIFY(r.switchedOff());
        }
    }

    // A radio already in its loader gets neither the sync, nor the handshake reply, nor the
    // boot code.
    void alreadyReadyAtWakeUp() {
        Rig r;
        r.radio.setFault(Fault::AlreadyInLoader);
        const TimeNs shown = r.show();
        r.scheduler.advance(600);
        QVERIFY(r.ready());
        QCOMPARE(r.scheduler.now(), shown + ms(600));
        QVERIFY(r.okButton->isVisible());
        QVERIFY(r.cancelButton->isVisible());
        QVERIFY(!r.progressBar->isVisible());
        r.scheduler.advance(1000);
        QCOMPARE(r.sent(), std::vector<std::uint8_t>{0x41});
    }

    // Only the first four bytes of the handshake poll are examined.
    void handshakePosition_data() {
        QTest::addColumn<int>("strayAtMs");  // after showing
        QTest::addColumn<bool>("passes");
        QTest::newRow("behind another byte") << 600 << false;
        QTest::newRow("followed by another byte") << 650 << true;
    }
    void handshakePosition() {
        QFETCH(int, strayAtMs);
        QFETCH(bool, passes);
        Rig r;
        r.show();
        r.scheduler.advance(strayAtMs);
        r.radio.say({0x07}, r.scheduler.now());
        r.scheduler.advance(3000);
        QCOMPARE(r.ready(), passes);
        QCOMPARE(r.dialogs.texts(),
                 passes ? QStringList() : QStringList{"VORLIX does not respond"});
    }

    void portCannotBeOpened_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such port")
            << "COM7" << int(serial::CommError::Code::None) << "Invalid or unsupported device";
        QTest::newRow("held by another program")
            << "COM2" << int(serial::CommError::Code::Busy) << "The device is already open";
    }
    void portCannotBeOpened() {
        QFETCH(QString, port);
        QFETCH(int, failure);
        QFETCH(QString, message);
        Rig r;
        r.settings.port = port;
        if (failure != int(serial::CommError::Code::None)) {
            r.faults.fail(testing::FaultyDriver::Call::OpenComm,
                          serial::CommError(serial::CommError::Code(failure)));
        }
        r.show();
        QCOMPARE(r.statusLabel->text(), QStringLiteral("Error in comport selection"));
        QVERIFY(r.onlyCancelOffered());
        r.scheduler.advance(3000);
        QCOMPARE(r.dialogs.texts(), QStringList{message});
        QVERIFY(r.sent().empty());
        r.pressCancel();
        QVERIFY(!r.window.isVisible());
        QVERIFY(!r.driver.isOpen());
    }

    // Each showing starts over with a fresh connect, whatever the last one left.
    void secondShowingStartsAfresh() {
        Rig r;
        r.radio.setFault(Fault::WrongHandshake);
        r.show();
        r.scheduler.advance(1000);
        QVERIFY(r.onlyCancelOffered());
        r.pressCancel();
        QVERIFY(r.switchedOff());

        r.radio.clearFaults();
        const std::size_t before = r.driver.sentToRadio().size();
        const TimeNs shown = r.show();
        QCOMPARE(r.engine.bootStep(), loader::BootStep::WakeUp);
        QVERIFY(!r.cancelButton->isVisible());
        QVERIFY(r.scheduler.advanceUntil([&] { return r.ready(); }, 5000));
        QCOMPARE(r.sent(before), bootExchange(bootCode()));
        QCOMPARE(r.driver.sentToRadio()[before].at - kByteTimeNs, shown + ms(500));
    }

    // The progress bar paints itself during the burst, every fourth byte, and is full from byte
    // 600.
    void progressBarDuringBurst() {
        Rig r;
        PaintLog log;
        r.progressBar->installEventFilter(&log);
        const TimeNs shown = r.show();
        // Painting needs a window on the screen; the message loop does not run after this.
        QVERIFY(QTest::qWaitForWindowExposed(&r.window));
        log.values.clear();
        r.scheduler.advanceNs(shown + ms(710) - r.scheduler.now());
        QVERIFY(r.progressBar->isVisible());
        QCOMPARE(r.progressBar->maximum(), 600);
        QCOMPARE(r.progressBar->value(), 600);
        // One paint at least for each of the 193 updates: rising by 4 up to 600, then full.
        QVERIFY(log.values.size() >= 193);
        std::vector<int> seen;
        for (int v : log.values) {
            if (seen.empty() || seen.back() != v) {
                seen.push_back(v);
            }
        }
        std::vector<int> expected;
        for (int i = 0; i <= 600; i += 4) {
            expected.push_back(i);
        }
        QCOMPARE(seen, expected);
        r.progressBar->removeEventFilter(&log);
    }

    // Whatever closes the window runs the close exactly once; Escape is Cancel's key and does
    // nothing while Cancel is hidden.
    void everyCloseSwitchesOff_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("reject") << 2;
    }
    void everyCloseSwitchesOff() {
        QFETCH(int, how);
        Rig r;
        r.show();
        r.scheduler.advance(650);
        QTest::keyClick(&r.window, Qt::Key_Escape);
        QVERIFY(r.window.isVisible());  // a run cannot be cut from the keyboard
        QVERIFY(r.scheduler.advanceUntil([&] { return r.ready(); }, 5000));
        if (how == 0) {
            r.pressCancel();
        } else if (how == 1) {
            QTest::keyClick(&r.window, Qt::Key_Escape);
        } else {
            r.window.reject();
        }
        r.scheduler.runDue();
        QVERIFY(!r.window.isVisible());
        QVERIFY(r.switchedOff());
        // A second close would have found no port and said so.
        QCOMPARE(r.port.statusText(), QStringLiteral("Close OK"));
    }

    // The program ending while a run goes on still switches the radio off.
    void programEndingSwitchesOff() {
        Rig r;
        r.show();
        r.scheduler.advance(800);  // in the middle of the boot code
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
        QVERIFY(r.switchedOff());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestProgrammingBoot t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_programming_boot.moc"
