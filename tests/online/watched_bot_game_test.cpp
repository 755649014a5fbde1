// A game against the server's bot, watched: the watcher comes by Play Now while the player and the
// bot sit, shows the bot's picture and name, replays the player's shots (which the player's device
// sends to the watchers) and the bot's, never hands the bot a turn itself, can open the table menu
// whenever the balls rest, and reads "Bot" when the bot gets up. The player's device, for its
// part, sends its turns to the watchers and nothing but the turn to the bot.
#include "engine/ball_kind.h"
#include "engine/game_packet.h"
#include "engine/match_state.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "game/app/game_app.h"
#include "game/net/game_link.h"
#include "game/table/game_board_screen.h"
#include "game/table/power_bar.h"
#include "online/join_screen.h"
#include "tests/game/support/table_view.h"
#include "tests/online/support/online_game.h"
#include "tests/online/support/seat_messages.h"
#include "tests/online/support/table_of_three.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The opening rack as the watcher holds it, with the cue ball in front of the top middle pocket:
// the player to shoot scratches with a short push up the table.
GamePacket RackWithCueBallAtThePocket()
{
    GamePacket state;
    state.fullState = true;
    state.phase = kPhaseInPlay;
    CopyBallsOfTheGame(state);
    state.balls[0] = {159.0f, 40.0f};
    state.senderHasTurn = true;
    return state;
}

std::vector<std::pair<float, float>> Places()
{
    std::vector<std::pair<float, float>> places;
    for (const CBall& ball : g_match.balls)
        places.emplace_back(ball.x, ball.y);
    return places;
}

}  // namespace

TEST(WatchedBotGame, AWatcherReplaysBothSidesNeverHandsTheBotItsTurnAndCanLeaveBetweenShots)
{
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    CGameApp& game = online.App();
    // Sam opens a table and asks for the bot, which sits in seat 2.
    CPackageLog samLog;
    std::unique_ptr<CNetClient> sam = online.OtherDeviceOpensTable(samLog, 8, 0);
    ASSERT_NE(sam, nullptr);
    SendRequest(*sam, MSG_TABLE_COMMAND, {"3", "1"});
    ASSERT_TRUE(samLog.WaitForCount(NetPackage::kMessage, MSG_JOIN_TABLE, 1));  // The bot sat down.

    // The game comes by Play Now: no seat is free anywhere, so it watches.
    AnswerNoTableBox(game);
    CJoinScreen* lobby = online.EnterLobbyAsGuest();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->PlayNow(), 1);
    auto* board = dynamic_cast<CGameBoardScreen*>(game.m_pBoard);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(game.m_nOwnSeat, -1);
    const CSurface* robot = game.m_pSkinMain->GetBitmap("wndbotOnline");
    ASSERT_TRUE(PumpWithTimeUntil(online.fixture, [&] {
        return board->SeatLabels() == std::pair<std::u16string, std::u16string>(u"Guest1", u"Bot") &&
               AvatarShown(*board, CGameBoardScreen::ID_RIGHT_AVATAR) == robot && StateAskedBy(samLog) < 0;
    }));
    const int watcherId = StateAskedBy(samLog);

    // Sam's device answers with the table's state and shoots: the watcher replays the shot, and its
    // scratch gives the bot the turn. The watcher does not hand it over; its table comes to rest
    // and the menu opens.
    SendPacket(*sam, watcherId, RackWithCueBallAtThePocket());
    ASSERT_TRUE(PumpWithTimeUntil(online.fixture, [&] { return board->IsStateKnown(); }));
    SendPacket(*sam, watcherId, Shot(159.0f, 40.0f, 0.0f, -2.0f, 0));
    ASSERT_TRUE(PumpWithTimeUntil(online.fixture, [&] {
        return g_match.player2->myTurn && board->Game()->AllBallsAtRest() &&
               !game.AppTimers().contains(CGameBoardScreen::kShotTimerId);
    }));
    EXPECT_EQ(board->OnMenuButton(), 1);
    EXPECT_TRUE(board->IsToolbarShown());
    EXPECT_EQ(board->OnMenuButton(), 1);
    EXPECT_FALSE(board->IsToolbarShown());

    // Sam hands the bot its turn: the bot's shot reaches the watcher, which plays it.
    const auto before = Places();
    SendRequest(*sam, MSG_TO_SEAT, {"2", "0", "1"});
    GamePacket turn;
    turn.botTurn = true;
    CopyBallsOfTheGame(turn);
    SendPacket(*sam, 2, turn);
    ASSERT_TRUE(PumpWithTimeUntil(online.fixture, [&] { return Places() != before; }));
    ASSERT_TRUE(PumpWithTimeUntil(online.fixture, [&] {
        return board->Game()->AllBallsAtRest() && !game.AppTimers().contains(CGameBoardScreen::kShotTimerId);
    }));

    // Sam leaves and the bot gets up with it: the watcher reads the bot's name as it shows it.
    SendRequest(*sam, MSG_TABLE_COMMAND, {"1"});
    ASSERT_TRUE(PumpWithTimeUntil(online.fixture, [&] {
        return board->FindLayer(CGameBoardScreen::ID_SIT_RIGHT)->IsVisible();
    }));
    EXPECT_EQ(board->StatusLine1(), u"Bot left the table.");
    online.Close(sam.get());
}

TEST(WatchedBotGame, ThePlayerSendsItsShotToTheWatchersAndOnlyItsTurnToTheBot)
{
    CTableOfThree table(ETablePlace::Seat1, ETablePlace::Seat2);
    CGameBoardScreen* board = table.Open();
    ASSERT_NE(board, nullptr);
    CTableOfThree::BareDevice& walt = table.At(ETablePlace::Watcher);
    ASSERT_TRUE(table.PumpUntil([&] { return board->Watchers() == 1; }));
    table.online.fixture.Harness().Tap(294, 209);  // Play Bot.
    ASSERT_TRUE(table.PumpUntil([&] { return board->IsOpponentSeated() && board->OpponentReady() == 1; }));
    ASSERT_TRUE(g_match.player1->myTurn);

    // The player breaks: the watcher receives the shot from seat 1.
    board->CueStick().StoreAngle(3.1415927f);
    board->PowerBar()->SetLevel(60);
    board->Redraw();
    ASSERT_EQ(board->OnShoot(), 1);
    ASSERT_TRUE(g_match.player1->shooter);
    ASSERT_TRUE(table.PumpUntil([&] {
        for (const auto& [sender, packet] : PacketsWithSendersOf(walt.log))
            if (sender == "1" && packet.Event() == EGamePacketEvent::Shot) return true;
        return false;
    }));
    // Nothing the game sent went to the whole table or the bot's seat but a bot turn: the bot's
    // seat data is only ever its turn.
    const std::string watcherId = std::to_string(board->WatcherIds().front());
    for (const ReceivedFrame& frame : table.online.harness.server.Received()) {
        if (frame.session != table.GameSession() || frame.type != MSG_SEAT_DATA || frame.chunks.empty()) continue;
        EXPECT_TRUE(frame.chunks[0] == watcherId || frame.chunks[0] == "2") << frame.chunks[0];
    }
}
