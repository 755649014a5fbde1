// The game's start and exit on the headless device: the memory test, the loaded pieces, the
// settings copied in and written back, and the hand-over from the splash to the main menu.
#include "framework/app/app_globals.h"
#include "framework/canvas/canvas.h"
#include "framework/render/surface.h"
#include "platform/device.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/control.h"
#include "game/avatars/avatar_store.h"
#include "game/menu/main_menu_screen.h"
#include "game/menu/splash_screen.h"
#include "game/settings/options_record.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(GameAppStart, RefusesToStartBelowTheMemoryNeededAndLeavesTheStoredSettingsAlone)
{
    struct Case {
        DWORD freeMemory;
        bool starts;
    };
    for (const Case& c : {Case{kMinimumFreeMemory - 1, false}, Case{kMinimumFreeMemory, true}}) {
        SCOPED_TRACE(c.freeMemory);
        CGameFixture game;
        OptionsRecord stored;
        stored.sound = 0;
        const std::vector<std::uint8_t> before = WriteOptionsRecord(stored);
        WriteGameValue(kOptionsValue, before);
        game.App().m_freeMemory = c.freeMemory;
        game.Start();

        const auto boxes = game.Harness().Backend().ShownMessageBoxes();
        EXPECT_EQ(IsWindow(game.App().GetWindow()) != FALSE, c.starts);
        EXPECT_EQ(game.App().IsStarted(), c.starts);
        if (!c.starts) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].text.find(u"There is not enough memory"), std::u16string::npos);
            EXPECT_EQ(game.App().m_pSkinMain, nullptr);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        game.Close();
        // Only a started game writes the settings back (here unchanged but for the flags it holds).
        EXPECT_EQ(ReadGameValue(kOptionsValue) == before, true);
    }
}

TEST(GameAppStart, CopiesTheStoredFlagsAndWritesTheWorkingCopiesBackAtExit)
{
    CGameFixture game;
    OptionsRecord stored;
    stored.sound = 0;
    stored.aimHint = 0;
    stored.advanced = 1;
    stored.showTimer = 0;
    WriteGameValue(kOptionsValue, WriteOptionsRecord(stored));
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(game.App().m_bSound, 0);
    EXPECT_EQ(game.App().m_bAimHint, 0);
    EXPECT_EQ(game.App().m_bShowTimer, 0);
    EXPECT_EQ(game.App().m_nAiLevel, 1);

    game.App().m_bSound = 1;
    game.App().m_nAiLevel = 0;
    game.App().m_bAimHint = 1;
    game.Close();

    OptionsRecord saved;
    ReadOptionsRecord(ReadGameValue(kOptionsValue), saved);
    EXPECT_EQ(saved.sound, 1);
    EXPECT_EQ(saved.advanced, 0);
    EXPECT_EQ(saved.aimHint, 1);
    EXPECT_EQ(saved.showTimer, 0);
}

TEST(GameAppStart, LoadsTheSkinsTheAvatarsAndTheSoundBankThenShowsTheSplash)
{
    CGameFixture game;
    ASSERT_TRUE(game.Start());
    CTestGameApp& app = game.App();
    ASSERT_NE(app.m_pSkinMain, nullptr);
    EXPECT_GT(app.m_pSkinMain->GetCount(), 0);
    ASSERT_NE(app.m_pSkinAvatars, nullptr);
    ASSERT_NE(app.m_pSkinSmileys, nullptr);
    // Every smiley chat can show has its picture, and every built-in avatar both of its sizes.
    for (int i = 0; i < app.m_Settings.GetSmileyCount(); ++i) {
        const std::string& picture = app.m_Settings.GetSmiley(i)->pictureName;
        EXPECT_NE(app.m_pSkinSmileys->GetBitmap(picture), nullptr) << picture;
    }
    ASSERT_NE(app.m_pAvatarStore, nullptr);
    EXPECT_EQ(app.m_pAvatarStore->GetCount(), 12);
    for (int i = 0; i < app.m_pAvatarStore->GetCount(); ++i) {
        EXPECT_NE(app.m_pAvatarStore->GetSmall(i), nullptr) << i;
        EXPECT_NE(app.m_pAvatarStore->GetLarge(i), nullptr) << i;
    }
    EXPECT_EQ(game.Effects().m_loadedId, 192u);
    ASSERT_NE(app.m_pSplash, nullptr);
    EXPECT_EQ(app.GetCurrentScreenObject(), app.m_pSplash);
    EXPECT_EQ(app.m_pSplash->GetProgress(), 100);
    game.Close();
    // The avatar store's file is there after the first run, empty.
    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size(game.Root().Root() + "/My Documents/Kuvoavatar.storage", error), 0u);
}

TEST(GameAppStart, TheSplashHandsOverToTheMainMenuAfterFiveSecondsOrAtAKey)
{
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey);
        CGameFixture game;
        ASSERT_TRUE(game.Start());
        game.Harness().AdvanceTime(1000);
        ASSERT_NE(game.App().m_pSplash, nullptr);
        // The volume keys never leave the splash.
        game.Harness().PressKey(117);
        ASSERT_NE(game.App().m_pSplash, nullptr);
        if (byKey) {
            game.Harness().PressKey(13);
        } else {
            game.Harness().AdvanceTime(4100);
        }
        EXPECT_EQ(game.App().m_pSplash, nullptr);
        ASSERT_NE(game.App().m_pMainMenu, nullptr);
        EXPECT_EQ(game.App().GetCurrentScreenObject(), game.App().m_pMainMenu);
        game.Close();
    }
}

TEST(GameAppStart, TheOrientationFollowsTheDisplayRotation)
{
    struct Case {
        DWORD angle;
        int orientation;
    };
    for (const Case& c : {Case{0, 1}, Case{90, 1}, Case{270, 2}}) {
        SCOPED_TRACE(c.angle);
        CGameFixture game;
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"System\\GDI\\Rotation", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExW(key, u"Angle", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.angle), sizeof c.angle);
        RegCloseKey(key);
        KtCreateParams params;
        game.App().GetCreateParams(&params);
        EXPECT_EQ(params.orientation, c.orientation);
        EXPECT_EQ(std::u16string(params.title), u"Kuvo");
        EXPECT_EQ(std::u16string(params.windowClass), u"Kuvo_Velnor.");
        EXPECT_EQ(params.width, 320);
        EXPECT_EQ(params.height, 240);
        EXPECT_FALSE(params.allowMultipleInstances);
    }
}

}  // namespace

// Closing at the table (as a close request or a signal does): the game's exit deletes the table
// screen and its match while the skins and everything else it shows are still there, and writes
// the settings.
TEST(GameAppExit, ClosingAtTheTableEndsTheTableBeforeWhatItShows)
{
    CGameFixture game;
    ASSERT_TRUE(game.Start());
    game.RunToMainMenu();
    CTestGameApp& app = game.App();
    app.m_bAimHint = 0;
    CKtControl* button = app.m_pMainMenu->FindChild(CMainMenuScreen::ID_STANDALONE);
    ASSERT_NE(button, nullptr);
    POINT at{};
    button->GetScreenPos(&at);
    TapAt(game.Harness(), at, button->GetWidth(), button->GetHeight());
    ASSERT_NE(app.m_pBoard, nullptr);
    ASSERT_EQ(app.GetCurrentScreenObject(), app.m_pBoard);
    game.Close();
    EXPECT_EQ(app.GetCurrentScreenObject(), nullptr);
    EXPECT_EQ(app.m_pBoard, nullptr);
    EXPECT_EQ(app.m_pGame, nullptr);
    OptionsRecord saved;
    ReadOptionsRecord(ReadGameValue(kOptionsValue), saved);
    EXPECT_EQ(saved.aimHint, 0);
}

// Deactivated (the window minimised) the game draws nothing; activated again it shows the current
// picture at once, without waiting for a tap.
TEST(GameAppFocus, ActivationShowsTheCurrentPictureAtOnce)
{
    CGameFixture game;
    ASSERT_TRUE(game.Start());
    game.RunToMainMenu();
    CHeadlessHarness& harness = game.Harness();
    harness.RunUntilIdle();
    const std::vector<std::uint16_t> menu = harness.FrameBuffer();

    harness.SetFocus(false);
    EXPECT_TRUE(game.App().IsSuspended());
    EXPECT_TRUE(harness.Backend().IsWindowMinimised());
    const int presentsWhileAway = harness.Backend().PresentCount();
    harness.AdvanceTime(2000);
    EXPECT_EQ(harness.Backend().PresentCount(), presentsWhileAway);

    harness.SetFocus(true);
    EXPECT_FALSE(game.App().IsSuspended());
    EXPECT_FALSE(harness.Backend().IsWindowMinimised());
    EXPECT_GT(harness.Backend().PresentCount(), presentsWhileAway);
    EXPECT_EQ(harness.FrameBuffer(), menu);
    game.Close();
}

namespace {

// What the desktop window shows of the running game: on every device the menu stands upright, as
// the player holding the device sees it (the portrait display's frame holds it turned).
TEST(GameAppDisplay, TheWindowShowsTheMenuUprightOnEveryDevice)
{
    for (const char* name : {"landscape", "portrait"}) {
        SCOPED_TRACE(name);
        SetDeviceProfileForTesting(FindDeviceProfile(name));
        {
            CGameFixture game;
            game.Harness().Backend().KeepView();
            ASSERT_TRUE(game.Start());
            game.RunToMainMenu();
            game.Harness().RunUntilIdle();
            CSurface* logical = GetAppCanvas()->GetSurface();
            ASSERT_EQ(logical->GetWidth(), 320);
            ASSERT_EQ(game.Harness().Backend().ViewWidth(), 640);
            ASSERT_EQ(game.Harness().Backend().ViewHeight(), 480);
            const std::vector<std::uint32_t> view = game.Harness().Backend().View();
            int differing = 0;
            for (int y = 0; y < 240; y += 7)
                for (int x = 0; x < 320; x += 7) {
                    const COLORREF c = logical->GetPixel(x, y);
                    const std::uint32_t expected = ((c & 0xF8) << 16) | (((c >> 8) & 0xFC) << 8) | ((c >> 16) & 0xF8);
                    differing += view[static_cast<std::size_t>(2 * y) * 640 + static_cast<std::size_t>(2 * x)] != expected ? 1 : 0;
                }
            EXPECT_EQ(differing, 0);
            game.Close();
        }
        SetDeviceProfileForTesting(nullptr);
    }
}

}  // namespace
