#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/controls/button.h"
#include "framework/controls/label.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/net/game_link.h"
#include "engine/match_state.h"
#include "engine/players/player.h"
#include "game/table/game_board_screen.h"
#include "online/join_screen.h"
#include "online/join_table_row.h"
#include "online/login_screen.h"
#include "online/online_entries.h"
#include "online/online_table_seam.h"
#include "tests/game/support/game_fixture.h"
#include "tests/online/support/link_fixture.h"
#include "tests/online/support/online_game.h"
#include "tests/online/support/seat_messages.h"
#include "tests/transport/support/client_harness.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>


namespace {

NetMessage* TableList(std::initializer_list<std::string> chunks)
{
    auto* message = new NetMessage(MSG_TABLE_LIST, 2);
    for (const std::string& chunk : chunks)
        message->GetChunks().AddText(chunk.c_str());
    return message;
}

std::vector<OnlineTableStart> g_starts;
CKtScreen* RecordStart(CGameApp*, ITableLink* link, const OnlineTableStart& start)
{
    EXPECT_NE(link, nullptr);
    g_starts.push_back(start);
    return nullptr;
}

}  // namespace

TEST(Lobby, FilterQueriesFromTheFlags)
{
    CGameFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CJoinScreen lobby;
    struct Case { bool eight, nine, thirty, sixty, off; const char* query; };
    const Case cases[] = {
        {false, false, false, false, false, ","},
        {false, true, true, false, false, "9,30"},
        {true, false, false, true, true, "8,60|0"},
        {true, true, true, true, false, ",30|60"},
        {false, false, true, false, true, ",30|0"},
        {true, false, true, true, true, "8,"},
        {true, true, false, false, false, ","},
    };
    for (const Case& row : cases) {
        lobby.m_bFilter8Ball = row.eight;
        lobby.m_bFilter9Ball = row.nine;
        lobby.m_bFilter30Sec = row.thirty;
        lobby.m_bFilter60Sec = row.sixty;
        lobby.m_bFilterTimerOff = row.off;
        EXPECT_EQ(lobby.FilterQuery(), row.query);
    }
    fixture.Close();
}

TEST(Lobby, RowsScrollAndShowSeatsOfTheList)
{
    CGameFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CJoinScreen lobby;
    EXPECT_EQ(lobby.OnlineText(), u"Currently Online 0");

    std::unique_ptr<NetMessage> five(TableList({"x,17", "9,60", "2,Ann",
                                                "t,2", "8,30", "1,GUEST_7Q,2,BOT_Strong",
                                                "t,3", "8", "1,Abcdefghijklm",
                                                "t,4", "8,0", "",
                                                "t,5", "9,30", "1,Eve,2,Fay",
                                                "partial", "9"}));  // A partial group is ignored.
    lobby.OnNetPackage(nullptr, five.get());
    ASSERT_EQ(lobby.Tables().size(), 5u);
    EXPECT_EQ(lobby.OnlineText(), u"Currently Online 9");
    EXPECT_TRUE(lobby.FindChild(CJoinScreen::ID_SCROLL_UP)->IsVisible());
    EXPECT_TRUE(lobby.FindChild(CJoinScreen::ID_SCROLL_UP)->IsDisabled());
    EXPECT_FALSE(lobby.FindChild(CJoinScreen::ID_SCROLL_DOWN)->IsDisabled());

    CJoinTableRow* first = lobby.Row(0);
    // The seat buttons lie inside their row, where a player can see and tap them.
    const RECT rowRect = *first->GetRect();
    for (int seat : {1, 2}) {
        SCOPED_TRACE(seat);
        const RECT button = *first->SeatButton(seat)->GetRect();
        EXPECT_GE(button.left, 0);
        EXPECT_GE(button.top, 0);
        EXPECT_LE(button.right, rowRect.right - rowRect.left);
        EXPECT_LE(button.bottom, rowRect.bottom - rowRect.top);
    }
    EXPECT_EQ(first->CaptionText(), u"      Table:17 Game Type 9 Timer delay 60");
    EXPECT_FALSE(first->SeatButton(1)->IsDisabled());
    EXPECT_EQ(first->SeatText(1), u"");
    EXPECT_TRUE(first->SeatButton(2)->IsDisabled());
    EXPECT_EQ(first->SeatText(2), u"Ann");
    EXPECT_EQ(lobby.Row(1)->SeatText(1), u"Guest7Q");
    EXPECT_EQ(lobby.Row(1)->SeatText(2), u"Bot_");
    EXPECT_EQ(lobby.Row(2)->SeatText(1), u"Abcdefghijkl");
    EXPECT_EQ(lobby.Row(2)->CaptionText(), u"Table: ");  // One settings field: the caption stays.
    EXPECT_FALSE(lobby.Row(3)->SeatButton(1)->IsDisabled());
    EXPECT_FALSE(lobby.Row(3)->SeatButton(2)->IsDisabled());

    // One step down shows tables 2 to 5 and reaches the end.
    auto* down = static_cast<CKtButton*>(lobby.FindChild(CJoinScreen::ID_SCROLL_DOWN));
    down->GetNotifyHandler()(down->GetNotifyTarget(), nullptr, down, KTN_CLICKED);
    EXPECT_EQ(lobby.m_nScrollIndex, 1);
    EXPECT_TRUE(down->IsDisabled());
    EXPECT_EQ(lobby.Row(3)->SeatText(2), u"Fay");

    // A new list of two tables starts from the top without scrolling; spare rows are hidden.
    std::unique_ptr<NetMessage> two(TableList({"t,8", "8,30", "", "t,9", "9,0", "", "4"}));
    lobby.OnNetPackage(nullptr, two.get());
    EXPECT_EQ(lobby.m_nScrollIndex, 0);
    EXPECT_FALSE(lobby.FindChild(CJoinScreen::ID_SCROLL_DOWN)->IsVisible());
    EXPECT_TRUE(lobby.Row(1)->IsVisible());
    EXPECT_FALSE(lobby.Row(2)->IsVisible());

    // A create reply takes the number after the comma.
    NetMessage created(MSG_CREATE_TABLE, 2);
    created.GetChunks().AddText("1");
    created.GetChunks().AddText("x,42");
    lobby.OnNetPackage(nullptr, &created);
    EXPECT_EQ(lobby.m_nTableNumber, 42);
    fixture.Close();
}

TEST(Lobby, AGuestLogsInSeesTheTablesAndJoinsOne)
{
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    CGameApp& game = online.App();
    const KtOnlineTableSeams savedSeams = OnlineTableSeams();
    OnlineTableSeams().startTable = &RecordStart;
    g_starts.clear();

    // Somebody already waits at a 9-ball table.
    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other = online.OtherDeviceOpensTable(otherLog, 9, 60);
    ASSERT_NE(other, nullptr);

    ShowLoginScreen(&game);
    auto* login = GetApp()->GetCurrentScreen<CLoginScreen>();
    ASSERT_NE(login, nullptr);
    login->LoginAsGuest();
    online.fixture.Harness().AdvanceTime(10);  // The login screen, ended by its own button, is freed.

    auto* lobby = static_cast<CJoinScreen*>(game.m_pJoinScreen);
    ASSERT_NE(lobby, nullptr);
    ASSERT_NE(game.m_pNetLink, nullptr);
    EXPECT_TRUE(game.m_pNetLink->IsOnline());
    EXPECT_TRUE(game.m_Settings.IsGuest());
    EXPECT_EQ(std::u16string(game.m_Settings.GetGuestName()).rfind(u"GUEST_", 0), 0u);
    ASSERT_EQ(lobby->Tables().size(), 1u);
    EXPECT_EQ(lobby->OnlineText(), u"Currently Online 2");

    EXPECT_EQ(lobby->JoinFromRow(lobby->Row(0), ROW_SEAT2), 1);
    ASSERT_EQ(g_starts.size(), 1u);
    const OnlineTableStart& start = g_starts[0];
    EXPECT_EQ(start.ownSeat, 2);
    EXPECT_EQ(game.m_nOwnSeat, 2);
    EXPECT_EQ(start.game, 9);
    EXPECT_EQ(start.timer, 60);
    EXPECT_EQ(start.tableNumber, 1);
    EXPECT_EQ(start.opponentName, u"Guest1");  // Each guest has a name of its own.
    EXPECT_TRUE(start.opponentSeated);
    EXPECT_TRUE(start.announce);
    ASSERT_TRUE(otherLog.WaitForCount(NetPackage::kMessage, MSG_JOIN_TABLE, 1));

    OnlineTableSeams() = savedSeams;
    online.Close(other.get());
}

TEST(Lobby, AGuestCreatesATableAndTheServersBotSitsDown)
{
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    CGameApp& game = online.App();
    ASSERT_NE(OnlineTableSeams().startTable, nullptr);  // The table screen's part opens online tables.

    // Another player's table keeps the list from being empty.
    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other = online.OtherDeviceOpensTable(otherLog, 9, 60);
    ASSERT_NE(other, nullptr);

    auto* lobby = online.EnterLobbyAsGuest();
    ASSERT_NE(lobby, nullptr);

    EXPECT_EQ(lobby->CreateTable(), 1);  // 8-ball with a 30-second timer.
    auto* board = dynamic_cast<CGameBoardScreen*>(game.m_pBoard);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(game.m_nOwnSeat, 1);
    EXPECT_EQ(lobby->m_nTableNumber, 2);
    ASSERT_EQ(online.harness.server.Tables().size(), 2u);
    // The free seat's place shows the Play Bot button, not a picture over it.
    auto rightAvatarShown = [&] {
        const CKtControl* avatar = board->FindChild(CGameBoardScreen::ID_RIGHT_AVATAR);
        return avatar != nullptr && avatar->IsVisible();
    };
    EXPECT_FALSE(rightAvatarShown());

    board->OnPlayBot();
    EXPECT_TRUE(PumpUntil(online.fixture, [&] { return board->IsOpponentSeated(); }));
    EXPECT_EQ(board->OpponentName(), u"Bot_");
    EXPECT_TRUE(rightAvatarShown());
    const std::vector<CTableRoom::TableView> tables = online.harness.server.Tables();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[1].seats[1].session, CTableRoom::kBotSession);

    // The player's time runs out and the table hands the bot its turn; the bot's shot comes back
    // from seat 2 and is struck.
    ASSERT_NE(g_match.player2, nullptr);
    EXPECT_FALSE(g_match.player2->shooter);
    PostAppMessage(WM_TURN_TIMEOUT, 0, 0);
    EXPECT_TRUE(PumpUntil(online.fixture, [&] { return g_match.player2->shooter; }));
    EXPECT_EQ(g_match.gamePhase, kPhaseInPlay);

    online.Close(other.get());
}

TEST(Lobby, AnotherDeviceJoinsTheCreatedTableAndTheirShotIsStruck)
{
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    CGameApp& game = online.App();

    // The empty list's "No game table" box is answered as a player would.
    AnswerNoTableBox(game);
    auto* lobby = online.EnterLobbyAsGuest();
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(lobby->Tables().empty());
    EXPECT_EQ(lobby->OnlineText(), u"Currently Online 1");  // Counted before any table exists.
    EXPECT_EQ(lobby->CreateTable(), 1);
    auto* board = dynamic_cast<CGameBoardScreen*>(game.m_pBoard);
    ASSERT_NE(board, nullptr);

    // The other device takes seat 2: the table screen sees its opponent sit down and greets it.
    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other = online.SeatOtherDeviceAt(*board, otherLog);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(board->OpponentName(), u"Guest2");
    ASSERT_TRUE(otherLog.WaitForCount(NetPackage::kMessage, MSG_TO_SEAT, 1));  // The ready number.

    // The player's time runs out; the other device's shot on its turn reaches the table and is
    // struck there.
    PostAppMessage(WM_TURN_TIMEOUT, 0, 0);
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return g_match.player2 != nullptr && g_match.player2->myTurn; }));
    SendPacket(*other, 1, Shot(150.0f, 90.0f, 3.0f, 0.0f, 0));
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return g_match.player2 != nullptr && g_match.player2->shooter; }));
    EXPECT_EQ(g_match.gamePhase, kPhaseInPlay);

    online.Close(other.get());
}

TEST(Lobby, PlayNowSeatsThePlayerAtAWaitingTableAndEndsTheLobby)
{
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    CGameApp& game = online.App();

    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other = online.OtherDeviceOpensTable(otherLog, 9, 60);
    ASSERT_NE(other, nullptr);

    auto* lobby = online.EnterLobbyAsGuest();
    ASSERT_NE(lobby, nullptr);

    EXPECT_EQ(lobby->PlayNow(), 1);
    auto* board = dynamic_cast<CGameBoardScreen*>(game.m_pBoard);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(game.m_nOwnSeat, 2);
    EXPECT_EQ(game.m_pJoinScreen, nullptr);  // Play Now ends the lobby.
    EXPECT_TRUE(board->IsOpponentSeated());
    EXPECT_EQ(board->OpponentName(), u"Guest1");
    ASSERT_TRUE(otherLog.WaitForCount(NetPackage::kMessage, MSG_JOIN_TABLE, 1));  // "3": someone joined.
    online.fixture.Harness().AdvanceTime(10);  // The lobby is freed.

    online.Close(other.get());
}

TEST(Lobby, AScreenThatGoesIsNoLongerTheLinksListener)
{
    CGameFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CGameApp& game = fixture.App();
    game.m_pNetLink = new CGameLink(new CRecordingClient, nullptr);
    auto* lobby = new CJoinScreen();
    game.m_pNetLink->SetListener(lobby);
    delete lobby;
    EXPECT_EQ(game.m_pNetLink->GetListener(), nullptr);  // A later package reaches nobody instead of freed memory.
    auto* other = new CJoinScreen();
    CRecordingListener keeper;
    game.m_pNetLink->SetListener(&keeper);
    delete other;
    EXPECT_EQ(game.m_pNetLink->GetListener(), &keeper);  // Another listener stays.
    CloseNetLink(&game);
    fixture.Close();
}

TEST(Lobby, PlayNowAndARowJoinKeepEveryWatcherOfTheReply)
{
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    const KtOnlineTableSeams savedSeams = OnlineTableSeams();
    OnlineTableSeams().startTable = &RecordStart;
    g_starts.clear();
    // The server seats the player in seat 2 beside 'Ann', with the ids of the others at the table.
    online.harness.server.SetRequestHandler([](CGameServer& server, int session, const NetMessage& request) {
        if (request.GetType() != MSG_PLAY_NOW && request.GetType() != MSG_JOIN_TABLE) return false;
        NetMessage reply(MSG_JOIN_TABLE, 2);
        for (const char* chunk : {"1", "1,Ann", "5,,-3,7,-4,-3", "2", "0", "8,30"})
            reply.GetChunks().AddText(chunk);
        server.SendFrame(session, reply);
        return true;
    });
    AnswerNoTableBox(online.App());
    CJoinScreen* lobby = online.EnterLobbyAsGuest();
    ASSERT_NE(lobby, nullptr);

    // A join from a row reads the same reply the same way.
    lobby->AddTable(TableInfo("table,4", "8,30", "1,Ann"));
    lobby->UpdateTableRows();
    EXPECT_EQ(lobby->JoinFromRow(lobby->Row(0), ROW_SEAT2), 1);
    EXPECT_EQ(lobby->PlayNow(), 1);
    ASSERT_EQ(g_starts.size(), 2u);
    for (const OnlineTableStart& start : g_starts) {
        EXPECT_EQ(start.ownSeat, 2);
        EXPECT_EQ(start.opponentName, u"Ann");
        // The first id, then every watcher once; a seated player's id after the first is not one.
        EXPECT_EQ(start.watcherIds, (std::vector<int>{5, -3, -4}));
        EXPECT_EQ(start.stateFrom, 0);  // Somebody sits in the other seat: no state is asked for.
    }

    OnlineTableSeams() = savedSeams;
    online.Close();
}
