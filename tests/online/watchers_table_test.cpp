// A player who sits down at a table of the loopback server where only a watcher is left: the join
// reply names nobody opposite and the watcher's id first, so the game asks that watcher for the
// table; it takes the answer once and from that watcher alone, and draws the balls and the cue.
#include "engine/match_state.h"
#include "framework/app/app_globals.h"
#include "framework/canvas/canvas.h"
#include "framework/render/surface.h"
#include "game/app/game_app.h"
#include "game/net/game_link.h"
#include "game/table/game_board_screen.h"
#include "online/join_screen.h"
#include "online/join_table_row.h"
#include "tests/game/support/table_view.h"
#include "tests/online/support/online_game.h"
#include "tests/online/support/seat_messages.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The table as the watcher saw it: the cue ball and three balls spread, the rest on the rail,
// seat 1 to play.
GamePacket WatchedTable()
{
    GamePacket state;
    state.fullState = true;
    state.phase = kPhaseInPlay;
    CopyBallsOfTheGame(state);
    state.balls[0] = {120.0f, 90.0f};
    state.balls[1] = {200.0f, 60.0f};
    state.balls[2] = {220.0f, 110.0f};
    state.balls[5] = {160.0f, 40.0f};
    float railX = 255.0f;
    for (std::size_t i = 3; i < 16; ++i) {
        if (i == 5) continue;
        state.onTable[i] = false;
        state.balls[i] = {railX, 185.0f};
        railX -= 12.0f;
    }
    state.senderHasTurn = true;
    return state;
}

// Whether the canvas shows something other than the empty table around a point.
bool DrawnAt(CGameBoardScreen& board, float x, float y)
{
    const CSurface* canvas = GetAppCanvas()->GetSurface();
    const CSurface* table = board.BackBuffer()->GetSurface();
    const int cx = static_cast<int>(x);
    const int cy = static_cast<int>(y);
    int differing = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            differing += canvas->GetPixel(cx + dx, cy + dy) != table->GetPixel(cx + dx, cy + dy) ? 1 : 0;
    return differing > 10;
}

}  // namespace

TEST(WatchersTable, APlayerSittingDownIsToldTheTableByTheWatcherAndDrawsItsBallsAndCue)
{
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    // A bare device opens a table, another watches it, and the first leaves: only the watcher is left.
    CPackageLog ownerLog;
    std::unique_ptr<CNetClient> owner = online.OtherDeviceOpensTable(ownerLog, 8, 0);
    ASSERT_NE(owner, nullptr);
    CPackageLog watcherLog;
    std::unique_ptr<CNetClient> watcher = online.SeatOtherDevice(watcherLog, "-1");
    ASSERT_NE(watcher, nullptr);
    ASSERT_TRUE(watcherLog.WaitForCount(NetPackage::kMessage, MSG_JOIN_TABLE, 1));
    SendRequest(*owner, MSG_TABLE_COMMAND, {"1"});
    ASSERT_TRUE(watcherLog.WaitForCount(NetPackage::kMessage, MSG_TABLE_COMMAND, 1));

    CJoinScreen* lobby = online.EnterLobbyAsGuest();
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(lobby->Tables().size(), 1u);
    ASSERT_EQ(lobby->JoinFromRow(lobby->Row(0), ROW_SEAT1), 1);
    auto* board = dynamic_cast<CGameBoardScreen*>(online.App().m_pBoard);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(online.App().m_nOwnSeat, 1);
    EXPECT_FALSE(board->IsStateKnown());

    // The watcher is asked and answers.
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return StateAskedBy(watcherLog) == 1; }));
    const GamePacket told = WatchedTable();
    SendPacket(*watcher, 1, told);
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return board->IsStateKnown(); }));
    EXPECT_EQ(g_match.balls[0].x, told.balls[0].x);
    EXPECT_EQ(g_match.balls[0].y, told.balls[0].y);
    EXPECT_FALSE(g_match.balls[3].onTable);
    EXPECT_TRUE(g_match.player1->myTurn);  // Seat 1's turn, as the watcher saw it.

    // The table draws the balls it was told, and the cue.
    board->Redraw();
    for (const std::size_t ball : {0u, 1u, 2u, 5u})
        EXPECT_TRUE(DrawnAt(*board, told.balls[ball].x, told.balls[ball].y)) << "ball " << ball;
    EXPECT_TRUE(board->CueStick().IsVisible());

    // A second answer is not taken.
    const CTableView known = ViewOfTable(*board);
    GamePacket again = WatchedTable();
    again.balls[0] = {60.0f, 60.0f};
    again.senderHasTurn = false;
    SendPacket(*watcher, 1, again);
    SendRequest(*watcher, MSG_TO_SEAT, {"1", std::to_string(kSeatChat), "again"});
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return board->TickerLine().ends_with(u"> again"); }));
    EXPECT_EQ(ViewOfTable(*board), known);
    watcher->Close(false);
    online.Close(owner.get());
}
