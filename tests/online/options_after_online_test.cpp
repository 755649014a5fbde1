// The stand-alone choices after online play: the player sits at a table of the loopback server
// whose game type and turn timer differ from the stand-alone ones, leaves it, goes back to the main
// menu and opens Options there, then starts a game against the computer.
#include "engine/billiard_game.h"
#include "engine/game_params.h"
#include "framework/app/app_globals.h"
#include "framework/controls/check_box.h"
#include "framework/widgets/layer.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/menu/main_menu_screen.h"
#include "game/options/options_screen.h"
#include "game/table/game_board_screen.h"
#include "game/table/game_toolbar.h"
#include "online/join_screen.h"
#include "tests/game/support/game_fixture.h"
#include "tests/online/support/online_game.h"

#include <gtest/gtest.h>

namespace {

// What the options screen showed when it came up.
struct SShownOptions {
    bool eightTicked = false;
    bool nineTicked = false;
    bool typesEnabled = false;
    bool beginnerShown = false;
    bool advancedShown = false;
    bool levelArrowsEnabled = false;
};

// Opens Options from the main menu's button, notes what it shows and leaves it with Back.
SShownOptions OpenOptionsFromMenu(COnlineGame& online)
{
    SShownOptions shown;
    bool noted = false;
    PollLater([&] {
        COptionsScreen* options = nullptr;
        for (CKtObject* screen = online.App().GetCurrentScreenObject(); screen != nullptr && options == nullptr;
             screen = screen->GetOverlayObject())
            options = dynamic_cast<COptionsScreen*>(screen);
        if (options == nullptr) return false;
        auto ticked = [&](int id) { return static_cast<CKtCheckBox*>(options->FindChild(id))->IsChecked(); };
        auto enabled = [&](int id) { return !options->FindChild(id)->IsDisabled(); };
        shown.eightTicked = ticked(COptionsScreen::ID_EIGHT_BALL);
        shown.nineTicked = ticked(COptionsScreen::ID_NINE_BALL);
        shown.typesEnabled = enabled(COptionsScreen::ID_EIGHT_BALL) && enabled(COptionsScreen::ID_NINE_BALL);
        shown.beginnerShown = options->FindLayer(COptionsScreen::ID_BEGINNER)->IsVisible();
        shown.advancedShown = options->FindLayer(COptionsScreen::ID_ADVANCED)->IsVisible();
        shown.levelArrowsEnabled = enabled(COptionsScreen::ID_LEVEL_LEFT) && enabled(COptionsScreen::ID_LEVEL_RIGHT);
        noted = true;
        options->OnBack();
        return true;
    });
    static_cast<CMainMenuScreen*>(online.App().m_pMainMenu)->OpenOptions();
    EXPECT_TRUE(noted) << "the options screen did not come up";
    return shown;
}

// Leaves the table through its menu, answering the question with Yes.
void LeaveTable(COnlineGame& online, CGameBoardScreen& board)
{
    PollLater([&online] {
        CMessageBox* box = ShownMessageBox(online.App());
        if (box == nullptr) return false;
        box->EndModal(IDYES);
        return true;
    });
    board.OnToolbarCommand(CGameToolBar::CMD_LEAVE);
}

}  // namespace

TEST(OptionsAfterOnlinePlay, ShowTheStandaloneChoicesAndTheComputerGameKeepsThem)
{
    // Stand-alone: 8-ball against the advanced computer. Online: a 9-ball table with a 30 s timer.
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    CGameApp& app = online.App();
    app.m_Settings.SetNineBall(0);
    app.m_nAiLevel = 1;
    AnswerNoTableBox(app);
    CJoinScreen* lobby = online.EnterLobbyAsGuest();
    ASSERT_NE(lobby, nullptr);
    lobby->m_nCreateGame = 9;
    lobby->m_nCreateTimer = 30;
    ASSERT_EQ(lobby->CreateTable(), 1);
    auto* board = dynamic_cast<CGameBoardScreen*>(app.m_pBoard);
    ASSERT_NE(board, nullptr);
    ASSERT_FALSE(board->Game()->IsEightBall());

    AnswerNoTableBox(app);  // The lobby the player comes back to is empty again.
    LeaveTable(online, *board);
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return app.GetCurrentScreenObject() == app.m_pJoinScreen; }));
    CKtControl* back = app.m_pJoinScreen->FindChild(CJoinScreen::ID_BACK);
    ASSERT_NE(back, nullptr);
    POINT backAt;
    back->GetScreenPos(&backAt);
    TapAt(online.fixture.Harness(), backAt, back->GetWidth(), back->GetHeight());
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return app.GetCurrentScreenObject() == app.m_pMainMenu; }));

    const SShownOptions shown = OpenOptionsFromMenu(online);
    EXPECT_TRUE(shown.eightTicked);
    EXPECT_FALSE(shown.nineTicked);
    EXPECT_TRUE(shown.typesEnabled);
    EXPECT_FALSE(shown.beginnerShown);
    EXPECT_TRUE(shown.advancedShown);
    EXPECT_TRUE(shown.levelArrowsEnabled);

    // The game against the computer is the stand-alone one, not the online table's.
    static_cast<CMainMenuScreen*>(app.m_pMainMenu)->StartStandalone();
    ASSERT_NE(app.m_pGame, nullptr);
    EXPECT_EQ(app.m_pGame->Mode(), kModeComputer);
    EXPECT_TRUE(app.m_pGame->IsEightBall());
    EXPECT_EQ(app.m_pGame->Params().turnTimeLimit, 0);
    online.Close();
}
