/*
 * Enlarges or shrinks a picture of 16-bit or 24-bit pixels into RGB565 rows, either by doubling or
 * by bilinear blending. The public functions pick a source format and hand over to the Double or
 * Bilinear template, whose S parameter supplies the pixel size and the reads. The ratio does not
 * depend on the rectangle: doubling uses 2, and Bilinear derives it from the full extents of both
 * pictures. The rectangle just selects which destination pixels are rewritten, so a partial update
 * lands where a full one would. Nothing is kept between calls.
 */
#include "framework/render/scalers.h"

#include "framework/render/pixel.h"

#include <algorithm>
#include <cstdint>

using namespace kt_pixel;

namespace {

// The templates' view of a 2-byte pixel. Read widens to a COLORREF for blending, while ReadRaw565
// hands over the stored value, so doubling needs no round trip through 8-bit channels.
struct Source16 {
    static constexpr int kBytes = 2;
    static COLORREF Read(const BYTE* p) { return From565(Load16(p)); }
    static std::uint16_t ReadRaw565(const BYTE* p) { return Load16(p); }
};

struct Source24 {
    static constexpr int kBytes = 3;
    static COLORREF Read(const BYTE* p) { return Load24(p); }
    static std::uint16_t ReadRaw565(const BYTE* p) { return To565(Load24(p)); }
};

// Writes each source pixel as a 2 by 2 block by halving the destination coordinates. Source
// columns 3 to 5, inclusive, become destination columns 6 to 11. The bounds are clipped to both
// pictures, and an empty rectangle runs no loop.
template <class S>
void Double(BYTE* const* destinationRows, int destinationWidth, int destinationHeight, const BYTE* const* sourceRows,
            int sourceWidth, int sourceHeight, int left, int top, int right, int bottom)
{
    if (destinationRows == nullptr || sourceRows == nullptr)
        return;
    const int x0 = std::max(0, 2 * left);
    const int y0 = std::max(0, 2 * top);
    const int x1 = std::min({2 * right + 1, 2 * sourceWidth - 1, destinationWidth - 1});
    const int y1 = std::min({2 * bottom + 1, 2 * sourceHeight - 1, destinationHeight - 1});
    for (int y = y0; y <= y1; ++y) {
        const BYTE* sourceLine = sourceRows[y / 2];
        BYTE* destination = destinationRows[y] + x0 * 2;
        for (int x = x0; x <= x1; ++x, destination += 2)
            Store16(destination, S::ReadRaw565(sourceLine + (x / 2) * S::kBytes));
    }
}

// The weight of the next pixel from a 10-bit fraction, pulled towards 0 by the sharpness.
int Weight(int fraction, int sharpness)
{
    // For fraction 512 the result is 512 at sharpness 0, 256 at 1 and 128 at 2. A negative
    // sharpness skips the loop and leaves the fraction as it is.
    int weight = fraction;
    for (int i = 0; i < sharpness; ++i)
        weight = weight * fraction / 1024;
    return weight;
}

// One destination column's source column and weight, computed once per call.
struct CColumnStep {
    int sourceColumn;
    int weight;
};

// Bounds the column table, which lives on the stack. A wider span makes Bilinear return without
// drawing.
constexpr int kMaxStepColumns = 4096;

template <class S>
void Bilinear(BYTE* const* destinationRows, int destinationWidth, int destinationHeight, const BYTE* const* sourceRows,
              int sourceWidth, int sourceHeight, int left, int top, int right, int bottom, int sharpness)
{
    if (destinationRows == nullptr || sourceRows == nullptr || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const int kx = ScaleFactor1024(destinationWidth, sourceWidth);
    const int ky = ScaleFactor1024(destinationHeight, sourceHeight);
    if (kx <= 0 || ky <= 0)
        return;
    // The reciprocal of the scale, again in 10-bit fixed point: source distance per destination
    // pixel. A factor of 2048 gives a step of 512, half a source pixel.
    const int stepX = 1048576 / kx;
    const int stepY = 1048576 / ky;
    const int x0 = std::max(0, left * kx / 1024);
    const int y0 = std::max(0, top * ky / 1024);
    const int x1 = std::min({right * kx / 1024, sourceWidth * kx / 1024 - 1, destinationWidth - 1});
    const int y1 = std::min(bottom * ky / 1024, sourceHeight * ky / 1024 - 1);
    if (x1 < x0 || x1 - x0 + 1 > kMaxStepColumns)
        return;
    // The columns' source cells and weights are the same on every row.
    CColumnStep columns[kMaxStepColumns];
    for (int x = x0; x <= x1; ++x) {
        const int fx = x * stepX;
        columns[x - x0] = CColumnStep{fx / 1024, Weight(fx % 1024, sharpness)};
    }
    for (int y = y0; y < destinationHeight && y <= y1; ++y) {
        const int fy = y * stepY;
        const int iy = fy / 1024;
        const int wy = Weight(fy % 1024, sharpness);
        // The blend reads the row below, so a destination row that falls on the last source row is
        // skipped and keeps its old contents. The inner loop treats the last source column the
        // same way.
        if (iy + 1 >= sourceHeight)
            continue;
        const BYTE* upper = sourceRows[iy];
        const BYTE* lower = sourceRows[iy + 1];
        BYTE* destinationLine = destinationRows[y];
        for (int x = x0; x <= x1; ++x) {
            const CColumnStep& step = columns[x - x0];
            const int ix = step.sourceColumn;
            if (ix + 1 >= sourceWidth)
                continue;
            const COLORREF own = S::Read(upper + ix * S::kBytes);
            if (sharpness < 0) {
                Store16(destinationLine + x * 2, To565(own));
                continue;
            }
            const int wx = step.weight;
            // The own pixel takes whatever the three truncated products leave, so the weights add
            // up to exactly 1024 and a flat colour blends to itself. With wx and wy both 100 the
            // neighbours get 90, 90 and 9, and the own pixel 835.
            const int weightRight = (1024 - wy) * wx / 1024;
            const int weightBelow = (1024 - wx) * wy / 1024;
            const int weightDiagonal = wx * wy / 1024;
            const int weightOwn = 1024 - weightRight - weightBelow - weightDiagonal;
            const COLORREF rightPixel = S::Read(upper + (ix + 1) * S::kBytes);
            const COLORREF belowPixel = S::Read(lower + ix * S::kBytes);
            const COLORREF diagonalPixel = S::Read(lower + (ix + 1) * S::kBytes);
            // Every weight and channel is non-negative, so the division is a shift.
            auto channel = [&](int shift) {
                const unsigned sum = ((own >> shift) & 0xFF) * static_cast<unsigned>(weightOwn) +
                                     ((rightPixel >> shift) & 0xFF) * static_cast<unsigned>(weightRight) +
                                     ((belowPixel >> shift) & 0xFF) * static_cast<unsigned>(weightBelow) +
                                     ((diagonalPixel >> shift) & 0xFF) * static_cast<unsigned>(weightDiagonal);
                return static_cast<int>(sum >> 10);
            };
            Store16(destinationLine + x * 2, To565(channel(0), channel(8), channel(16)));
        }
    }
}

}  // namespace

// Returns 0 for an empty source, which Bilinear takes as nothing to draw and which keeps it from
// dividing by 0. A destination of 480 over a source of 240 gives 492543 / 240 = 2052, slightly
// above the exact 2048, and Bilinear then steps 511 instead of 512.
int ScaleFactor1024(int destinationExtent, int sourceExtent)
{
    if (sourceExtent <= 0)
        return 0;
    return (destinationExtent * 1024 + 1023) / sourceExtent;
}

void Double16To16(BYTE* const* destinationRows, int destinationWidth, int destinationHeight,
                  const BYTE* const* sourceRows, int sourceWidth, int sourceHeight, int left, int top, int right,
                  int bottom)
{
    Double<Source16>(destinationRows, destinationWidth, destinationHeight, sourceRows, sourceWidth, sourceHeight, left,
                     top, right, bottom);
}

void Double24To16(BYTE* const* destinationRows, int destinationWidth, int destinationHeight,
                  const BYTE* const* sourceRows, int sourceWidth, int sourceHeight, int left, int top, int right,
                  int bottom)
{
    Double<Source24>(destinationRows, destinationWidth, destinationHeight, sourceRows, sourceWidth, sourceHeight, left,
                     top, right, bottom);
}

void ScaleBilinear16To16(BYTE* const* destinationRows, int destinationWidth, int destinationHeight,
                         const BYTE* const* sourceRows, int sourceWidth, int sourceHeight, int left, int top,
                         int right, int bottom, int sharpness)
{
    Bilinear<Source16>(destinationRows, destinationWidth, destinationHeight, sourceRows, sourceWidth, sourceHeight,
                       left, top, right, bottom, sharpness);
}

void ScaleBilinear24To16(BYTE* const* destinationRows, int destinationWidth, int destinationHeight,
                         const BYTE* const* sourceRows, int sourceWidth, int sourceHeight, int left, int top,
                         int right, int bottom, int sharpness)
{
    Bilinear<Source24>(destinationRows, destinationWidth, destinationHeight, sourceRows, sourceWidth, sourceHeight,
                       left, top, right, bottom, sharpness);
}
