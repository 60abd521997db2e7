/*
 * Checks the reading of Intel HEX lines from single digits up to a whole boot file. Two layers are
 * tested side by side: the positional decoding (hexDigitValue, hexByteAt, readBootRecord) takes
 * whatever characters stand at fixed places and judges only the checksum, while checkRecord judges
 * the form of a line and words the problem. loadBootCode is then tested on whole texts, where
 * faults carry a line number and unwritten positions read as erased. Positions in a line count
 * from 1, those in the boot buffer from 0.
 */
#include <QtTest>
#include <string>

#include "HexRecords.h"
#include "image/ObjectFile.h"
#include "image/Records.h"

using namespace image;

Q_DECLARE_METATYPE(std::string)

namespace {

// A new RecordLine each time, so no characters of an earlier line can stand behind a short one.
RecordLine lineOf(const std::string& text) {
    RecordLine l;
    l.read(text);
    return l;
}

// A buffer filled with a value no record below writes, to see what a record stored.
BootBuffer untouched() {
    BootBuffer b;
    b.fill(0x5A);
    return b;
}

}  // namespace

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Characters up to '9' lose 0x30, those above lose 0x37, and lower case loses a further 0x20.
    // Nothing is refused: ':' is 0x3A - 0x37 = 3, and a space is 0x20 - 0x30 = -16, which wraps to
    // 240 in a byte.
    void digitRule_data() {
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("value");
        QTest::newRow("'0'") << int('0') << 0;
        QTest::newRow("'9'") << int('9') << 9;
        QTest::newRow("'A'") << int('A') << 10;
        QTest::newRow("'f'") << int('f') << 15;
        QTest::newRow("'G'") << int('G') << 16;
        QTest::newRow("'g'") << int('g') << 16;
        QTest::newRow("':'") << int(':') << 3;
        QTest::newRow("space") << int(' ') << 240;
        QTest::newRow("NUL") << 0 << 208;
        QTest::newRow("0xFF") << 0xFF << 0xA8;  // 0xFF - 0x20 - 0x37
    }
    void digitRule() {
        QFETCH(int, c);
        QFETCH(int, value);
        QCOMPARE(int(hexDigitValue(static_cast<std::uint8_t>(c))), value);
    }

    // A digit value above 15 loses its high part in the byte.
    void byteAndWordByPosition() {
        // Position 2 holds 'G' with value 16, and 16 * 16 + 0 = 256 leaves 0x00 in a byte.
        const RecordLine l = lineOf(":G0aBcD");
        QCOMPARE(int(hexByteAt(l, 2)), 0x00);
        QCOMPARE(int(hexByteAt(l, 4)), 0xAB);
        QCOMPARE(int(hexWordAt(l, 4)), 0xABCD);
    }

    void lineKeepsStaleCharactersAndCutsAt255() {
        RecordLine l;
        QCOMPARE(int(l.at(5)), 0);
        l.read(std::string(300, 'x'));
        // The line keeps 255 characters and drops the rest without a word; checkRecord is what
        // reports a line that is too long.
        QCOMPARE(l.length(), 255);
        QCOMPARE(int(l.at(255)), int('x'));
        QCOMPARE(int(l.at(256)), 0);
        l.read("ab");
        QCOMPARE(l.length(), 2);
        QCOMPARE(int(l.at(1)), int('a'));
        // A read overwrites only as many positions as the new line has. Decoding by position past
        // the end of a short line therefore picks up old characters, which is why length()
        // matters.
        QCOMPARE(int(l.at(3)), int('x'));  // left by the longer line before
    }

    // ReadBootRecord: the checksum over count, address, type, data and checksum byte, and the
    // data stored at position = address before the checksum is judged.
    void bootRecord_data() {
        QTest::addColumn<std::string>("line");
        QTest::addColumn<bool>("checksumRight");
        QTest::addColumn<int>("at");
        // A string made from a literal ends at its first zero byte, so the rows expect only
        // non-zero bytes.
        QTest::addColumn<std::string>("stored");  // bytes expected at 'at' onward
        QTest::newRow("upper case") << std::string(":0400100001020304E2") << true << 0x10
                                    << std::string("\x01\x02\x03\x04");
        QTest::newRow("lower case") << std::string(":04001000a1b2c3d402") << true << 0x10
                                    << std::string("\xA1\xB2\xC3\xD4");
        // With a count of 0 nothing is stored, so position 0 is expected to keep the filler 0x5A.
        QTest::newRow("end of file") << hexrec::endOfFile() << true << 0 << std::string("\x5A");
        // The bytes add up to 0x1F and with the checksum 0xE2 to 0x101, not a multiple of 256, so
        // the result is false although all four bytes are in the buffer.
        QTest::newRow("changed data byte stored anyway")
            << std::string(":0400100001020305E2") << false << 0x10
            << std::string("\x01\x02\x03\x05");
        QTest::newRow("trailing characters ignored")
            << std::string(":0400100001020304E2  :00000001FF junk") << true << 0x10
            << std::string("\x01\x02\x03\x04");
        QTest::newRow("start character ignored") << std::string("X0400100001020304E2") << true
                                                 << 0x10 << std::string("\x01\x02\x03\x04");
        QTest::newRow("type ignored")
            << hexrec::record(0x07, 0x20, {9, 8}) << true << 0x20 << std::string("\x09\x08");
        QTest::newRow("last two positions sent")
            << hexrec::data(0x0300, {0xEE, 0xDD}) << true << 768 << std::string("\xEE\xDD");
    }
    void bootRecord() {
        QFETCH(std::string, line);
        QFETCH(bool, checksumRight);
        QFETCH(int, at);
        QFETCH(std::string, stored);
        BootBuffer b = untouched();
        QCOMPARE(readBootRecord(lineOf(line), b), checksumRight);
        for (std::size_t i = 0; i < stored.size(); ++i) {
            QCOMPARE(int(b[at + i]), int(static_cast<std::uint8_t>(stored[i])));
        }
        // The position after the last expected byte keeps the filler, so neither the checksum nor
        // trailing text was stored as data.
        QCOMPARE(int(b[at + stored.size()]), 0x5A);
    }

    // A record reaching past position 1024 never writes outside the buffer.
    void bootRecordBeyondBufferStaysInside() {
        BootBuffer b = untouched();
        // The bytes belong at 1023, 1024 and 1025. The third has no place and is dropped, but it
        // still counts in the checksum, or the result would be false.
        QVERIFY(readBootRecord(lineOf(hexrec::data(0x03FF, {1, 2, 3})), b));
        QCOMPARE(int(b[1023]), 1);
        QCOMPARE(int(b[1024]), 2);
    }

    // The checker for both files: verdict and what it says about a broken line.
    void checkRecord_data() {
        QTest::addColumn<std::string>("line");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("problem");
        using V = RecordCheck::Verdict;
        // Rows without a problem text expect an empty one, so an accepted or blank line must leave
        // no message behind. The verdict travels as an int, the type of its column.
        auto row = [](const char* name, std::string line, V v, const char* problem = "") {
            QTest::newRow(name) << line << int(v) << QString::fromLatin1(problem);
        };
        row("data", hexrec::data(0x100, {1, 2}), V::Data);
        row("data in lower case", hexrec::record(0, 0xABC, {0xAB}, true), V::Data);
        row("data record with no bytes", hexrec::data(0x100, {}), V::NoData);
        row("end of file", hexrec::endOfFile(), V::NoData);
        row("blank", " \t ", V::Blank);
        row("empty", "", V::Blank);
        row("end-of-file mark", "\x1A", V::Blank);
        // Start addresses and zero bases are well formed but give nothing to store, so they share
        // a verdict with the end-of-file record.
        row("segment start address", hexrec::record(3, 0, {0x12, 0x34, 0x56, 0x78}), V::NoData);
        row("linear start address", hexrec::record(5, 0, {0x12, 0x34, 0x56, 0x78}), V::NoData);
        row("segment base 0", hexrec::record(2, 0, {0, 0}), V::NoData);
        row("linear base 0", hexrec::record(4, 0, {0, 0}), V::NoData);
        row("linear base 1", hexrec::record(4, 0, {0, 1}), V::Broken,
            "address base record (type 04) sets base 0x0001: its data would lie outside the "
            "radio's 64 KiB");
        // A segment base counts in units of 16, so 0x1000 means address 0x10000, the same first
        // address past 64 KiB that linear base 1 stands for.
        row("segment base 0x1000", hexrec::record(2, 0, {0x10, 0}), V::Broken,
            "address base record (type 02) sets base 0x1000: its data would lie outside the "
            "radio's 64 KiB");
        row("base of 3 bytes", hexrec::record(4, 0, {0, 0, 0}), V::Broken,
            "address base record (type 04) carries 3 bytes, it carries 2");
        row("unknown type", hexrec::record(6, 0, {1}), V::Broken,
            "record type 06 is not an Intel HEX record type");
        row("end of file with data", hexrec::record(1, 0, {1, 2}), V::Broken,
            "end-of-file record carries 2 data bytes, it carries none");
        row("bad checksum", ":0400100001020305E2", V::Broken, "checksum is 0xE2, should be 0xE1");
        // A record needs 1 + 2 * (count + 5) characters: the start character, then pairs for
        // count, address, type, data and checksum. A count of 4 gives 19.
        row("cut inside data", ":04001000010203", V::Broken,
            "record is cut short: 15 characters, its count of 4 bytes needs 19");
        row("cut before type", ":0400", V::Broken,
            "record is cut short: 5 characters, a record needs at least 11");
        // The line has exactly the least length of 11, so it is the digit that gets reported and
        // not a cut record.
        row("count not hex", ":G0001000F0", V::Broken,
            "character 'G' at position 2 is not a hexadecimal digit");
        row("space in data", ":04001000010 0304E2", V::Broken,
            "character code 0x20 at position 13 is not a hexadecimal digit");
        // 123 data bytes make 1 + 2 * 128 = 257 characters; 122 make 255, which just fits.
        row("too long", hexrec::data(0, hexrec::bytes(123)), V::Broken,
            "line is 257 characters long, a record line holds at most 255");
        row("longest that fits", hexrec::data(0, hexrec::bytes(122)), V::Data);
        row("trailing text after checksum", hexrec::data(0x10, {7}) + " ; note", V::Data);
    }
    void checkRecord() {
        QFETCH(std::string, line);
        QFETCH(int, verdict);
        QFETCH(QString, problem);
        // The qualifier is needed: inside this class the plain name finds the test method, which
        // takes no arguments.
        const RecordCheck r = image::checkRecord(line);
        QCOMPARE(QString::fromStdString(r.problem), problem);
        QCOMPARE(int(r.verdict), verdict);
    }

    void bootFileFillsUnwrittenWithErased() {
        RecordLine l;
        // The filler makes sure that each 0xFF found below was put there by loadBootCode.
        BootBuffer b = untouched();
        // The type 05 record has address 0 and readBootRecord ignores types, so loadBootCode has
        // to keep it away from there, or 0xDE would replace the 1 at position 0.
        const std::string text = hexrec::data(0, {1, 2}) + "\r\n\r\n" + hexrec::data(0x0300, {3}) +
                                 "\r\n" + hexrec::record(5, 0, {0xDE, 0xAD, 0xBE, 0xEF}) + "\r\n" +
                                 hexrec::endOfFile() + "\r\n";
        QVERIFY(!loadBootCode(text, l, b));
        QCOMPARE(int(b[0]), 1);
        QCOMPARE(int(b[1]), 2);
        QCOMPARE(int(b[2]), 0xFF);  // unwritten, and not the start address
        QCOMPARE(int(b[3]), 0xFF);
        QCOMPARE(int(b[767]), 0xFF);
        QCOMPARE(int(b[768]), 3);
        QCOMPARE(int(b[769]), 0xFF);
    }

    // Broken boot files, with the line the fault is reported on.
    void bootFileFaults_data() {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<QString>("described");
        // True only for a checksum fault; the other faults must leave the flag false.
        QTest::addColumn<bool>("checksum");
        const std::string good = hexrec::data(0, hexrec::bytes(16)) + "\n";
        QTest::newRow("empty") << std::string() << "boot.obj: the file holds no data record"
                               << false;
        QTest::newRow("only end of file") << hexrec::endOfFile() + "\n"
                                          << "boot.obj: the file holds no data record" << false;
        QTest::newRow("checksum on last line")
            << good + good + ":0400100001020305E2"
            << "boot.obj line 3: checksum is 0xE2, should be 0xE1" << true;
        QTest::newRow("beyond position 1024")
            << good + "\n" + hexrec::data(0x03FE, {1, 2, 3, 4})
            << "boot.obj line 3: record of 4 bytes at 0x03FE reaches beyond position 1024 of the "
               "boot code"
            << false;
        QTest::newRow("cut line, CR line ends")
            << hexrec::data(0, hexrec::bytes(16)) + "\r:1000000001"
            << "boot.obj line 2: record is cut short: 11 characters, "
               "its count of 16 bytes needs 43"
            << false;
    }
    void bootFileFaults() {
        QFETCH(std::string, text);
        QFETCH(QString, described);
        QFETCH(bool, checksum);
        RecordLine l;
        BootBuffer b;
        const auto fault = loadBootCode(text, l, b);
        QVERIFY(fault);
        QCOMPARE(QString::fromStdString(fault->describe("boot.obj")), described);
        QCOMPARE(fault->checksum, checksum);
    }

    // The position 1024 itself is the last one a record may fill.
    void bootRecordEndingOnPosition1024Passes() {
        RecordLine l;
        BootBuffer b;
        // 0x03FD + 3 is 0x0400, or 1024; starting one address higher, the same four bytes are a
        // fault in bootFileFaults.
        QVERIFY(!loadBootCode(hexrec::data(0x03FD, {1, 2, 3, 4}), l, b));
        QCOMPARE(int(b[1024]), 4);
    }
};

int main(int argc, char** argv) {
    TestRecords t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_records.moc"
