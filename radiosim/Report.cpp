/*
 * Turns the state of a RadioModel into one block of text, only reading the model. formatReport
 * appends its sections to a single string in a fixed order, from the boot code to the optional
 * transcript. Numbers go through the small printf helper and byte blocks through the hex dump,
 * while strings of open length are joined on directly.
 */
#include "Report.h"

#include <QtGlobal>
#include <cstdarg>
#include <cstdio>

namespace radiosim {

using platform::TimeNs;

namespace {

// Qt's attribute names the printf of each compiler (MinGW's C99 one knows %zu).
std::string format(const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);

std::string format(const char* format, ...) {
    // The result holds at most 255 characters; vsnprintf cuts off the rest. Text of unknown
    // length, such as the keys or a violation's text, is therefore appended outside this function.
    char buf[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// Nanoseconds in, milliseconds out with three decimals: 1,041,666 becomes "1.042".
std::string millis(TimeNs t) {
    return format("%.3f", static_cast<double>(t) / 1e6);
}

// Sixteen bytes a line, each line led by its address.
void hexLines(std::string& out, const std::uint8_t* data, int n, int address) {
    for (int i = 0; i < n; i += 16) {
        out += format("  %04X:", address + i);
        // The second bound ends a short last line: 20 bytes give one line of 16 and one of 4.
        for (int j = i; j < i + 16 && j < n; ++j) {
            out += format(" %02X", data[j]);
        }
        out += '\n';
    }
}

}  // namespace

std::string formatReport(const RadioModel& radio, const ReportOptions& options) {
    std::string out = "vorlix-sim report\n";
    if (!options.end.empty()) {
        out += "ended: " + options.end + "\n";
    }
    if (options.hangUps >= 0) {
        out += format("port closed by the PC: %d times\n", options.hangUps);
    }

    const auto& boot = radio.bootCode();
    out += format("boot code: %zu bytes\n", boot.size());
    hexLines(out, boot.data(), static_cast<int>(boot.size()), 0);

    const auto& pages = radio.pagesWritten();
    out += format("pages written: %zu\n", pages.size());
    for (std::size_t i = 0; i < pages.size(); i += 16) {
        out += " ";
        for (std::size_t j = i; j < i + 16 && j < pages.size(); ++j) {
            out += format(" %d", pages[j]);
        }
        out += '\n';
    }

    out += format("keys: %zu", radio.keys().size());
    out += radio.keys().empty() ? "\n" : " \"" + radio.keys() + "\"\n";

    // Counted in a pass of its own because the total is printed ahead of the page dumps.
    int erased = 0;
    for (int page = 0; page < RadioModel::kPageCount; ++page) {
        erased += radio.pageErased(page) ? 1 : 0;
    }
    out += format("flash: %d of %d pages erased (all 0xFF)\n", erased, RadioModel::kPageCount);
    for (int page = 0; page < RadioModel::kPageCount; ++page) {
        if (!radio.pageErased(page)) {
            // Serves both as the offset into the flash and as the address printed, so the flash
            // must hold kPageCount * kPageSize bytes.
            const int address = page * RadioModel::kPageSize;
            out += format("  page %d (0x%04X)\n", page, address);
            hexLines(out, radio.flash().data() + address, RadioModel::kPageSize, address);
        }
    }

    const auto& violations = radio.violations();
    out += format("violations: %zu\n", violations.size());
    for (const auto& v : violations) {
        out += "  " + millis(v.at) + " ms: " + v.text + "\n";
    }

    if (options.transcript) {
        const auto& transcript = radio.transcript();
        out += format("transcript: %zu bytes\n", transcript.size());
        for (const auto& e : transcript) {
            out += "  " + millis(e.at) +
                   (e.direction == Direction::FromPc ? " PC>radio " : " radio>PC ") +
                   format("%02X\n", e.byte);
        }
    }
    return out;
}

}  // namespace radiosim
