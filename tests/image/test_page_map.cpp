/*
 * Checks how records land in the radio's 64 KiB image and which 128-byte pages they mark. The
 * marking tests go record by record: hexrec builds the text, RecordLine takes it, readImageRecord
 * stores the bytes and marks pages, and clearRetainedPages then drops a fixed range. The file
 * tests hand a whole text to loadImage, whose result is empty on success and otherwise a fault
 * that can describe itself with its line. Each test has its own Loaded, so marks and bytes never
 * carry over.
 */
#include <QtTest>
#include <memory>
#include <set>
#include <string>

#include "HexRecords.h"
#include "image/ObjectFile.h"
#include "image/ProgramImage.h"

using namespace image;

// QTest carries column values by meta type, so std::string has to be declared before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(std::string)

namespace {

// Any non-zero flag counts as marked. The pages come out in ascending order, so the expected lists
// have to be written that way too.
QList<int> marked(const PageMap& map) {
    QList<int> pages;
    for (int p = 0; p < kPageCount; ++p) {
        if (map[p]) {
            pages << p;
        }
    }
    return pages;
}

// The image covers every address up to 0xFFFF, so it lives on the heap instead of the test's
// stack; the map starts with no page marked.
struct Loaded {
    std::unique_ptr<ImageBuffer> image = std::make_unique<ImageBuffer>();
    PageMap map{};
    RecordLine line;
};

}  // namespace

class TestPageMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Records given as "address:count" read one after the other, with and without retaining.
    void marking_data() {
        QTest::addColumn<QList<int>>("addresses");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<bool>("retain");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("0x1000 x16 stays in page 32")
            << QList<int>{0x1000} << QList<int>{16} << false << QList<int>{32};
        // The page of address plus count is marked as well, although that is one past the last
        // byte: 0x1070 + 16 = 0x1080, and 0x1080 / 128 is page 33.
        QTest::newRow("0x1070 x16 marks the page just past it")
            << QList<int>{0x1070} << QList<int>{16} << false << QList<int>{32, 33};
        QTest::newRow("0x1078 x16 touches both")
            << QList<int>{0x1078} << QList<int>{16} << false << QList<int>{32, 33};
        QTest::newRow("count 0 marks nothing")
            << QList<int>{0x1000} << QList<int>{0} << false << QList<int>{};
        // Address plus count is 0x10000 here, which would be page 512. The last page is 511, and
        // the mark must not come round to page 0.
        QTest::newRow("ending on 0xFFFF")
            << QList<int>{0xFFF0} << QList<int>{16} << false << QList<int>{511};
        QTest::newRow("first byte in page 511")
            << QList<int>{0xFF80} << QList<int>{1} << false << QList<int>{511};
        // Two of the four bytes go to addresses 0 and 1, yet page 0 stays unmarked.
        QTest::newRow("wrapping past 0xFFFF")
            << QList<int>{0xFFFE} << QList<int>{4} << false << QList<int>{511};
        // The bytes lie in page 89, which retaining clears; the end address 0x2D00 is in page 90,
        // and that mark survives.
        QTest::newRow("ending on 0x2CFF, retained")
            << QList<int>{0x2CF0} << QList<int>{16} << true << QList<int>{90};
        QTest::newRow("ending on 0x2CFF, not retained")
            << QList<int>{0x2CF0} << QList<int>{16} << false << QList<int>{89, 90};
        QTest::newRow("ending on 0x10FF, retained")
            << QList<int>{0x10F0} << QList<int>{16} << true << QList<int>{33};
        // One byte on either side of both bounds: 0x1080 / 128 is 33, 0x1100 gives 34, 0x2C80
        // gives 89 and 0x2D00 gives 90.
        QTest::newRow("retain bounds 34 and 89 cleared, 33 and 90 kept")
            << QList<int>{0x1080, 0x1100, 0x2C80, 0x2D00} << QList<int>{1, 1, 1, 1} << true
            << QList<int>{33, 90};
        QTest::newRow("all inside the retained range")
            << QList<int>{0x1100, 0x2000, 0x2C00} << QList<int>{16, 16, 16} << true << QList<int>{};
        QTest::newRow("page 0") << QList<int>{0x0000} << QList<int>{1} << false << QList<int>{0};
    }
    void marking() {
        QFETCH(QList<int>, addresses);
        QFETCH(QList<int>, counts);
        QFETCH(bool, retain);
        QFETCH(QList<int>, pages);
        Loaded l;
        // Every page starts out marked, so a page that clearPageMap missed would show up in the
        // result.
        l.map.fill(1);
        clearPageMap(l.map);
        for (int i = 0; i < addresses.size(); ++i) {
            l.line.read(hexrec::data(static_cast<std::uint16_t>(addresses[i]),
                                     hexrec::bytes(static_cast<unsigned>(counts[i]))));
            readImageRecord(l.line, *l.image, l.map);
        }
        if (retain) {
            clearRetainedPages(l.map);
        }
        QCOMPARE(marked(l.map), pages);
    }

    void wrappingRecordStoresAtBothEnds() {
        Loaded l;
        l.image->fill(0);
        // The store address wraps at 16 bits: the third byte's 0xFFFE + 2 becomes 0x0000.
        l.line.read(hexrec::data(0xFFFE, {1, 2, 3, 4}));
        readImageRecord(l.line, *l.image, l.map);
        QCOMPARE(int((*l.image)[0xFFFE]), 1);
        QCOMPARE(int((*l.image)[0xFFFF]), 2);
        QCOMPARE(int((*l.image)[0x0000]), 3);
        QCOMPARE(int((*l.image)[0x0001]), 4);
    }

    void retainTouchesOnlyItsRange() {
        PageMap map;
        // Seven is neither cleared nor an ordinary mark, so a flag written outside the range would
        // be noticed.
        map.fill(7);
        clearRetainedPages(map);
        for (int p = 0; p < kPageCount; ++p) {
            QCOMPARE(int(map[p]), p >= kRetainFirstPage && p <= kRetainLastPage ? 0 : 7);
        }
    }

    // A whole file: later records win, every byte no record wrote is erased flash.
    void fileLaterRecordWinsAndGapsAreErased() {
        Loaded l;
        const std::string text = hexrec::data(0x1000, {1, 2, 3}) + "\n" +
                                 hexrec::data(0x1001, {9}) + "\n\n" + hexrec::endOfFile() + "\n";
        QVERIFY(!loadImage(text, l.line, *l.image, l.map));
        QCOMPARE(int((*l.image)[0x1000]), 1);
        QCOMPARE(int((*l.image)[0x1001]), 9);
        QCOMPARE(int((*l.image)[0x1002]), 3);
        QCOMPARE(int((*l.image)[0x1003]), 0xFF);
        QCOMPARE(int((*l.image)[0x0FFF]), 0xFF);
        QCOMPARE(marked(l.map), QList<int>{32});
    }

    void emptyFileMarksNothing() {
        Loaded l;
        // An empty text is no fault for the image, unlike for the boot code, where loadBootCode
        // demands a data record.
        QVERIFY(!loadImage("", l.line, *l.image, l.map));
        QCOMPARE(marked(l.map), QList<int>{});
    }

    // A damaged file leaves no page marked, whatever its good lines marked before.
    void damagedFile_data() {
        QTest::addColumn<std::string>("last");
        QTest::addColumn<QString>("described");
        QTest::newRow("bad checksum") << std::string(":0400100001020305E2")
                                      << "RADIO.OBJ line 3: checksum is 0xE2, should be 0xE1";
        QTest::newRow("cut line") << std::string(":0400100001")
                                  << "RADIO.OBJ line 3: record is cut short: 11 characters, its "
                                     "count of 4 bytes needs 19";
        QTest::newRow("non-zero base")
            << hexrec::record(4, 0, {0, 1})
            << "RADIO.OBJ line 3: address base record (type 04) sets base 0x0001: its data would "
               "lie outside the radio's 64 KiB";
    }
    void damagedFile() {
        QFETCH(std::string, last);
        QFETCH(QString, described);
        Loaded l;
        const std::string text =
            hexrec::data(0x0000, {1}) + "\n" + hexrec::data(0x8000, {2}) + "\n" + last + "\n";
        const auto fault = loadImage(text, l.line, *l.image, l.map);
        QVERIFY(fault);
        QCOMPARE(QString::fromStdString(fault->describe("RADIO.OBJ")), described);
        QCOMPARE(marked(l.map), QList<int>{});
    }

    // A start-address record is not program data: without this rule its four bytes would be
    // stored at address 0.
    void startAddressRecordNotStored() {
        Loaded l;
        const std::string text = hexrec::data(0x0100, {1}) + "\n" +
                                 hexrec::record(3, 0, {0x12, 0x34, 0x56, 0x78}) + "\n";
        QVERIFY(!loadImage(text, l.line, *l.image, l.map));
        // The record's address field is 0, so storing it would have put 0x12 here and marked page
        // 0.
        QCOMPARE(int((*l.image)[0]), 0xFF);
        QCOMPARE(marked(l.map), QList<int>{2});
    }
};

// The tests need no application object or event loop, so qExec runs them directly; its result, 0
// when all pass, is the exit code.
int main(int argc, char** argv) {
    TestPageMap t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_page_map.moc"
