// The game at its table while a watcher floods its seat with seat data as fast as the server takes
// it: the server lets the flooder go, and the game keeps its table and goes on hearing its
// opponent and being heard.
#include "game/app/game_app.h"
#include "game/net/game_link.h"
#include "game/table/game_board_screen.h"
#include "tests/game/support/game_fixture.h"
#include "tests/online/support/table_of_three.h"
#include "tests/tools/support/seat_flood.h"
#include "transport/protocol/message_codes.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool HeardChat(const CPackageLog& log, const std::string& text)
{
    for (const CPackageLog::Entry& entry : log.Entries())
        if (entry.kind == NetPackage::kMessage && entry.code == MSG_TO_SEAT && entry.chunks.size() >= 3 &&
            entry.chunks[1] == std::to_string(kSeatChat) && entry.chunks[2] == text)
            return true;
    return false;
}

}  // namespace

TEST(SeatFlood, TheGameKeepsItsTableWhileAWatcherFloodsItsSeatAndTheFlooderIsLetGo)
{
    CTableOfThree table(ETablePlace::Seat1, ETablePlace::Watcher);
    CGameBoardScreen* board = table.Open();
    ASSERT_NE(board, nullptr);
    CGameApp& game = table.online.App();
    CGameServer& server = table.online.harness.server;

    CSeatFlood::Plan plan;
    plan.port = server.Port();
    CSeatFlood flood(plan);
    while (!flood.Done())
        table.PumpUntil([&] { return flood.Done(); });
    const std::vector<CSeatFlood::Watcher> flooders = flood.Watchers();
    ASSERT_EQ(flooders.size(), 1u);
    EXPECT_TRUE(flooders[0].joined);
    EXPECT_TRUE(flooders[0].closed);
    EXPECT_EQ(server.Counters().cutRelayFlooders, 1u);

    // The game is still at its table, online, and its opponent and it still hear each other.
    EXPECT_EQ(ShownMessageBox(game), nullptr);
    EXPECT_EQ(game.GetCurrentScreenObject(), board);
    ASSERT_NE(game.m_pNetLink, nullptr);
    EXPECT_TRUE(game.m_pNetLink->IsOnline());
    EXPECT_TRUE(board->IsOpponentSeated());
    table.SendChat(ETablePlace::Seat2, "still there?");
    EXPECT_TRUE(table.PumpUntil([&] { return board->TickerLine().ends_with(u"> still there?"); }));
    game.m_pNetLink->SendChat(2, "yes");
    EXPECT_TRUE(table.PumpUntil([&] { return HeardChat(table.At(ETablePlace::Seat2).log, "yes"); }));
}
