// The SDL2 backend: one desktop window showing the device's display as a person holding the device
// sees it, scaled up, on whatever desktop SDL reaches (X11, or Wayland). Mouse = stylus (moves
// reach the program only while the button is held); keys: arrows = cursor pad, Enter = action,
// F1/F2 = soft keys, Escape = back, Home = home, +/- = volume, F3/F4 = talk/end; text typed on the
// desktop keyboard through SDL's text input. The program is active while the window is shown and
// not minimised; keyboard focus alone changes nothing.
#pragma once

#include "platform/backend.h"

#include <memory>
#include <string>

// Null, with the reason in `problem`, when there is no desktop to show the window on (neither
// DISPLAY nor WAYLAND_DISPLAY is set and no SDL video driver is asked for), SDL cannot open it, or
// its window cannot show 24-bit colour in 32-bit words.
std::unique_ptr<IBackend> CreateSdlBackend(std::string* problem);
