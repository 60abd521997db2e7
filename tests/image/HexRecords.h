/*
 * Builds record text from plain numbers: count, address, type and data go out as hex pairs,
 * followed by the checksum over them. No line end is added, so a caller that joins records into a
 * file puts the separators in itself.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes Intel HEX records with right checksums, for tests that need well-formed files.
namespace hexrec {

inline std::string record(std::uint8_t type, std::uint16_t address,
                          const std::vector<std::uint8_t>& data, bool lowerCase = false) {
    const char* fmt = lowerCase ? "%02x" : "%02X";
    std::string s = ":";
    char buf[4];
    unsigned sum = 0;
    auto put = [&](unsigned b) {
        std::snprintf(buf, sizeof buf, fmt, b & 0xFF);
        s += buf;
        sum += b;
    };
    put(static_cast<unsigned>(data.size()));
    put(address >> 8);
    put(address & 0xFF);
    put(type);
    for (std::uint8_t b : data) {
        put(b);
    }
    // Makes all bytes of the record add up to 0 modulo 256: 04 00 10 00 01 02 03 04 sums to 0x1E,
    // so 0xE2 is written.
    put((256 - sum % 256) % 256);
    return s;
}

inline std::string data(std::uint16_t address, const std::vector<std::uint8_t>& data) {
    return record(0x00, address, data);
}

inline std::string endOfFile() {
    return ":00000001FF";
}

// count bytes starting at first, rising by one.
inline std::vector<std::uint8_t> bytes(unsigned count, std::uint8_t first = 0) {
    std::vector<std::uint8_t> v(count);
    for (unsigned i = 0; i < count; ++i) {
        v[i] = static_cast<std::uint8_t>(first + i);
    }
    return v;
}

}  // namespace hexrec
