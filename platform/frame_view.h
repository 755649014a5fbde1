// Turning the device's frame buffer back into what a person holding the device sees: the frame is
// portrait, and a display the system reports rotated by 90 (or 270) degrees shows it turned.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

// The view's size for a frame of the given size and rotation (sides swapped for 90 and 270).
void FrameViewSize(int frameWidth, int frameHeight, DWORD rotationAngle, int* viewWidth, int* viewHeight);
// Writes the view (rows packed) from the frame (rows `frameStrideBytes` apart). At 90 degrees the
// view's pixel (x, y) is the frame's (y, frameHeight - 1 - x); at 270 it is (frameWidth - 1 - y, x).
void FrameToView(const std::uint16_t* frame, int frameWidth, int frameHeight, int frameStrideBytes, DWORD rotationAngle,
                 std::uint16_t* view);
