/*
 * Looks the serial number up afresh at each call and gives an empty string when a registry step
 * fails.
 */
#include "platform/serial_number.h"

#include "platform/base/utf16.h"
#include "platform/registry.h"

#include <cstdlib>
#include <vector>

std::u16string DeviceSerialNumberSetting()
{
    // A variable that is set but empty still wins over the registry.
    if (const char* serial = std::getenv("KUVO_SERIAL_NUMBER"); serial != nullptr) return Utf8ToUtf16(serial);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Platform\\Device", 0, KEY_READ, &key) != 0) return {};
    DWORD type = 0;
    DWORD size = 0;
    std::u16string serial;
    // The first query asks only for type and size, the second fetches the bytes.
    if (RegQueryValueExW(key, u"SerialNumber", nullptr, &type, nullptr, &size) == 0 && type == REG_SZ && size >= 2) {
        std::vector<BYTE> bytes(size);
        if (RegQueryValueExW(key, u"SerialNumber", nullptr, &type, bytes.data(), &size) == 0) {
            // Units are little-endian: 0x41 0x00 gives "A". An odd last byte is ignored.
            for (DWORD i = 0; i + 1 < size; i += 2) {
                const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
                if (unit == 0) break;
                serial.push_back(unit);
            }
        }
    }
    RegCloseKey(key);
    return serial;
}
