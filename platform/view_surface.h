// The host's picture of the device display: what a person holding the device sees, scaled up for
// the desktop (the SDL window's surface, or a memory view the headless backend keeps for tests).
#pragma once

#include "platform/base/types.h"

#include <cstdint>

struct KtViewSurface {
    // Rows of 0x00RRGGBB words, `pitchBytes` apart.
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitchBytes = 0;
    // How the view shows the device's frame buffer: turned by this angle (0, 90 or 270; at 90 the
    // view's pixel (x, y) shows the frame's (y, frameHeight - 1 - x)) and then scaled `scale`
    // times in each direction.
    DWORD turnAngle = 0;
    int scale = 1;
};
