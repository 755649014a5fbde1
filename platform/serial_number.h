// The device's serial number is a setting, never read from hardware: the environment variable
// KUVO_SERIAL_NUMBER when set, else the text value "SerialNumber" of the registry key
// HKEY_LOCAL_MACHINE "\Platform\Device" (the platform's own place, not the game's), else empty
// (the default).
#pragma once

#include <string>

std::u16string DeviceSerialNumberSetting();
