// A 24-bit picture in memory for drawing tests: packed rows reached through a row table, inside a
// larger backing buffer whose margin lets a test see any write outside the picture.
#pragma once

#include "engine/pixel_rows.h"

#include <cstdint>
#include <vector>

class CTestPicture {
public:
    CTestPicture(int width, int height, int margin = 0);

    PixelRows Rows() { return {m_rows.data(), m_width, m_height}; }
    std::uint8_t* const* RowTable() const { return m_rows.data(); }
    void Fill(std::uint8_t blue, std::uint8_t green, std::uint8_t red);
    void FillAll(std::uint8_t value);  // Picture and margin alike.
    std::uint8_t* At(int x, int y) { return m_rows[static_cast<std::size_t>(y)] + 3 * x; }
    // Whether every byte of the margin still holds `value`.
    bool MarginHolds(std::uint8_t value) const;

private:
    int m_width;
    int m_height;
    int m_margin;
    int m_backingWidth;
    std::vector<std::uint8_t> m_backing;
    std::vector<std::uint8_t*> m_rows;
};
