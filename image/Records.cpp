/*
 * Reads Intel HEX lines in two ways: a strict check on the raw text and a lenient decoder working
 * on a RecordLine. checkRecord tests length, digits, checksum and type in that order and returns a
 * verdict with the header fields. The decoder makes a value of whatever characters it meets, so
 * damage goes unnoticed unless the line was checked first. Both count positions from 1.
 */
#include "Records.h"

#include <cstdio>

namespace image {

void RecordLine::read(std::string_view line) {
    const std::size_t n = line.size() < kCapacity ? line.size() : kCapacity;
    for (std::size_t i = 0; i < n; ++i) {
        // The shift by one makes the index equal the position. Characters after the new line's end
        // are not cleared.
        m_chars[i + 1] = static_cast<std::uint8_t>(line[i]);
    }
    m_length = static_cast<int>(n);
}

std::uint8_t RecordLine::at(int pos) const {
    return pos >= 1 && pos <= kCapacity ? m_chars[pos] : 0;
}

std::uint8_t hexDigitValue(std::uint8_t c) {
    std::uint8_t v = c;
    // Lower case is folded to upper first: 'a' is 0x61, becomes 0x41, and less 0x37 gives 10.
    if (v >= 0x61) {
        v = static_cast<std::uint8_t>(v - 0x20);
    }
    return static_cast<std::uint8_t>(v <= 0x39 ? v - 0x30 : v - 0x37);
}

std::uint8_t hexByteAt(const RecordLine& line, std::uint16_t pos) {
    const unsigned high = hexDigitValue(line.at(pos));
    const unsigned low = hexDigitValue(line.at(pos + 1));
    // Two real digits give at most 255; other characters can exceed that and are cut, so "GG"
    // makes 16 * 16 + 16 = 272 and returns 16.
    return static_cast<std::uint8_t>(16 * high + low);
}

std::uint16_t hexWordAt(const RecordLine& line, std::uint16_t pos) {
    return static_cast<std::uint16_t>(256 * hexByteAt(line, pos) +
                                      hexByteAt(line, static_cast<std::uint16_t>(pos + 2)));
}

bool readBootRecord(const RecordLine& line, BootBuffer& boot) {
    const std::uint8_t n = hexByteAt(line, kCountPos);
    const std::uint16_t a = hexWordAt(line, kAddressPos);
    // The sum starts with the checksum, type, both address bytes and the count; the loop adds the
    // data.
    unsigned sum = hexByteAt(line, static_cast<std::uint16_t>(kDataPos + 2 * n)) +
                   hexByteAt(line, kTypePos) + hexByteAt(line, kAddressPos) +
                   hexByteAt(line, kAddressPos + 2) + n;
    for (unsigned i = 0; i < n; ++i) {
        const std::uint8_t b = hexByteAt(line, static_cast<std::uint16_t>(kDataPos + 2 * i));
        // The address wraps at 16 bits, so a record running past 0xFFFF would go on at position 0.
        // loadBootCode refuses such a record beforehand.
        const std::uint16_t at = static_cast<std::uint16_t>(a + i);
        if (at < boot.size()) {
            boot[at] = b;
        }
        sum += b;
    }
    // A right checksum brings the total to a multiple of 256: count 1, address 0, type 0, data
    // 0xFF and checksum 0 add up to 256.
    return sum % 256 == 0;
}

namespace {

bool isBlankChar(char c) {
    // 0x1A is the end-of-file mark that old editors leave at the end of a text file.
    return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\x1A';
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The arguments are passed as long, so each conversion in fmt needs the l modifier. Arguments that
// fmt does not use are ignored.
std::string format(const char* fmt, long a, long b = 0, long c = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

std::string describeChar(char c, std::size_t pos) {
    // As a signed char, a code above 0x7F would be negative and print with leading FF digits.
    const auto u = static_cast<unsigned char>(c);
    char buf[96];
    if (u >= 0x21 && u < 0x7F) {
        std::snprintf(buf, sizeof buf, "character '%c' at position %zu is not a hexadecimal digit",
                      c, pos);
    } else {
        std::snprintf(buf, sizeof buf,
                      "character code 0x%02X at position %zu is not a hexadecimal digit", u, pos);
    }
    return buf;
}

// Count, address and type stay 0 in a broken result, so the verdict has to be looked at first.
RecordCheck broken(std::string problem, bool checksum = false) {
    RecordCheck r;
    r.verdict = RecordCheck::Verdict::Broken;
    r.problem = std::move(problem);
    r.checksum = checksum;
    return r;
}

// Unlike hexByteAt, this has no bounds check and expects hexadecimal digits at pos and pos + 1,
// which the caller must have established. Setting bit 0x20 folds 'A' to 'a', giving 10.
unsigned byteAt(std::string_view line, std::size_t pos) {
    auto digit = [](char c) -> unsigned { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    return 16 * digit(line[pos - 1]) + digit(line[pos]);
}

}  // namespace

RecordCheck checkRecord(std::string_view line) {
    bool blank = true;
    for (char c : line) {
        if (!isBlankChar(c)) {
            blank = false;
            break;
        }
    }
    // An empty line also ends up here, since the loop finds no character in it.
    if (blank) {
        return RecordCheck{};
    }
    // RecordLine::read would cut a longer line, and the decoder would then see other text than was
    // checked here.
    if (line.size() > static_cast<std::size_t>(RecordLine::kCapacity)) {
        return broken(format("line is %ld characters long, a record line holds at most %ld",
                             static_cast<long>(line.size()), RecordLine::kCapacity));
    }
    // Positions count from 1, so position p is line[p - 1].
    constexpr std::size_t kMinLength = kDataPos + 1;  // a record without data bytes
    // The count digits are tested before the length, so a short line of ordinary text is reported
    // by its wrong character. The test also has to come before byteAt reads the count.
    for (std::size_t p = kCountPos; p <= kCountPos + 1 && p <= line.size(); ++p) {
        if (!isHexDigit(line[p - 1])) {
            return broken(describeChar(line[p - 1], p));
        }
    }
    if (line.size() < kMinLength) {
        return broken(format("record is cut short: %ld characters, a record needs at least %ld",
                             static_cast<long>(line.size()), static_cast<long>(kMinLength)));
    }
    const unsigned n = byteAt(line, kCountPos);
    // The checksum's second digit is at position 11 + 2 * n: 16 data bytes need 43 characters.
    // With lines limited to 255, n can be at most 122. Text after the checksum is not examined, so
    // trailing spaces do no harm.
    const std::size_t need = kDataPos + 1 + 2 * n;
    if (line.size() < need) {
        return broken(
            format("record is cut short: %ld characters, its count of %ld bytes needs %ld",
                   static_cast<long>(line.size()), static_cast<long>(n), static_cast<long>(need)));
    }
    for (std::size_t p = kCountPos; p <= need; ++p) {
        if (!isHexDigit(line[p - 1])) {
            return broken(describeChar(line[p - 1], p));
        }
    }

    RecordCheck r;
    r.count = static_cast<std::uint8_t>(n);
    r.address =
        static_cast<std::uint16_t>(256 * byteAt(line, kAddressPos) + byteAt(line, kAddressPos + 2));
    r.type = static_cast<std::uint8_t>(byteAt(line, kTypePos));

    unsigned sum = n + byteAt(line, kAddressPos) + byteAt(line, kAddressPos + 2) + r.type;
    for (unsigned i = 0; i < n; ++i) {
        sum += byteAt(line, kDataPos + 2 * i);
    }
    const unsigned given = byteAt(line, kDataPos + 2 * n);
    // The outer modulo matters when the sum is already a multiple of 256: 256 - 0 would give 256,
    // which no byte can equal. A sum of 1 gives 255.
    const unsigned right = (256 - sum % 256) % 256;
    if (given != right) {
        return broken(format("checksum is 0x%02lX, should be 0x%02lX", static_cast<long>(given),
                             static_cast<long>(right)),
                      true);
    }

    // The type is judged only after the checksum, so a damaged type digit is normally reported as
    // a checksum fault.
    switch (r.type) {
        case kDataRecord:
            r.verdict = n > 0 ? RecordCheck::Verdict::Data : RecordCheck::Verdict::NoData;
            return r;
        case kEndOfFileRecord:
            // The verdict does not end the file: the loaders go on with the lines after this
            // record.
            if (n != 0) {
                return broken(format("end-of-file record carries %ld data bytes, it carries none",
                                     static_cast<long>(n)));
            }
            r.verdict = RecordCheck::Verdict::NoData;
            return r;
        case kSegmentStartRecord:
        case kLinearStartRecord:
            // A start address is for a loader that runs the code; the radio's flash has no
            // place for it.
            r.verdict = RecordCheck::Verdict::NoData;
            return r;
        case kSegmentBaseRecord:
        case kLinearBaseRecord: {
            // This must precede the reading of the base, which takes exactly two data bytes.
            if (n != 2) {
                return broken(
                    format("address base record (type %02lX) carries %ld bytes, it "
                           "carries 2",
                           static_cast<long>(r.type), static_cast<long>(n)));
            }
            const unsigned base = 256 * byteAt(line, kDataPos) + byteAt(line, kDataPos + 2);
            // The record readers add no base to an address, so only a base of 0, which changes
            // nothing, can be accepted.
            if (base != 0) {
                return broken(
                    format("address base record (type %02lX) sets base 0x%04lX: its "
                           "data would lie outside the radio's 64 KiB",
                           static_cast<long>(r.type), static_cast<long>(base)));
            }
            r.verdict = RecordCheck::Verdict::NoData;
            return r;
        }
        default:
            return broken(format("record type %02lX is not an Intel HEX record type",
                                 static_cast<long>(r.type)));
    }
}

}  // namespace image
