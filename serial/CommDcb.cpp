/*
 * Turns a line settings text into a Dcb and tells whether a Dcb is within what a port can be
 * given. The parser cuts off the port prefix, splits the rest at commas, checks all four fields
 * and only then writes the result. The two public functions are independent: the parser sets no
 * upper baud limit beyond nine digits, so 5000000 passes it and is turned down only by checkDcb.
 */
#include "CommDcb.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace serial {

namespace {

// The limit of nine digits keeps the value at 999,999,999 or less, which fits a 32-bit unsigned
// long, so strtoul cannot overflow. Checking each character first rules out the signs and leading
// spaces that strtoul would accept. On failure out keeps its old value.
bool parseNumber(const std::string& text, unsigned long& out) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    out = std::strtoul(text.c_str(), nullptr, 10);
    return true;
}

// Strips spaces only; a tab stays and makes the field fail later. Text of nothing but spaces comes
// out empty, as b stops at e.
std::string trimmed(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && s[b] == ' ') {
        ++b;
    }
    while (e > b && s[e - 1] == ' ') {
        --e;
    }
    return s.substr(b, e - b);
}

}  // namespace

CommError buildDcbFromText(const std::string& def, Dcb& dcb) {
    const CommError notSettings(
        CommError::Code::Unsupported,
        QStringLiteral("not line settings: ") + QString::fromStdString(def));
    const std::size_t colon = def.find(':');
    const std::string fields = colon == std::string::npos ? def : def.substr(colon + 1);

    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = fields.find(',', start);
        // At the last field comma is npos, and the huge count this gives is cut by substr to the
        // end of the text. Empty text still yields one empty part.
        parts.push_back(trimmed(fields.substr(start, comma - start)));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // A trailing comma adds an empty fifth part, so "9600,n,8,1," is refused here.
    if (parts.size() != 4) {
        return notSettings;
    }

    unsigned long baud = 0;
    unsigned long data = 0;
    unsigned long stop = 0;
    if (!parseNumber(parts[0], baud) || baud == 0 || !parseNumber(parts[2], data) || data < 5 ||
        data > 8 || !parseNumber(parts[3], stop) || (stop != 1 && stop != 2)) {
        return notSettings;
    }
    if (parts[1].size() != 1) {
        return notSettings;
    }
    const char parity = static_cast<char>(std::tolower(static_cast<unsigned char>(parts[1][0])));
    if (parity != 'n' && parity != 'e' && parity != 'o' && parity != 'm' && parity != 's') {
        return notSettings;
    }

    // Nothing can fail from here on, which is what keeps dcb unchanged on every error return
    // above.
    dcb.baudRate = static_cast<std::uint32_t>(baud);
    dcb.parity = parity;
    dcb.byteSize = static_cast<std::uint8_t>(data);
    dcb.stopBits = static_cast<std::uint8_t>(stop);
    dcb.flowControl = false;
    return {};
}

CommError checkDcb(const Dcb& dcb) {
    const bool parity = dcb.parity == 'n' || dcb.parity == 'e' || dcb.parity == 'o' ||
                        dcb.parity == 'm' || dcb.parity == 's';
    if (parity && dcb.byteSize >= 5 && dcb.byteSize <= 8 &&
        (dcb.stopBits == 1 || dcb.stopBits == 2) && dcb.baudRate > 0 && dcb.baudRate <= 4'000'000) {
        return {};
    }
    return CommError(CommError::Code::Unsupported,
                     QStringLiteral("the device does not take these settings"));
}

}  // namespace serial
