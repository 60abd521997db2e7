#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Object file records: Intel HEX records, one per line, decoded by character position.
namespace image {

// The text into which object-file lines are read one at a time. It holds at most 255
// characters; positions count from 1. Reading a line keeps its first 255 characters; a
// position beyond the end of the current line still holds what an earlier, longer line left
// there (character code 0 before any line was that long).
class RecordLine {
public:
    static constexpr int kCapacity = 255;

    // Reads one line, given without its line end.
    void read(std::string_view line);
    // The character at pos (1 to 255); 0 for a position outside the buffer.
    std::uint8_t at(int pos) const;
    // Length of the current line as held (at most 255).
    int length() const { return m_length; }

private:
    std::array<std::uint8_t, kCapacity + 1> m_chars{};  // index 0 unused
    int m_length = 0;
};

// Value of a character as a hexadecimal digit. Every character gives a value: '0'..'9',
// 'A'..'F' and 'a'..'f' their digit value, anything else what the same arithmetic makes of it
// ('G' and 'g' 16, ':' 3, a space 240, code 0 208).
std::uint8_t hexDigitValue(std::uint8_t c);
// The byte from the two characters at pos and pos + 1, high digit first, modulo 256.
std::uint8_t hexByteAt(const RecordLine& line, std::uint16_t pos);
// The word from the four characters at pos to pos + 3, high byte first.
std::uint16_t hexWordAt(const RecordLine& line, std::uint16_t pos);

// Field positions of a record.
constexpr std::uint16_t kCountPos = 2;
constexpr std::uint16_t kAddressPos = 4;
constexpr std::uint16_t kTypePos = 8;
constexpr std::uint16_t kDataPos = 10;

// The boot code as read from "boot.obj": positions 0 to 1024, the record address being the
// position. The radio receives positions 0 to 769.
constexpr int kBootBufferSize = 1025;
constexpr int kBootCodeSize = 770;
using BootBuffer = std::array<std::uint8_t, kBootBufferSize>;

// Decodes the record in line, stores its data bytes at their load addresses and tells
// whether its checksum is right. The bytes are stored before the checksum is judged. A byte
// whose address lies beyond position 1024 has no place in the buffer and is not stored; it
// still counts in the checksum.
bool readBootRecord(const RecordLine& line, BootBuffer& boot);

// Record types of Intel HEX.
enum RecordType : std::uint8_t {
    kDataRecord = 0x00,
    kEndOfFileRecord = 0x01,
    kSegmentBaseRecord = 0x02,
    kSegmentStartRecord = 0x03,
    kLinearBaseRecord = 0x04,
    kLinearStartRecord = 0x05,
};

// What a line of an object file is, judged before anything of it is used.
struct RecordCheck {
    enum class Verdict {
        Blank,   // nothing but white space: skipped
        Data,    // a data record with data bytes: to be stored
        NoData,  // a sound record that carries nothing to store
        Broken,  // see problem
    };
    Verdict verdict = Verdict::Blank;
    std::string problem;    // what is wrong, for a broken line
    bool checksum = false;  // the line is broken by its checksum alone
    std::uint8_t count = 0;
    std::uint16_t address = 0;
    std::uint8_t type = 0;
};

// Checks one line (without its line end) of either object file: its length, the hexadecimal
// digits of every field its count implies, the checksum and the record type. The decoding
// by position never fails, so only this check keeps a damaged line out of the radio.
RecordCheck checkRecord(std::string_view line);

}  // namespace image
