// Two devices at a table of the loopback server: the other device leaves on its own turn, the free
// seat offers Play Bot in place of its picture, and the server's bot seated in the middle of the
// game plays the departed player's turn and its own, while the table keeps taking the player's input.
#include "engine/match_state.h"
#include "framework/app/app_globals.h"
#include "framework/canvas/canvas.h"
#include "framework/render/surface.h"
#include "framework/widgets/layer.h"
#include "game/app/game_app.h"
#include "game/table/game_board_screen.h"
#include "game/table/power_bar.h"
#include "online/join_screen.h"
#include "tests/online/support/online_game.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The right avatar's place as the back buffer keeps it.
std::vector<std::uint32_t> RightPlace(CGameBoardScreen& board)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 196; y < 222; y += 3)
        for (int x = 277; x < 312; x += 3)
            pixels.push_back(board.BackBuffer()->GetSurface()->GetPixel(x, y));
    return pixels;
}

// Runs the game, its timers on the virtual clock included, until the condition holds or the time
// (real, generous) runs out.
bool PlayUntil(COnlineGame& online, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        online.fixture.Harness().AdvanceTime(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace

TEST(FreeSeat, ABotSeatedMidGamePlaysItsTurnsAndTheTableKeepsTakingInput)
{
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    CGameApp& game = online.App();
    CGameBoardScreen* board = online.OpenOwnTable();
    ASSERT_NE(board, nullptr);
    CHeadlessHarness& harness = online.fixture.Harness();

    // The other device sits down; the player lets the turn pass to it.
    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other = online.SeatOtherDeviceAt(*board, otherLog);
    ASSERT_NE(other, nullptr);
    g_match.gamePhase = kPhaseInPlay;
    PostAppMessage(WM_TURN_TIMEOUT, 0, 0);
    harness.RunUntilIdle();
    ASSERT_TRUE(g_match.player2->myTurn);
    const std::vector<std::uint32_t> opponentPlace = RightPlace(*board);

    // It leaves on its own turn: the free seat shows Play Bot, not the departed player's picture.
    NetMessage leave(MSG_TABLE_COMMAND, 2);
    leave.GetChunks().AddText("1");
    other->Send(&leave);
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return !board->IsOpponentSeated(); }));
    const CKtLayer* playBot = board->FindLayer(CGameBoardScreen::ID_PLAY_BOT);
    ASSERT_NE(playBot, nullptr);
    EXPECT_TRUE(playBot->IsVisible());
    EXPECT_TRUE(board->FindChild(CGameBoardScreen::ID_PLAY_BOT)->IsVisible());
    EXPECT_FALSE(board->FindChild(CGameBoardScreen::ID_RIGHT_AVATAR)->IsVisible());
    EXPECT_NE(RightPlace(*board), opponentPlace);

    // A tap on the button seats the bot, which is asked for the departed player's turn and plays it.
    harness.Tap(294, 209);
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return board->IsOpponentSeated(); }));
    EXPECT_EQ(board->OpponentName(), u"Bot_");
    // Its shot moves the balls on this table (the rack stood untouched so far).
    std::vector<std::pair<float, float>> rack;
    for (const CBall& ball : g_match.balls)
        rack.emplace_back(ball.x, ball.y);
    ASSERT_TRUE(PlayUntil(online, [&] {
        for (std::size_t i = 0; i < rack.size(); ++i)
            if (g_match.balls[i].x != rack[i].first || g_match.balls[i].y != rack[i].second) return true;
        return false;
    }));

    // The bot plays until the turn comes back; then the player's shot goes as ever.
    ASSERT_TRUE(PlayUntil(online, [&] {
        return (g_match.player1->myTurn && board->Game()->AllBallsAtRest() && !game.AppTimers().contains(1) &&
                   board->OpponentReady() == 1) ||
               g_match.gamePhase == kPhaseOver;
    }));
    ASSERT_NE(g_match.gamePhase, kPhaseOver) << "the bot cleared the table at once";
    board->PowerBar()->SetLevel(40);
    board->Redraw();
    harness.Tap(239, 221);  // GO.
    EXPECT_TRUE(g_match.player1->shooter);
    EXPECT_FALSE(game.m_pNetLink == nullptr);

    online.Close(other.get());
}
