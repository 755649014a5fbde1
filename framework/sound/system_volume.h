// The system volume steps of the device's volume keys, and the key-click setting the program
// changes while it has the focus.
#pragma once

#include "platform/base/types.h"

// The step the device keys use.
inline constexpr DWORD kVolumeKeyStep = 0x2AAA;

// Raise or lower each channel of the default device by `step`: 1 when the volume changed, 0 when it
// did not. The third press that meets both channels at maximum wraps the volume to silence on
// version-3 systems and restarts the count of such presses elsewhere.
BOOL VolumeUp(DWORD step);
BOOL VolumeDown(DWORD step);
void MuteVolume();
// Writes "BeepMode" 7 while the program has the focus and the user's own value otherwise; answers
// the registry error (0 on success).
LONG SetKeyClickMode(bool focused);

// For tests: forget the count of presses at maximum volume and the saved key-click value.
void ResetSystemVolumeState();
