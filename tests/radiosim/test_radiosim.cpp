/*
 * Plays the PC's side of the line against the simulated radio and its driver on virtual time, and
 * checks answers, arrival times, stored pages and flagged protocol violations. LineBench holds the
 * clock, radio and open port; bytes are sent, the clock is advanced by hand, and what has arrived
 * is read. Nothing moves unless the clock does, so times can be compared to the nanosecond. boot()
 * and writePage() bring a radio through a normal run, while script() logs a whole run as text so
 * that a table can compare each fault with a normal one. Later tests address the driver directly
 * for its queues, errors, port rules and injected failures.
 */
#include <QtTest>
#include <functional>
#include <string>
#include <vector>

#include "LineBench.h"
#include "tests/FaultyDriver.h"

using namespace radiosim;
using platform::ms;
using platform::TimeNs;
using serial::kByteTimeNs;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The time one byte occupies the line. Expected times below are sums of this and the radio's own
// delays.
constexpr TimeNs B = kByteTimeNs;

// Two upper-case digits a byte, separated by spaces: {0x02, 0x06} gives "02 06", and no bytes give
// an empty string. Comparing text makes a failed check readable.
QString hex(const Bytes& bytes) {
    QStringList parts;
    for (auto b : bytes) {
        parts << QString::asprintf("%02X", b);
    }
    return parts.join(' ');
}

// Cut to 8 bits, the values run 3, 10, 17 and so on; index 36 gives 255 and index 37 wraps to 6.
// As 7 is odd, 256 bytes in a row are all different, so a lost or shifted byte shows up in a
// comparison.
Bytes bootCode() {
    Bytes code;
    for (int i = 0; i < RadioModel::kBootCodeSize; ++i) {
        code.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    }
    return code;
}

// The first argument is taken by value and extended, so the caller's vector stays as it was.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Wakes the loader, shakes hands and sends the boot code, as a careful PC would.
void boot(LineBench& b) {
    // The waits count from the end of the transmission, not from the call. A failed QCOMPARE in
    // here leaves boot() alone: the test is marked as failed but the caller carries on with a
    // radio that may not be ready.
    b.send({0x41});
    b.afterSent(100);
    QCOMPARE(hex(b.read()), QString("55"));
    b.send(Sync());
    b.afterSent(100);
    QCOMPARE(hex(b.read()), QString("02 06 FA 03"));
    // These four bytes get no answer; the read after the boot code would show one in front of the
    // AA.
    b.send({0x02, 0x00, 0x00, 0x03});
    b.afterSent(10);
    // The FF goes ahead of the code and is not part of it: fullBoot() finds the stored code equal
    // to bootCode() without it.
    b.send(cat({0xFF}, bootCode()));
    b.afterSent(100);
    QCOMPARE(hex(b.read()), QString("AA"));
}

// Header, acknowledge, data and checksum, acknowledge; the answers to each as hex.
QString writePage(LineBench& b, int page, const Bytes& frame) {
    // The page number goes out high byte first: page 300 is 0x012C, so the header is AA 01 2C.
    b.send({0xAA, static_cast<std::uint8_t>(page >> 8), static_cast<std::uint8_t>(page & 0xFF)});
    b.afterSent(50);
    const QString header = hex(b.read());
    // The data is sent whatever the header's answer was, and both answers land in the result, as
    // in "AA / BB". A test that expects a refused header sends it by hand instead.
    b.send(frame);
    b.afterSent(100);
    return header + " / " + hex(b.read());
}

// The page is not checked against kPageCount, so the caller has to pass one inside the flash.
Bytes flashPage(const RadioModel& radio, int page) {
    const auto* first = radio.flash().data() + page * RadioModel::kPageSize;
    return Bytes(first, first + RadioModel::kPageSize);
}

// The PC's side of a whole run written out step by step: each step sends, waits a fixed
// window and notes what came back ("-" for nothing, "!" when a read reported an error). Like
// a careful programmer it goes on only while the radio answers as it should.
QString script(LineBench& b) {
    QStringList log;
    // Sends, lets the window pass and reads once, so an answer that comes after the window is
    // missing from this step's entry.
    auto step = [&](const QString& name, const Bytes& bytes, int windowMs) {
        b.send(bytes);
        b.afterSent(windowMs);
        const Bytes got = b.read();
        QString entry = name + ":";
        // read() collects errors in the bench. Clearing them here ties each "!" to the step in
        // which the error was reported.
        if (!b.errors.empty()) {
            entry += "!";
            b.errors.clear();
        }
        log << entry + (got.empty() ? QString("-") : hex(got));
        return got;
    };
    // Looks at the last byte alone, so "BB AA" counts as accepted. The faults that refuse once
    // rely on this: the script does not send again but goes on when the AA follows in the same
    // window.
    auto lastIsAck = [](const Bytes& got) { return !got.empty() && got.back() == 0xAA; };

    const Bytes wake = step("wake", {0x41}, 100);
    // An AA to the wake byte means the loader is already running with its boot code, so the
    // handshake and the upload are skipped. After 55 both are needed, and any other answer,
    // silence included, ends the run.
    if (wake != Bytes{0xAA}) {
        if (wake != Bytes{0x55}) {
            return log.join(' ');
        }
        if (step("sync", Sync(), 100) != Bytes{0x02, 0x06, 0xFA, 0x03}) {
            return log.join(' ');
        }
        // Sent outside step() and so absent from the log, because no answer is expected.
        b.send({0x02, 0x00, 0x00, 0x03});
        b.afterSent(10);
        if (!lastIsAck(step("ready", cat({0xFF}, bootCode()), 100))) {
            return log.join(' ');
        }
    }
    // An 8-bit counter fits the byte list below without a narrowing conversion, which braces would
    // reject.
    for (std::uint8_t page = 0; page < 3; ++page) {
        const QString n = QString::number(page);
        // The order matters: when the header is not acknowledged, the || skips the data and the
        // loop ends, so the log stops at that header.
        if (!lastIsAck(step("h" + n, {0xAA, 0x00, page}, 50)) ||
            !lastIsAck(step("d" + n, PageFrame(Pattern(page)), 100))) {
            break;
        }
    }
    return log.join(' ');
}

}  // namespace

// The class holds no state. Tests that need a radio build their own, with clock, flash and faults
// starting afresh, so the tests do not depend on their order.
class TestRadioSim : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each byte takes its line time both ways; the radio answers after its own delays.
    void answersAndTheirTiming() {
        LineBench b;
        b.send({0x41});
        // An absolute time on the bench's clock. The clock still stands at 0, so one byte is done
        // at B.
        QCOMPARE(b.driver.transmitDoneAt(b.id), B);
        // One byte time for the 0x41, 1 ms until the radio answers, and one byte time for the
        // answer. Stopping a nanosecond early and then stepping over the mark pins the arrival
        // from both sides.
        const TimeNs wakeReply = B + ms(1) + B;
        b.clock.advanceNs(wakeReply - 1);
        QCOMPARE(b.driver.receiveQueued(), 0);
        b.clock.advanceNs(1);
        QCOMPARE(b.driver.receiveQueued(), 1);
        // The radio hears a byte when its last bit is through, at B, not when sending starts.
        QCOMPARE(b.radio.transcript().front().at, B);

        b.clock.advance(100);
        b.read();
        const TimeNs syncAt = b.clock.now();
        b.send(Sync());
        b.clock.advance(100);
        QCOMPARE(hex(b.read()), QString("02 06 FA 03"));
        // A reference to the driver's growing log, so got.back() further down sees the answers to
        // later sends without fetching it again.
        const auto& got = b.driver.receivedFromRadio();
        QCOMPARE(got.size(), std::size_t(5));
        for (int i = 0; i < 4; ++i) {
            // Entry 0 is the wake answer, hence 1 + i. The 17 sync bytes go out first, the radio
            // waits 1 ms, and its four bytes follow without gaps: the first arrives after 1 B, the
            // last after 4 B.
            QCOMPARE(got[1 + i].at, syncAt + 17 * B + ms(1) + (i + 1) * B);
        }

        b.send({0x02, 0x00, 0x00, 0x03});
        b.afterSent(10);
        const TimeNs bootAt = b.clock.now();
        b.send(cat({0xFF}, bootCode()));
        // The FF and 770 bytes of code make 771, sent back to back.
        QCOMPARE(b.driver.transmitDoneAt(b.id), bootAt + 771 * B);
        b.clock.advance(1000);
        // The acknowledge of the boot code starts 30 ms after its last byte and takes one byte
        // time itself.
        QCOMPARE(got.back().at, bootAt + 771 * B + ms(30) + B);
        b.read();

        const TimeNs headerAt = b.clock.now();
        b.send({0xAA, 0x01, 0x2C});
        b.clock.advance(50);
        // Three header bytes, a delay of 2 ms and one byte of answer.
        QCOMPARE(got.back().at, headerAt + 3 * B + ms(2) + B);
        b.read();
        const TimeNs dataAt = b.clock.now();
        b.send(PageFrame(Pattern(1)));
        b.clock.advance(200);
        // Page data takes the radio longer than a header: 15 ms after the last of the 129 bytes.
        QCOMPARE(got.back().at, dataAt + 129 * B + ms(15) + B);
        QCOMPARE(hex(b.read()), QString("AA"));
    }

    // The transmit queue asked for is smaller than the burst; no byte of it is lost.
    void fullBoot() {
        // 771 bytes go through a transmit queue asked for with room for 8.
        LineBench b(512, 8);
        boot(b);
        QCOMPARE(b.radio.state(), RadioState::Ready);
        QCOMPARE(b.radio.bootCode(), bootCode());
        QVERIFY(b.radio.violations().empty());
    }

    void pageStoredAndAcknowledged() {
        LineBench b;
        boot(b);
        QCOMPARE(writePage(b, 300, PageFrame(Pattern(4))), QString("AA / AA"));
        QCOMPARE(flashPage(b.radio, 300), Pattern(4));
        QCOMPARE(b.radio.pagesWritten(), std::vector<int>{300});
        // Checks the whole flash: page 300 is the one page no longer erased, so nothing was
        // written beside it.
        for (int page = 0; page < RadioModel::kPageCount; ++page) {
            QCOMPARE(b.radio.pageErased(page), page != 300);
        }

        // A second run after a power cycle leaves the page it does not write as it was.
        b.driver.escapeCommFunction(b.id, serial::EscapeFunction::SetDtr);
        // Setting DTR switches the radio off and clearing it switches the radio on.
        b.driver.escapeCommFunction(b.id, serial::EscapeFunction::ClearDtr);
        // The radio does not listen right after power-on, so boot() must not start at once;
        // dtrSetSilencesTheRadio() shows a wake byte being lost that way.
        b.clock.advance(200);
        boot(b);
        QCOMPARE(writePage(b, 1, PageFrame(Pattern(5))), QString("AA / AA"));
        QCOMPARE(flashPage(b.radio, 300), Pattern(4));
        // The list spans both runs, in the order of writing. Page 1 after page 300 is no violation
        // here because the power cycle starts a new run.
        QCOMPARE(b.radio.pagesWritten(), (std::vector<int>{300, 1}));
        QVERIFY(b.radio.violations().empty());
    }

    void badChecksumAnsweredBbAndNotStored() {
        LineBench b;
        boot(b);
        Bytes bad = PageFrame(Pattern(2));
        // Flipping the lowest bit shifts the sum by one, so the 129 bytes no longer add up to 0
        // modulo 256.
        bad.back() ^= 0x01;
        QCOMPARE(writePage(b, 7, bad), QString("AA / BB"));
        QVERIFY(b.radio.pageErased(7));
        QVERIFY(b.radio.pagesWritten().empty());
        // The radio takes a fresh header for the same page afterwards.
        QCOMPARE(writePage(b, 7, PageFrame(Pattern(2))), QString("AA / AA"));
        QCOMPARE(flashPage(b.radio, 7), Pattern(2));
        // Sending page 7 again is not flagged as written twice, because the refused frame was
        // never stored.
        QVERIFY(b.radio.violations().empty());
    }

    void protocolViolationsFlagged() {
        LineBench b;
        boot(b);
        QCOMPARE(writePage(b, 5, PageFrame(Pattern(1))), QString("AA / AA"));
        // A repeated page is still acknowledged and stored; the violation is noted on the side and
        // does not change the answer. Repeating the same number does not count as out of order.
        QCOMPARE(writePage(b, 5, PageFrame(Pattern(2))), QString("AA / AA"));
        QVERIFY(b.radio.hasViolation(Violation::Kind::PageWrittenTwice));
        QVERIFY(!b.radio.hasViolation(Violation::Kind::PageOutOfOrder));
        QCOMPARE(writePage(b, 3, PageFrame(Pattern(3))), QString("AA / AA"));
        QVERIFY(b.radio.hasViolation(Violation::Kind::PageOutOfOrder));

        // 0x0200 is page 512, past the end. The header itself is refused with CC, so no data
        // follows, and the bytes count as a wrong page rather than as bytes out of place.
        b.send({0xAA, 0x02, 0x00});
        b.afterSent(50);
        QCOMPARE(hex(b.read()), QString("CC"));
        QVERIFY(b.radio.hasViolation(Violation::Kind::PageBeyondLast));
        QVERIFY(!b.radio.hasViolation(Violation::Kind::ByteOutOfPlace));
        // No header starts with 0x13: the radio stays silent but records the byte.
        b.send({0x13});
        b.afterSent(50);
        QVERIFY(b.read().empty());
        QVERIFY(b.radio.hasViolation(Violation::Kind::ByteOutOfPlace));
        // One entry for each of the four kinds provoked above, and none for the ordinary writes.
        QCOMPARE(b.radio.violations().size(), std::size_t(4));
        QCOMPARE(b.radio.pagesWritten(), (std::vector<int>{5, 5, 3}));
    }

    void dtrSetSilencesTheRadio() {
        LineBench b;
        boot(b);
        b.driver.escapeCommFunction(b.id, serial::EscapeFunction::SetDtr);
        QCOMPARE(b.radio.state(), RadioState::Off);
        // The number of bytes heard so far. It must not grow while the radio is off, which proves
        // deafness and not just a missing answer.
        const auto heard = b.radio.transcript().size();
        b.send({0x41});
        b.afterSent(100);
        QVERIFY(b.read().empty());
        QCOMPARE(b.radio.transcript().size(), heard);

        // Just switched on it is still deaf; then its loader has forgotten the boot code.
        b.driver.escapeCommFunction(b.id, serial::EscapeFunction::ClearDtr);
        // Sent at the moment of power-on and lost. The 100 ms that follow are enough for the
        // second wake byte to be heard.
        b.send({0x41});
        b.afterSent(100);
        QVERIFY(b.read().empty());
        b.send({0x41});
        b.afterSent(100);
        // The answer is 55 and not AA, so the whole boot has to be repeated.
        QCOMPARE(hex(b.read()), QString("55"));
    }

    // Switching the radio off cuts its reply: only bytes already started reach the port.
    void dtrSetCutsAReply() {
        LineBench b;
        b.send({'D'});
        // One byte time for the 'D', 5 ms of delay, ten whole bytes of the display and half of the
        // next. The eleventh has started and arrives whole; the rest of the 56 is dropped.
        b.clock.advanceNs(B + ms(5) + 10 * B + B / 2);
        b.driver.escapeCommFunction(b.id, serial::EscapeFunction::SetDtr);
        b.clock.advance(100);
        QCOMPARE(b.read().size(), std::size_t(11));
    }

    void faultSwitches_data() {
        QTest::addColumn<QString>("fault");
        // What the number means depends on the fault: a page for the header, data and cable
        // faults, milliseconds for "late". Rows whose fault uses neither carry 0.
        QTest::addColumn<int>("arg");
        QTest::addColumn<QString>("log");
        QTest::addColumn<std::vector<int>>("pages");
        // The log of an undisturbed boot and of page 0, shared by the rows so that each one spells
        // out just where it departs from a normal run.
        const QString boot = "wake:55 sync:02 06 FA 03 ready:AA ";
        const QString page0 = "h0:AA d0:AA ";
        const std::vector<int> all{0, 1, 2};
        QTest::newRow("none") << "" << 0 << boot + page0 + "h1:AA d1:AA h2:AA d2:AA" << all;
        QTest::newRow("silent") << "silent" << 0 << "wake:-" << std::vector<int>{};
        QTest::newRow("already in loader")
            << "already-in-loader" << 0 << "wake:AA " + page0 + "h1:AA d1:AA h2:AA d2:AA" << all;
        QTest::newRow("wrong wake reply")
            << "wrong-wake-reply" << 0 << "wake:5A" << std::vector<int>{};
        QTest::newRow("wrong handshake")
            << "wrong-handshake" << 0 << "wake:55 sync:02 15 FA 03" << std::vector<int>{};
        QTest::newRow("no ready") << "no-ready" << 0 << "wake:55 sync:02 06 FA 03 ready:-"
                                  << std::vector<int>{};
        // The BB and the AA arrive within the same 50 ms window, so one entry shows both and the
        // run goes on to the end.
        QTest::newRow("bb once on header")
            << "bb-once-header" << 1 << boot + page0 + "h1:BB AA d1:AA h2:AA d2:AA" << all;
        QTest::newRow("bb once on data")
            << "bb-once-data" << 1 << boot + page0 + "h1:AA d1:BB AA h2:AA d2:AA" << all;
        QTest::newRow("cc once on header")
            << "cc-once-header" << 1 << boot + page0 + "h1:CC AA d1:AA h2:AA d2:AA" << all;
        QTest::newRow("cc once on data")
            << "cc-once-data" << 1 << boot + page0 + "h1:AA d1:CC AA h2:AA d2:AA" << all;
        QTest::newRow("no header ack")
            << "no-header-ack" << 1 << boot + page0 + "h1:-" << std::vector<int>{0};
        // The data of page 1 goes out complete, yet without its acknowledge the page is not
        // stored: page 0 is the only one listed.
        QTest::newRow("no data ack")
            << "no-data-ack" << 1 << boot + page0 + "h1:AA d1:-" << std::vector<int>{0};
        // 50 ms late misses the 50 ms window after the first header.
        QTest::newRow("late") << "late" << 50 << boot + "h0:-" << std::vector<int>{};
        // Page 1 is stored and acknowledged before the radio disappears, so it counts as written.
        // The 100 ms window is long enough for the AA and the error to show up in one entry; the
        // next header meets silence with no second error.
        QTest::newRow("cable pulled")
            << "cable-pulled" << 1 << boot + page0 + "h1:AA d1:!AA h2:-" << std::vector<int>{0, 1};
    }

    void faultSwitches() {
        QFETCH(QString, fault);
        QFETCH(int, arg);
        QFETCH(QString, log);
        QFETCH(std::vector<int>, pages);
        LineBench b;
        if (!fault.isEmpty()) {
            const auto f = faultFromName(fault.toStdString());
            // An unknown name gives an empty optional, which must not be dereferenced on the next
            // line.
            QVERIFY(f);
            b.radio.setFault(*f, arg);
        }
        QCOMPARE(script(b), log);
        QCOMPARE(b.radio.pagesWritten(), pages);
        for (int page : pages) {
            QCOMPARE(flashPage(b.radio, page), Pattern(page));
        }
        // The page after the last one written must still be erased: page 2 for {0, 1}, or page 0
        // when none was written.
        QVERIFY(b.radio.pageErased(pages.empty() ? 0 : pages.back() + 1));
        QVERIFY(b.radio.violations().empty());
        // Whatever happened, an error is reported once and no more.
        b.clock.advance(100);
        // script() has cleared the errors it logged, so anything found here would be a repeat.
        b.read();
        QVERIFY(b.errors.empty());
    }

    // A PC polling every 10 ms sees the last acknowledge on its own, then one error, then
    // nothing, whatever it does.
    void cablePulledReportsOnceThenSilence() {
        LineBench b;
        // The fault takes hold at page 0: its data is still stored and acknowledged, then the
        // radio is gone.
        b.radio.setFault(Fault::CablePulled, 0);
        boot(b);
        b.send({0xAA, 0x00, 0x00});
        b.afterSent(50);
        QCOMPARE(hex(b.read()), QString("AA"));
        b.send(PageFrame(Pattern(0)));
        Bytes got;
        // Stops at the first bytes that arrive and gives up after 20 polls, 200 ms in all. The
        // short steps separate the acknowledge from the error, which one long window would merge.
        for (int poll = 0; poll < 20 && got.empty(); ++poll) {
            b.clock.advance(10);
            got = b.read();
        }
        QCOMPARE(hex(got), QString("AA"));
        QVERIFY(b.errors.empty());
        QVERIFY(b.radio.gone());
        b.send({0xAA, 0x00, 0x01});
        b.afterSent(50);
        QVERIFY(b.read().empty());
        // The error comes with the first read after the acknowledge was taken, and with an empty
        // result.
        QCOMPARE(b.errors, std::vector<serial::CommError::Code>{serial::CommError::Code::Gone});
        // Power switching cannot bring back a radio that is no longer there.
        b.driver.escapeCommFunction(b.id, serial::EscapeFunction::SetDtr);
        b.driver.escapeCommFunction(b.id, serial::EscapeFunction::ClearDtr);
        b.clock.advance(200);
        b.send({0x41});
        b.afterSent(100);
        QVERIFY(b.read().empty());
        // Still the one error from before: neither the power switching nor the new wake byte
        // produced another.
        QCOMPARE(b.errors.size(), std::size_t(1));
        QCOMPARE(b.radio.pagesWritten(), std::vector<int>{0});
    }

    // A late radio sends every answer exactly T later than a punctual one.
    void lateAnswersShiftEveryAnswer() {
        LineBench punctual;
        LineBench late;
        // 30 ms stays inside each window of the script, so both logs come out equal. The fault
        // table uses 50 ms, which misses the header's window.
        late.radio.setFault(Fault::LateAnswers, 30);
        QCOMPARE(script(late), script(punctual));
        const auto& p = punctual.driver.receivedFromRadio();
        const auto& l = late.driver.receivedFromRadio();
        QCOMPARE(l.size(), p.size());
        // One wake answer, four handshake bytes, one acknowledge of the boot code and two for each
        // of three pages: 1 + 4 + 1 + 6 = 12.
        QCOMPARE(p.size(), std::size_t(12));
        for (std::size_t i = 0; i < p.size(); ++i) {
            QCOMPARE(l[i].byte, p[i].byte);
            // The delay does not add up from answer to answer, because the script sends after
            // fixed windows and not on receipt.
            QCOMPARE(l[i].at - p[i].at, ms(30));
        }
    }

    void faultNamesRoundTrip() {
        // Goes through allFaults(), so two faults sharing a name, or a listed one whose name
        // cannot be looked up, would fail here.
        for (Fault f : allFaults()) {
            QCOMPARE(faultFromName(faultName(f)), std::optional<Fault>(f));
        }
        QVERIFY(!faultFromName("no-such-fault"));
    }

    void receiveQueueOverflow() {
        // Room for 16 bytes against an answer of 56.
        LineBench b(16, 512);
        b.send({'D'});
        b.clock.advance(100);
        std::uint8_t buf[129];
        int taken = 0;
        serial::CommError e = b.driver.readComm(b.id, buf, 129, taken);
        // The read hands over the bytes and the error together. The first 16 bytes are kept and
        // the later ones lost, as the comparison with the start of the display text shows.
        QCOMPARE(taken, 16);
        QCOMPARE(e.lineErrors(), std::uint16_t(serial::LineError::kRxOverflow));
        QCOMPARE(std::string(buf, buf + 16), b.radio.displayText().substr(0, 16));
        e = b.driver.readComm(b.id, buf, 129, taken);
        QCOMPARE(taken, 0);
        QVERIFY(e.ok());
        // The driver's log counts what arrived on the line, including the 40 bytes that found no
        // room in the queue.
        QCOMPARE(b.driver.receivedFromRadio().size(), std::size_t(56));
    }

    void injectedErrorReportedByOneRead() {
        LineBench b;
        b.driver.injectLineError(serial::LineError::kParity);
        std::uint8_t buf[129];
        int taken = 0;
        const serial::CommError e = b.driver.readComm(b.id, buf, 129, taken);
        // A line error comes under the general code Other; which one it was is told by the bits in
        // lineErrors(). The read that reports it also clears it.
        QCOMPARE(e.code(), serial::CommError::Code::Other);
        QCOMPARE(e.lineErrors(), std::uint16_t(serial::LineError::kParity));
        QVERIFY(b.driver.readComm(b.id, buf, 129, taken).ok());
    }

    // Discarding the transmit queue stops what has not started; the byte on the line goes
    // out whole. Discarding the receive queue leaves bytes still on their way.
    void flushes() {
        LineBench b;
        b.send(Bytes(10, '#'));
        // Two and a half byte times: two bytes are through and the third is on the line. The flush
        // drops the other seven, so transmission ends at 3 B.
        b.clock.advanceNs(2 * B + B / 2);
        QVERIFY(b.driver.flushComm(b.id, serial::Queue::Transmit).ok());
        QCOMPARE(b.driver.transmitDoneAt(b.id), 3 * B);
        b.clock.advance(100);
        QCOMPARE(b.driver.sentToRadio().size(), std::size_t(3));

        b.send({'D'});
        // One byte time for the 'D', 5 ms of delay and 20 bytes of the answer. Flushing discards
        // those 20, and the remaining 36 of the 56 still arrive.
        b.clock.advanceNs(B + ms(5) + 20 * B);
        QCOMPARE(b.driver.receiveQueued(), 20);
        QVERIFY(b.driver.flushComm(b.id, serial::Queue::Receive).ok());
        b.clock.advance(100);
        QCOMPARE(b.read().size(), std::size_t(36));
    }

    void openRules() {
        using Code = serial::CommError::Code;
        platform::VirtualScheduler clock;
        RadioModel radio;
        SimulatedDriver driver(clock, radio);
        int id = -1;
        // Names have to match exactly: another number, lower case, nothing at all and a trailing
        // space are all refused.
        for (const char* name : {"COM5", "com1", "", "COM1 "}) {
            QCOMPARE(driver.openComm(name, 512, 512, id).code(), Code::NotFound);
            // A refused open leaves the caller's id untouched.
            QCOMPARE(id, -1);
        }
        int first = -1;
        QVERIFY(driver.openComm("COM2", 512, 512, first).ok());
        QVERIFY(first >= 0);
        // The driver has one radio and one open port at a time, so COM1 is busy while COM2 is
        // open.
        QCOMPARE(driver.openComm("COM1", 512, 512, id).code(), Code::Busy);
        QVERIFY(driver.closeComm(first).ok());
        int second = -1;
        QVERIFY(driver.openComm("COM1", 512, 512, second).ok());
        // An id is not handed out again, so a stale one cannot reach the port opened after it.
        QVERIFY(second >= 0 && second != first);
        const std::uint8_t b = 0x41;
        QVERIFY(driver.writeComm(first, &b, 1).failed());
        QVERIFY(driver.escapeCommFunction(first, serial::EscapeFunction::SetDtr).failed());
        // The refused call must not have got through to the radio's power line either.
        QVERIFY(!radio.dtrSet());
        serial::Dcb dcb;
        QVERIFY(driver.buildCommDcb("COM1:9600,n,8,1", dcb).ok());
        QVERIFY(driver.setCommState(second, dcb).ok());
        QCOMPARE(driver.appliedDcb().baudRate, 9600u);
    }

    // The tests' fault injection in front of the simulated radio: a failing call returns its
    // error and changes nothing behind it; a limited failure wears off.
    void failingCalls() {
        using Call = testing::FaultyDriver::Call;
        // Code and text are both set, so the test can tell that the injected error comes back as
        // it was given.
        const serial::CommError refused(serial::CommError::Code::Other, QStringLiteral("refused"));
        const std::uint8_t wake = 0x41;
        // The wrapper refers to the bench's driver, so the bench has to be declared, and thus
        // built, first.
        struct Rig {
            LineBench b;
            testing::FaultyDriver faults{b.driver};
        };
        // Each entry pairs a call with a lambda that makes it with valid arguments. The same
        // lambda runs twice below: refused the first time, let through the second.
        const std::vector<std::pair<Call, std::function<serial::CommError(Rig&)>>> cases = {
            {Call::WriteComm, [&](Rig& r) { return r.faults.writeComm(r.b.id, &wake, 1); }},
            {Call::EscapeCommFunction,
             [](Rig& r) {
                 return r.faults.escapeCommFunction(r.b.id, serial::EscapeFunction::SetDtr);
             }},
            {Call::FlushComm,
             [](Rig& r) { return r.faults.flushComm(r.b.id, serial::Queue::Receive); }},
            {Call::FlushComm,
             [](Rig& r) { return r.faults.flushComm(r.b.id, serial::Queue::Transmit); }},
            {Call::ReadComm,
             [](Rig& r) {
                 std::uint8_t buf[129];
                 int taken = 0;
                 return r.faults.readComm(r.b.id, buf, 129, taken);
             }},
            {Call::CloseComm, [](Rig& r) { return r.faults.closeComm(r.b.id); }},
            {Call::SetCommState,
             [](Rig& r) { return r.faults.setCommState(r.b.id, serial::Dcb{}); }},
            {Call::BuildCommDcb,
             [](Rig& r) {
                 serial::Dcb dcb;
                 return r.faults.buildCommDcb("COM1:9600,n,8,1", dcb);
             }},
        };
        // Queue levels, times and flags all become numbers in one vector, with false as 0 and true
        // as 1, so a single comparison covers the seven values.
        auto snapshot = [](LineBench& b) {
            return std::vector<TimeNs>{b.driver.transmitQueued(), b.driver.transmitDoneAt(b.id),
                                       b.driver.receiveQueued(),  b.driver.dtrSet(),
                                       b.driver.rtsSet(),         b.driver.isOpen(),
                                       b.driver.dcbApplied()};
        };
        for (const auto& [call, make] : cases) {
            Rig r;
            // The 'D' leaves an answer waiting in the receive queue and the five '#' leave bytes
            // in the transmit queue. With both filled, a read or flush that slipped through would
            // show in the snapshot.
            r.b.send({'D'});
            r.b.clock.advance(100);
            r.b.send(Bytes(5, '#'));
            const auto before = snapshot(r.b);
            // Fails for one call, so the second one further down reaches the driver.
            r.faults.fail(call, refused, 1);
            const serial::CommError e = make(r);
            QCOMPARE(e.code(), refused.code());
            QCOMPARE(e.text(), refused.text());
            QCOMPARE(snapshot(r.b), before);
            QVERIFY(make(r).ok());
        }

        Rig r;
        // The bench opened the port when it was built. It has to be closed first, or the later
        // open would be refused as busy by the driver itself.
        r.faults.closeComm(r.b.id);
        r.faults.fail(Call::OpenComm, serial::CommError(serial::CommError::Code::Busy),
                      testing::FaultyDriver::kAlways);
        int id = -1;
        QCOMPARE(r.faults.openComm("COM1", 512, 512, id).code(), serial::CommError::Code::Busy);
        // Asked twice, because a failure set with kAlways must not wear off; clearFailures() ends
        // it.
        QCOMPARE(r.faults.openComm("COM1", 512, 512, id).code(), serial::CommError::Code::Busy);
        QVERIFY(!r.b.driver.isOpen());
        r.faults.clearFailures();
        QVERIFY(r.faults.openComm("COM1", 512, 512, id).ok());
        QVERIFY(id >= 0);
    }

    void keypadAndDisplay_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("display");
        // Two lines of 28 characters, 56 in all, joined by the compiler into one string. "KEY -"
        // is shown while no key has counted yet.
        const QString plain =
            "VORLIX        CH 01 438.500 "
            "PWR HI  SQL 3 KEY -         ";
        QTest::newRow("refresh") << "D"
                                 << "" << plain;
        // The 1 names the key, the q closes the command and the D asks for the display, which now
        // shows KEY 1.
        QTest::newRow("digit") << "1qD"
                               << "1"
                               << "VORLIX        CH 01 438.500 "
                                  "PWR HI  SQL 3 KEY 1         ";
        // From channel 1 to 2, one step of 0.025 up: 438.500 becomes 438.525.
        QTest::newRow("up") << "uqD"
                            << "u"
                            << "VORLIX        CH 02 438.525 "
                               "PWR HI  SQL 3 KEY u         ";
        // Down from channel 1 leads to 16, fifteen steps above the first: 438.500 + 15 * 0.025 =
        // 438.875.
        QTest::newRow("down wraps") << "dqD"
                                    << "d"
                                    << "VORLIX        CH 16 438.875 "
                                       "PWR HI  SQL 3 KEY d         ";
        // A command cut short by the next one: only the one that was closed counts.
        QTest::newRow("replaced") << "1q2qD"
                                  << "2"
                                  << "VORLIX        CH 01 438.500 "
                                     "PWR HI  SQL 3 KEY 2         ";
        // Without the q the key does not count, neither in the list nor on the display.
        QTest::newRow("no q") << "1D"
                              << "" << plain;
        // Each D answers with the display as it stands then, so channel 2 and channel 3 both
        // appear, 112 characters in one read.
        QTest::newRow("two keys") << "uqDuqD"
                                  << "uu"
                                  << "VORLIX        CH 02 438.525 "
                                     "PWR HI  SQL 3 KEY u         "
                                     "VORLIX        CH 03 438.550 "
                                     "PWR HI  SQL 3 KEY u         ";
    }

    void keypadAndDisplay() {
        QFETCH(QString, sent);
        QFETCH(QString, keys);
        QFETCH(QString, display);
        LineBench b;
        const QByteArray text = sent.toLatin1();
        b.send(Bytes(text.begin(), text.end()));
        // Leaves time for the longest answer, the two displays of the last row.
        b.afterSent(300);
        const Bytes got = b.read();
        QCOMPARE(QString::fromLatin1(reinterpret_cast<const char*>(got.data()),
                                     static_cast<int>(got.size())),
                 display);
        QCOMPARE(QString::fromStdString(b.radio.keys()), keys);
        // Keypad traffic must not start the loader.
        QCOMPARE(b.radio.state(), RadioState::Normal);
    }

    void displayTextSetByTest() {
        LineBench b;
        b.radio.setDisplayText("HELLO");
        // The text set by the test replaces the whole answer, so the key is not shown in it, yet
        // it is still recorded.
        b.send({'5', 'q', 'D'});
        b.afterSent(100);
        QCOMPARE(hex(b.read()), hex({'H', 'E', 'L', 'L', 'O'}));
        QCOMPARE(b.radio.keys(), std::string("5"));
        b.radio.clearDisplayText();
        // The radio's own text of 56 characters is back.
        QCOMPARE(b.radio.displayText().size(), std::size_t(56));
    }
};

// No window is involved, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestRadioSim)
#include "test_radiosim.moc"
