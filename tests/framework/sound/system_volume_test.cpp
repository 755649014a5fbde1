/*
 * Checks the volume keys and the key click setting by reading back the wave-out volume and the
 * registry, not by return values alone. The fixture saves the device volume before each test and
 * puts it back afterwards, since the tests write it directly, and resets the volume state on both
 * sides. The key click test sets up a device root first and reaches the registry through two small
 * helpers.
 */
#include "framework/sound/system_volume.h"

#include "platform/audio.h"
#include "platform/errors.h"
#include "platform/os_version.h"
#include "platform/registry.h"
#include "tests/platform/support/device_root_env.h"

#include <gtest/gtest.h>

namespace {

class SystemVolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        waveOutGetVolume(nullptr, &m_saved);
        ResetSystemVolumeState();
    }
    void TearDown() override
    {
        waveOutSetVolume(nullptr, m_saved);
        // The version test ends with 5.0 reported, so 5.2 is set again for whatever test runs
        // next.
        SetReportedOsVersion(5, 2);
        ResetSystemVolumeState();
    }

    static DWORD Volume()
    {
        DWORD volume = 0;
        waveOutGetVolume(nullptr, &volume);
        return volume;
    }

private:
    DWORD m_saved = 0;
};

TEST_F(SystemVolumeTest, VolumeKeysStepEachChannel)
{
    struct Case {
        const char* name;
        DWORD from;
        BOOL (*press)(DWORD);
        BOOL result;
        DWORD to;
    };
    // A step is 0x2AAA for each 16-bit half of the volume, and each half is clamped on its own:
    // 0x3000 goes down to 0x0556 while 0x0100 stops at 0, and 0xF000 going up stops at 0xFFFF
    // without carrying into the other half.
    const Case cases[] = {
        {"up from the middle", 0x40004000, &VolumeUp, TRUE, 0x6AAA6AAA},
        {"up to the top", 0xF000F000, &VolumeUp, TRUE, 0xFFFFFFFF},
        {"up, channels apart", 0x00001000, &VolumeUp, TRUE, 0x2AAA3AAA},
        {"down to silence", 0x20002000, &VolumeDown, TRUE, 0},
        {"down, channels apart", 0x30000100, &VolumeDown, TRUE, 0x05560000},
        {"down from silence", 0, &VolumeDown, FALSE, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ResetSystemVolumeState();
        waveOutSetVolume(nullptr, row.from);
        EXPECT_EQ(row.press(kVolumeKeyStep), row.result);
        EXPECT_EQ(Volume(), row.to);
    }
}

TEST_F(SystemVolumeTest, ThirdPressAtTheTopWrapsToSilenceOnlyOnVersion3)
{
    for (DWORD major : {3u, 5u}) {
        SCOPED_TRACE(major);
        SetReportedOsVersion(major, 0);
        ResetSystemVolumeState();
        waveOutSetVolume(nullptr, 0xF000F000);
        EXPECT_TRUE(VolumeUp(kVolumeKeyStep));  // Reaches the top: one press counted.
        EXPECT_TRUE(VolumeUp(kVolumeKeyStep));  // At the top: two.
        EXPECT_EQ(Volume(), 0xFFFFFFFFu);
        // The third press returns FALSE on both versions, but only version 3 also drops the volume
        // to 0.
        EXPECT_FALSE(VolumeUp(kVolumeKeyStep));
        EXPECT_EQ(Volume(), major == 3 ? 0u : 0xFFFFFFFFu);
        // The count starts again.
        waveOutSetVolume(nullptr, 0xFFFFFFFF);
        EXPECT_TRUE(VolumeUp(kVolumeKeyStep));
        EXPECT_EQ(Volume(), 0xFFFFFFFFu);
    }
    MuteVolume();
    EXPECT_EQ(Volume(), 0u);
}

DWORD ReadBeepMode()
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Sounds\\Keypress", 0, KEY_READ, &key), ERROR_SUCCESS);
    // Matches no expected mode, so a failed query shows up in the caller's comparison.
    DWORD value = 0xDEAD;
    DWORD size = sizeof(value);
    RegQueryValueExW(key, u"BeepMode", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return value;
}

void WriteBeepMode(DWORD value)
{
    HKEY key = nullptr;
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Sounds\\Keypress", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"BeepMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

TEST_F(SystemVolumeTest, KeyClickIsFullWhileFocusedAndTheUsersOtherwise)
{
    CDeviceRootEnv root;
    EXPECT_NE(SetKeyClickMode(true), ERROR_SUCCESS) << "no key: nothing changes";
    HKEY key = nullptr;
    // The failed call must not have created the key either.
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Sounds\\Keypress", 0, KEY_READ, &key), ERROR_SUCCESS);

    WriteBeepMode(1);
    EXPECT_EQ(SetKeyClickMode(true), ERROR_SUCCESS);
    EXPECT_EQ(ReadBeepMode(), 7u);
    EXPECT_EQ(SetKeyClickMode(false), ERROR_SUCCESS);
    EXPECT_EQ(ReadBeepMode(), 1u);
    // This round would restore 7 if the value written by the first had been taken for the user's.
    EXPECT_EQ(SetKeyClickMode(true), ERROR_SUCCESS);
    EXPECT_EQ(SetKeyClickMode(false), ERROR_SUCCESS);
    EXPECT_EQ(ReadBeepMode(), 1u) << "the user's value survives a second round";

    // A user who had clicks off gets them off again.
    ResetSystemVolumeState();
    WriteBeepMode(0);
    SetKeyClickMode(true);
    EXPECT_EQ(ReadBeepMode(), 7u);
    SetKeyClickMode(false);
    EXPECT_EQ(ReadBeepMode(), 0u);
}

}  // namespace
