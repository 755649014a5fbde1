/*
 * Maps pixels, rectangles and points between an RGB565 frame and the turned view of it.
 * FrameToView copies a whole frame into a packed, unscaled view, while FrameRectToView converts
 * just a changed rectangle and writes it scaled as 32-bit pixels. Both read the frame through
 * FrameRow and use the same mapping, so a change to one must be made in the other.
 * ViewPointToScreen turns a view point into screen coordinates. Angles other than 90 and 270 are
 * treated as unturned.
 */
#include "platform/frame_view.h"

#include "platform/device.h"

#include <algorithm>

namespace {

// The stride counts bytes, so the step is taken on a byte pointer. A column offset already in
// `frame` is kept.
const std::uint16_t* FrameRow(const std::uint16_t* frame, int strideBytes, int row)
{
    return reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(frame) +
                                                  static_cast<std::ptrdiff_t>(row) * strideBytes);
}

}  // namespace

void FrameViewSize(int frameWidth, int frameHeight, DWORD rotationAngle, int* viewWidth, int* viewHeight)
{
    const bool turned = rotationAngle == 90 || rotationAngle == 270;
    *viewWidth = turned ? frameHeight : frameWidth;
    *viewHeight = turned ? frameWidth : frameHeight;
}

void FrameToView(const std::uint16_t* frame, int frameWidth, int frameHeight, int frameStrideBytes, DWORD rotationAngle,
                 std::uint16_t* view)
{
    int viewWidth = 0, viewHeight = 0;
    FrameViewSize(frameWidth, frameHeight, rotationAngle, &viewWidth, &viewHeight);
    for (int y = 0; y < viewHeight; ++y) {
        std::uint16_t* out = view + static_cast<std::ptrdiff_t>(y) * viewWidth;
        if (rotationAngle == 90) {
            // Points at column y of row 0; stepping by whole strides stays in that column, read
            // from the bottom up. With frameHeight 320, view pixel (0, 5) comes from row 319,
            // column 5.
            const std::uint16_t* column = FrameRow(frame, frameStrideBytes, 0) + y;
            for (int x = 0; x < viewWidth; ++x) {
                out[x] = *FrameRow(column, frameStrideBytes, frameHeight - 1 - x);
            }
        } else if (rotationAngle == 270) {
            for (int x = 0; x < viewWidth; ++x) {
                out[x] = FrameRow(frame, frameStrideBytes, x)[frameWidth - 1 - y];
            }
        } else {
            const std::uint16_t* row = FrameRow(frame, frameStrideBytes, y);
            for (int x = 0; x < viewWidth; ++x) {
                out[x] = row[x];
            }
        }
    }
}

bool FrameRectToView(const std::uint16_t* frame, int frameWidth, int frameHeight, int frameStrideBytes,
                     const RECT& changed, const KtViewSurface& view, RECT* shown)
{
    const int left = std::max<int>(changed.left, 0);
    const int top = std::max<int>(changed.top, 0);
    const int right = std::min<int>(changed.right, frameWidth - 1);
    const int bottom = std::min<int>(changed.bottom, frameHeight - 1);
    // Edges are inclusive, so left == right is still one pixel wide. A scale of 0 would divide by
    // zero below.
    if (left > right || top > bottom || view.scale < 1) {
        return false;
    }
    // The changed rectangle in unscaled view pixels (the inverse of FrameToView's mapping).
    RECT area{left, top, right, bottom};
    // Turning mirrors one axis, so its two edges trade places to keep left <= right. At 90 degrees
    // with frameHeight 320, frame rows 10 to 19 become view columns 300 to 309.
    if (view.turnAngle == 90) {
        area = RECT{frameHeight - 1 - bottom, left, frameHeight - 1 - top, right};
    } else if (view.turnAngle == 270) {
        area = RECT{top, frameWidth - 1 - right, bottom, frameWidth - 1 - left};
    }
    const int scale = view.scale;
    // Only whole scaled pixels are drawn: a surface 500 wide at scale 3 holds 166, so the last
    // column is 165 and two surface pixels stay untouched.
    area.right = std::min<LONG>(area.right, view.width / scale - 1);
    area.bottom = std::min<LONG>(area.bottom, view.height / scale - 1);
    if (area.left > area.right || area.top > area.bottom) {
        return false;
    }
    for (int y = area.top; y <= area.bottom; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(view.pixels + static_cast<std::ptrdiff_t>(y) * scale * view.pitchBytes);
        for (int x = area.left; x <= area.right; ++x) {
            std::uint16_t pixel = 0;
            if (view.turnAngle == 90) {
                pixel = FrameRow(frame, frameStrideBytes, frameHeight - 1 - x)[y];
            } else if (view.turnAngle == 270) {
                pixel = FrameRow(frame, frameStrideBytes, x)[frameWidth - 1 - y];
            } else {
                pixel = FrameRow(frame, frameStrideBytes, y)[x];
            }
            std::fill_n(out + static_cast<std::ptrdiff_t>(x) * scale, scale, WidenRgb565(pixel));
        }
        // The first line of the scaled row is complete, so the other scale - 1 lines copy its
        // changed span, at 4 bytes a pixel.
        for (int copy = 1; copy < scale; ++copy) {
            std::copy_n(reinterpret_cast<const std::uint8_t*>(out) + area.left * scale * 4, (area.right - area.left + 1) * scale * 4,
                        reinterpret_cast<std::uint8_t*>(out) + copy * view.pitchBytes + area.left * scale * 4);
        }
    }
    *shown = RECT{area.left * scale, area.top * scale, (area.right + 1) * scale - 1, (area.bottom + 1) * scale - 1};
    // `shown` is in surface pixels with inclusive edges: view columns 2 to 4 at scale 3 give 6 to
    // 14. It is left unset when the answer is false.
    return true;
}

void ViewPointToScreen(const CDeviceProfile& profile, int viewWidth, int viewHeight, int x, int y, POINT* screen)
{
    // Adding 360 first keeps the difference from dropping below zero: view angle 0 with system
    // rotation 90 gives 270.
    const DWORD turn = (profile.viewAngle + 360 - profile.rotationAngle) % 360;
    if (turn == 90) {
        screen->x = y * profile.screenWidth / viewHeight;
        // Mirrored before scaling, so the result stays on the screen: with viewWidth 640 and
        // screenHeight 320, x = 0 gives 639 * 320 / 640 = 319.
        screen->y = (viewWidth - 1 - x) * profile.screenHeight / viewWidth;
    } else if (turn == 270) {
        screen->x = (viewHeight - 1 - y) * profile.screenWidth / viewHeight;
        screen->y = x * profile.screenHeight / viewWidth;
    } else {
        screen->x = x * profile.screenWidth / viewWidth;
        screen->y = y * profile.screenHeight / viewHeight;
    }
}
