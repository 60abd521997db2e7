#pragma once

#include <array>
#include <cstdint>

#include "Records.h"

// The program image of the radio's 64 KiB address space and the map of its 128-byte pages
// that an object file touches.
namespace image {

constexpr int kPageSize = 128;
constexpr int kPageCount = 512;
// Pages 34 to 89 (addresses 0x1100 to 0x2CFF) hold the user's own programming in the radio.
constexpr int kRetainFirstPage = 34;
constexpr int kRetainLastPage = 89;

constexpr int kImageSize = kPageSize * kPageCount;  // 64 KiB, one byte per address
using ImageBuffer = std::array<std::uint8_t, kImageSize>;
// One flag per page: 0 = not written, anything else = written.
using PageMap = std::array<std::uint8_t, kPageCount>;

void clearPageMap(PageMap& map);
// Stores the data bytes of the record in line at their load addresses (16-bit address
// arithmetic: a record running past 0xFFFF continues at 0x0000) and marks their pages. A
// record with count 0 stores and marks nothing. The record type is not examined here.
void readImageRecord(const RecordLine& line, ImageBuffer& image, PageMap& map);
// Marks the page of address and, unless address + count passes 0xFFFF, the page of
// address + count: the address just past the record, so a record ending on the last byte of
// a page also marks the next page.
void markPages(PageMap& map, std::uint16_t address, std::uint8_t count);
// Clears the flags of the retained pages 34 to 89, both included.
void clearRetainedPages(PageMap& map);

}  // namespace image
