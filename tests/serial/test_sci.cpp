/*
 * Drives TSerial through a scripted driver and checks what reaches the driver, what status text
 * and result remain, and which messages are shown. A test builds a Rig, usually opens COM1,
 * scripts a failure or hands in received bytes, calls the port, then compares the driver's log
 * with the exact calls expected. The log is shared by everything done on one Rig, so tests clear
 * it before the part they measure. Scripted failures must be set before the call they are meant to
 * hit. Tables with a Variant column run the same steps for both variants, because their status
 * texts and open failures differ.
 */
#include <QLabel>
#include <QtTest>
#include <cstring>
#include <memory>
#include <vector>

#include "FakeCommDriver.h"
#include "platform/Dialogs.h"
#include "platform/RecordingDialogs.h"
#include "serial/Sci.h"

using namespace serial;
using serial::testing::FakeCommDriver;
using Call = FakeCommDriver::Call;
using Variant = TSerial::Variant;

// QTest keeps table cells as Qt metatypes, so a Variant column needs this declaration. It has to
// stand outside any namespace and come before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(TSerial::Variant)

namespace {

// A port object on a fake driver, with a recording of its messages. The panel's variant
// writes its status into a label of its own window, as the panel does.
struct Rig {
    // Radload gets a null label and Keypanel a real one. The label starts as "Label100", a text
    // the port does not write in these tests, so a later test can tell that nothing was written to
    // it.
    explicit Rig(Variant v = Variant::Radload)
        : status(v == Variant::Keypanel ? std::make_unique<QLabel>(QStringLiteral("Label100"))
                                        : nullptr),
          port(driver, dialogs, v, status.get()) {}

    // Opens COM1 and forgets the calls that took.
    void open() {
        // The two numbers turn up in the driver's log straight after the name, as in "OpenComm
        // COM1 512 700".
        port.InitCommPort(QStringLiteral("COM1"), 512, 700);
        // A failed QCOMPARE returns from open() alone: the failure is recorded, the log stays
        // uncleared and the calling test carries on.
        QCOMPARE(port.StatusText(), QStringLiteral("OK"));
        driver.clearLog();
    }

    // Declaration order matters here. The port is constructed from the three members above it, so
    // it must come last: it is then built after them and destroyed before them.
    FakeCommDriver driver;
    platform::RecordingDialogs dialogs{QStringLiteral("RadLoad")};
    std::unique_ptr<QLabel> status;
    TSerial port;
};

// Gives n consecutive values, wrapping at 256, so a byte's value tells where in the stream it came
// from. Bytes(200, 0) runs from 0 to 199, and Bytes(40, 'A') from 65 to 104.
std::vector<std::uint8_t> Bytes(int n, int first) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(first + i));
    }
    return out;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot without that ending, which then runs once per row, so the two names must be kept in step.
class TestSci : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensWithFixedLineSettings_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("COM1") << "COM1";
        QTest::newRow("COM2") << "COM2";
        QTest::newRow("COM3") << "COM3";
        QTest::newRow("COM4") << "COM4";
    }
    void opensWithFixedLineSettings() {
        QFETCH(QString, name);
        Rig r;
        // An id other than the 1 seen in the other tests shows that the port passes on the id the
        // driver returned: the log must read "SetCommState 3".
        r.driver.setNextId(3);
        r.port.InitCommPort(name, 512, 700);
        // Comparing the whole list checks order as well as content: open first, then build the
        // settings from the name, then apply them to the id. An extra call would fail the test
        // too.
        QCOMPARE(r.driver.log(),
                 QStringList({"OpenComm " + name + " 512 700",
                              "BuildCommDCB " + name + ":9600,n,8,1", "SetCommState 3"}));
        QCOMPARE(r.port.StatusText(), QStringLiteral("OK"));
        // Without a label of its own to write to, this variant's status also appears in Label2.
        // The panel's variant leaves Label2 alone.
        QCOMPARE(r.port.Label2->text(), QStringLiteral("OK"));
        QCOMPARE(r.port.CommId, 3);
        QVERIFY(!r.port.OpenError);
        QVERIFY(r.port.IsOpen());
        const Dcb& dcb = r.driver.appliedDcb();
        QCOMPARE(dcb.baudRate, 9600u);
        QCOMPARE(dcb.parity, 'n');
        QCOMPARE(dcb.byteSize, 8);
        QCOMPARE(dcb.stopBits, 1);
        QVERIFY(!dcb.flowControl);
        QVERIFY(r.dialogs.texts().isEmpty());
    }

    void openFailureShowsItsMessage_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");  // empty: no message at all
        QTest::newRow("-1") << -1 << "Invalid or unsupported device";
        QTest::newRow("-2") << -2 << "The device is already open";
        QTest::newRow("-3") << -3 << "The device is not open";
        QTest::newRow("-4") << -4 << "Cannot allocate the queues";
        QTest::newRow("-5") << -5 << "The default parameters are in error";
        // This code and the other rows with an empty message still count as failed opens. They
        // check that a code without a text stays silent and does not borrow the text of a
        // neighbouring code.
        QTest::newRow("-6") << -6 << "";
        QTest::newRow("-9") << -9 << "";
        QTest::newRow("-10") << -10 << "The hardware is locked by another device";
        QTest::newRow("-11") << -11 << "The specified byte size is invalid";
        QTest::newRow("-12") << -12 << "Baud rate is unsupported";
        QTest::newRow("-13") << -13 << "";
        QTest::newRow("-32768") << -32768 << "";
        // A failure the table has no text for, which the driver describes itself.
        QTest::newRow("access") << int(IE_ACCESS) << "COM1 is /dev/x: permission denied";
    }
    void openFailureShowsItsMessage() {
        QFETCH(int, code);
        QFETCH(QString, message);
        Rig r;
        r.driver.setOpenFailureText(IE_ACCESS, QStringLiteral("COM1 is /dev/x: permission denied"));
        // An earlier open and close leave CommId at 5; the failed open must not change it.
        r.driver.setNextId(5);
        r.open();
        r.port.CloseCommPort();
        r.driver.clearLog();
        // An arbitrary mark that no step here would produce. Finding 77 again at the end shows
        // that a failed open does not store its code in CommResult.
        r.port.CommResult = 77;

        // With no count given, the failure applies to one call. It is set after the earlier open
        // and close so that it strikes the second open.
        r.driver.fail(Call::OpenComm, code);
        r.port.InitCommPort(QStringLiteral("COM1"), 512, 700);
        // Silence must be compared with an empty list. A list holding one empty string would mean
        // that a blank message had been shown.
        QCOMPARE(r.dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // The guard is needed because front() on an empty list of entries is undefined.
        if (!message.isEmpty()) {
            QCOMPARE(r.dialogs.entries().front().kind, platform::RecordingDialogs::Kind::Message);
        }
        QVERIFY(r.port.OpenError);
        QCOMPARE(r.port.StatusText(), QStringLiteral("Error1"));
        QCOMPARE(r.port.CommId, 5);
        QCOMPARE(r.port.CommResult, 77);
        // The log ends at OpenComm: after a failed open the port neither builds nor applies
        // settings.
        QCOMPARE(r.driver.log(), QStringList({"OpenComm COM1 512 700"}));
        QVERIFY(!r.port.IsOpen());
    }

    // A settings file may hold any text as the port name; only the exact four names are ports.
    void otherNamesAreInvalidDevices_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("lower case") << "com2";
        QTest::newRow("COM7") << "COM7";
        // COM10 begins with a valid name, as does "COM1 " below, so a comparison by prefix would
        // wrongly let both through.
        QTest::newRow("COM10") << "COM10";
        QTest::newRow("trailing space") << "COM1 ";
        QTest::newRow("device path") << "/dev/ttyS0";
        QTest::newRow("empty") << "";
    }
    void otherNamesAreInvalidDevices() {
        QFETCH(QString, name);
        Rig r;
        r.port.InitCommPort(name, 512, 700);
        // The text is the one driver code -1 has, though here the port decides by itself: the log
        // below stays empty because the name is refused before the driver is called.
        QCOMPARE(r.dialogs.texts(), QStringList({"Invalid or unsupported device"}));
        QVERIFY(r.port.OpenError);
        QCOMPARE(r.port.StatusText(), QStringLiteral("Error1"));
        QVERIFY(r.driver.log().isEmpty());
        QVERIFY(!r.port.IsOpen());
    }

    // Settings failures leave the port open and in use; only the status text tells.
    void settingsFailureLeavesPortOpen_data() {
        QTest::addColumn<int>("failing");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("calls");
        // The enum travels as an int, so it needs no metatype declaration; the test casts it back.
        // A failed build ends the sequence, so this row expects no SetCommState, while the next
        // row gets that far and fails there.
        QTest::newRow("build") << int(Call::BuildCommDCB) << "Error2"
                               << QStringList{"OpenComm COM2 512 700",
                                              "BuildCommDCB COM2:9600,n,8,1"};
        QTest::newRow("apply") << int(Call::SetCommState) << "Error3"
                               << QStringList{"OpenComm COM2 512 700",
                                              "BuildCommDCB COM2:9600,n,8,1", "SetCommState 1"};
    }
    void settingsFailureLeavesPortOpen() {
        QFETCH(int, failing);
        QFETCH(QString, status);
        QFETCH(QStringList, calls);
        Rig r;
        r.driver.fail(Call(failing), -1);
        r.port.InitCommPort(QStringLiteral("COM2"), 512, 700);
        QCOMPARE(r.driver.log(), calls);
        QCOMPARE(r.port.StatusText(), status);
        QCOMPARE(r.port.CommResult, -1);
        QVERIFY(!r.port.OpenError);
        // The fake's first id is 1 when setNextId has not been called, which is why the logs in
        // most tests show 1.
        QCOMPARE(r.port.CommId, 1);
        QVERIFY(r.dialogs.texts().isEmpty());
        QVERIFY(r.port.IsOpen());

        r.driver.clearLog();
        // Proves the port is still usable and not just marked open: the byte is written, and the
        // close runs its full sequence on the same id. The log shows the byte in hex without a
        // prefix, so 0x41 reads "41".
        r.port.SendChar(0x41);
        r.port.CloseCommPort();
        QCOMPARE(r.driver.log(),
                 QStringList({"WriteComm 1 41", "FlushComm 1 0", "FlushComm 1 1", "CloseComm 1"}));
        QVERIFY(!r.driver.anyOpen());
    }

    // The variants differ after a good send. Radload does not touch the status, so an earlier
    // Error4 stays visible, whereas Keypanel writes OK over it.
    void sendFailureStatus_data() {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<QString>("afterGoodSend");
        QTest::newRow("programmer keeps Error4") << Variant::Radload << "Error4";
        QTest::newRow("panel writes OK") << Variant::Keypanel << "OK";
    }
    void sendFailureStatus() {
        QFETCH(Variant, variant);
        QFETCH(QString, afterGoodSend);
        Rig r(variant);
        r.open();
        // One write fails and the later ones succeed, which gives both outcomes on a single open
        // port.
        r.driver.fail(Call::WriteComm, -1);
        r.port.SendChar(0x02);
        QCOMPARE(r.port.StatusText(), QStringLiteral("Error4"));
        QCOMPARE(r.port.CommResult, -1);
        r.port.SendChar(0x141);  // a wider value goes out as its low 8 bits
        r.port.SendChar(0x03);
        QCOMPARE(r.port.StatusText(), afterGoodSend);
        QCOMPARE(r.port.CommResult, 1);
        // The refused 0x02 is missing from what was sent, so the port does not keep it for a later
        // try. 0x141 arrives as 0x41.
        QCOMPARE(r.driver.sent(), (std::vector<std::uint8_t>{0x41, 0x03}));
        QVERIFY(r.dialogs.texts().isEmpty());
    }

    void panelStatusGoesToItsOwnLabel() {
        Rig r(Variant::Keypanel);
        r.open();
        QCOMPARE(r.status->text(), QStringLiteral("OK"));
        // "Label2" is the text that label has when the panel's port has written nothing to it.
        QCOMPARE(r.port.Label2->text(), QStringLiteral("Label2"));
    }

    // Each step of a close stops it at its first failure; only a close asked of the driver
    // ends our hold on the port.
    void closeStopsAtFirstFailure_data() {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<int>("failingStep");  // 0: none, 1: tx flush, 2: rx flush, 3: close
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("stillOpen");
        // The order is transmit queue (0), receive queue (1), then close. mid(0, 1) keeps the
        // first call and mid(0, 2) both flushes, which is where a close that fails at step 1 or 2
        // must end.
        const QStringList all{"FlushComm 1 0", "FlushComm 1 1", "CloseComm 1"};
        QTest::newRow("ok") << Variant::Radload << 0 << "Close OK" << all << false;
        QTest::newRow("tx flush") << Variant::Radload << 1 << "Error5" << all.mid(0, 1) << true;
        QTest::newRow("rx flush") << Variant::Radload << 2 << "Error6" << all.mid(0, 2) << true;
        // A failing CloseComm reports Error7 but still gives up the port, so stillOpen is false. A
        // failing flush leaves it true, because CloseComm was not reached.
        QTest::newRow("close") << Variant::Radload << 3 << "Error7" << all << false;
        QTest::newRow("panel ok") << Variant::Keypanel << 0 << "OK" << all << false;
        QTest::newRow("panel tx flush")
            << Variant::Keypanel << 1 << "Error5" << all.mid(0, 1) << true;
    }
    void closeStopsAtFirstFailure() {
        QFETCH(Variant, variant);
        QFETCH(int, failingStep);
        QFETCH(QString, status);
        QFETCH(QStringList, calls);
        QFETCH(bool, stillOpen);
        Rig r(variant);
        r.open();
        // Leaves CommResult at 1, so the 0 or -1 checked after the close must come from the close
        // itself.
        r.port.SendChar(0x55);
        r.driver.clearLog();
        if (failingStep == 1) {
            // Both flushes are the same driver call, so the failure is chosen by queue. A plain
            // one-time FlushComm failure would hit the transmit flush and could not reach step 2.
            r.driver.failFlush(TransmitQueue, -1);
        } else if (failingStep == 2) {
            r.driver.failFlush(ReceiveQueue, -1);
        } else if (failingStep == 3) {
            r.driver.fail(Call::CloseComm, -1);
        }
        r.port.CloseCommPort();
        QCOMPARE(r.driver.log(), calls);
        QCOMPARE(r.port.StatusText(), status);
        QCOMPARE(r.port.CommResult, failingStep ? -1 : 0);
        QCOMPARE(r.port.IsOpen(), stillOpen);
        QVERIFY(r.dialogs.texts().isEmpty());

        // A port left open is still ours to close; a closed one is never touched again.
        r.driver.clearFailures();
        r.driver.clearLog();
        r.port.CloseCommPort();
        const QStringList all{"FlushComm 1 0", "FlushComm 1 1", "CloseComm 1"};
        QCOMPARE(r.driver.log(), stillOpen ? all : QStringList());
        QVERIFY(!r.port.IsOpen());
    }

    void flushesAndLines() {
        Rig r;
        r.open();
        // Puts one byte in the transmit queue, and the next line two in the receive queue, so the
        // test can see which queue a flush empties.
        r.port.SendChar(0x41);
        r.driver.receive({1, 2});
        r.driver.clearLog();

        r.port.FlushRxComBuffer();
        QCOMPARE(r.driver.log(), QStringList({"FlushComm 1 1"}));
        // The byte waiting to go out survives a receive flush.
        QCOMPARE(r.driver.txQueue().size(), 1u);
        QCOMPARE(r.driver.waiting(), 0u);

        r.driver.clearLog();
        r.port.FlushComBuffers();
        QCOMPARE(r.driver.log(), QStringList({"FlushComm 1 0", "FlushComm 1 1"}));
        QVERIFY(r.driver.txQueue().empty());

        // The line calls report nothing, not even a failure.
        r.driver.clearLog();
        // The failures must last, since four line calls and two flushes follow. A one-time failure
        // would test just the first of each kind.
        r.driver.fail(Call::EscapeCommFunction, -1, FakeCommDriver::kAlways);
        r.driver.fail(Call::FlushComm, -1, FakeCommDriver::kAlways);
        r.port.SetLineRTS();
        r.port.ClearLineRTS();
        r.port.SetLineDTR();
        r.port.ClearLineDTR();
        r.port.FlushComBuffers();
        // The last number is the function code: 3 and 4 set and clear RTS, 5 and 6 set and clear
        // DTR, in the order of the calls above.
        QCOMPARE(r.driver.log(), QStringList({"EscapeCommFunction 1 3", "EscapeCommFunction 1 4",
                                              "EscapeCommFunction 1 5", "EscapeCommFunction 1 6",
                                              "FlushComm 1 0", "FlushComm 1 1"}));
        // Both values are left over from before: OK from the open and 1 from the sent byte. They
        // show that the failing calls wrote neither.
        QCOMPARE(r.port.StatusText(), QStringLiteral("OK"));
        QCOMPARE(r.port.CommResult, 1);
        QVERIFY(r.dialogs.texts().isEmpty());
    }

    void pollRules() {
        Rig r;
        r.open();
        // 0xEE is 238, which is outside the values received below, so a position still holding it
        // has not been written.
        std::memset(r.port.RxBuffer, 0xEE, sizeof r.port.RxBuffer);

        // Nothing waiting: the marker alone, every other position as it was.
        QCOMPARE(r.port.ReadComPort(), 0);
        QCOMPARE(r.port.RxBuffer[0], TSerial::NoDataMarker);
        // The poll asks for 129 bytes even though nothing is waiting; the driver is not asked for
        // a count first.
        QCOMPARE(r.driver.log(), QStringList({"ReadComm 1 129"}));

        // 200 waiting: 129, then the other 71; position 129 is never written.
        r.driver.receive(Bytes(200, 0));
        QCOMPARE(r.port.ReadComPort(), 129);
        QCOMPARE(r.port.RxBuffer[0], 0);
        QCOMPARE(r.port.RxBuffer[128], 128);
        // One past the largest read. Had a 130th byte been stored, this would hold 129.
        QCOMPARE(r.port.RxBuffer[129], 0xEE);
        QCOMPARE(r.port.ReadComPort(), 71);
        // The second poll starts at position 0 again and takes up the stream where the first
        // stopped, so stream byte 129 lands there. 129 + 71 = 200 accounts for everything
        // received.
        QCOMPARE(r.port.RxBuffer[0], 129);
        QCOMPARE(r.port.RxBuffer[70], 199);
        QCOMPARE(r.port.RxBuffer[71], 71);  // left from the poll before
        QCOMPARE(r.port.RxBuffer[128], 128);
        QCOMPARE(r.driver.waiting(), 0u);

        // Three bytes overwrite positions 0 to 2 only.
        r.driver.receive({0x02, 0x06, 0xFA});
        QCOMPARE(r.port.ReadComPort(), 3);
        QCOMPARE(r.port.RxBuffer[2], 0xFA);
        // Left from the 71-byte poll, whose fourth byte was 129 + 3 = 132. Readers must therefore
        // go by the returned count, as old bytes follow the new ones.
        QCOMPARE(r.port.RxBuffer[3], 132);

        // An empty poll after them keeps them behind the marker.
        QCOMPARE(r.port.ReadComPort(), 0);
        // The marker replaces the 0x02 that was here, so a received byte at position 0 does not
        // outlive an empty poll.
        QCOMPARE(r.port.RxBuffer[0], TSerial::NoDataMarker);
        QCOMPARE(r.port.RxBuffer[1], 0x06);
        QCOMPARE(r.port.RxBuffer[2], 0xFA);
        QVERIFY(r.dialogs.texts().isEmpty());
    }

    void receiveErrorShowsMessageForExactWord_data() {
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("message");
        QTest::newRow("0x0001") << 0x0001 << "Receiving queue overflowed";
        QTest::newRow("0x0002")
            << 0x0002
            << "Character was not read from the hardware before the next character arrived";
        QTest::newRow("0x0004") << 0x0004 << "Hardware detected a parity error";
        QTest::newRow("0x0008") << 0x0008 << "Hardware detected a framing error";
        QTest::newRow("0x0010") << 0x0010 << "Hardware detected a break condition";
        QTest::newRow("0x0020") << 0x0020 << "CTS (clear-to-send) timeout";
        QTest::newRow("0x0040") << 0x0040 << "DSR (data-set-ready) timeout";
        QTest::newRow("0x0100") << 0x0100 << "Transmission queue full";
        // 0x0006 is 0x0002 and 0x0004 together. Each has its own text, but the word is matched as
        // a whole, so the combination falls to the general message, as does 0.
        QTest::newRow("0x0006 two bits") << 0x0006 << "Receive Error!";
        QTest::newRow("0x0000") << 0x0000 << "Receive Error!";
        QTest::newRow("device failed") << int(CE_IOE) << "Receive Error!";
    }
    void receiveErrorShowsMessageForExactWord() {
        QFETCH(int, word);
        QFETCH(QString, message);
        Rig r;
        r.open();
        // A mark just behind the two bytes that will be delivered; it must survive although a
        // third byte is waiting.
        r.port.RxBuffer[2] = 0x77;
        r.driver.receive({0x10, 0x20, 0x30});
        r.driver.setErrorWord(static_cast<std::uint16_t>(word));
        r.driver.fail(Call::ReadComm, -2);  // two bytes still delivered
        // The driver's -2 comes back as its low 8 bits, 0xFE or 254, while CommResult keeps the
        // signed value. A caller that took the return value for a byte count would read far too
        // much.
        QCOMPARE(r.port.ReadComPort(), 0xFE);
        QCOMPARE(r.port.CommResult, -2);
        QCOMPARE(r.dialogs.texts(), QStringList{message});
        QCOMPARE(r.dialogs.entries().front().kind, platform::RecordingDialogs::Kind::Message);
        // The reason for a failed read takes a second driver call. The successful polls in
        // pollRules do not make it.
        QCOMPARE(r.driver.log(), QStringList({"ReadComm 1 129", "GetCommError 1"}));
        QCOMPARE(r.port.RxBuffer[0], 0x10);
        QCOMPARE(r.port.RxBuffer[1], 0x20);
        QCOMPARE(r.port.RxBuffer[2], 0x77);
    }

    // After a failed open, or once closed, no operation reaches the driver: the ids then
    // name no port of ours. Failures still leave their status texts.
    void unopenedPortNeverReachesDriver_data() {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<bool>("closedAfterUse");
        QTest::newRow("programmer, failed open") << Variant::Radload << false;
        QTest::newRow("programmer, closed") << Variant::Radload << true;
        QTest::newRow("panel, failed open") << Variant::Keypanel << false;
        QTest::newRow("panel, closed") << Variant::Keypanel << true;
    }
    void unopenedPortNeverReachesDriver() {
        QFETCH(Variant, variant);
        QFETCH(bool, closedAfterUse);
        Rig r(variant);
        // Two ways to have no port: one had a valid id and gave it up, the other did not get one.
        // Both must behave alike from here on.
        if (closedAfterUse) {
            r.open();
            r.port.CloseCommPort();
        } else {
            r.driver.fail(Call::OpenComm, IE_OPEN);
            r.port.InitCommPort(QStringLiteral("COM1"), 512, 512);
        }
        r.driver.clearLog();
        // The Radload row with the failed open has already shown a message. Without this the check
        // for silence at the end would fail.
        r.dialogs.clear();
        // Input is handed to the fake so that the zero reads below are not simply due to nothing
        // having arrived.
        r.driver.receive({1, 2, 3});

        r.port.SetLineDTR();
        r.port.SetLineRTS();
        r.port.ClearLineDTR();
        r.port.ClearLineRTS();
        r.port.FlushComBuffers();
        r.port.FlushRxComBuffer();
        r.port.SendChar(0x41);
        QCOMPARE(r.port.StatusText(), QStringLiteral("Error4"));
        // Only the sign is checked, so the exact code stored for a send without a port is left
        // open.
        QVERIFY(r.port.CommResult < 0);
        r.port.RxBuffer[1] = 0x99;
        QCOMPARE(r.port.ReadComPort(), 0);
        QCOMPARE(r.port.RxBuffer[0], TSerial::NoDataMarker);
        QCOMPARE(r.port.RxBuffer[1], 0x99);
        std::uint8_t display[28];
        std::memset(display, ' ', sizeof display);
        // Unlike ReadComPort, ReadRaw puts no marker in the buffer when it has nothing: the first
        // position is still a space.
        QCOMPARE(r.port.ReadRaw(display, 28), 0);
        QCOMPARE(display[0], ' ');
        QVERIFY(!r.port.TransmitPending());
        r.port.CloseCommPort();
        // The status is that of a failed transmit flush, the first step of a close, in both
        // variants and without a driver call.
        QCOMPARE(r.port.StatusText(), QStringLiteral("Error5"));

        QVERIFY(r.driver.log().isEmpty());
        QVERIFY(r.dialogs.texts().isEmpty());
        QVERIFY(!r.driver.anyOpen());
    }

    // The panel keeps the failure code as its identifier and says nothing at all.
    void panelOpenFailureIsSilent() {
        Rig r(Variant::Keypanel);
        r.driver.fail(Call::OpenComm, IE_OPEN);
        r.port.InitCommPort(QStringLiteral("COM2"), 512, 512);
        QCOMPARE(r.driver.log(), QStringList({"OpenComm COM2 512 512"}));
        // Here the failure code replaces CommId, whereas the programmer's variant keeps its old
        // id. OpenError stays false as well, so for the panel IsOpen() is what tells a failed open
        // from a good one.
        QCOMPARE(r.port.CommId, IE_OPEN);
        QVERIFY(!r.port.OpenError);
        QCOMPARE(r.status->text(), QStringLiteral("Label100"));
        QVERIFY(r.dialogs.texts().isEmpty());
        QVERIFY(!r.port.IsOpen());
    }

    void panelDisplayReadTakesBytesAsTheyAre() {
        Rig r(Variant::Keypanel);
        r.open();
        r.driver.receive(Bytes(40, 'A'));
        // Longer than the 28 bytes asked for, so that display[28] can show whether the read ran
        // past its limit.
        std::uint8_t display[51];
        std::memset(display, ' ', sizeof display);
        QCOMPARE(r.port.ReadRaw(display, 28), 28);
        QCOMPARE(display[0], 'A');
        QCOMPARE(display[27], 'A' + 27);
        QCOMPARE(display[28], ' ');
        QCOMPARE(r.port.CommResult, 28);
        // 40 - 28 = 12: a short read returns what is there and is not an error.
        QCOMPARE(r.port.ReadRaw(display, 28), 12);
        QCOMPARE(r.driver.log(), QStringList({"ReadComm 1 28", "ReadComm 1 28"}));
        QVERIFY(r.dialogs.texts().isEmpty());
    }
};

// The generated main creates the application object before the tests run, which the labels need.
// The moc file has to follow the class, since Q_OBJECT is used in a source file and not in a
// header.
QTEST_MAIN(TestSci)
#include "test_sci.moc"
