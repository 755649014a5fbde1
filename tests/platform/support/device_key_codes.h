// The codes of the device keys the screens act on, for telling them from the presses of the
// device keyboard's own keys.
#pragma once

#include "game/app/device_keys.h"

#include <algorithm>
#include <iterator>

inline bool IsDeviceKey(WPARAM key)
{
    const WPARAM deviceKeys[] = {KEY_BACK, KEY_LEFT, KEY_UP,  KEY_RIGHT, KEY_DOWN,      KEY_ENTER,       KEY_HOME,
                                 KEY_SOFT1, KEY_SOFT2, KEY_TALK, KEY_END, KEY_VOLUME_UP, KEY_VOLUME_DOWN, KEY_SUSPEND};
    return std::find(std::begin(deviceKeys), std::end(deviceKeys), key) != std::end(deviceKeys);
}
