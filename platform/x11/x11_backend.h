// The X11 backend: one desktop window showing the device's display as a person holding the device
// sees it, scaled up, spoken to through xcb alone. Mouse = stylus (moves reach the program only
// while the button is held); keys: arrows = cursor pad, Enter = action, F1/F2 = soft keys,
// Escape = back, Home = home, +/- = volume, F3/F4 = talk/end. The program is active while the
// window is shown and not minimised; keyboard focus alone changes nothing.
#pragma once

#include "platform/backend.h"

#include <memory>

// Null (with the reason on stderr) when the display (null: $DISPLAY) cannot be opened or does not
// show true colour in 32-bit pixels.
std::unique_ptr<IBackend> CreateX11Backend(const char* displayName = nullptr);
