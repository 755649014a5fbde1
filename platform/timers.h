// Timers of a window (or of the thread): one timer per (window, id). Arming an armed timer again
// replaces its period and procedure and restarts it, keeping one timer. A due timer yields one
// WM_TIMER (wParam the id, lParam the timer procedure or 0) when the queue has nothing else; ticks
// missed while the program was busy are not queued up. Periods of a few milliseconds work.
#pragma once

#include "platform/base/types.h"
#include "platform/messages.h"

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Answers the id (for a window timer the given one, for a thread timer a new one), 0 on failure.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC procedure);
// Answers whether such a timer was armed.
BOOL KillTimer(HWND window, UINT_PTR id);
