// The group choice box answers the device keys as every game box does while the player decides:
// the volume keys step the volume, home suspends, and the phone's keys hand the device over.
#include "framework/app/app_globals.h"
#include "game/app/device_keys.h"
#include "game/table/ball_selector_box.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class BallSelectorKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_game.Start());
        m_game.RunToMainMenu();
        m_game.Harness().RunUntilIdle();
    }

    // Runs the box, does `keys` while it waits, then presses the solids button; answers its result.
    int RunBox(const std::function<void()>& keys)
    {
        CBallSelectorMBox box(567, m_game.App().m_pSkinMain, GetApp()->GetCurrentScreenObject());
        RunLater(10, [&] {
            keys();
            box.EndModal(CBallSelectorMBox::kSolids);
        });
        return box.DoModalTimeout(-1);
    }

    CGameFixture m_game;
};

TEST_F(BallSelectorKeys, TheVolumeKeysStepTheVolumeOnPress)
{
    const int ups = CGameFixture::Device().volumeUps;
    const int downs = CGameFixture::Device().volumeDowns;
    const int sounds = CGameFixture::Device().systemSounds;
    EXPECT_EQ(RunBox([&] {
        m_game.Harness().PressKey(KEY_VOLUME_UP);
        m_game.Harness().PressKey(KEY_VOLUME_DOWN);
        m_game.Harness().PressKey(KEY_VOLUME_DOWN);
    }),
        CBallSelectorMBox::kSolids);
    EXPECT_EQ(CGameFixture::Device().volumeUps - ups, 1);
    EXPECT_EQ(CGameFixture::Device().volumeDowns - downs, 2);
    EXPECT_EQ(CGameFixture::Device().systemSounds - sounds, 3);  // "Empty" confirms each step.
    EXPECT_FALSE(m_game.App().IsSuspended());
}

TEST_F(BallSelectorKeys, TheTalkKeyBringsThePhoneForwardAndSuspends)
{
    WNDCLASSW phoneClass{};
    phoneClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return DefWindowProcW(window, message, wParam, lParam);
    };
    phoneClass.lpszClassName = u"PhoneWindow";
    RegisterClassW(&phoneClass);
    HWND phone = CreateWindowExW(0, u"PhoneWindow", u"Phone", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(phone, nullptr);
    RunBox([&] { m_game.Harness().KeyDown(KEY_TALK); });
    EXPECT_EQ(GetForegroundWindow(), phone);
    EXPECT_TRUE(m_game.App().IsSuspended());
    DestroyWindow(phone);
}

TEST_F(BallSelectorKeys, TheEndAndHomeKeysSuspend)
{
    struct Case {
        WPARAM key;
        bool press;  // Press only, or press and release.
    };
    for (const Case& row : {Case{KEY_END, true}, Case{KEY_SUSPEND, true}, Case{KEY_HOME, false}}) {
        SCOPED_TRACE(row.key);
        m_game.App().Suspend(false);
        RunBox([&] {
            if (row.press) {
                m_game.Harness().KeyDown(row.key);
            } else {
                m_game.Harness().KeyDown(row.key);
                EXPECT_FALSE(m_game.App().IsSuspended()) << "home suspends on release";
                m_game.Harness().KeyUp(row.key);
            }
        });
        EXPECT_TRUE(m_game.App().IsSuspended());
    }
}

}  // namespace
