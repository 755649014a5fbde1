// The table screen inside the whole game: the main menu's stand-alone button opens it with a new
// match, a shot and the computer's answer play on it, the toolbar goes back to the main menu and
// Resume returns to the same match; the game's exit frees the table screen and its match once.
#include "engine/match_state.h"
#include "framework/app/app_globals.h"
#include "game/app/screen_factories.h"
#include "game/menu/main_menu_screen.h"
#include "game/stats/info_wnd.h"
#include "game/stats/player_stats.h"
#include "game/table/table_shell.h"
#include "game/table/game_board_screen.h"
#include "game/table/power_bar.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/table_fixture.h"

#include <gtest/gtest.h>

namespace {

void TapChild(CHeadlessHarness& harness, CKtScreen* screen, int id)
{
    CKtControl* child = screen->FindChild(id);
    ASSERT_NE(child, nullptr);
    POINT at{};
    child->GetScreenPos(&at);
    harness.Tap(at.x + child->GetWidth() / 2, at.y + child->GetHeight() / 2);
}

TEST(TableFromMenu, PlaysAShotAndTheComputersAnswerAndResumesAfterTheMainMenu)
{
    CGameFixture game;
    ASSERT_TRUE(game.Start());
    game.RunToMainMenu();
    CGameApp& app = game.App();
    // The table registers itself with the main menu (naming it here links it into the tests).
    ASSERT_EQ(ScreenFactories().createStandaloneTable, &CreateStandaloneTable);
    app.m_bAimHint = 0;
    TapChild(game.Harness(), app.m_pMainMenu, CMainMenuScreen::ID_STANDALONE);
    auto* board = dynamic_cast<CGameBoardScreen*>(app.m_pBoard);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(app.GetCurrentScreenObject(), board);
    ASSERT_NE(app.m_pGame, nullptr);
    EXPECT_EQ(app.m_pGame, board->Game());

    // A group choice after the break: stripes.
    AnswerTableBoxesWith(app, [](int) { return 6; });
    // Full power along the rack, then the computer answers and it is the local turn again.
    game.Harness().Tap(CPowerBar::kLeft + 80, 220);
    TapChild(game.Harness(), board, CGameBoardScreen::ID_SHOOT);
    EXPECT_EQ(g_match.gamePhase, kPhaseInPlay);
    const bool ran = game.Harness().RunUntil(
        [&] {
            return board->Game()->AllBallsAtRest() && !app.AppTimers().contains(CGameBoardScreen::kShotTimerId) &&
                (g_match.player1->myTurn || g_match.gamePhase == kPhaseOver);
        },
        120000);
    ASSERT_TRUE(ran) << game.Harness().LastFailure();

    // Menu button, then the toolbar's main-menu command; Resume shows the same table again.
    TapChild(game.Harness(), board, CGameBoardScreen::ID_MENU);
    ASSERT_TRUE(board->IsToolbarShown());
    game.Harness().Tap(40, 58);
    EXPECT_EQ(app.GetCurrentScreenObject(), app.m_pMainMenu);
    EXPECT_FALSE(board->IsShown());
    EXPECT_FALSE(board->IsToolbarShown());
    TapChild(game.Harness(), app.m_pMainMenu, CMainMenuScreen::ID_RESUME);
    EXPECT_EQ(app.GetCurrentScreenObject(), board);
    EXPECT_EQ(app.m_pGame, board->Game());

    StopAnsweringTableBoxes(app);
    game.Close();
    EXPECT_EQ(app.m_pBoard, nullptr);
    EXPECT_EQ(app.m_pGame, nullptr);
}

TEST(TableFromMenu, ThePlayerPopupShowsTheStoredRecordAfterAGameAndATurn)
{
    CGameFixture game;
    ASSERT_TRUE(game.Start());
    game.RunToMainMenu();
    CGameApp& app = game.App();
    TapChild(game.Harness(), app.m_pMainMenu, CMainMenuScreen::ID_STANDALONE);
    auto* board = dynamic_cast<CGameBoardScreen*>(app.m_pBoard);
    ASSERT_NE(board, nullptr);

    // A won game, played on: the stored record and the popup's figures agree at once.
    AnswerTableBoxesWith(app, [](int) { return 6; });
    board->SetLastWinner(1);
    board->OnGameWon();
    StopAnsweringTableBoxes(app);
    PlayerStats stored;
    ReadPlayerStats(ReadGameValue(kPlayerStatsValue), stored);
    EXPECT_EQ(stored.wins, 1u);
    TapChild(game.Harness(), board, CGameBoardScreen::ID_LEFT_AVATAR_SPOT);
    ASSERT_TRUE(board->PlayerPopup()->IsVisible());
    EXPECT_EQ(board->PlayerPopup()->LabelText(CInfoWnd::ID_WINS), u"Wins  -  1");

    // A timed turn of 20 s goes into the stored average, which the popup shows too.
    board->OnInfoPopupCommand(board->PlayerPopup(), CInfoWnd::kClosedCode);
    board->CountTurnTime(20);
    ReadPlayerStats(ReadGameValue(kPlayerStatsValue), stored);
    EXPECT_EQ(stored.averageTurn, 20u);
    TapChild(game.Harness(), board, CGameBoardScreen::ID_LEFT_AVATAR_SPOT);
    EXPECT_EQ(board->PlayerPopup()->LabelText(CInfoWnd::ID_TURN_TIME), u"Turn Time  -  20 sec");
    game.Close();
}

}  // namespace
