// Turning the device's frame buffer back into what a person holding the device sees: the frame is
// portrait, and a display the system reports rotated by 90 (or 270) degrees shows it turned.
#pragma once

#include "platform/base/types.h"
#include "platform/view_surface.h"

#include <cstdint>

struct CDeviceProfile;

// The view's size for a frame of the given size and rotation (sides swapped for 90 and 270).
void FrameViewSize(int frameWidth, int frameHeight, DWORD rotationAngle, int* viewWidth, int* viewHeight);
// Writes the view (rows packed) from the frame (rows `frameStrideBytes` apart). At 90 degrees the
// view's pixel (x, y) is the frame's (y, frameHeight - 1 - x); at 270 it is (frameWidth - 1 - y, x).
void FrameToView(const std::uint16_t* frame, int frameWidth, int frameHeight, int frameStrideBytes, DWORD rotationAngle,
                 std::uint16_t* view);

// Shows a changed rectangle of the frame (frame pixels, inclusive) in a view surface: turned by the
// view's angle, scaled by its scale, each RGB565 pixel widened with its low bits 0. Stores the
// view rectangle it wrote in `shown`; false when nothing of it lies in the view.
bool FrameRectToView(const std::uint16_t* frame, int frameWidth, int frameHeight, int frameStrideBytes,
                     const RECT& changed, const KtViewSurface& view, RECT* shown);
// Where a point of the view (unscaled, `viewWidth` x `viewHeight`) lies on the screen the system
// reports: scaled to the screen's size, and turned back when the view turns the frame further than
// the system's own rotation (a portrait display held sideways).
void ViewPointToScreen(const CDeviceProfile& profile, int viewWidth, int viewHeight, int x, int y, POINT* screen);

// An RGB565 pixel as a 0x00RRGGBB word, low bits 0.
inline std::uint32_t WidenRgb565(std::uint16_t pixel)
{
    return (static_cast<std::uint32_t>(pixel & 0xF800) << 8) | (static_cast<std::uint32_t>(pixel & 0x07E0) << 5) |
           (static_cast<std::uint32_t>(pixel & 0x001F) << 3);
}
