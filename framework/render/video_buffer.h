// Access to the device display: opening it, and the process-wide frame-buffer cache that every
// operation on a display surface goes through (the raw frame buffer where the driver offers it,
// otherwise the GAPI stand-in's draw buffer).
#pragma once

#include "platform/base/types.h"
#include "platform/display.h"

// Fills out from the raw frame buffer, or opens GAPI full screen for the window and fills out from
// its display properties. Returns out, or null (-1 in the handheld's terms) when GAPI cannot open.
GXDisplayProperties* OpenDisplay(HWND window, GXDisplayProperties* out);
void CloseDisplay();

// The frame buffer, cached until UnlockVideoBuffer; null when the display offers none.
BYTE* LockVideoBuffer();
void UnlockVideoBuffer();

// Asks the display driver for its raw frame buffer; false when it has none.
bool QueryRawFrameBuffer(RawFrameBufferInfo* info);
