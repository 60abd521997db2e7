#include "ObjectFile.h"

#include <cstdio>

namespace image {

std::string FileFault::Describe(std::string_view fileName) const {
    std::string s(fileName);
    if (line > 0) {
        s += " line " + std::to_string(line);
    }
    s += ": ";
    s += what;
    return s;
}

std::optional<FileFault> LoadBootCode(std::string_view text, RecordLine& line, BootBuffer& boot) {
    boot.fill(0xFF);
    std::optional<FileFault> fault;
    bool anyData = false;
    ForEachLine(text, [&](int number, std::string_view l) {
        const RecordCheck check = CheckRecord(l);
        if (check.verdict == RecordCheck::Verdict::Broken) {
            fault = FileFault{number, check.problem, check.checksum};
            return false;
        }
        if (check.verdict != RecordCheck::Verdict::Data) {
            return true;
        }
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
        line.Read(l);
        ReadBootRecord(line, boot);
        anyData = true;
        return true;
    });
    if (!fault && !anyData) {
        fault = FileFault{0, "the file holds no data record", false};
    }
    return fault;
}

std::optional<FileFault> LoadImage(std::string_view text, RecordLine& line, ImageBuffer& image,
                                   PageMap& map) {
    ClearPageMap(map);
    image.fill(0xFF);
    std::optional<FileFault> fault;
    ForEachLine(text, [&](int number, std::string_view l) {
        const RecordCheck check = CheckRecord(l);
        if (check.verdict == RecordCheck::Verdict::Broken) {
            fault = FileFault{number, check.problem, check.checksum};
            return false;
        }
        if (check.verdict == RecordCheck::Verdict::Data) {
            line.Read(l);
            ReadImageRecord(line, image, map);
        }
        return true;
    });
    if (fault) {
        ClearPageMap(map);
    }
    return fault;
}

}  // namespace image
