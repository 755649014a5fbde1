// The table screen playing stand-alone against the computer on the headless device: drawing the
// table, aiming, placing the cue ball, shooting, the computer's turns, and the game's end.
#include "engine/match_state.h"
#include "framework/app/app_globals.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/render/surface.h"
#include "framework/fonts/strip_font.h"
#include "game/stats/info_wnd.h"
#include "game/table/game_board_screen.h"
#include "game/table/game_toolbar.h"
#include "game/table/power_bar.h"
#include "tests/game/support/run_deadline.h"
#include "tests/game/support/table_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kShootX = 239;
constexpr int kShootY = 221;

bool ShotTimerArmed(CTableFixture& fixture) { return fixture.App().AppTimers().contains(1); }

// Runs until the local player may shoot again, or the game has gone back to the main menu.
bool RunUntilLocalTurn(CTableFixture& fixture, const CRunDeadline& deadline)
{
    return fixture.Harness().RunUntil(
        [&] {
            CGameBoardScreen* board = fixture.Board();
            return deadline.Passed() || fixture.Shell().mainMenuShown > 0 ||
                (board->Game()->AllBallsAtRest() && !ShotTimerArmed(fixture) && g_match.player1 && g_match.player1->myTurn);
        },
        600000);
}

TEST(TableScreen, DrawsTheRackWithTheStickAndTheStatusOnTheFirstTurn)
{
    CTableFixture fixture;
    CGameBoardScreen& board = fixture.StartGame();
    ASSERT_NE(board.Game(), nullptr);
    EXPECT_EQ(board.StatusLine1(), u"Your turn. Ball in hand.");
    EXPECT_EQ(board.StatusLine2(), u"  ");
    EXPECT_TRUE(board.CueStick().IsVisible());
    // The cue ball is drawn over the table: its centre differs from the back buffer's table there.
    const CBall& cue = g_match.balls[0];
    const int cx = static_cast<int>(cue.x);
    const int cy = static_cast<int>(cue.y);
    EXPECT_NE(fixture.Pixel(cx, cy), [&] {
        const COLORREF c = board.BackBuffer()->GetSurface()->GetPixel(cx, cy);
        return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }());
    // Power 0: Shoot is disabled until the bar reaches 4.
    auto* shoot = static_cast<CKtButton*>(board.FindChild(CGameBoardScreen::ID_SHOOT));
    EXPECT_TRUE(shoot->IsDisabled());
    fixture.Harness().Tap(CPowerBar::kLeft + 3, 220);
    EXPECT_TRUE(shoot->IsDisabled());
    fixture.Harness().Tap(CPowerBar::kLeft + 4, 220);
    EXPECT_FALSE(shoot->IsDisabled());
}

TEST(TableScreen, AimsWithTheStylusButKeepsTheAngleOverAPocket)
{
    CTableFixture fixture;
    CGameBoardScreen& board = fixture.StartGame();
    const CBall& cue = g_match.balls[0];
    // Below the cue ball: the stick turns there.
    fixture.Harness().Tap(static_cast<int>(cue.x), static_cast<int>(cue.y) + 40);
    const float aimed = board.CueStick().Angle();
    EXPECT_NEAR(std::abs(aimed), 3.14159f / 2, 0.05f);
    // A press inside a pocket's rectangle leaves the angle.
    const CPocket& pocket = g_match.pockets[0];
    fixture.Harness().Tap(static_cast<int>(pocket.x), static_cast<int>(pocket.y));
    EXPECT_FLOAT_EQ(board.CueStick().Angle(), aimed);
    // The arrows turn by 0.0174 rad a click.
    fixture.Harness().Tap(255, 220);
    EXPECT_NEAR(board.CueStick().Angle(), aimed + 0.0174f, 1e-5f);
}

TEST(TableScreen, DragsTheCueBallInTheKitchenAndNeverLeavesItOnABall)
{
    CTableFixture fixture;
    CGameBoardScreen& board = fixture.StartGame();
    CBall& cue = g_match.balls[0];
    ASSERT_TRUE(g_match.ballInHand);
    const int x0 = static_cast<int>(cue.x);
    const int y0 = static_cast<int>(cue.y);
    fixture.Harness().PenDown(x0, y0);
    EXPECT_TRUE(board.IsDragging());
    fixture.Harness().PenMove(60, 50);
    EXPECT_FLOAT_EQ(cue.x, 60.0f);
    EXPECT_FALSE(board.CueStick().IsVisible());
    // Past the kitchen's line (x 90 while moving) the ball stays.
    fixture.Harness().PenMove(95, 50);
    EXPECT_FLOAT_EQ(cue.x, 60.0f);
    fixture.Harness().PenUp(95, 50);
    EXPECT_FALSE(board.IsDragging());
    EXPECT_FLOAT_EQ(cue.x, 60.0f);
    EXPECT_TRUE(board.CueStick().IsVisible());

    // Moved onto an object ball, then released off the table: back to the last free spot.
    CBall& object = g_match.balls[1];
    object.x = 70.0f;
    object.y = 100.0f;
    fixture.Harness().PenDown(60, 50);
    fixture.Harness().PenMove(50, 60);
    fixture.Harness().PenMove(70, 100);
    EXPECT_FLOAT_EQ(cue.x, 70.0f);
    fixture.Harness().PenUp(10, 200);
    EXPECT_FLOAT_EQ(cue.x, 50.0f);
    EXPECT_FLOAT_EQ(cue.y, 60.0f);
}

TEST(TableScreen, AShotThatEndsUnderTheOptionsScreenWaitsForItsRules)
{
    CTableFixture fixture;
    CGameBoardScreen& board = fixture.StartGame();
    board.PowerBar()->SetLevel(40);
    ASSERT_EQ(board.OnShoot(), 1);
    struct CCover : CKtScreen {
        CCover(CKtObject* parent) : CKtScreen(99, 0, 0, 320, 240, parent) {}
        LRESULT OnMessage(CKtApp*, UINT, WPARAM, LPARAM, int*) override { return 0; }
    } cover(&board);
    board.SetOverlay(&cover);
    CGameBoardScreen::OnShotTimer(&fixture.App(), 1, 0);
    EXPECT_FALSE(board.RulesDone());
    EXPECT_EQ(g_match.gamePhase, 1);
    board.SetOverlay(nullptr);
}

TEST(TableScreen, PlaysWholeGamesAgainstTheComputerAndGoesBackToTheMainMenu)
{
    for (const enGameType type : {kGameEightBall, kGameNineBall}) {
        SCOPED_TRACE(type);
        CTableFixture fixture;
        fixture.Shell().m_hint = true;  // The aim hint aims every local shot after the break.
        fixture.Shell().m_aiLevel = 1;
        CGameBoardScreen& board = fixture.StartGame(type);
        int rounds = 0;
        // Any group choice: stripes; the play-again panel: first Yes, then No.
        fixture.AnswerBoxesWith([&](int) { return ++rounds == 1 ? 6 : 7; });
        fixture.Harness().Tap(CPowerBar::kLeft + 80, 220);
        // Two games take about three minutes of game time, and a second of real time.
        const CRunDeadline deadline(std::chrono::minutes(20), std::chrono::seconds(120));
        int shots = 0;
        while (fixture.Shell().mainMenuShown == 0 && shots < 400 && !deadline.Passed()) {
            ASSERT_TRUE(RunUntilLocalTurn(fixture, deadline)) << fixture.Harness().LastFailure();
            if (deadline.Passed() || fixture.Shell().mainMenuShown > 0) break;
            ASSERT_EQ(board.Game()->Frames().capacity(), 0u) << "no recording is kept between shots";
            const CBall& cue = g_match.balls[0];
            if (!cue.onTable) fixture.Harness().Tap(60, 60);  // A scratch: the press places the cue ball.
            if (!board.CueStick().IsVisible()) {
                // Ball in hand: a press and release on the cue ball shows the stick again.
                fixture.Harness().Tap(static_cast<int>(cue.x), static_cast<int>(cue.y));
            }
            if (board.PowerBar()->Level() < 4) fixture.Harness().Tap(CPowerBar::kLeft + 60, 220);
            fixture.Harness().Tap(kShootX, kShootY);
            ++shots;
        }
        ASSERT_FALSE(deadline.Passed()) << deadline.Why() << " (" << shots << " shots)";
        EXPECT_EQ(fixture.Shell().mainMenuShown, 1);
        ASSERT_EQ(fixture.Shell().games.size(), 2u);
        EXPECT_EQ(fixture.Shell().games[0].level, 1);
        EXPECT_FALSE(board.IsShown());
    }
}

}  // namespace

namespace {

TEST(TableScreen, OnTheEightTheOwnTurnAsksForAPocketWhetherOrNotOneIsMarked)
{
    CTableFixture fixture;
    CGameBoardScreen& board = fixture.StartGame();
    constexpr std::int32_t kMarked = 1;  // The top middle pocket, where a game's call starts.
    constexpr std::int32_t kUnmarked = 200;
    struct Case {
        bool onEight;
        std::int32_t calledPocket;
        bool ballInHand;
        bool ownTurn;
        const char16_t* line1;
    };
    const Case cases[] = {
        {true, kMarked, true, true, u"Ball in hand. Call a pocket."},
        {true, kUnmarked, true, true, u"Ball in hand. Call a pocket."},
        {true, kMarked, false, true, u"Please call a pocket."},
        {true, kUnmarked, false, true, u"Please call a pocket."},
        // Told while the other player still has the turn (its foul, before the turn passes): the
        // line is the turn's own.
        {true, kMarked, true, false, u"Your turn. Ball in hand."},
        {true, kUnmarked, true, false, u"Your turn. Ball in hand."},
        {true, kMarked, false, false, u"Your turn."},
        {true, kUnmarked, false, false, u"Your turn."},
        {false, kMarked, true, true, u"Your turn. Ball in hand."},
        {false, kUnmarked, true, true, u"Your turn. Ball in hand."},
        {false, kMarked, false, true, u"Your turn."},
        {false, kUnmarked, false, true, u"Your turn."},
        {false, kMarked, true, false, u"Your turn. Ball in hand."},
        {false, kUnmarked, true, false, u"Your turn. Ball in hand."},
        {false, kMarked, false, false, u"Your turn."},
        {false, kUnmarked, false, false, u"Your turn."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "on the 8 " << c.onEight << ", pocket " << c.calledPocket << ", ball in hand "
                                        << c.ballInHand << ", own turn " << c.ownTurn);
        g_match.player1->target = c.onEight ? 4 : 0;
        g_match.player1->myTurn = c.ownTurn;
        g_match.player2->myTurn = !c.ownTurn;
        g_match.calledPocket = c.calledPocket;
        board.SetStatus(c.ballInHand ? 36 : 41, 44, false);
        EXPECT_EQ(board.StatusLine1(), c.line1);
        EXPECT_EQ(board.StatusLine2(), u"  ");
    }
    // Other lines are never replaced, and against the computer nobody is waited for.
    g_match.player1->target = 4;
    g_match.player1->myTurn = true;
    g_match.calledPocket = kMarked;
    for (const std::int32_t id1 : {38, 39, 37}) {
        board.SetStatus(id1, 42, false);
        EXPECT_NE(board.StatusLine1(), u"Please call a pocket.") << id1;
        EXPECT_NE(board.StatusLine1(), u"Ball in hand. Call a pocket.") << id1;
        EXPECT_EQ(board.StatusLine2(), u"  ") << id1;
    }
}

TEST(TableScreen, WhenTheComputerScratchesAPlayerOnTheEightIsAskedToCallAPocketAndATapMovesTheArrow)
{
    CTableFixture fixture;
    CGameBoardScreen& board = fixture.StartGame();
    // Groups decided, the player's all down: the player is on the 8, the game's call stands at
    // the top middle pocket, and the computer shoots and loses the cue ball.
    CMatchState& state = g_match;
    state.gamePhase = 1;
    state.groupsDecided = true;
    state.onEightBall = true;
    state.player1->target = 4;
    state.player2->target = 1;
    for (CBall& ball : state.balls)
        if (ball.kind == 0) ball.onTable = false;
    ASSERT_EQ(state.calledPocket, 1);
    state.player1->myTurn = false;
    state.player2->myTurn = true;
    // As a shot starts.
    state.ballInHand = false;
    state.cueBallPlaced = false;
    // The cue ball dropped, as the pocket takes it.
    state.balls[0].onTable = false;
    state.scratch = true;
    state.legalFirstContact = false;
    board.Game()->EndOfShot();
    ASSERT_TRUE(state.player1->myTurn);
    EXPECT_TRUE(state.ballInHand);
    EXPECT_EQ(board.StatusLine1(), u"Ball in hand. Call a pocket.");
    EXPECT_EQ(board.StatusLine2(), u"  ");

    // Drawn: ink over the back buffer's background in line 1's box, and the arrow at the call.
    board.Draw(fixture.Canvas());
    auto inkIn = [&](int left, int top, int right, int bottom) {
        int inked = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const COLORREF c = board.BackBuffer()->GetSurface()->GetPixel(x, y);
                inked += fixture.Pixel(x, y) != (((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
            }
        return inked;
    };
    EXPECT_GT(inkIn(40, 158, 140, 168), 20);

    // A tap on a pocket calls it; the line keeps asking until the shot.
    const CPocket& bottomRight = state.pockets[4];
    fixture.Harness().Tap(static_cast<int>(bottomRight.x), static_cast<int>(bottomRight.y));
    EXPECT_EQ(state.calledPocket, 4);
    EXPECT_EQ(board.StatusLine1(), u"Ball in hand. Call a pocket.");
}

TEST(TableScreen, AScratchPutsTheCueBallWhereThePenPresses)
{
    CTableFixture fixture;
    fixture.StartGame();
    g_match.gamePhase = 1;
    g_match.ballInHand = false;
    g_match.scratch = true;
    g_match.balls[0].onTable = false;
    // Not on the rail below the table, nor on an object ball.
    fixture.Harness().Tap(150, 200);
    const CBall& object = g_match.balls[1];
    fixture.Harness().Tap(static_cast<int>(object.x), static_cast<int>(object.y));
    EXPECT_FALSE(g_match.balls[0].onTable);
    EXPECT_TRUE(g_match.scratch);
    fixture.Harness().Tap(150, 120);
    EXPECT_TRUE(g_match.balls[0].onTable);
    EXPECT_FLOAT_EQ(g_match.balls[0].x, 150.0f);
    EXPECT_FLOAT_EQ(g_match.balls[0].y, 120.0f);
    EXPECT_FALSE(g_match.scratch);
    EXPECT_TRUE(g_match.cueBallPlaced);
}

TEST(TableScreen, ToolbarTogglesSoundAndHintAndSwallowsTableTaps)
{
    CTableFixture fixture;
    CGameBoardScreen& board = fixture.StartGame();
    fixture.Harness().Tap(10, 48);  // The menu tab.
    ASSERT_TRUE(board.IsToolbarShown());
    const float angle = board.CueStick().Angle();
    fixture.Harness().Tap(200, 120);  // On the table: swallowed while the menu is open.
    EXPECT_FLOAT_EQ(board.CueStick().Angle(), angle);
    fixture.Harness().Tap(40, 58 + 4 * 13);  // Sound, the fifth row of the stand-alone column.
    EXPECT_TRUE(fixture.Shell().m_sound);
    EXPECT_FALSE(board.IsToolbarShown());
    fixture.Harness().Tap(10, 48);
    fixture.Harness().Tap(40, 58 + 3 * 13);  // Aim hint.
    EXPECT_TRUE(fixture.Shell().m_hint);
    fixture.Harness().Tap(10, 48);
    fixture.Harness().Tap(40, 58 + 13);  // Options: run, then the toolbar closes.
    EXPECT_EQ(fixture.Shell().optionsRun, 1);
    EXPECT_FALSE(board.IsToolbarShown());
}

TEST(TableScreen, ATickedMenuCheckBoxLeavesNothingOnTheTable)
{
    // The check box is ticked by the same tap that closes the menu: once closed, the screen must be
    // what a full redraw of the table shows, with no box left painted on the cloth.
    struct Case {
        const char* name;
        int checkId;
    };
    for (const Case c : {Case{"sound", 15}, Case{"aim hint", 16}}) {
        SCOPED_TRACE(c.name);
        CTableFixture fixture;
        CGameBoardScreen& board = fixture.StartGame();
        fixture.Harness().Tap(10, 48);  // The menu tab.
        ASSERT_TRUE(board.IsToolbarShown());
        const CKtControl* check = board.Toolbar()->FindChild(c.checkId);
        ASSERT_NE(check, nullptr);
        POINT at{};
        check->GetScreenPos(&at);
        fixture.Harness().Tap(at.x + check->GetWidth() / 2, at.y + check->GetHeight() / 2);
        ASSERT_FALSE(board.IsToolbarShown());
        std::vector<std::uint32_t> shown;
        for (int y = at.y; y < at.y + check->GetHeight(); ++y)
            for (int x = at.x; x < at.x + check->GetWidth(); ++x) shown.push_back(fixture.Pixel(x, y));
        board.Draw(fixture.Canvas());
        int differing = 0;
        std::size_t i = 0;
        for (int y = at.y; y < at.y + check->GetHeight(); ++y)
            for (int x = at.x; x < at.x + check->GetWidth(); ++x) differing += shown[i++] != fixture.Pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(TableScreen, WinningRecordsTheLevelAndTheWinnerBreaksWithTheBallInHand)
{
    CTableFixture fixture;
    fixture.Shell().m_aiLevel = 1;
    CGameBoardScreen& board = fixture.StartGame();
    fixture.AnswerBoxesWith([](int) { return 6; });  // Play again.
    board.SetLastWinner(1);
    board.OnGameWon();
    ASSERT_EQ(fixture.Shell().games.size(), 1u);
    EXPECT_TRUE(fixture.Shell().games[0].localWon);
    EXPECT_EQ(fixture.Shell().games[0].level, 1);
    EXPECT_EQ(g_match.gamePhase, 0);
    EXPECT_TRUE(g_match.player1->myTurn);
    EXPECT_TRUE(g_match.ballInHand);
    EXPECT_FALSE(fixture.App().AppTimers().contains(CGameBoardScreen::kShotTimerId));
    EXPECT_EQ(fixture.Shell().mainMenuShown, 0);
}

TEST(TableScreen, AfterALossAndPlayAgainTheComputerBreaksAtOnce)
{
    CTableFixture fixture;
    CGameBoardScreen& board = fixture.StartGame();
    fixture.AnswerBoxesWith([](int) { return 6; });
    board.SetLastWinner(0);
    board.OnGameLost();
    ASSERT_EQ(fixture.Shell().games.size(), 1u);
    EXPECT_FALSE(fixture.Shell().games[0].localWon);
    EXPECT_TRUE(g_match.player2->myTurn);
    EXPECT_TRUE(g_match.player2->shooter);
    EXPECT_EQ(g_match.gamePhase, 1);
    EXPECT_FALSE(g_match.balls[0].atRest);
    EXPECT_TRUE(fixture.App().AppTimers().contains(CGameBoardScreen::kShotTimerId));
}

TEST(TableScreen, AnsweringNoAtTheGameEndGoesBackToTheMainMenu)
{
    CTableFixture fixture;
    CGameBoardScreen& board = fixture.StartGame();
    fixture.AnswerBoxesWith([](int) { return 7; });
    board.SetLastWinner(1);
    board.OnGameWon();
    EXPECT_EQ(fixture.Shell().mainMenuShown, 1);
    EXPECT_FALSE(board.IsShown());
    EXPECT_EQ(board.StatusLine1(), u"Game Over.");
}

}  // namespace

namespace {

TEST(TableScreen, InformationPopupsBlockTheShotUntilTheirOkCloses)
{
    CTableFixture fixture;
    CGameBoardScreen& board = fixture.StartGame();
    board.PowerBar()->SetLevel(50);
    fixture.Harness().Tap(290, 208);  // The right avatar: the computer's player view.
    ASSERT_TRUE(board.PlayerPopup()->IsVisible());
    EXPECT_EQ(board.OnShoot(), 0);
    auto* shoot = static_cast<CKtButton*>(board.FindChild(CGameBoardScreen::ID_SHOOT));
    EXPECT_TRUE(shoot->IsDisabled());
    CKtControl* ok = board.PlayerPopup()->FindChild(CInfoWnd::ID_OK);
    ASSERT_NE(ok, nullptr);
    POINT at{};
    ok->GetScreenPos(&at);
    fixture.Harness().Tap(at.x + ok->GetWidth() / 2, at.y + ok->GetHeight() / 2);
    EXPECT_FALSE(board.PlayerPopup()->IsVisible());
    EXPECT_FALSE(shoot->IsDisabled());

    // The toolbar's table info opens the table view.
    fixture.Harness().Tap(10, 48);
    fixture.Harness().Tap(40, 58 + 2 * 13);
    EXPECT_TRUE(board.TablePopup()->IsVisible());
    EXPECT_FALSE(board.IsToolbarShown());
}

}  // namespace

namespace {

TEST(TableScreen, TheStandAloneNamesFitTheirBoxes)
{
    CTableFixture fixture;
    CKtSkinData& skin = fixture.Shell().m_skin;
    COLORREF key = 0;
    skin.GetColorKey("ABC", &key);
    CKtStripFont font(skin.GetBitmap("ABC"), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890,'?()!-/;:+=. ",
        0x00FC00, key, kKtAbcStripCells);
    for (const char* name : {"You", "Device"}) {
        int width = 0;
        for (const char* c = name; *c != 0; ++c) {
            RECT glyph{};
            ASSERT_TRUE(font.GetCharRect(static_cast<BYTE>(*c), &glyph));
            width += glyph.right - glyph.left;
        }
        EXPECT_LE(width, 315 - 273) << name;
    }
}

}  // namespace
