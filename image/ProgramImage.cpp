/*
 * Stores the data bytes of records in the image and flags pages by address.
 */
#include "ProgramImage.h"

namespace image {

void clearPageMap(PageMap& map) {
    map.fill(0);
}

void readImageRecord(const RecordLine& line, ImageBuffer& image, PageMap& map) {
    const std::uint8_t n = hexByteAt(line, kCountPos);
    const std::uint16_t a = hexWordAt(line, kAddressPos);
    // Without this return, markPages would flag a page although nothing was stored.
    if (n == 0) {
        return;
    }
    for (unsigned i = 0; i < n; ++i) {
        image[static_cast<std::uint16_t>(a + i)] =
            hexByteAt(line, static_cast<std::uint16_t>(kDataPos + 2 * i));
    }
    markPages(map, a, n);
}

void markPages(PageMap& map, std::uint16_t address, std::uint8_t count) {
    // Two marks are enough for a checked record: checkRecord passes at most 122 data bytes, less
    // than a page, so no page lies between them.
    map[address >> 7] = 1;
    const std::uint16_t end = static_cast<std::uint16_t>(address + count);
    if (end >= address) {
        map[end >> 7] = 1;
    }
}

void clearRetainedPages(PageMap& map) {
    for (int p = kRetainFirstPage; p <= kRetainLastPage; ++p) {
        map[p] = 0;
    }
}

}  // namespace image
