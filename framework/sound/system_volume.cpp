#include "framework/sound/system_volume.h"

#include "platform/audio.h"
#include "platform/errors.h"
#include "platform/os_version.h"
#include "platform/registry.h"

#include <atomic>

namespace {

constexpr DWORD kChannelMax = 0xFFFF;
constexpr DWORD kKeyClickWhileFocused = 7;

// Presses of volume-up that found the left channel at its maximum.
std::atomic<DWORD> g_maxVolumePresses{0};
// The user's key-click value before the program changed it. Whether one is saved is kept apart from
// the value: a user's 0 (no clicks) must come back as 0, not be taken for "nothing saved" and
// replaced by the program's own 7 at the next focus change.
std::atomic<DWORD> g_savedKeyClick{0};
std::atomic<bool> g_isKeyClickSaved{false};

DWORD SystemVolume()
{
    DWORD volume = 0;
    waveOutGetVolume(nullptr, &volume);
    return volume;
}

bool IsVersion3System()
{
    OSVERSIONINFOW info;
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionExW(&info) && info.dwMajorVersion == 3;
}

}  // namespace

BOOL VolumeUp(DWORD step)
{
    const DWORD volume = SystemVolume();
    if (volume == 0xFFFFFFFF && g_maxVolumePresses == 2) {
        if (IsVersion3System()) MuteVolume();
        g_maxVolumePresses = 0;
        return FALSE;
    }
    DWORD left = volume & 0xFFFF;
    DWORD right = volume >> 16;
    if (step + left >= kChannelMax) {
        ++g_maxVolumePresses;
        left = kChannelMax;
    } else {
        left += step;
    }
    right = (right + step < kChannelMax) ? right + step : kChannelMax;
    waveOutSetVolume(nullptr, left | (right << 16));
    return TRUE;
}

BOOL VolumeDown(DWORD step)
{
    const DWORD volume = SystemVolume();
    if (volume == 0) return FALSE;
    const DWORD left = volume & 0xFFFF;
    const DWORD right = volume >> 16;
    const DWORD newLeft = left > step ? left - step : 0;
    const DWORD newRight = right > step ? right - step : 0;
    waveOutSetVolume(nullptr, newLeft | (newRight << 16));
    return TRUE;
}

void MuteVolume() { waveOutSetVolume(nullptr, 0); }

LONG SetKeyClickMode(bool focused)
{
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Sounds\\Keypress", 0, KEY_ALL_ACCESS, &key);
    if (opened != ERROR_SUCCESS) return opened;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueExW(key, u"BeepMode", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value)) {
        value = 0;
    }
    if (!g_isKeyClickSaved) {
        g_savedKeyClick = value;
        g_isKeyClickSaved = true;
    }
    const DWORD written = focused ? kKeyClickWhileFocused : g_savedKeyClick.load();
    const LONG result =
        RegSetValueExW(key, u"BeepMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&written), sizeof(written));
    RegCloseKey(key);
    return result;
}

void ResetSystemVolumeState()
{
    g_maxVolumePresses = 0;
    g_savedKeyClick = 0;
    g_isKeyClickSaved = false;
}
