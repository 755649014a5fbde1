// Writes a skin container: a header, the item records sorted by name, then the zlib-packed RGB565
// image blocks in the order the game's loader walks them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skinpack {

constexpr uint16_t kContainerVersion = 5;
constexpr size_t kContainerHeaderSize = 12;
constexpr size_t kItemRecordSize = 108;
constexpr size_t kImageHeaderSize = 44;
constexpr size_t kMaxItemName = 63;

struct SPackedItem {
    std::string name;
    int x = 0;
    int y = 0;
    uint32_t colorKey = 0xFFFFFFFFu;
    int alpha = 100;
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;  // RGB565, top row first
};

struct SContainerStats {
    size_t items = 0;
    size_t blocks = 0;
};

// Builds the container bytes. Items with identical pictures share one image block, stored once in
// the name order of its first user with the number of users; every block is format 1 (zlib-packed
// RGB565) with all flag bytes set. Answers false (with a message) for an empty, over-long or
// repeated name, or a picture whose pixel count does not match its size.
bool WriteContainer(const std::vector<SPackedItem>& items, std::vector<uint8_t>& out, SContainerStats& stats,
                    std::string& error);

// The widening the game applies to a stored RGB565 value, as 0x00BBGGRR.
uint32_t WidenRgb565(uint16_t pixel);

// The nearest RGB565 value of a 24-bit colour (0x00BBGGRR).
uint16_t NarrowToRgb565(uint32_t colorRef);

}  // namespace skinpack
