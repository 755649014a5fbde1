// A whole stand-alone game as a player plays it, on the virtual clock: the game type and the
// computer's level are chosen on the Options screen from the main menu, "Play the device" opens the
// table, the player shoots with the power bar and GO (placing the cue ball after a scratch) until
// someone wins, declines the next game and is back at the main menu with the result counted for
// that level.
#include "engine/match_state.h"
#include "game/app/screen_factories.h"
#include "game/menu/main_menu_screen.h"
#include "game/options/options_screen.h"
#include "game/stats/player_stats.h"
#include "game/table/game_board_screen.h"
#include "game/table/power_bar.h"
#include "game/table/table_shell.h"
#include "framework/controls/check_box.h"
#include "game/app/message_box.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/run_deadline.h"
#include "tests/game/support/table_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr int kShootX = 239;
constexpr int kShootY = 221;

void TapChild(CHeadlessHarness& harness, CKtScreen* screen, int id)
{
    ASSERT_NE(screen, nullptr);
    CKtControl* child = screen->FindChild(id);
    ASSERT_NE(child, nullptr) << "control " << id;
    POINT at{};
    child->GetScreenPos(&at);
    TapAt(harness, at, child->GetWidth(), child->GetHeight());
}

PlayerStats StoredStats()
{
    PlayerStats stats;
    ReadPlayerStats(ReadGameValue(kPlayerStatsValue), stats);
    return stats;
}

TEST(StandaloneGameFromMenu, PlaysWholeGamesChosenInOptionsAndCountsThemForTheLevel)
{
    struct Case {
        const char* name;
        int typeCheckBox;  // Options' check box of the game type.
        int levelArrow;    // Options' arrow that turns the level to the wanted one.
        BYTE nineBall;
        int level;
        int seatBefore;  // The own seat the last online table left behind (-1: the player watched).
    };
    const Case cases[] = {
        {"8-ball, Beginner", COptionsScreen::ID_EIGHT_BALL, COptionsScreen::ID_LEVEL_LEFT, 0, 0, 0},
        {"9-ball, Advanced", COptionsScreen::ID_NINE_BALL, COptionsScreen::ID_LEVEL_RIGHT, 1, 1, 0},
        {"8-ball, Beginner, after watching a table", COptionsScreen::ID_EIGHT_BALL, COptionsScreen::ID_LEVEL_LEFT, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameFixture game;
        ASSERT_TRUE(game.Start());
        game.RunToMainMenu();
        CGameApp& app = game.App();
        CHeadlessHarness& harness = game.Harness();
        ASSERT_EQ(ScreenFactories().createStandaloneTable, &CreateStandaloneTable);

        // Options (a modal screen): game type and level, then Back to the main menu.
        bool optionsShown = false;
        auto options = [&app] { return dynamic_cast<COptionsScreen*>(app.m_pMainMenu->GetOverlay()); };
        RunLater(100, [&] {
            optionsShown = options() != nullptr;
            ASSERT_TRUE(optionsShown);
            // The two type boxes are a pair: a tap on the checked one would choose the other game.
            auto* box = dynamic_cast<CKtCheckBox*>(options()->FindChild(c.typeCheckBox));
            ASSERT_NE(box, nullptr);
            if (!box->IsChecked()) TapChild(harness, options(), c.typeCheckBox);
        });
        RunLater(200, [&] {
            if (app.m_nAiLevel != c.level) TapChild(harness, options(), c.levelArrow);
        });
        RunLater(300, [&] { TapChild(harness, options(), COptionsScreen::ID_BACK); });
        TapChild(harness, app.m_pMainMenu, CMainMenuScreen::ID_OPTIONS);
        EXPECT_TRUE(optionsShown);
        harness.RunUntilIdle();
        ASSERT_EQ(app.GetCurrentScreenObject(), app.m_pMainMenu);
        EXPECT_EQ(app.m_Settings.GetNineBall(), c.nineBall);
        EXPECT_EQ(app.m_nAiLevel, c.level);
        const PlayerStats before = StoredStats();

        app.m_nOwnSeat = c.seatBefore;
        TapChild(harness, app.m_pMainMenu, CMainMenuScreen::ID_STANDALONE);
        auto* board = dynamic_cast<CGameBoardScreen*>(app.m_pBoard);
        ASSERT_NE(board, nullptr);
        ASSERT_EQ(app.GetCurrentScreenObject(), board);
        // The player plays from no seat, whatever seat the last online table left: the computer
        // takes its turns and the status lines are drawn.
        EXPECT_EQ(app.m_nOwnSeat, 0);
        EXPECT_EQ(board->Game()->Params().gameType, c.nineBall ? kGameNineBall : kGameEightBall);
        app.m_bAimHint = 1;  // The hint aims every shot after the break at a ball that may be hit.

        // Any group choice: stripes; at the game's end: No, no other game; a box that only tells
        // (a foul warning): OK.
        AnswerTableBoxesWith(app, [board](int) {
            const auto* box = dynamic_cast<const CMessageBox*>(board->GetOverlay());
            if (box != nullptr && (box->GetType() == MSGBOX_OK || box->GetType() == MSGBOX_OK_LONG)) return IDOK;
            return g_match.gamePhase == kPhaseOver ? IDNO : IDYES;
        });
        harness.Tap(CPowerBar::kLeft + 80, 220);
        // A game takes about two minutes of game time, and a second of real time (ten under the
        // sanitizers).
        const CRunDeadline deadline(std::chrono::minutes(10), std::chrono::seconds(120));
        int shots = 0;
        while (app.GetCurrentScreenObject() != app.m_pMainMenu && shots < 400 && !deadline.Passed()) {
            const bool ready = harness.RunUntil(
                [&] {
                    return deadline.Passed() || app.GetCurrentScreenObject() == app.m_pMainMenu ||
                        (board->Game()->AllBallsAtRest() && !app.AppTimers().contains(CGameBoardScreen::kShotTimerId) &&
                         g_match.player1 && g_match.player1->myTurn && g_match.gamePhase != kPhaseOver);
                },
                600000);
            ASSERT_TRUE(ready) << harness.LastFailure();
            if (deadline.Passed() || app.GetCurrentScreenObject() == app.m_pMainMenu) break;
            const CBall& cue = g_match.balls[0];
            if (!cue.onTable) harness.Tap(60, 60);  // After a scratch the press places the cue ball.
            if (!board->CueStick().IsVisible()) harness.Tap(static_cast<int>(cue.x), static_cast<int>(cue.y));
            if (board->PowerBar()->Level() < 4) harness.Tap(CPowerBar::kLeft + 60, 220);
            harness.Tap(kShootX, kShootY);
            ++shots;
        }
        StopAnsweringTableBoxes(app);
        ASSERT_FALSE(deadline.Passed()) << deadline.Why() << " (" << shots << " shots)";
        ASSERT_EQ(app.GetCurrentScreenObject(), app.m_pMainMenu) << shots << " shots";
        EXPECT_GT(shots, 0);

        // One game counted, for the level chosen in Options.
        const PlayerStats after = StoredStats();
        EXPECT_EQ(after.wins + after.losses, before.wins + before.losses + 1);
        const std::uint32_t levelGames = c.level == 1 ? after.advancedWins + after.advancedLosses
                                                      : after.beginnerWins + after.beginnerLosses;
        const std::uint32_t levelGamesBefore = c.level == 1 ? before.advancedWins + before.advancedLosses
                                                            : before.beginnerWins + before.beginnerLosses;
        EXPECT_EQ(levelGames, levelGamesBefore + 1);
        game.Close();
        EXPECT_EQ(app.m_pBoard, nullptr);
    }
}

}  // namespace
