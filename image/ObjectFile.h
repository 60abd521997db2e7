#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ProgramImage.h"
#include "Records.h"

// Whole object files: every line checked before anything of the file is used, so a damaged
// file never reaches the radio. The callers read the file; these take its whole text.
namespace image {

// What is wrong with an object file, and where.
struct FileFault {
    int line = 0;  // counted from 1; 0 when the file as a whole is at fault
    std::string what;
    bool checksum = false;  // a record's checksum is wrong

    // "RADIO.OBJ line 12: checksum is 0x3C, should be 0x3D".
    std::string describe(std::string_view fileName) const;
};

// Calls fn(lineNumber, line) for every line of text, the line without its line end. A line
// ends at LF, CR LF or CR; a last line without an end counts when it holds anything.
template <class Fn>
void forEachLine(std::string_view text, Fn&& fn);

// Reads the boot code: every byte that no record writes is 0xFF, the erased state. Fails on
// the first damaged line, on a record that reaches beyond position 1024, and on a file without
// any data record. Blank lines are skipped.
std::optional<FileFault> loadBootCode(std::string_view text, RecordLine& line, BootBuffer& boot);

// Reads a program file into the image and marks the pages its records touch; later records
// win. Every byte that no record writes is 0xFF, the erased state of flash. The map is cleared
// first, and cleared again when the file is damaged, so that no page of a damaged file is
// ever marked. Retaining is left to the caller, after the whole file.
std::optional<FileFault> loadImage(std::string_view text, RecordLine& line, ImageBuffer& image,
                                   PageMap& map);

template <class Fn>
void forEachLine(std::string_view text, Fn&& fn) {
    int number = 0;
    std::size_t start = 0;
    const std::size_t n = text.size();
    while (start < n) {
        std::size_t end = start;
        while (end < n && text[end] != '\n' && text[end] != '\r') {
            ++end;
        }
        if (!fn(++number, text.substr(start, end - start))) {
            return;
        }
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
    }
}

}  // namespace image
