#include "ProgramImage.h"

namespace image {

void ClearPageMap(PageMap& map) {
    map.fill(0);
}

void ReadImageRecord(const RecordLine& line, ImageBuffer& image, PageMap& map) {
    const std::uint8_t n = HexByteAt(line, kCountPos);
    const std::uint16_t a = HexWordAt(line, kAddressPos);
    if (n == 0) {
        return;
    }
    for (unsigned i = 0; i < n; ++i) {
        image[static_cast<std::uint16_t>(a + i)] =
            HexByteAt(line, static_cast<std::uint16_t>(kDataPos + 2 * i));
    }
    MarkPages(map, a, n);
}

void MarkPages(PageMap& map, std::uint16_t address, std::uint8_t count) {
    map[address >> 7] = 1;
    const std::uint16_t end = static_cast<std::uint16_t>(address + count);
    if (end >= address) {
        map[end >> 7] = 1;
    }
}

void ClearRetainedPages(PageMap& map) {
    for (int p = RetainFirstPage; p <= RetainLastPage; ++p) {
        map[p] = 0;
    }
}

}  // namespace image
