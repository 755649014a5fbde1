// The handheld being emulated: its display (frame buffer size and the rotation the system
// reports), its system metrics and its memory status. The profile is chosen once per process by
// the environment variable KUVO_DEVICE.
#pragma once

#include "platform/base/types.h"

#include <string_view>

struct CDeviceProfile {
    const char* name = "";
    // The physical RGB565 frame buffer (always portrait here).
    int frameWidth = 0;
    int frameHeight = 0;
    // The screen size the system reports (SM_CXSCREEN, SM_CYSCREEN) and the display rotation in
    // degrees it reports ("\System\GDI\Rotation" "Angle"): a rotated display reports the frame's
    // sides swapped.
    int screenWidth = 0;
    int screenHeight = 0;
    DWORD rotationAngle = 0;
    // How far a person holding the device turns it to play the landscape game, and so how far the
    // desktop window turns the frame buffer: a portrait display is held sideways as well.
    DWORD viewAngle = 0;
    // Desktop window scale of the SDL backend.
    int viewScale = 1;
};

// KUVO_DEVICE: "landscape" (default: 320 x 240 reported rotated by 90 degrees over a 240 x 320
// frame buffer), "portrait" (240 x 320, not rotated), "480x640" (pixel doubling) and "480x800"
// (smooth stretching): both report the 320 x 240 screen rotated by 90 degrees, as the handheld
// does for a program not made for its larger display (stylus points scaled by the system).
const CDeviceProfile& DeviceProfile();
// The profile of that name, or null.
const CDeviceProfile* FindDeviceProfile(std::string_view name);
// Tests switch profiles; null goes back to the environment's choice.
void SetDeviceProfileForTesting(const CDeviceProfile* profile);

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);

struct MEMORYSTATUS {
    DWORD dwLength = 0;
    DWORD dwMemoryLoad = 0;
    DWORD dwTotalPhys = 0;
    DWORD dwAvailPhys = 0;
    DWORD dwTotalPageFile = 0;
    DWORD dwAvailPageFile = 0;
    DWORD dwTotalVirtual = 0;
    DWORD dwAvailVirtual = 0;
};

// Read from /proc/meminfo; byte counts above 32 bits read as 0xFFFFFFFF.
void GlobalMemoryStatus(MEMORYSTATUS* status);
// Tests give the device a memory status of their own (a device low on memory); null goes back to
// /proc/meminfo.
void SetMemoryStatusForTesting(const MEMORYSTATUS* status);
// The parser behind it, for tests: fills status from the text of a meminfo file.
void ParseMemoryStatus(std::string_view meminfo, MEMORYSTATUS* status);
