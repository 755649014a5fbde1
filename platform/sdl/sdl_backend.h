// The SDL2 backend: one desktop window showing the device's display as a person holding the device
// sees it, scaled up. Mouse = stylus (moves reach the program only while the button is held);
// keys: arrows = cursor pad, Enter = action, F1/F2 = soft keys, Escape = back, Home = home,
// +/- = volume, F3/F4 = talk/end. The program is active while the window is shown and not
// minimised; keyboard focus alone changes nothing.
#pragma once

#include "platform/backend.h"

#include <memory>

// Null when SDL cannot open a display.
std::unique_ptr<IBackend> CreateSdlBackend();

// The device key for an SDL key code, 0 for none.
unsigned SdlKeyToDeviceKey(int sdlKey);
