// The running-game test of the setup hooks: finds the game through its instance channel, asks it
// to close as if the user had (so it saves its settings on the way out), waits a bounded time for
// it to end, and only when it does not, warns the user and cancels.
#pragma once

#include "platform/base/types.h"

// The game's main window class, the name its instance lock carries.
inline constexpr char16_t kGameWindowClass[] = u"Kuvo_Velnor.";
// How long to wait for the game to end after asking it to close; KUVO_SETUP_CLOSE_TIMEOUT_MS
// overrides it (tests).
inline constexpr int kDefaultCloseTimeoutMs = 5000;

enum class ESetupAnswer : int {
    Continue = 0,
    Cancel = 1,
};

// Continue when the game does not run or has ended after the close request; otherwise (and when
// the runtime folder cannot be used, so a running game cannot be seen) shows a system message box
// owned by parent, caption "Warning", OK and Cancel, with warningText, and cancels whichever button
// is pressed.
ESetupAnswer CheckRunningGame(HWND parent, LPCWSTR warningText);

// The configured wait in milliseconds.
int CloseTimeoutMs();
