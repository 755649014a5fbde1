/*
 * Two software copies over pixels whose first three bytes are blue, green and red. Both run
 * through ForEachShownPixel, which clips and drops key pixels, and both ask KeyNeighbours whether
 * a pixel lies at an edge. Inner pixels are copied unchanged; the copies differ in how much of the
 * destination an edge pixel keeps.
 */
#include "game/table/soft_blit.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct KeyColour {
    int blue;
    int green;
    int red;

    // A COLORREF holds red in its lowest byte while the pixels start with blue, so key 0x0000FF
    // matches the bytes 0, 0, 255.
    explicit KeyColour(COLORREF key)
        : blue(static_cast<int>((key >> 16) & 0xFF)), green(static_cast<int>((key >> 8) & 0xFF)),
          red(static_cast<int>(key & 0xFF))
    {
    }
    bool Matches(const std::uint8_t* p) const { return p[0] == blue && p[1] == green && p[2] == red; }
};

// Key pixels and pixels outside the source within the square of the radius around (sx, sy).
int KeyNeighbours(const PixelRows& source, int sx, int sy, int radius, const KeyColour& key)
{
    // The square includes (sx, sy) itself, which adds nothing because both callers come with a
    // non-key pixel. For a corner pixel and radius 1, five of the nine places lie outside the
    // source, so the count is at least 5.
    int count = 0;
    for (int ny = sy - radius; ny <= sy + radius; ++ny)
        for (int nx = sx - radius; nx <= sx + radius; ++nx)
            if (!source.Contains(nx, ny) || key.Matches(source.At(nx, ny))) ++count;
    return count;
}

// Calls blend(sx, sy, from, to) for every source pixel that is not the key colour and lands inside
// the destination, with the source drawn at (x, y).
template <typename TBlend>
void ForEachShownPixel(const PixelRows& destination, const PixelRows& source, int x, int y, const KeyColour& key,
    TBlend blend)
{
    for (int sy = 0; sy < source.height; ++sy) {
        for (int sx = 0; sx < source.width; ++sx) {
            // Tested before any destination address is formed, so x and y may be negative or reach
            // past the far edges.
            if (!destination.Contains(x + sx, y + sy)) continue;
            const std::uint8_t* from = source.At(sx, sy);
            if (key.Matches(from)) continue;
            blend(sx, sy, from, destination.At(x + sx, y + sy));
        }
    }
}

bool Usable(const PixelRows& rows) { return rows.rows != nullptr && rows.width > 0 && rows.height > 0; }

}  // namespace

void BlitSoftColorKey(const PixelRows& destination, const PixelRows& source, int x, int y, COLORREF colourKey,
    int radius)
{
    if (!Usable(destination) || !Usable(source) || radius < 0) return;
    const KeyColour key(colourKey);
    const int side = 2 * radius + 1;
    // Whole-number steps: radius 1 gives 9 / 2 = 4 and 4 / 4 = 1; radius 2 gives 25 / 2 = 12 and
    // 12 / 4 = 3. Radius 0 gives 0, which the next line turns into a plain copy, so the blend
    // never divides by it.
    const int divisor = (side * side / 2) / 4;
    ForEachShownPixel(destination, source, x, y, key, [&](int sx, int sy, const std::uint8_t* from, std::uint8_t* to) {
        const int near = divisor > 0 ? KeyNeighbours(source, sx, sy, radius, key) : 0;
        if (near == 0) {
            // Both may be the same pixel when an image is drawn onto itself at (0, 0), and
            // std::copy must not get overlapping ranges of that kind.
            if (to != from) std::copy(from, from + 3, to);
            return;
        }
        // The cap keeps the source's share from going negative. With radius 2, one key neighbour
        // mixes 1/3 destination with 2/3 source, and three or more leave the destination as it
        // was; with radius 1, a single one does.
        const int m = std::min(divisor, near);
        for (int channel = 0; channel < 3; ++channel)
            to[channel] = static_cast<std::uint8_t>((to[channel] * m + from[channel] * (divisor - m)) / divisor);
    });
}

void SoftBackdropCopy(const PixelRows& destination, const PixelRows& source, int x, int y, COLORREF colourKey,
    int radius, int weight)
{
    if (!Usable(destination) || !Usable(source) || radius < 0 || weight <= 0) return;
    const KeyColour key(colourKey);
    ForEachShownPixel(destination, source, x, y, key, [&](int sx, int sy, const std::uint8_t* from, std::uint8_t* to) {
        if (KeyNeighbours(source, sx, sy, radius, key) == 0) {
            std::copy(from, from + 3, to);
            return;
        }
        const int d = std::abs(from[0] - key.blue) + std::abs(from[1] - key.green) + std::abs(from[2] - key.red);
        // Weight 1000 and d = 100 give 900 * 1 * 128 / 1024 = 112, so 112/128 of the destination
        // stays. Since 1024 / weight is a whole-number division, a weight above 1024 makes a zero
        // and edges are copied plainly.
        const int a = std::min(128, ((weight - d) * (1024 / weight) * 128) / 1024);
        if (a <= 0) {
            std::copy(from, from + 3, to);
            return;
        }
        for (int channel = 0; channel < 3; ++channel)
            to[channel] = static_cast<std::uint8_t>((to[channel] * a + from[channel] * (128 - a)) / 128);
    });
}
