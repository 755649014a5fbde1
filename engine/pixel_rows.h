// A 24-bit picture seen through its row table: rows[i] is the first byte of row i, three bytes per
// pixel in blue, green, red order. The ball and cue drawing write through it and clip to it.
#pragma once

#include <cstdint>

struct PixelRows {
    std::uint8_t* const* rows = nullptr;
    int width = 0;
    int height = 0;

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint8_t* At(int x, int y) const { return rows[y] + 3 * x; }
};
