/*
 * Clips a source picture to the destination and writes its non-key pixels one by one, either as
 * plain copies or mixed with what is already there. IsKey drops the key pixels first, IsEdge then
 * finds whether a pixel is near enough to the key or the border to be mixed, and its colour
 * distance sets the share. The destination must hold its background beforehand, because the mix
 * reads it.
 */
#include "game/app/soft_edges.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct Bgr {
    int blue;
    int green;
    int red;
};

bool IsKey(const BYTE* pixel, const Bgr& key) { return pixel[0] == key.blue && pixel[1] == key.green && pixel[2] == key.red; }

bool IsEdge(const BYTE* const* source, int width, int height, int column, int row, int radius, const Bgr& key)
{
    for (int w = row - radius; w <= row + radius; ++w) {
        for (int c = column - radius; c <= column + radius; ++c) {
            // Tested before the row pointer is read, so the window may hang over the picture's
            // border.
            if (w < 0 || c < 0 || w >= height || c >= width) return true;
            if (IsKey(source[w] + c * 3, key)) return true;
        }
    }
    return false;
}

}  // namespace

void BlendSoftEdges(BYTE* const* destination, int destinationWidth, int destinationHeight, const BYTE* const* source,
                    int sourceWidth, int sourceHeight, int x, int y, COLORREF key, int radius, int threshold)
{
    if (destination == nullptr || source == nullptr || radius < 0 || threshold <= 0) return;
    const Bgr keyColour{static_cast<int>(GetBValue(key)), static_cast<int>(GetGValue(key)), static_cast<int>(GetRValue(key))};
    const int scale = 1024 / threshold;
    for (int row = 0; row < sourceHeight; ++row) {
        const int targetRow = row + y;
        if (targetRow < 0 || targetRow >= destinationHeight) continue;
        for (int column = 0; column < sourceWidth; ++column) {
            const int targetColumn = column + x;
            if (targetColumn < 0 || targetColumn >= destinationWidth) continue;
            const BYTE* pixel = source[row] + column * 3;
            if (IsKey(pixel, keyColour)) continue;
            BYTE* target = destination[targetRow] + targetColumn * 3;
            int alpha = 0;
            if (IsEdge(source, sourceWidth, sourceHeight, column, row, radius, keyColour)) {
                const int distance = std::abs(pixel[0] - keyColour.blue) + std::abs(pixel[1] - keyColour.green) +
                                     std::abs(pixel[2] - keyColour.red);
                // With threshold 100 the scale is 10, so distance 20 gives 80 * 10 * 128 / 1024 =
                // 100 parts destination and 28 parts source.
                alpha = std::min(128, ((threshold - distance) * scale * 128) / 1024);
            }
            // A distance past the threshold gives a negative share, which must not reach the mix.
            if (alpha <= 0) {
                std::copy_n(pixel, 3, target);
                continue;
            }
            for (int channel = 0; channel < 3; ++channel)
                target[channel] = static_cast<BYTE>((target[channel] * alpha + pixel[channel] * (128 - alpha)) / 128);
        }
    }
}
