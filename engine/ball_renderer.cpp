/*
 * Draws balls pixel by pixel, mostly in integers scaled by 1024. RenderBall turns an orientation
 * vector into two whole-degree angles through the arcsine table, and RenderSphere uses their sines
 * to find the texture row for each pixel. BuildRimMask fills the third byte of each lighting
 * entry, which RenderSphere reads as the opacity of the ball's edge, so it must run before a lit
 * ball is drawn. SoftKeyBlit is independent of these: it copies a picture with a transparent
 * colour and fades its edges.
 */
#include "engine/ball_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979323846;
// A full turn plus 90 degrees, so that a cosine can be read as the sine of a + 90 without
// wrapping: 359 + 90 = 449 is the last entry.
constexpr int kSineEntries = 450;
constexpr int kArcSineHalf = 1024;

// Truncates toward zero, but takes a value within a hair of a whole number as that number, so that
// sin 30 degrees gives 512 and not 511.
int TruncateSnapped(double value)
{
    const double nearest = std::round(value);
    if (std::fabs(value - nearest) < 1e-6) return static_cast<int>(nearest);
    return static_cast<int>(value);
}

struct Tables {
    std::array<int, kSineEntries> sine {};
    std::array<int, 2 * kArcSineHalf + 1> arcSine {};

    Tables()
    {
        for (int a = 0; a < kSineEntries; ++a)
            sine[static_cast<std::size_t>(a)] = TruncateSnapped(std::sin(a * kPi / 180.0) * 1024.0);
        for (int i = -kArcSineHalf; i <= kArcSineHalf; ++i)
            arcSine[static_cast<std::size_t>(i + kArcSineHalf)] =
                TruncateSnapped(std::asin(i / 1024.0) * 180.0 / kPi);
    }
};

const Tables& TheTables()
{
    // Built on the first call; the language makes this initialisation happen once even with
    // several threads.
    static const Tables tables;
    return tables;
}

int ReduceDegrees(int degrees)
{
    // The remainder keeps the sign of its operand: -30 stays -30 and becomes 330.
    const int reduced = degrees % 360;
    return reduced < 0 ? reduced + 360 : reduced;
}

}  // namespace

// Angles outside the table are clamped, not wrapped, so callers reduce them first.
int SineTable(int degrees) { return TheTables().sine[static_cast<std::size_t>(std::clamp(degrees, 0, kSineEntries - 1))]; }

// Takes a sine times 1024 and gives whole degrees from -90 to 90; the clamp absorbs rounding just
// past either end.
int ArcSineTable(int index)
{
    return TheTables().arcSine[static_cast<std::size_t>(std::clamp(index, -kArcSineHalf, kArcSineHalf) + kArcSineHalf)];
}

SphereAngles OrientationToAngles(int p, int q, int r)
{
    // 64-bit products: the orientation is about 6 long, but a stray value must not overflow.
    const std::int64_t p64 = p;
    const std::int64_t q64 = q;
    const std::int64_t r64 = r;
    SphereAngles angles;
    // The length of (p, q) times 1024. It is zero when both are zero, where no direction exists
    // and the divisions must be skipped.
    const std::int64_t h = static_cast<std::int64_t>(std::sqrt(static_cast<double>(p64 * p64 + q64 * q64)) * 1024.0);
    if (h != 0) {
        // The arcsine is taken of the smaller component, which keeps it within about 45 degrees,
        // where the table is finest. For p = 3, q = 4: h = 5120, k = 614 and the angle is 36; with
        // q = -4 it is 180 - 36 = 144.
        if (std::llabs(p64) > std::llabs(q64)) {
            const int k = static_cast<int>((q64 << 20) / h);
            angles.second = p > 0 ? 90 - ArcSineTable(k) : 270 + ArcSineTable(k);
        } else {
            const int k = static_cast<int>((p64 << 20) / h);
            angles.second = q > 0 ? ArcSineTable(k) : 180 - ArcSineTable(k);
        }
    }
    // This is the vector's length times -1024, and the minus sign below cancels its sign. For (0,
    // 0, 6), n is -6144, the index 1024 and the tilt 270 + 90 = 360, which RenderSphere reduces to
    // 0.
    const std::int64_t n = static_cast<std::int64_t>(
        std::sqrt(static_cast<double>((p64 * p64 + q64 * q64 + r64 * r64) * 1024)) * -32.0);
    // A zero orientation has no tilt; it would otherwise divide by zero.
    angles.first = 270 + (n == 0 ? 0 : ArcSineTable(static_cast<int>(-((r64 << 20) / n))));
    return angles;
}

void RenderSphere(const PixelRows& destination, const std::uint8_t* const* textureRows, int textureHeight,
    int radius, int left, int top, int firstAngle, int secondAngle, const std::uint8_t* const* lightingRows)
{
    if (radius <= 0 || textureRows == nullptr || textureHeight <= 0 || destination.rows == nullptr) return;
    const int a1 = ReduceDegrees(firstAngle);
    const int a2 = ReduceDegrees(secondAngle);
    const int s1 = SineTable(a1);
    const int c1 = SineTable(a1 + 90);
    const int s2 = SineTable(a2);
    const int c2 = SineTable(a2 + 90);
    const int f = 1024 / radius;
    const int r2 = radius * radius;
    // Pixels beyond this squared distance form the one-pixel rim that is blended with the
    // background.
    const int inner2 = (radius - 1) * (radius - 1);
    for (int dy = -radius; dy < radius; ++dy) {
        const int y = top + dy + radius;
        if (y < 0 || y >= destination.height) continue;
        for (int dx = -radius; dx < radius; ++dx) {
            const int x = left + dx + radius;
            const int d2 = dx * dx + dy * dy;
            if (d2 > r2 || x < 0 || x >= destination.width) continue;
            // Height of the sphere's surface above this pixel, times 1024; the test above keeps
            // the root's operand from going negative.
            const int z = static_cast<int>(std::sqrt(static_cast<double>(r2 - d2)) * 1024.0);
            // The surface point's position along the ball's turned axis, in pixels times 1024 *
            // 1024.
            const int a = (s2 * dx + c2 * dy) * s1 - z * c1;
            // Shifts the position to start at 0 and scales the diameter to 2 * 1024 * 1024. With
            // radius 8 and texture height 64, a = 0 gives u = 1048576 and row 32, the middle. The
            // product with the height can exceed 32 bits, hence the wide type; the far pole can
            // reach row 64, hence the clamp.
            const std::int64_t u = static_cast<std::int64_t>((a / 1024) + radius * 1024) * f;
            const int row = std::clamp(static_cast<int>(((u * textureHeight / 2) / 1024) / 1024), 0, textureHeight - 1);
            const std::uint8_t* texel = textureRows[row];
            std::uint8_t* pixel = destination.At(x, y);
            if (lightingRows == nullptr) {
                pixel[0] = texel[0];
                pixel[1] = texel[1];
                pixel[2] = texel[2];
                continue;
            }
            // Three bytes per pixel, so the lighting needs 2 * radius rows of 6 * radius bytes.
            const std::uint8_t* light = lightingRows[dy + radius] + 3 * (dx + radius);
            const int brightness = light[0];
            if (d2 > inner2) {
                const int alpha = light[2];
                for (int channel = 0; channel < 3; ++channel) {
                    const int colour = texel[channel] * brightness / 256;
                    // Opacity runs from 0 to 128, and 128 hides the background completely.
                    pixel[channel] = static_cast<std::uint8_t>((colour * alpha + pixel[channel] * (128 - alpha)) / 128);
                }
            } else {
                for (int channel = 0; channel < 3; ++channel)
                    pixel[channel] = static_cast<std::uint8_t>(texel[channel] * brightness / 256);
            }
        }
    }
}

void RenderBall(const PixelRows& destination, const std::uint8_t* const* textureRows, int textureHeight, int radius,
    int left, int top, int p, int q, int r, const std::uint8_t* const* lightingRows)
{
    const SphereAngles angles = OrientationToAngles(p, q, r);
    RenderSphere(destination, textureRows, textureHeight, radius, left, top, angles.first, angles.second, lightingRows);
}

void BuildRimMask(std::uint8_t* const* lightingRows, int radius)
{
    const int r2 = radius * radius;
    const int inner2 = (radius - 1) * (radius - 1);
    for (int dy = -radius; dy < radius; ++dy) {
        for (int dx = -radius; dx < radius; ++dx) {
            const int d2 = dx * dx + dy * dy;
            int alpha = 128;
            if (d2 > r2)
                alpha = 0;
            else if (d2 > inner2)
                alpha = static_cast<int>(128.0 - (std::sqrt(static_cast<double>(d2)) - (radius - 1)) * 128.0);
            lightingRows[dy + radius][3 * (dx + radius) + 2] = static_cast<std::uint8_t>(alpha);
        }
    }
}

void SoftKeyBlit(std::uint8_t* destination, int destinationWidth, int destinationHeight, const std::uint8_t* source,
    int sourceWidth, int sourceHeight, int x, int y, std::uint32_t colourKey, int radius)
{
    if (destination == nullptr || source == nullptr || radius < 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
    // Rows are padded to a multiple of four pixels, not bytes: a width of 5 takes 24 bytes. Both
    // pictures must be laid out this way.
    auto stride = [](int width) { return static_cast<std::size_t>((width + 3) / 4 * 4) * 3; };
    const std::size_t sourceStride = stride(sourceWidth);
    const std::size_t destinationStride = stride(destinationWidth);
    // The key has red in its lowest byte, while pixels are stored blue first.
    const std::uint8_t keyBlue = static_cast<std::uint8_t>(colourKey >> 16);
    const std::uint8_t keyGreen = static_cast<std::uint8_t>(colourKey >> 8);
    const std::uint8_t keyRed = static_cast<std::uint8_t>(colourKey);
    auto sourceAt = [&](int sx, int sy) { return source + static_cast<std::size_t>(sy) * sourceStride + 3 * static_cast<std::size_t>(sx); };
    auto isKey = [&](const std::uint8_t* p) { return p[0] == keyBlue && p[1] == keyGreen && p[2] == keyRed; };
    const int side = 2 * radius + 1;
    const int half = side * side / 2;
    for (int sy = 0; sy < sourceHeight; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= destinationHeight) continue;
        for (int sx = 0; sx < sourceWidth; ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= destinationWidth) continue;
            const std::uint8_t* from = sourceAt(sx, sy);
            if (isKey(from)) continue;
            int near = 0;
            // Counts transparent neighbours in the square around the pixel. Places outside the
            // source count too, so the picture's own border also fades.
            for (int ny = sy - radius; ny <= sy + radius; ++ny)
                for (int nx = sx - radius; nx <= sx + radius; ++nx)
                    if (nx < 0 || ny < 0 || nx >= sourceWidth || ny >= sourceHeight || isKey(sourceAt(nx, ny))) ++near;
            std::uint8_t* to = destination + static_cast<std::size_t>(dy) * destinationStride + 3 * static_cast<std::size_t>(dx);
            if (near == 0) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                continue;
            }
            // With radius 1, half is 4: one transparent neighbour keeps a quarter of the
            // background, and four or more leave it unchanged. Radius 0 makes half 0, but then
            // near is 0 and the plain copy above has already been taken, so nothing divides by
            // zero.
            const int m = std::min(half, near);
            for (int channel = 0; channel < 3; ++channel)
                to[channel] = static_cast<std::uint8_t>((to[channel] * m + from[channel] * (half - m)) / half);
        }
    }
}
