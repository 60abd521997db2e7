/*
 * Checks the rules a SerialPort keeps when it opens, sends, polls, reads, flushes and closes. A
 * Rig stacks the port on a FaultyDriver, which logs the calls and can be told to fail, over a
 * FakeCommDriver that plays the line with its queues. Tests drive the port and then compare four
 * things: the driver's log, the port's status text and last result, the receive buffer, and the
 * recorded dialogs. Most tests open first and clear the log, so the comparison covers only the
 * step in question. Radload and Keypanel ports run through the same calls where their status texts
 * or failure reports differ.
 */
#include <QtTest>
#include <cstring>
#include <memory>
#include <vector>

#include "FakeCommDriver.h"
#include "platform/Dialogs.h"
#include "platform/RecordingDialogs.h"
#include "serial/SerialPort.h"
#include "tests/FaultyDriver.h"

using namespace serial;
using serial::testing::FakeCommDriver;
using ::testing::FaultyDriver;
using Call = FaultyDriver::Call;
using Code = CommError::Code;
using Variant = SerialPort::Variant;

// Lets a Variant be a column type in the data tables below and be fetched again with QFETCH. The
// macro has to stand outside any namespace, so it cannot move into the one that follows.
Q_DECLARE_METATYPE(SerialPort::Variant)

namespace {

// A port object on a fake driver, with a recording of the messages its outcomes carry,
// shown as its owner shows them.
struct Rig {
    // Only port is named here; the other members use their own initializers, which have already
    // run because they are declared before it.
    explicit Rig(Variant v = Variant::Radload) : port(driver, v) {}

    // The port returns its message in the outcome instead of showing it, so a test sees a dialog
    // only if the call went through here. An empty message records nothing, which lets tests take
    // an empty dialog list as silence.
    void show(const PortOutcome& outcome) {
        if (!outcome.message.isEmpty()) {
            dialogs.showMessage(outcome.message);
        }
    }
    // The default queue sizes show up in the log as "512 700". Tests that pass 512 for both get
    // "512 512" there.
    void openPort(const QString& name, std::uint16_t rx = 512, std::uint16_t tx = 700) {
        show(port.open(name, rx, tx));
    }
    // Opens COM1 and forgets the calls that took.
    void open() {
        // A failed QCOMPARE leaves only this helper, not the calling test. The log then keeps its
        // entries and the test runs on, so the first reported failure is the one to look at.
        openPort(QStringLiteral("COM1"));
        QCOMPARE(port.statusText(), QStringLiteral("OK"));
        driver.clearLog();
    }
    // A poll as its owner makes it; the low 8 bits of the driver's result.
    std::uint8_t poll() {
        const PortOutcome outcome = port.poll();
        show(outcome);
        // A count such as 129 passes unchanged, while a negative result wraps: -2 becomes 0xFE, or
        // 254. A test that needs the sign has to ask commResult().
        return static_cast<std::uint8_t>(outcome.result & 0xFF);
    }
    // A reference into the port's own buffer, so what it shows changes with the next poll. Copy a
    // value out to compare it across polls.
    const SerialPort::RxBuffer& rx() const { return port.rxBuffer(); }

    // The order of these members matters. The driver wraps line and the port is given the driver,
    // so each has to be built before its user; destruction runs in reverse and takes the port down
    // first.
    FakeCommDriver line;
    FaultyDriver driver{line};
    platform::RecordingDialogs dialogs{QStringLiteral("RadLoad")};
    SerialPort port;
};

// Gives n consecutive values from first, wrapping past 255 because of the cast. bytes(200, 0) is 0
// to 199, so a byte's value tells its place in the stream and shows which poll delivered it.
std::vector<std::uint8_t> bytes(int n, int first) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(first + i));
    }
    return out;
}

}  // namespace

// Each private slot is a test and builds its own Rig, so no port state passes from one to another.
// A slot whose name ends in _data fills the table for the test of the same name, which then runs
// once per row; renaming one of a pair breaks the link.
class TestSerialPort : public QObject {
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
        // An identifier other than 1, the one the other tests get by default, shows that the port
        // passes on what the driver handed out. It must turn up in both setCommState and commId().
        r.line.setNextId(3);
        r.openPort(name);
        // The whole log is compared, so the order counts as well: open, build the settings from
        // the text, then apply them to the identifier.
        QCOMPARE(r.driver.log(),
                 QStringList({"openComm " + name + " 512 700",
                              "buildCommDcb " + name + ":9600,n,8,1", "setCommState 3"}));
        QCOMPARE(r.port.statusText(), QStringLiteral("OK"));
        QCOMPARE(r.port.commId(), 3);
        QVERIFY(!r.port.openFailed());
        QVERIFY(r.port.isOpen());
        // Read from the fake line beneath the driver, so these checks cover the settings that
        // arrived there and not just the text the port asked for.
        const Dcb& dcb = r.line.appliedDcb();
        QCOMPARE(dcb.baudRate, 9600u);
        QCOMPARE(dcb.parity, 'n');
        QCOMPARE(dcb.byteSize, 8);
        QCOMPARE(dcb.stopBits, 1);
        QVERIFY(!dcb.flowControl);
        QVERIFY(r.dialogs.texts().isEmpty());
    }

    // Each way an open fails: the port object's own text for it, and on the line after it the
    // driver's words for which device the port opened and why; a failure without a text of its
    // own has the driver's words alone.
    void openFailureShowsItsMessage_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<QString>("message");  // empty: no message at all
        const QString why = QStringLiteral("COM1 is /dev/x (settings file): why");
        QTest::newRow("not found")
            << int(Code::NotFound) << why << "Invalid or unsupported device\n" + why;
        QTest::newRow("not a serial device")
            << int(Code::Unsupported) << why << "Invalid or unsupported device\n" + why;
        QTest::newRow("gone") << int(Code::Gone) << why << "Invalid or unsupported device\n" + why;
        QTest::newRow("busy") << int(Code::Busy) << why << "The device is already open\n" + why;
        // Without words from the driver the port's own text stands alone, with no trailing line
        // break.
        QTest::newRow("busy, no words") << int(Code::Busy) << ""
                                        << "The device is already open";
        // Denied and Other have no text of the port's own, so the expected message is the driver's
        // text unchanged.
        QTest::newRow("denied") << int(Code::Denied) << "COM1 is /dev/x: permission denied"
                                << "COM1 is /dev/x: permission denied";
        QTest::newRow("other") << int(Code::Other) << why << why;
        // Neither side has words here, so no dialog appears, yet the status and openFailed() must
        // still report the failure.
        QTest::newRow("other, no words") << int(Code::Other) << ""
                                         << "";
    }
    void openFailureShowsItsMessage() {
        QFETCH(int, code);
        QFETCH(QString, driverText);
        QFETCH(QString, message);
        Rig r;
        // An earlier open and close leave the identifier at 5 and the last result at a failed
        // close's; the failed open must change neither.
        r.line.setNextId(5);
        // This open has to succeed so that there is an identifier to keep; the close that follows
        // then leaves -1 as the last result.
        r.open();
        r.driver.fail(Call::CloseComm);
        r.port.close();
        r.driver.clearLog();

        r.driver.fail(Call::OpenComm, CommError(Code(code), driverText));
        r.openPort(QStringLiteral("COM1"));
        QCOMPARE(r.dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // Guards the call to front(), since the list of entries is empty in the row without a
        // message.
        if (!message.isEmpty()) {
            QCOMPARE(r.dialogs.entries().front().kind, platform::RecordingDialogs::Kind::Message);
        }
        QVERIFY(r.port.openFailed());
        QCOMPARE(r.port.statusText(), QStringLiteral("Error1"));
        QCOMPARE(r.port.commId(), 5);
        QCOMPARE(r.port.commResult(), -1);
        // After a refused open the port stops: no settings are built or applied.
        QCOMPARE(r.driver.log(), QStringList({"openComm COM1 512 700"}));
        QVERIFY(!r.port.isOpen());
    }

    // A settings file may hold any text as the port name; only the exact four names are ports.
    void otherNamesAreInvalidDevices_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("lower case") << "com2";
        QTest::newRow("COM7") << "COM7";
        QTest::newRow("COM10") << "COM10";
        QTest::newRow("trailing space") << "COM1 ";
        QTest::newRow("device path") << "/dev/ttyS0";
        QTest::newRow("empty") << "";
    }
    void otherNamesAreInvalidDevices() {
        QFETCH(QString, name);
        Rig r;
        r.openPort(name);
        // The message has no second line because the driver was never asked and so supplied no
        // words.
        QCOMPARE(r.dialogs.texts(), QStringList({"Invalid or unsupported device"}));
        QVERIFY(r.port.openFailed());
        QCOMPARE(r.port.statusText(), QStringLiteral("Error1"));
        // The name is turned down before any driver call. That keeps a device path in the settings
        // from being opened as if it were a port name.
        QVERIFY(r.driver.log().isEmpty());
        QVERIFY(!r.port.isOpen());
    }

    // Settings failures leave the port open and in use; only the status text tells.
    void settingsFailureLeavesPortOpen_data() {
        QTest::addColumn<int>("failing");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("calls");
        // A failed build ends the sequence, so setCommState is absent from the expected calls; the
        // settings are not applied from a half-built block.
        QTest::newRow("build") << int(Call::BuildCommDcb) << "Error2"
                               << QStringList{"openComm COM2 512 700",
                                              "buildCommDcb COM2:9600,n,8,1"};
        QTest::newRow("apply") << int(Call::SetCommState) << "Error3"
                               << QStringList{"openComm COM2 512 700",
                                              "buildCommDcb COM2:9600,n,8,1", "setCommState 1"};
    }
    void settingsFailureLeavesPortOpen() {
        QFETCH(int, failing);
        QFETCH(QString, status);
        QFETCH(QStringList, calls);
        Rig r;
        r.driver.fail(Call(failing), FaultyDriver::refused());
        r.openPort(QStringLiteral("COM2"));
        QCOMPARE(r.driver.log(), calls);
        QCOMPARE(r.port.statusText(), status);
        QCOMPARE(r.port.commResult(), -1);
        QVERIFY(!r.port.openFailed());
        // The identifier is kept although the result is -1. The calls below need it to reach the
        // port, and the close needs it to give the port back.
        QCOMPARE(r.port.commId(), 1);
        QVERIFY(r.dialogs.texts().isEmpty());
        QVERIFY(r.port.isOpen());

        // Proves the port is usable after the failure: a byte goes out, logged in hex as 41, and a
        // normal close flushes transmit (0), then receive (1), and releases the device.
        r.driver.clearLog();
        r.port.sendByte(0x41);
        r.port.close();
        QCOMPARE(r.driver.log(),
                 QStringList({"writeComm 1 41", "flushComm 1 0", "flushComm 1 1", "closeComm 1"}));
        QVERIFY(!r.line.anyOpen());
    }

    // The variants differ after a failure followed by good sends. Radload leaves Error4 standing,
    // so its status shows that some send failed; Keypanel overwrites it, so its status tells only
    // of the latest send.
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
        // Given without a count, the failure hits one call only, so the two sends after the first
        // one succeed.
        r.driver.fail(Call::WriteComm, FaultyDriver::refused());
        r.port.sendByte(0x02);
        QCOMPARE(r.port.statusText(), QStringLiteral("Error4"));
        QCOMPARE(r.port.commResult(), -1);
        r.port.sendByte(0x141);  // a wider value goes out as its low 8 bits
        r.port.sendByte(0x03);
        QCOMPARE(r.port.statusText(), afterGoodSend);
        // The last result follows the latest send in both variants, unlike the status text: 1 is
        // the one byte written. With Radload, Error4 and a good result therefore stand side by
        // side.
        QCOMPARE(r.port.commResult(), 1);
        // The refused 0x02 is missing, so the port neither retries it nor holds it back for later.
        // 0x141 & 0xFF gives the 0x41.
        QCOMPARE(r.line.sent(), (std::vector<std::uint8_t>{0x41, 0x03}));
        QVERIFY(r.dialogs.texts().isEmpty());
    }

    // Each step of a close stops it at its first failure; only a close asked of the driver
    // ends our hold on the port.
    void closeStopsAtFirstFailure_data() {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<int>("failingStep");  // 0: none, 1: tx flush, 2: rx flush, 3: close
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("stillOpen");
        // The calls of a complete close in order. Rows that fail early expect a prefix of it:
        // mid(0, 2) is both flushes with no closeComm, as after a failed receive flush.
        const QStringList all{"flushComm 1 0", "flushComm 1 1", "closeComm 1"};
        QTest::newRow("ok") << Variant::Radload << 0 << "Close OK" << all << false;
        QTest::newRow("tx flush") << Variant::Radload << 1 << "Error5" << all.mid(0, 1) << true;
        QTest::newRow("rx flush") << Variant::Radload << 2 << "Error6" << all.mid(0, 2) << true;
        // A refused closeComm still counts as the end of the hold, so stillOpen is false here,
        // while a failed flush leaves it true because closeComm was not reached.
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
        // Leaves the last result at 1, so the 0 or -1 expected after the close can only have come
        // from the close itself.
        r.port.sendByte(0x55);
        r.driver.clearLog();
        if (failingStep == 1) {
            r.driver.failFlush(Queue::Transmit);
        } else if (failingStep == 2) {
            r.driver.failFlush(Queue::Receive);
        } else if (failingStep == 3) {
            r.driver.fail(Call::CloseComm, FaultyDriver::refused());
        }
        r.port.close();
        QCOMPARE(r.driver.log(), calls);
        QCOMPARE(r.port.statusText(), status);
        QCOMPARE(r.port.commResult(), failingStep ? -1 : 0);
        QCOMPARE(r.port.isOpen(), stillOpen);
        QVERIFY(r.dialogs.texts().isEmpty());

        // A port left open is still ours to close; a closed one is never touched again.
        r.driver.clearFailures();
        r.driver.clearLog();
        r.port.close();
        const QStringList all{"flushComm 1 0", "flushComm 1 1", "closeComm 1"};
        QCOMPARE(r.driver.log(), stillOpen ? all : QStringList());
        QVERIFY(!r.port.isOpen());
    }

    // Follows one byte waiting to go out and two waiting to be read, to see which queue each call
    // empties, and then runs the same calls with a driver that refuses them.
    void flushesAndLines() {
        Rig r;
        r.open();
        r.port.sendByte(0x41);
        r.line.receive({1, 2});
        r.driver.clearLog();

        r.port.discardReceived();
        QCOMPARE(r.driver.log(), QStringList({"flushComm 1 1"}));
        // The unsent byte survives, since discardReceived() flushes only queue 1, the receive
        // side.
        QCOMPARE(r.line.txQueue().size(), 1u);
        QCOMPARE(r.line.waiting(), 0u);

        r.driver.clearLog();
        r.port.discardQueues();
        QCOMPARE(r.driver.log(), QStringList({"flushComm 1 0", "flushComm 1 1"}));
        QVERIFY(r.line.txQueue().empty());

        // The line calls report nothing, not even a failure.
        r.driver.clearLog();
        // kAlways is needed because several calls of each kind follow; without it only the first
        // would be refused.
        r.driver.fail(Call::EscapeCommFunction, FaultyDriver::refused(), FaultyDriver::kAlways);
        r.driver.fail(Call::FlushComm, FaultyDriver::refused(), FaultyDriver::kAlways);
        r.port.setRts();
        r.port.clearRts();
        r.port.setDtr();
        r.port.clearDtr();
        r.port.discardQueues();
        // The codes 3 to 6 are set RTS, clear RTS, set DTR and clear DTR. Both flushes appear
        // although the first was refused: discardQueues() goes on where close() would stop.
        QCOMPARE(r.driver.log(), QStringList({"escapeCommFunction 1 3", "escapeCommFunction 1 4",
                                              "escapeCommFunction 1 5", "escapeCommFunction 1 6",
                                              "flushComm 1 0", "flushComm 1 1"}));
        // Status and result are still those of the earlier open and send, so a refused line call
        // leaves no trace in either.
        QCOMPARE(r.port.statusText(), QStringLiteral("OK"));
        QCOMPARE(r.port.commResult(), 1);
        QVERIFY(r.dialogs.texts().isEmpty());
    }

    // One port is polled throughout, and each step relies on what the earlier ones left in the
    // buffer. Changing a count or moving a step alters the leftovers that later lines compare.
    void pollRules() {
        Rig r;
        r.open();

        // Nothing waiting: the marker alone, every other position as it was.
        QCOMPARE(r.poll(), 0);
        // The return value 0 alone says that nothing came; the marker says the same to code that
        // looks only at the buffer.
        QCOMPARE(r.rx()[0], SerialPort::kNoDataMarker);
        QCOMPARE(r.driver.log(), QStringList({"readComm 1 129"}));

        // 200 waiting: 129, then the other 71; position 129 is never written.
        r.line.receive(bytes(200, 0));
        QCOMPARE(r.poll(), 129);
        QCOMPARE(r.rx()[0], 0);
        QCOMPARE(r.rx()[128], 128);
        QCOMPARE(r.rx()[129], 0);  // as the new object had it
        // The second poll takes up where the first stopped: values 129 to 199 land in positions 0
        // to 70, and the rest still holds the first poll's bytes. Only the returned count tells
        // new data from old.
        QCOMPARE(r.poll(), 71);
        QCOMPARE(r.rx()[0], 129);
        QCOMPARE(r.rx()[70], 199);
        QCOMPARE(r.rx()[71], 71);  // left from the poll before
        QCOMPARE(r.rx()[128], 128);
        QCOMPARE(r.line.waiting(), 0u);

        // Three bytes overwrite positions 0 to 2 only.
        r.line.receive({0x02, 0x06, 0xFA});
        QCOMPARE(r.poll(), 3);
        QCOMPARE(r.rx()[2], 0xFA);
        // Position 3 still has the fourth byte of the 71-byte poll, 129 + 3 = 132.
        QCOMPARE(r.rx()[3], 132);

        // An empty poll after them keeps them behind the marker.
        QCOMPARE(r.poll(), 0);
        // The marker replaces the 0x02 in position 0, so a reader must take that byte before
        // polling again.
        QCOMPARE(r.rx()[0], SerialPort::kNoDataMarker);
        QCOMPARE(r.rx()[1], 0x06);
        QCOMPARE(r.rx()[2], 0xFA);
        QVERIFY(r.dialogs.texts().isEmpty());
    }

    // Each known error word has a single bit set and its own text. Words are matched whole, not
    // bit by bit: 0x0006 holds both 0x0002 and 0x0004, yet gets the general text, as does 0.
    void receiveErrorShowsMessageForExactWord_data() {
        QTest::addColumn<int>("word");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<QString>("message");
        QTest::newRow("0x0001") << 0x0001 << false << "Receiving queue overflowed";
        QTest::newRow("0x0002")
            << 0x0002 << false
            << "Character was not read from the hardware before the next character arrived";
        QTest::newRow("0x0004") << 0x0004 << false << "Hardware detected a parity error";
        QTest::newRow("0x0008") << 0x0008 << false << "Hardware detected a framing error";
        QTest::newRow("0x0010") << 0x0010 << false << "Hardware detected a break condition";
        QTest::newRow("0x0020") << 0x0020 << false << "CTS (clear-to-send) timeout";
        QTest::newRow("0x0040") << 0x0040 << false << "DSR (data-set-ready) timeout";
        QTest::newRow("0x0100") << 0x0100 << false << "Transmission queue full";
        QTest::newRow("0x0006 two bits") << 0x0006 << false << "Receive Error!";
        QTest::newRow("0x0000") << 0x0000 << false << "Receive Error!";
        QTest::newRow("device gone") << 0x0000 << true << "Receive Error!";
    }
    void receiveErrorShowsMessageForExactWord() {
        QFETCH(int, word);
        QFETCH(bool, gone);
        QFETCH(QString, message);
        Rig r;
        r.open();
        // Puts 0x77 in position 2 by a good poll, so that the failing poll, which delivers only
        // two bytes, can be seen to leave it alone.
        r.line.receive({0x00, 0x00, 0x77});
        r.poll();
        r.driver.clearLog();
        // The word column is unused when gone is set: that failure carries the Gone code, and its
        // own text "pulled out" must not appear in the message.
        r.line.receive({0x10, 0x20, 0x30});
        // Two bytes still delivered with the failure.
        r.driver.failRead(gone ? CommError(Code::Gone, QStringLiteral("pulled out"))
                               : CommError::line(static_cast<std::uint16_t>(word)),
                          2);
        // The result is the number of delivered bytes made negative, -2, which the low 8 bits turn
        // into 0xFE. The bytes are valid and stay in the buffer although the poll failed.
        QCOMPARE(r.poll(), 0xFE);
        QCOMPARE(r.port.commResult(), -2);
        QCOMPARE(r.dialogs.texts(), QStringList{message});
        QCOMPARE(r.dialogs.entries().front().kind, platform::RecordingDialogs::Kind::Message);
        QCOMPARE(r.driver.log(), QStringList({"readComm 1 129"}));
        QCOMPARE(r.rx()[0], 0x10);
        QCOMPARE(r.rx()[1], 0x20);
        QCOMPARE(r.rx()[2], 0x77);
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
    // Runs every operation on a port without a hold, reached by either of two ways, and expects
    // the driver's log to stay empty to the end.
    void unopenedPortNeverReachesDriver() {
        QFETCH(Variant, variant);
        QFETCH(bool, closedAfterUse);
        Rig r(variant);
        if (closedAfterUse) {
            r.open();
            r.port.close();
        } else {
            r.driver.fail(Call::OpenComm, FaultyDriver::refused(Code::Busy));
            r.openPort(QStringLiteral("COM1"), 512, 512);
        }
        r.driver.clearLog();
        // A failed open of the Radload variant has already shown its message; without this the
        // final check for no dialogs would fail.
        r.dialogs.clear();
        // Bytes are waiting on the line, so the empty poll and read below come from the port
        // holding nothing, not from a lack of data.
        r.line.receive({1, 2, 3});

        r.port.setDtr();
        r.port.setRts();
        r.port.clearDtr();
        r.port.clearRts();
        r.port.discardQueues();
        r.port.discardReceived();
        r.port.sendByte(0x41);
        QCOMPARE(r.port.statusText(), QStringLiteral("Error4"));
        QVERIFY(r.port.commResult() < 0);
        const std::uint8_t before = r.rx()[1];
        QCOMPARE(r.poll(), 0);
        QCOMPARE(r.rx()[0], SerialPort::kNoDataMarker);
        QCOMPARE(r.rx()[1], before);
        std::uint8_t display[28];
        std::memset(display, ' ', sizeof display);
        QCOMPARE(r.port.read(display, 28).result, 0);
        QCOMPARE(display[0], ' ');
        QVERIFY(!r.port.transmitPending());
        r.port.close();
        // Error5 is the text of the first step of a close, the transmit flush; the port reports
        // that failure without making the driver call.
        QCOMPARE(r.port.statusText(), QStringLiteral("Error5"));

        QVERIFY(r.driver.log().isEmpty());
        QVERIFY(r.dialogs.texts().isEmpty());
        QVERIFY(!r.line.anyOpen());
    }

    // The panel keeps the failure code as its identifier and says nothing at all.
    void panelOpenFailureIsSilent() {
        Rig r(Variant::Keypanel);
        r.driver.fail(Call::OpenComm, FaultyDriver::refused(Code::Busy));
        r.openPort(QStringLiteral("COM2"), 512, 512);
        QCOMPARE(r.driver.log(), QStringList({"openComm COM2 512 512"}));
        QCOMPARE(r.port.commId(), -2);
        // For this variant openFailed() stays false and the status stays empty, so only isOpen()
        // and the negative identifier tell that the open did not succeed.
        QVERIFY(!r.port.openFailed());
        QVERIFY(r.port.statusText().isEmpty());
        QVERIFY(r.dialogs.texts().isEmpty());
        QVERIFY(!r.port.isOpen());
    }

    void panelDisplayReadTakesBytesAsTheyAre() {
        Rig r(Variant::Keypanel);
        r.open();
        // Forty bytes against reads of at most 28: the first read takes 28, the second the
        // remaining 12.
        r.line.receive(bytes(40, 'A'));
        std::uint8_t display[51];
        std::memset(display, ' ', sizeof display);
        QCOMPARE(r.port.read(display, 28).result, 28);
        QCOMPARE(display[0], 'A');
        QCOMPARE(display[27], 'A' + 27);
        // The array is longer than the count passed in, so this space shows that the read stops at
        // the caller's limit.
        QCOMPARE(display[28], ' ');
        QCOMPARE(r.port.commResult(), 28);
        QCOMPARE(r.port.read(display, 28).result, 12);
        // Each read is one driver call that asks for the caller's 28, even when fewer are left,
        // and gives back what there is without waiting for more.
        QCOMPARE(r.driver.log(), QStringList({"readComm 1 28", "readComm 1 28"}));
        QVERIFY(r.dialogs.texts().isEmpty());
    }
};

// Supplies main() with an application object. Because the class with Q_OBJECT is defined in a
// .cpp, its generated moc code has to be included here, after the class.
QTEST_MAIN(TestSerialPort)
#include "test_serialport.moc"
