// Outline primitives: one-pixel and thick lines, frames, outlined fills and ellipses. Points that
// fall outside the surface are dropped.
#include "framework/render/surface.h"

#include "framework/render/pixel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace kt_pixel;

namespace {

// Steps a line from (x1, y1) to (x2, y2) and calls plot(x, y) for each point. The first point is
// plotted twice and the last is exactly (x2, y2).
template <class Plot>
void StepLine(int x1, int y1, int x2, int y2, Plot plot)
{
    // Lengths in pixels, both ends included. They are 64-bit because the distance between two int
    // coordinates may not fit in an int.
    const std::int64_t a = std::llabs(static_cast<std::int64_t>(x2) - x1) + 1;
    const std::int64_t b = std::llabs(static_cast<std::int64_t>(y2) - y1) + 1;
    const int stepX = x2 < x1 ? -1 : 1;
    const int stepY = y2 < y1 ? -1 : 1;
    const std::int64_t n = std::max(a, b);
    std::int64_t errorX = 0;
    std::int64_t errorY = 0;
    int x = x1;
    int y = y1;
    // The longer axis adds n on every pass and so moves on each pass but the first, where its
    // error only equals n. From (0,0) to (3,1), a is 4, b is 2 and n is 4, and the plotted points
    // are (0,0), (0,0), (1,0), (2,1), (3,1). Since the start is visited twice, plot should be an
    // operation that can be repeated without changing the result, such as storing a fixed colour.
    for (std::int64_t i = 0; i <= n; ++i) {
        plot(x, y);
        errorX += a;
        errorY += b;
        if (errorX > n) {
            x += stepX;
            errorX -= n;
        }
        if (errorY > n) {
            y += stepY;
            errorY -= n;
        }
    }
}

bool Inside(const CSurface* surface, int x, int y)
{
    // Must pass before PixelAddress is used, since StepLine also visits points outside the
    // surface.
    return x >= 0 && y >= 0 && x < surface->GetWidth() && y < surface->GetHeight();
}

// A line whose bounding box misses the surface draws nothing; no need to step through it.
bool MissesSurface(const CSurface* surface, int x1, int y1, int x2, int y2)
{
    // Rejects only certain misses. A diagonal can pass this test and still cross no pixel, so the
    // line functions keep their check on each point.
    return std::max(x1, x2) < 0 || std::max(y1, y2) < 0 || std::min(x1, x2) >= surface->GetWidth() ||
           std::min(y1, y2) >= surface->GetHeight();
}

void DrawLineForFormat(CSurface* surface, int x1, int y1, int x2, int y2, int red, int green, int blue)
{
    // Depths other than two and three bytes draw nothing.
    if (surface->GetBytesPerPixel() == 3)
        DrawLine24(surface, x1, y1, x2, y2, red, green, blue);
    else if (surface->GetBytesPerPixel() == 2)
        DrawLine16(surface, x1, y1, x2, y2, red, green, blue);
}

void DrawFrameUnlocked(CSurface* surface, int left, int top, int right, int bottom, int red, int green, int blue)
{
    // The top and bottom edges include the corners, so the sides run from top + 1 to bottom - 1.
    // With top 10 and bottom 12 each side is the single pixel in row 11. The caller must already
    // hold the display lock.
    DrawLineForFormat(surface, left, top, right, top, red, green, blue);
    // The side edges exist only when there are rows between the top and bottom edges; a one- or
    // two-row frame would otherwise step backwards outside its rectangle.
    if (bottom - top >= 2) {
        DrawLineForFormat(surface, left, top + 1, left, bottom - 1, red, green, blue);
        DrawLineForFormat(surface, right, top + 1, right, bottom - 1, red, green, blue);
    }
    DrawLineForFormat(surface, left, bottom, right, bottom, red, green, blue);
}

}  // namespace

void DrawLine24(CSurface* surface, int x1, int y1, int x2, int y2, int red, int green, int blue)
{
    // Takes no display lock itself, unlike the CSurface methods below, which lock before they
    // draw.
    if (surface == nullptr || surface->GetRows() == nullptr || surface->GetBytesPerPixel() != 3 ||
        MissesSurface(surface, x1, y1, x2, y2))
        return;
    StepLine(x1, y1, x2, y2, [&](int x, int y) {
        if (!Inside(surface, x, y))
            return;
        BYTE* pixel = surface->PixelAddress(x, y);
        // Bytes lie in memory as blue, green, red. The casts keep the low eight bits, so a channel
        // of 256 would be stored as 0.
        pixel[0] = static_cast<BYTE>(blue);
        pixel[1] = static_cast<BYTE>(green);
        pixel[2] = static_cast<BYTE>(red);
    });
}

void DrawLine16(CSurface* surface, int x1, int y1, int x2, int y2, int red, int green, int blue)
{
    if (surface == nullptr || surface->GetRows() == nullptr || surface->GetBytesPerPixel() != 2 ||
        MissesSurface(surface, x1, y1, x2, y2))
        return;
    // Packed once, before the walk, since the colour is the same at every point.
    const std::uint16_t value = To565(red, green, blue);
    StepLine(x1, y1, x2, y2, [&](int x, int y) {
        if (Inside(surface, x, y))
            Store16(surface->PixelAddress(x, y), value);
    });
}

void CSurface::DrawThickLine(int penWidth, int x1, int y1, int x2, int y2, int red, int green, int blue,
                             const RECT* clip)
{
    // A pen needs at least one pixel; zero and negative widths draw nothing.
    if (penWidth <= 0)
        return;
    CKtSurfaceDisplayLock lock(this);
    if (!lock.Ok() || m_rows == nullptr || (m_bytesPerPixel != 2 && m_bytesPerPixel != 3))
        return;
    // The pen reaches penWidth - 1 pixels right and down of each point.
    if (std::max(x1, x2) < -penWidth || std::max(y1, y2) < -penWidth || std::min(x1, x2) >= GetWidth() ||
        std::min(y1, y2) >= GetHeight())
        return;
    const int lastX = GetWidth() - 1;
    const int lastY = GetHeight() - 1;
    // Chosen once for the whole line. The depth test above ensures that anything other than 3 here
    // is 2.
    auto fill = m_bytesPerPixel == 3 ? FillRect24 : FillRect16;
    StepLine(x1, y1, x2, y2, [&](int x, int y) {
        // The pen is a square with the line's point at its top left, so width 3 at x 10 covers
        // columns 10 to 12. The sum is 64-bit so that a large x or pen width cannot overflow
        // before it is capped at the last column.
        const int right = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(x) + penWidth - 1, lastX));
        const int bottom = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(y) + penWidth - 1, lastY));
        // The clip's right and bottom are compared with the pen's inclusive edges, so they count
        // as the last column and row that may be drawn. The explicit int arguments are needed
        // because RECT members are LONG and std::min and std::max require one type.
        if (clip == nullptr)
            fill(this, x, y, right, bottom, red, green, blue);
        else
            fill(this, std::max<int>(x, clip->left), std::max<int>(y, clip->top), std::min<int>(right, clip->right),
                 std::min<int>(bottom, clip->bottom), red, green, blue);
    });
}

void CSurface::DrawFrame(int left, int top, int right, int bottom, int red, int green, int blue)
{
    CKtSurfaceDisplayLock lock(this);
    if (!lock.Ok() || m_rows == nullptr)
        return;
    // Holds the lock across all four edges; the shared helper does not lock, so FillFramedRect can
    // use it under its own lock.
    DrawFrameUnlocked(this, left, top, right, bottom, red, green, blue);
}

void CSurface::FillFramedRect(int left, int top, int right, int bottom, COLORREF frameColor, COLORREF fillColor)
{
    CKtSurfaceDisplayLock lock(this);
    if (!lock.Ok() || m_rows == nullptr)
        return;
    const int fillRed = fillColor & 0xFF;
    const int fillGreen = (fillColor >> 8) & 0xFF;
    const int fillBlue = (fillColor >> 16) & 0xFF;
    // The fill is inset by one pixel on each side, leaving the border to the frame, so no pixel is
    // painted in both colours. A rectangle from 10 to 19 is filled from 11 to 18.
    if (m_bytesPerPixel == 3)
        FillRect24(this, left + 1, top + 1, right - 1, bottom - 1, fillRed, fillGreen, fillBlue);
    else if (m_bytesPerPixel == 2)
        FillRect16(this, left + 1, top + 1, right - 1, bottom - 1, fillRed, fillGreen, fillBlue);
    DrawFrameUnlocked(this, left, top, right, bottom, frameColor & 0xFF, (frameColor >> 8) & 0xFF,
                      (frameColor >> 16) & 0xFF);
}

void CSurface::DrawEllipse(int left, int top, int right, int bottom, int red, int green, int blue)
{
    CKtSurfaceDisplayLock lock(this);
    if (!lock.Ok() || m_rows == nullptr || (m_bytesPerPixel != 2 && m_bytesPerPixel != 3))
        return;
    // The corners may come in any order; the half axes below need left <= right and top <= bottom.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // Half axes, rounded down. A box from 0 to 8 by 0 to 6 gives a = 4, b = 3 and centre (4, 3).
    const std::int64_t a = (static_cast<std::int64_t>(right) - left + 1) / 2;
    const std::int64_t b = (static_cast<std::int64_t>(bottom) - top + 1) / 2;
    const int centreX = static_cast<int>(left + a);
    const int centreY = static_cast<int>(top + b);
    const COLORREF colour = MakeColor(red, green, blue);
    const std::uint16_t colour16 = To565(red, green, blue);
    auto plot = [&](std::int64_t x, std::int64_t y) {
        // Tested in 64 bits before the casts, so a coordinate too large for int cannot wrap back
        // onto the surface.
        if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight())
            return;
        if (m_bytesPerPixel == 3)
            SetPixel(static_cast<int>(x), static_cast<int>(y), colour);
        else
            SetPixel16(static_cast<int>(x), static_cast<int>(y), colour16);
    };
    // Only one quarter of the curve is computed; the other three points are its reflections about
    // the centre.
    auto plotFour = [&](std::int64_t x, std::int64_t y, std::int64_t xMirror, std::int64_t yMirror) {
        plot(x, y);
        plot(x, yMirror);
        plot(xMirror, yMirror);
        plot(xMirror, y);
    };

    // The decision terms are 64-bit because they grow with the cube of the size: with a = b =
    // 1000, 4 * aa * b is already 4,000,000,000.
    const std::int64_t aa = a * a;
    const std::int64_t bb = b * b;
    // Steps of the first region, up to where the slope is -1.
    const std::int64_t steps =
        (aa + bb) == 0 ? 0
                       : static_cast<std::int64_t>(static_cast<double>(static_cast<float>(aa)) /
                                                   std::sqrt(static_cast<double>(aa + bb)));
    // d is minus the summed error, bb*x*x + aa*y*y - aa*bb, of the two candidate pixels in the
    // next column: same row, or one row nearer the centre. A negative d therefore selects the
    // nearer row. The remaining terms are running increments: e and g change with each row step, h
    // with each column step, so the loop needs no multiplication by x or y.
    std::int64_t d = (2 * b - 1) * aa - 2 * bb;
    std::int64_t e = -4 * aa * b;
    std::int64_t g = -6 * bb - 4 * aa + 4 * aa * b;
    std::int64_t h = 0;
    std::int64_t x = centreX;
    std::int64_t xMirror = centreX;
    std::int64_t y = centreY + b;
    std::int64_t yMirror = centreY - b;
    plot(centreX, centreY + b);
    plot(centreX, centreY - b);
    // Each pass moves one column outward and at most one row inward. With a = 4 and b = 3, steps
    // is 16 / 5 = 3, and the offsets from the centre run (0,3), (1,3), (2,3), (3,2).
    for (std::int64_t i = 0; i < steps; ++i) {
        ++x;
        --xMirror;
        if (d < 0) {
            d = d + g + h;
            --y;
            ++yMirror;
            g -= 4 * aa;
            e += 4 * aa;
        } else {
            d = d - 6 * bb + h;
        }
        h -= 4 * bb;
        plotFour(x, y, xMirror, yMirror);
    }
    // Rows still to go before the centre line. A one-pixel box has none and ends here with only
    // its centre drawn.
    const std::int64_t m = std::llabs(y - centreY);
    if (m < 1)
        return;
    // Changes the decision from choosing a row to choosing a column. It uses d, e and h as the
    // first loop left them, so it must follow that loop.
    std::int64_t d2 = d - (e + h) / 2 - bb - aa;
    std::int64_t k = -6 * aa - 4 * bb - e;
    yMirror = 2 * static_cast<std::int64_t>(centreY) - y;
    xMirror = 2 * static_cast<std::int64_t>(centreX) - x;
    // Now each pass moves one row towards the centre, and a positive d2 also moves one column
    // outward. Continuing the 4 by 3 example from (3,2), m is 2 and the offsets are (4,1) and
    // (4,0), which closes the curve on the centre line.
    for (std::int64_t i = 0; i < m; ++i) {
        --y;
        ++yMirror;
        if (d2 > 0) {
            ++x;
            --xMirror;
            d2 = d2 + k + h;
            h -= 4 * bb;
        } else {
            // The constant k already includes the -4 * bb of a column step, so it is added back
            // when the column stays the same.
            d2 = d2 + k + 4 * bb;
        }
        k -= 4 * aa;
        plotFour(x, y, xMirror, yMirror);
    }
}
