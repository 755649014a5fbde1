// The game watches a table of a server that follows the protocol to the letter: the join reply
// names no opponent for a watcher (or one), its seat ids put the seats first or hold only
// watchers, and who sits where comes from the lobby's row or from join events. The game reads the
// first id, asks it for the table's state when no opponent is named, keeps every further watcher
// once, and shows each seat as taken or free, named, with the bot's own picture.
#include "framework/controls/button.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "game/app/game_app.h"
#include "game/table/game_board_screen.h"
#include "online/join_screen.h"
#include "online/join_table_row.h"
#include "tests/game/support/table_view.h"
#include "tests/online/support/literal_server.h"
#include "tests/online/support/online_game.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <list>
#include <optional>

namespace {

using Chunks = CLiteralServer::Chunks;
using Labels = std::pair<std::u16string, std::u16string>;

bool SitDownShown(CGameBoardScreen& board, int layer)
{
    return board.FindLayer(static_cast<UINT>(layer))->IsVisible();
}

}  // namespace

TEST(LiteralServerWatch, TheGameReadsEveryFormOfAWatchersJoinReply)
{
    struct Case {
        const char* name;
        std::optional<std::string> rowSeats;  // The row tapped to watch; none: Play Now.
        Chunks reply;
        std::vector<CLiteralServer::Sent> after;
        std::vector<int> stateFrom;
        std::list<std::int32_t> watcherIds;
        std::int32_t watchers;  // The game itself, and once more for the reply's first id.
        Labels labels;
        bool sitLeft;
        bool sitRight;
        bool botOnRight;
    };
    const CLiteralServer::Sent sam {MSG_JOIN_TABLE, {"3", "1", "Sam"}};
    const CLiteralServer::Sent bot {MSG_JOIN_TABLE, {"3", "2", "BOT_4"}};
    const Case cases[] = {
        {"a row's watch, seats first", "1,Sam,2,Tess", {"1", "", "1,2,-3", "-1", "0", "8,30"}, {}, {1}, {1, -3}, 2,
         {u"Sam", u"Tess"}, false, false, false},
        {"Play Now, the seats told by join events", std::nullopt, {"1", "", "1,2", "-1", "0", "9,60"}, {sam, bot}, {1},
         {1}, 2, {u"Sam", u"Bot"}, false, false, true},
        {"Play Now, one player named as the opponent", std::nullopt, {"1", "1,Sam", "1,2", "-1", "0", "8,0"}, {}, {1},
         {1}, 2, {u"Sam", u""}, false, false, false},
        {"Play Now, only watchers' ids", std::nullopt, {"1", "", "-3,-4", "-1", "0", "8,0"}, {}, {-3}, {-3, -4}, 2,
         {u"", u""}, true, true, false},
        {"Play Now, a player's id after the first", std::nullopt, {"1", "", "5,7,-2", "-1", "0", "8,0"}, {}, {5},
         {5, -2}, 2, {u"", u""}, true, true, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        COnlineGame online;
        ASSERT_TRUE(online.Start());
        CGameApp& game = online.App();
        CLiteralServer server(online.harness.server);
        server.SetJoinAnswer(row.reply, row.after);
        AnswerNoTableBox(game);
        CJoinScreen* lobby = online.EnterLobbyAsGuest();
        ASSERT_NE(lobby, nullptr);
        if (row.rowSeats) {
            lobby->AddTable(TableInfo("table,4", "8,30", *row.rowSeats));
            lobby->UpdateTableRows();
            EXPECT_EQ(lobby->JoinFromRow(lobby->Row(0), ROW_WATCH), 1);
        } else {
            EXPECT_EQ(lobby->PlayNow(), 1);
        }
        auto* board = dynamic_cast<CGameBoardScreen*>(game.m_pBoard);
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(game.m_nOwnSeat, -1);
        const CLiteralServer::Sent asked = server.FromGame().front();
        EXPECT_EQ(asked.chunks, row.rowSeats ? (Chunks {"table,4", "-1"}) : (Chunks {"1"}));

        // Both seats are asked for their pictures.
        ASSERT_TRUE(PumpWithTimeUntil(online.fixture, [&] {
            return board->SeatLabels() == row.labels && server.StateAskedFrom().size() == row.stateFrom.size() &&
                   server.AvatarRequestsTo(1) == 1 && server.AvatarRequestsTo(2) == 1;
        }));
        EXPECT_EQ(server.StateAskedFrom(), row.stateFrom);
        EXPECT_EQ(board->WatcherIds(), row.watcherIds);
        EXPECT_EQ(board->Watchers(), row.watchers);
        EXPECT_EQ(SitDownShown(*board, CGameBoardScreen::ID_SIT_LEFT), row.sitLeft);
        EXPECT_EQ(SitDownShown(*board, CGameBoardScreen::ID_SIT_RIGHT), row.sitRight);
        const CSurface* robot = game.m_pSkinMain->GetBitmap("wndbotOnline");
        EXPECT_EQ(AvatarShown(*board, CGameBoardScreen::ID_RIGHT_AVATAR) == robot, row.botOnRight);
        online.Close();
    }
}

TEST(LiteralServerWatch, TheLobbyOffersToWatchATableWhoseGameIsOn)
{
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    CGameApp& game = online.App();
    CLiteralServer server(online.harness.server);
    server.SetJoinAnswer({"1", "", "1,2", "-1", "0", "8,30"});
    AnswerNoTableBox(game);
    CJoinScreen* lobby = online.EnterLobbyAsGuest();
    ASSERT_NE(lobby, nullptr);
    lobby->AddTable(TableInfo("table,4", "8,30", "1,Sam,2,Tess"));
    lobby->AddTable(TableInfo("table,5", "9,0", "1,Ann"));
    lobby->AddTable(TableInfo("table,6", "9,0", ""));
    lobby->UpdateTableRows();
    // Only the table with both seats taken has a game to watch.
    const bool offered[] = {true, false, false};
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(lobby->Row(index)->WatchButton()->IsVisible(), offered[index]) << index;

    // A tap on Watch asks the server to let the player watch that table.
    CKtButton* watch = lobby->Row(0)->WatchButton();
    POINT at {};
    watch->GetScreenPos(&at);
    online.fixture.Harness().Tap(at.x + watch->GetWidth() / 2, at.y + watch->GetHeight() / 2);
    ASSERT_TRUE(PumpWithTimeUntil(online.fixture, [&] { return dynamic_cast<CGameBoardScreen*>(game.m_pBoard) != nullptr; }));
    EXPECT_EQ(server.FromGame().front().chunks, (Chunks {"table,4", "-1"}));
    EXPECT_EQ(game.m_nOwnSeat, -1);
    auto* board = dynamic_cast<CGameBoardScreen*>(game.m_pBoard);
    EXPECT_TRUE(PumpWithTimeUntil(online.fixture, [&] {
        return board->SeatLabels() == Labels(u"Sam", u"Tess") && server.StateAskedFrom() == std::vector<int> {1};
    }));
    online.Close();
}
