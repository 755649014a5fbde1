/*
 * Drives the main window's focus and reads the registry value BeepMode after each change, to see
 * the user's setting replaced and then put back.
 */
#include "framework/sound/system_volume.h"

#include "platform/errors.h"
#include "platform/registry.h"
#include "tests/framework/support/test_app.h"

#include <gtest/gtest.h>

namespace {

// Answers 0xDEAD when the key cannot be opened, a value that no check here expects, so a missing
// key fails the test instead of passing for a mode.
DWORD BeepMode()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Sounds\\Keypress", 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xDEAD;
    DWORD value = 0xDEAD;
    DWORD size = sizeof(value);
    RegQueryValueExW(key, u"BeepMode", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return value;
}

// The program's window turns full key clicks on while it has the focus and gives the user's back.
TEST(KeyClickSeam, FollowsTheMainWindowsFocus)
{
    ResetSystemVolumeState();
    CAppFixture fixture;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Sounds\\Keypress", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD users = 3;
    RegSetValueExW(key, u"BeepMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&users), sizeof(users));
    RegCloseKey(key);

    // A loss of focus with no gain before it must leave the user's 3 alone; the 7 that follows is
    // then the gain's doing.
    fixture.Harness().SetFocus(false);
    EXPECT_EQ(BeepMode(), 3u);
    fixture.Harness().SetFocus(true);
    EXPECT_EQ(BeepMode(), 7u);
    fixture.Harness().SetFocus(false);
    EXPECT_EQ(BeepMode(), 3u);
    ResetSystemVolumeState();
}

}  // namespace
