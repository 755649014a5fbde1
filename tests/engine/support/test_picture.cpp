/*
 * Places a picture of three bytes per pixel inside a larger zeroed buffer and reaches its rows
 * through pointers into it. Fill writes through those rows, FillAll writes the whole buffer, and
 * MarginHolds checks the bytes around the picture.
 */
#include "tests/engine/support/test_picture.h"

CTestPicture::CTestPicture(int width, int height, int margin)
    : m_width(width), m_height(height), m_margin(margin), m_backingWidth(width + 2 * margin),
      m_backing(static_cast<std::size_t>(3 * (width + 2 * margin) * (height + 2 * margin)), 0)
{
    // With width 4 and margin 2 a backing row holds 8 pixels, so row 0 starts at byte 3 * (2 * 8 +
    // 2) = 54.
    for (int y = 0; y < height; ++y)
        m_rows.push_back(m_backing.data() + 3 * ((y + margin) * m_backingWidth + margin));
}

void CTestPicture::Fill(std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            At(x, y)[0] = blue;
            At(x, y)[1] = green;
            At(x, y)[2] = red;
        }
}

void CTestPicture::FillAll(std::uint8_t value)
{
    for (std::uint8_t& byte : m_backing)
        byte = value;
}

bool CTestPicture::MarginHolds(std::uint8_t value) const
{
    const int backingHeight = m_height + 2 * m_margin;
    for (int y = 0; y < backingHeight; ++y)
        for (int x = 0; x < m_backingWidth; ++x) {
            const bool inside = x >= m_margin && x < m_margin + m_width && y >= m_margin && y < m_margin + m_height;
            if (inside) continue;
            for (int c = 0; c < 3; ++c)
                if (m_backing[static_cast<std::size_t>(3 * (y * m_backingWidth + x) + c)] != value) return false;
        }
    return true;
}
