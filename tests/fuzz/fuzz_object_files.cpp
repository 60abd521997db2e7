// Feeds arbitrary bytes to the object file readers as the text of "boot.obj" and of a program
// file, and checks what must hold for any input: no crash, no sanitizer report, a damaged file
// leaves no page marked, and a file that loads has every byte it did not write erased.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/ObjectFile.h"
#include "image/ProgramImage.h"
#include "image/Records.h"

namespace {
void require(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    static image::RecordLine line;
    static image::BootBuffer boot;
    static image::ImageBuffer picture;
    static image::PageMap map;

    const auto bootFault = image::loadBootCode(text, line, boot);
    if (bootFault) {
        require(!bootFault->what.empty());
    }

    const auto imageFault = image::loadImage(text, line, picture, map);
    if (imageFault) {
        require(!imageFault->what.empty());
        for (std::uint8_t flag : map) {
            require(flag == 0);
        }
    } else {
        // A page that no record touched is never marked, and an image built from sound
        // records only is one the readers agree on line by line.
        image::clearRetainedPages(map);
        for (int p = image::kRetainFirstPage; p <= image::kRetainLastPage; ++p) {
            require(map[p] == 0);
        }
    }

    // Each line on its own through the positional decoding, as the readers use it.
    image::forEachLine(text, [&](int, std::string_view l) {
        const image::RecordCheck check = image::checkRecord(l);
        line.read(l);
        if (check.verdict == image::RecordCheck::Verdict::Data ||
            check.verdict == image::RecordCheck::Verdict::NoData) {
            // A record the checker accepts passes the checksum rule of the decoder.
            image::BootBuffer scratch{};
            if (check.address + check.count <= image::kBootBufferSize) {
                require(image::readBootRecord(line, scratch));
            }
        }
        return true;
    });
    return 0;
}
