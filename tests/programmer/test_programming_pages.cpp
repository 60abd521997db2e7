#include <QApplication>
#include <QtTest>
#include <algorithm>

#include "ProgrammingRig.h"

using namespace programmingtest;
using platform::RecordingDialogs;
using radiosim::Fault;
using Kind = RecordingDialogs::Kind;

namespace {

constexpr int kPage = 128;

std::vector<std::uint8_t> pattern(std::uint8_t seed) {
    std::vector<std::uint8_t> v(65536);
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = static_cast<std::uint8_t>((i * 13 + i / 251 + seed) & 0xFF);
    }
    return v;
}

std::vector<std::uint8_t> pageOf(const std::vector<std::uint8_t>& memory, int page) {
    return std::vector<std::uint8_t>(memory.begin() + page * kPage,
                                     memory.begin() + (page + 1) * kPage);
}

std::vector<std::uint8_t> flashPage(const radiosim::RadioModel& radio, int page) {
    return std::vector<std::uint8_t>(radio.flash().begin() + page * kPage,
                                     radio.flash().begin() + (page + 1) * kPage);
}

// A page exchange as the radio received it.
struct Frame {
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> data;
    std::uint8_t checksum = 0;
};

// Cuts what was sent after the boot code into page exchanges of 3 + 128 + 1 bytes.
std::vector<Frame> pageFrames(const std::vector<std::uint8_t>& sent) {
    std::vector<Frame> frames;
    for (std::size_t i = 0; i + 132 <= sent.size(); i += 132) {
        Frame f;
        f.header.assign(sent.begin() + i, sent.begin() + i + 3);
        f.data.assign(sent.begin() + i + 3, sent.begin() + i + 131);
        f.checksum = sent[i + 131];
        frames.push_back(f);
    }
    return frames;
}

struct PageRig : Rig {
    std::size_t bootBytes = 0;  // sent before OK

    // Boots the radio, leaving it ready for OK.
    bool boot() {
        if (!showUntilReady()) {
            return false;
        }
        bootBytes = driver.sentToRadio().size();
        return true;
    }
    // OK, and the page writing to its end.
    bool program(std::int64_t limitMs = 300'000) {
        pressOk();
        return runUntilClosed(limitMs);
    }
    bool bootAndProgram(const std::string& file) {
        writeFile("RADIO.OBJ", file);
        return boot() && program();
    }
    std::vector<std::uint8_t> pagesSent() const { return sent(bootBytes); }
    bool done() const {
        return !window.isVisible() && statusLabel->text() == QStringLiteral("done") &&
               dialogs.entries().empty() && switchedOff() && radio.violations().empty();
    }
};

// Flash holding pattern B everywhere, as a radio programmed before.
void preprogram(PageRig& r, const std::vector<std::uint8_t>& before) {
    QVERIFY(r.bootAndProgram(hexFile(before)));
    QVERIFY(r.done());
    QVERIFY(std::equal(before.begin(), before.end(), r.radio.flash().begin()));
}

}  // namespace

class TestProgrammingPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A whole 64 KiB image, over a radio that already holds another one.
    void fullImage_data() {
        QTest::addColumn<bool>("retain");
        QTest::newRow("retain off") << false;
        QTest::newRow("retain on") << true;
    }
    void fullImage() {
        QFETCH(bool, retain);
        PageRig r;
        const auto before = pattern(0x55);
        const auto image = pattern(0x11);
        preprogram(r, before);

        r.writeFile("RADIO.OBJ", hexFile(image));
        QVERIFY(r.boot());
        r.settings.retain = retain;  // read when OK is pressed
        const std::size_t pagesBefore = r.radio.pagesWritten().size();
        QVERIFY(r.program());
        QVERIFY(r.done());
        QCOMPARE(r.progressBar->value(), 511);

        std::vector<int> expectedOrder;
        for (int p = 0; p < 512; ++p) {
            const bool retained = retain && p >= 34 && p <= 89;
            QCOMPARE(flashPage(r.radio, p), pageOf(retained ? before : image, p));
            if (!retained) {
                expectedOrder.push_back(p);
            }
        }
        const std::vector<int> order(r.radio.pagesWritten().begin() + pagesBefore,
                                     r.radio.pagesWritten().end());
        QCOMPARE(order, expectedOrder);
    }

    // A few records: only the pages they touch are written, bytes no record wrote go out
    // erased, every other page keeps what it held.
    void sparseImage_data() {
        QTest::addColumn<bool>("retain");
        QTest::addColumn<QList<int>>("written");
        QTest::newRow("retain off") << false << QList<int>{0, 40, 89, 90, 300, 511};
        QTest::newRow("retain on") << true << QList<int>{0, 90, 300, 511};
    }
    void sparseImage() {
        QFETCH(bool, retain);
        QFETCH(QList<int>, written);
        PageRig r;
        const auto before = pattern(0x55);
        preprogram(r, before);

        // Records at 0x0000, 0x1400 (retained), 0x2CF0 (ends on the last byte of page 89),
        // 0x9600 (page 300) and 0xFFF0 (ends on 0xFFFF).
        std::vector<std::uint8_t> expected = before;
        std::string file;
        for (int p : {0, 40, 89, 90, 300, 511}) {
            std::fill(expected.begin() + p * kPage, expected.begin() + (p + 1) * kPage, 0xFF);
        }
        for (int address : {0x0000, 0x1400, 0x2CF0, 0x9600, 0xFFF0}) {
            const auto bytes = hexrec::bytes(16, static_cast<std::uint8_t>(address >> 8));
            file += hexrec::data(static_cast<std::uint16_t>(address), bytes) + "\n";
            std::copy(bytes.begin(), bytes.end(), expected.begin() + address);
        }
        file += hexrec::endOfFile() + "\n";
        r.writeFile("RADIO.OBJ", file);
        QVERIFY(r.boot());
        r.settings.retain = retain;
        const std::size_t pagesBefore = r.radio.pagesWritten().size();
        QVERIFY(r.program());
        QVERIFY(r.done());

        const std::vector<int> order(r.radio.pagesWritten().begin() + pagesBefore,
                                     r.radio.pagesWritten().end());
        QCOMPARE(QList<int>(order.begin(), order.end()), written);
        for (int p = 0; p < 512; ++p) {
            QCOMPARE(flashPage(r.radio, p), pageOf(written.contains(p) ? expected : before, p));
        }
    }

    // Headers and checksums as they go on the line, pages in rising order.
    void headersAndChecksums() {
        PageRig r;
        const std::vector<std::uint8_t> zeros(64, 0x00);
        const std::string file = hexrec::data(0x9600, {0x01, 0x02}) + "\n" +  // page 300
                                 hexrec::data(0x0040, zeros) + "\n" +         // page 0, and page 1
                                 hexrec::data(0x0000, zeros) + "\n";          // page 0 all zero
        QVERIFY(r.bootAndProgram(file));
        QVERIFY(r.done());
        const auto frames = pageFrames(r.pagesSent());
        QCOMPARE(int(r.pagesSent().size()), 3 * 132);
        QCOMPARE(int(frames.size()), 3);

        QCOMPARE(frames[0].header, (std::vector<std::uint8_t>{0xAA, 0x00, 0x00}));
        QCOMPARE(frames[0].data, std::vector<std::uint8_t>(128, 0x00));
        QCOMPARE(int(frames[0].checksum), 0x00);  // a sum of 0

        // Page 1 is marked only by the record ending just before it: 128 erased bytes.
        QCOMPARE(frames[1].header, (std::vector<std::uint8_t>{0xAA, 0x00, 0x01}));
        QCOMPARE(frames[1].data, std::vector<std::uint8_t>(128, 0xFF));
        QCOMPARE(int(frames[1].checksum), 0x80);

        QCOMPARE(frames[2].header, (std::vector<std::uint8_t>{0xAA, 0x01, 0x2C}));
        std::vector<std::uint8_t> page300(128, 0xFF);
        page300[0] = 0x01;
        page300[1] = 0x02;
        QCOMPARE(frames[2].data, page300);
        QCOMPARE(int(frames[2].checksum), (256 - (126 * 0xFF + 3) % 256) % 256);
    }

    // Files that write no page: nothing is sent, every page costs its tick, and the 513th tick
    // ends the run.
    void noPageWritten_data() {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("empty file") << "";
        QTest::newRow("start address only") << "start_address_only.obj";
    }
    void noPageWritten() {
        QFETCH(QString, fixture);
        PageRig r;
        if (fixture.isEmpty()) {
            r.writeFile("RADIO.OBJ", "");
        } else {
            r.writeFixture(fixture, "RADIO.OBJ");
        }
        QVERIFY(r.boot());
        r.pressOk();
        const TimeNs ok = r.scheduler.now();
        r.scheduler.advanceNs(ok + ms(5130) - 1 - r.scheduler.now());
        QVERIFY(r.window.isVisible());
        QCOMPARE(r.progressBar->value(), 511);  // page 511 reached on the 512th tick
        r.scheduler.advanceNs(1);
        QVERIFY(r.done());
        QVERIFY(r.pagesSent().empty());
    }

    // 0xBB and 0xCC are shown and the waiting goes on; the page is written once.
    void wrongAnswersWaitedPast_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("BB for the header") << int(Fault::BbOnceOnHeader) << "BB error!";
        QTest::newRow("CC for the header") << int(Fault::CcOnceOnHeader) << "CC error!";
        QTest::newRow("BB for the data") << int(Fault::BbOnceOnData) << "BB error!";
        QTest::newRow("CC for the data") << int(Fault::CcOnceOnData) << "CC error!";
    }
    void wrongAnswersWaitedPast() {
        QFETCH(int, fault);
        QFETCH(QString, message);
        PageRig r;
        r.radio.setFault(static_cast<Fault>(fault), 300);
        QVERIFY(r.bootAndProgram(hexrec::data(0x9600, hexrec::bytes(16)) + "\n"));
        QCOMPARE(r.dialogs.texts(), QStringList{message});
        QCOMPARE(r.dialogs.entries()[0].kind, Kind::Message);
        QCOMPARE(r.statusLabel->text(), QStringLiteral("done"));
        QCOMPARE(r.radio.pagesWritten(), std::vector<int>{300});
        QCOMPARE(flashPage(r.radio, 300)[15], std::uint8_t(15));
    }

    // The acknowledge is awaited for 20 polls; data still on the line does not count. The
    // reply is tested before the count, so one that arrives for the 20th poll is taken.
    void acknowledgeAtTwentiethPoll_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("marginUs");  // arrival before the 20th counted poll
        QTest::addColumn<QString>("timeout");
        QTest::newRow("header, just in time") << 1 << 1000 << "";
        QTest::newRow("header, just too late") << 1 << -1000 << "Time out error 1!";
        QTest::newRow("page, just in time") << 2 << 1000 << "";
        QTest::newRow("page, just too late") << 2 << -1000 << "Time out error 2!";
    }
    void acknowledgeAtTwentiethPoll() {
        QFETCH(int, step);
        QFETCH(int, marginUs);
        QFETCH(QString, timeout);
        PageRig r;
        r.writeFile("RADIO.OBJ", hexrec::data(0x0000, hexrec::bytes(16)) + "\n");
        QVERIFY(r.boot());
        // The header of page 0 leaves 10 ms after OK; the data at the poll that finds the header's
        // acknowledge, 10 ms after that with the radio's usual speed.
        const TimeNs headerAt = r.scheduler.now() + ms(10);
        const TimeNs margin = TimeNs(marginUs) * 1000;
        if (step == 1) {
            const TimeNs poll20 = headerAt + ms(200);
            r.radio.setHeaderAckDelay(poll20 - margin - headerAt - 4 * kByteTimeNs);
        } else {
            const TimeNs dataAt = headerAt + ms(10);
            const TimeNs lineDone = dataAt + 129 * kByteTimeNs;
            const std::int64_t firstCounted = (lineDone - dataAt + ms(10) - 1) / ms(10);
            const TimeNs poll20 = dataAt + (firstCounted + 19) * ms(10);
            r.radio.setProgramTime(poll20 - margin - lineDone - kByteTimeNs);
        }
        r.pressOk();
        if (timeout.isEmpty()) {
            QVERIFY(r.runUntilClosed(10'000));
            QVERIFY(r.done());
            QCOMPARE(r.radio.pagesWritten(), std::vector<int>{0});
            return;
        }
        r.scheduler.advance(10'000);
        QCOMPARE(r.dialogs.texts(), QStringList{timeout});
        QCOMPARE(r.dialogs.entries()[0].kind, Kind::Message);
        QVERIFY(r.onlyCancelOffered());
        QVERIFY(!r.engine.isWriting());
        r.pressCancel();
        QVERIFY(r.switchedOff());
    }

    // A radio that never acknowledges: the time-out comes with the 20th unanswered poll. A
    // wrong answer found by that poll is shown first, the time-out right after it.
    void noAcknowledge_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("afterMs");  // from the header leaving
        QTest::addColumn<int>("stray");    // a byte the radio says just before the 20th poll
        // The header's 3 bytes are gone before the first poll; the page's 129 bytes need
        // 134 ms, so its polls count from the 14th on.
        QTest::newRow("header") << int(Fault::NoHeaderAck) << QStringList{"Time out error 1!"}
                                << 200 << 0;
        QTest::newRow("page") << int(Fault::NoDataAck) << QStringList{"Time out error 2!"}
                              << 10 + 330 << 0;
        QTest::newRow("header, 0xBB at the 20th poll")
            << int(Fault::NoHeaderAck) << QStringList{"BB error!", "Time out error 1!"} << 200
            << 0xBB;
        QTest::newRow("page, 0xCC at the 20th poll")
            << int(Fault::NoDataAck) << QStringList{"CC error!", "Time out error 2!"} << 10 + 330
            << 0xCC;
    }
    void noAcknowledge() {
        QFETCH(int, fault);
        QFETCH(QStringList, messages);
        QFETCH(int, afterMs);
        QFETCH(int, stray);
        PageRig r;
        r.radio.setFault(static_cast<Fault>(fault), 0);
        r.writeFile("RADIO.OBJ", hexrec::data(0x0000, hexrec::bytes(16)) + "\n");
        QVERIFY(r.boot());
        r.pressOk();
        const TimeNs headerAt = r.scheduler.now() + ms(10);
        if (stray) {
            r.scheduler.advanceNs(headerAt + ms(afterMs) - ms(3) - r.scheduler.now());
            QVERIFY(r.dialogs.entries().empty());
            r.radio.say({static_cast<std::uint8_t>(stray)}, r.scheduler.now());
        }
        QVERIFY(r.scheduler.advanceUntil([&] { return !r.dialogs.entries().empty(); }, 10'000));
        QCOMPARE(r.scheduler.now(), headerAt + ms(afterMs));
        QCOMPARE(r.dialogs.texts(), messages);
        r.scheduler.advance(1000);
        QVERIFY(r.onlyCancelOffered());
        QVERIFY(!r.engine.isWriting());
        r.pressCancel();
        QVERIFY(!r.window.isVisible());
        QVERIFY(r.switchedOff());
    }

    // Enter presses OK, which hides itself first, so Enter cannot start a second run; Cancel
    // stays hidden.
    void okHiddenAtOnce() {
        PageRig r;
        r.writeFile("RADIO.OBJ", hexFile(hexrec::bytes(256)));
        QVERIFY(r.boot());
        QTest::keyClick(&r.window, Qt::Key_Return);
        QVERIFY(!r.okButton->isVisible());
        QVERIFY(!r.cancelButton->isVisible());
        QCOMPARE(r.statusLabel->text(), QString());
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(&r.window, Qt::Key_Return);
            QTest::keyClick(&r.window, Qt::Key_Escape);
            r.scheduler.advance(100);
        }
        QVERIFY(r.runUntilClosed(60'000));
        QVERIFY(r.done());
        QCOMPARE(r.radio.pagesWritten(), (std::vector<int>{0, 1, 2}));
    }

    // A damaged file is checked whole before anything is sent, and sends nothing.
    void damagedFile_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("bad checksum on last line") << "bad_checksum_last_line.obj"
                                                   << "RADIO.OBJ line 4: checksum is 0x";
        QTest::newRow("cut line") << "cut_line.obj"
                                  << "RADIO.OBJ line 3: record is cut short: 30 characters";
        QTest::newRow("non-zero base record")
            << "nonzero_base.obj"
            << "RADIO.OBJ line 3: address base record (type 04) sets base 0x0001";
    }
    void damagedFile() {
        QFETCH(QString, fixture);
        QFETCH(QString, prefix);
        PageRig r;
        r.writeFixture(fixture, "RADIO.OBJ");
        QVERIFY(r.boot());
        r.pressOk();
        r.scheduler.advance(10'000);
        QCOMPARE(r.dialogs.entries().size(), std::size_t(1));
        QCOMPARE(r.dialogs.entries()[0].kind, Kind::Message);
        const QString text = r.dialogs.texts()[0];
        QVERIFY2(text.startsWith(prefix), qPrintable(text));
        QVERIFY2(text.endsWith("\nNothing was sent to the radio."), qPrintable(text));
        QVERIFY(r.pagesSent().empty());
        QVERIFY(r.onlyCancelOffered());
        QVERIFY(!r.engine.isWriting());
        r.pressCancel();
        QVERIFY(r.switchedOff());
    }

    // A file that cannot be read is the platform's input/output failure.
    void programFileMissing() {
        PageRig r;
        r.settings.file = QStringLiteral("NOPE.OBJ");
        QVERIFY(r.boot());
        r.pressOk();
        r.scheduler.advance(1000);
        QCOMPARE(r.dialogs.entries().size(), std::size_t(1));
        QCOMPARE(r.dialogs.entries()[0].kind, Kind::Report);
        QVERIFY2(r.dialogs.texts()[0].startsWith("Cannot open NOPE.OBJ: "),
                 qPrintable(r.dialogs.texts()[0]));
        QVERIFY(r.pagesSent().empty());
        QVERIFY(r.onlyCancelOffered());
        QVERIFY(!r.engine.isWriting());
        r.pressCancel();
        QVERIFY(r.switchedOff());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestProgrammingPages t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_programming_pages.moc"
