/*
 * Walks the text of an object file line by line and puts each line through checkRecord before
 * decoding it. A line judged to be data is copied into the caller's RecordLine, from which the
 * record readers store its bytes. The first fault ends the walk and becomes the result; an empty
 * result means success.
 */
#include "ObjectFile.h"

#include <cstdio>

namespace image {

std::string FileFault::describe(std::string_view fileName) const {
    std::string s(fileName);
    if (line > 0) {
        s += " line " + std::to_string(line);
    }
    s += ": ";
    s += what;
    return s;
}

std::optional<FileFault> loadBootCode(std::string_view text, RecordLine& line, BootBuffer& boot) {
    boot.fill(0xFF);
    std::optional<FileFault> fault;
    bool anyData = false;
    forEachLine(text, [&](int number, std::string_view l) {
        const RecordCheck check = checkRecord(l);
        if (check.verdict == RecordCheck::Verdict::Broken) {
            fault = FileFault{number, check.problem, check.checksum};
            return false;
        }
        if (check.verdict != RecordCheck::Verdict::Data) {
            return true;
        }
        // The sum is an int, so it cannot wrap at 16 bits. Five bytes at 1020 give 1025 and fill
        // positions 1020 to 1024; six give 1026 and are refused.
        if (check.address + check.count > kBootBufferSize) {
            char buf[128];
            std::snprintf(buf, sizeof buf,
                          "record of %u bytes at 0x%04X reaches beyond position %d of the boot "
                          "code",
                          static_cast<unsigned>(check.count), static_cast<unsigned>(check.address),
                          kBootBufferSize - 1);
            fault = FileFault{number, buf, false};
            return false;
        }
        line.read(l);
        // The returned checksum result can be ignored because checkRecord has already compared the
        // checksum.
        readBootRecord(line, boot);
        anyData = true;
        return true;
    });
    if (!fault && !anyData) {
        fault = FileFault{0, "the file holds no data record", false};
    }
    return fault;
}

std::optional<FileFault> loadImage(std::string_view text, RecordLine& line, ImageBuffer& image,
                                   PageMap& map) {
    clearPageMap(map);
    image.fill(0xFF);
    std::optional<FileFault> fault;
    forEachLine(text, [&](int number, std::string_view l) {
        const RecordCheck check = checkRecord(l);
        if (check.verdict == RecordCheck::Verdict::Broken) {
            fault = FileFault{number, check.problem, check.checksum};
            return false;
        }
        if (check.verdict == RecordCheck::Verdict::Data) {
            line.read(l);
            readImageRecord(line, image, map);
        }
        return true;
    });
    // Only the marks are withdrawn: the image keeps the bytes stored before the fault.
    if (fault) {
        clearPageMap(map);
    }
    return fault;
}

}  // namespace image
