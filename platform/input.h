// Host input reaching the program, used by the backends and the test harness. Points are in the
// screen coordinates the system reports (SM_CXSCREEN x SM_CYSCREEN).
#pragma once

#include "platform/base/types.h"

// The program's main window: the first visible window of this process, or null.
HWND MainWindow();
// WM_MOUSEMOVE, WM_LBUTTONDOWN or WM_LBUTTONUP to the capturing window, else the main window.
void PostPenMessage(UINT message, int x, int y);
// WM_KEYDOWN or WM_KEYUP to the focused window.
void PostKeyMessage(UINT message, WPARAM key);
// WM_CHAR to the focused window: a character typed on the device's own keyboard.
void PostCharMessage(char16_t character);
// The host gives the program the focus (to the main window) or takes it away.
void SetHostFocus(bool focused);
