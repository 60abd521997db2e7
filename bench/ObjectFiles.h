#pragma once

// The object files of the benchmarks: a full 64 KiB image of 512 pages and a boot code of
// 770 bytes, as hexadecimal records, with a pattern of bytes that differs from page to page.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

constexpr int kBootBytes = 770;
constexpr int kPages = 512;
constexpr int kPageSize = 128;

inline std::string record(std::uint16_t address, const std::uint8_t* data, int n) {
    unsigned sum = static_cast<unsigned>(n) + (address >> 8) + (address & 0xFF);
    char buf[16];
    std::string s = ":";
    std::snprintf(buf, sizeof buf, "%02X%04X00", n, address);
    s += buf;
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", data[i]);
        s += buf;
        sum += data[i];
    }
    std::snprintf(buf, sizeof buf, "%02X\r\n", (256 - sum % 256) % 256);
    return s + buf;
}

inline std::string hexText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        const int n = static_cast<int>(bytes.size() - i < 16 ? bytes.size() - i : 16);
        text += record(static_cast<std::uint16_t>(i), bytes.data() + i, n);
    }
    return text + ":00000001FF\r\n";
}

inline std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<std::uint8_t>(i * 31 + i / 509 + seed);
    }
    return v;
}

inline std::vector<std::uint8_t> fullImage() {
    return pattern(static_cast<std::size_t>(kPages) * kPageSize, 7);
}

inline std::string fullImageText() {
    return hexText(fullImage());
}

inline std::string bootCodeText() {
    return hexText(pattern(kBootBytes, 3));
}

}  // namespace bench
