// What the other seat may tell a seated game beyond its own turn, at a table of the loopback
// server: a bare device in the other seat sends table states and group choices out of place (on
// the game's break, after the table was told, before any shot, after the groups were chosen, after
// a game), and the game plays none of it; the table state a joining player is told, the new rack
// seat 1 may hand over after a game, the choice of the player whose shot left the groups open to
// it, and the state a watcher asked for still count. A watcher takes no state it did not ask for
// and follows the shots really played.
#include "engine/ball_kind.h"
#include "engine/billiard_game.h"
#include "engine/physics/physics_constants.h"
#include "engine/game_packet.h"
#include "engine/match_state.h"
#include "engine/players/player.h"
#include "game/app/game_app.h"
#include "game/net/game_link.h"
#include "game/stats/info_wnd.h"
#include "game/table/game_board_screen.h"
#include "game/table/power_bar.h"
#include "online/join_screen.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/group_choice_table.h"
#include "tests/game/support/table_view.h"
#include "tests/online/support/online_game.h"
#include "tests/online/support/seat_messages.h"
#include "tests/online/support/table_of_three.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

bool Received(const CPackageLog& log, const std::function<bool(const GamePacket&)>& which)
{
    // A 9-ball table's packets carry ten balls.
    const std::vector<GamePacket> packets = PacketsOf(log, 10);
    return std::any_of(packets.begin(), packets.end(), which);
}

// The turn time the other seat sends with its packets.
constexpr std::int32_t kSenderTurnTimeSec = 41;

constexpr std::int32_t kScatteredRail = kRailEmptyEnd - 5 * 12;

// A table as its sender might claim it: the sender to shoot, the balls spread over the table and
// five of them on the rail, the groups decided (the sender solids), in 9-ball with the sender on
// one foul and the other player on two.
GamePacket ScatteredTable(int ballCount, float shift)
{
    GamePacket state;
    state.fullState = true;
    state.phase = kPhaseInPlay;
    float railX = 255.0f;
    for (int i = 0; i < ballCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const bool onRail = (i >= 1 && i <= 4) || i == 6;
        state.onTable[index] = !onRail;
        if (onRail) {
            state.balls[index] = {railX, 185.0f};
            railX -= 12.0f;
        } else {
            state.balls[index] = {50.0f + shift + 30.0f * static_cast<float>(i % 8), 50.0f + 40.0f * static_cast<float>(i / 8)};
        }
    }
    state.stickTipX = state.balls[0].x + 12.0f;
    state.stickTipY = state.balls[0].y;
    state.groupsDecided = true;
    state.senderHasTurn = true;
    state.senderTarget = kKindSolid;
    state.otherTarget = kKindStripe;
    state.senderFouls = ballCount == 10 ? 1 : 0;
    state.otherFouls = ballCount == 10 ? 2 : 0;
    state.senderTurnTimeSec = kSenderTurnTimeSec;
    return state;
}

// The game and a bare device at one table of the loopback server without a turn limit. With the
// game at seat 1 the game opens the table, the bare device takes seat 2, hears the game's table
// and answers that it plays. With the game at seat 2 the bare device opens the table and the game
// takes seat 2 with Play Now; the bare device has yet to tell it the table.
class CTwoSeats {
public:
    CTwoSeats(int gameSeat, int game) : m_gameSeat(gameSeat), m_game(game) {}
    ~CTwoSeats() { online.Close(other.get()); }

    bool Open()
    {
        if (!online.Start()) return false;
        if (m_gameSeat == 1) {
            board = online.OpenOwnTable(m_game, 0);
            if (board == nullptr) return false;
            other = online.SeatOtherDeviceAt(*board, log);
            if (other == nullptr) return false;
            const bool told = Pump([&] { return Received(log, [](const GamePacket& p) { return p.fullState; }); });
            EXPECT_TRUE(told) << "the game never told the joiner its table";
            if (!told) return false;
            SendRequest(*other, MSG_TO_SEAT, {"1", std::to_string(kSeatGameText), "1"});
            const bool ready = Pump([&] { return board->OpponentReady() == 1; });
            EXPECT_TRUE(ready) << "the game never heard that the joiner plays";
            return ready;
        }
        other = online.OtherDeviceOpensTable(log, m_game, 0);
        if (other == nullptr) return false;
        CJoinScreen* lobby = online.EnterLobbyAsGuest();
        if (lobby == nullptr || lobby->PlayNow() != 1) {
            ADD_FAILURE() << "the game's Play Now";
            return false;
        }
        board = dynamic_cast<CGameBoardScreen*>(online.App().m_pBoard);
        EXPECT_NE(board, nullptr);
        EXPECT_EQ(online.App().m_nOwnSeat, 2);
        // The game announces itself with its turn time; from then on seat 1 hears only answers.
        const bool announced = board != nullptr &&
            Pump([&] { return Received(log, [](const GamePacket& p) { return p.turnTime; }); });
        EXPECT_TRUE(announced) << "the game never announced itself";
        return announced;
    }

    // The bare device tells the joined game its table, as the device of a seated player does.
    bool TellTable(const GamePacket& state)
    {
        Send(state);
        SendRequest(*other, MSG_TO_SEAT, {std::to_string(m_gameSeat), std::to_string(kSeatGameText), "1"});
        return Pump([&] { return board->IsStateKnown() && board->OpponentReady() == 1; });
    }

    void Send(const GamePacket& packet) { SendPacket(*other, m_gameSeat, packet); }

    // The bare device talks: once the game's ticker shows the line, everything sent before it has
    // come. The ticker then slides away.
    bool Talk(const std::string& text)
    {
        SendRequest(*other, MSG_TO_SEAT, {std::to_string(m_gameSeat), std::to_string(kSeatChat), text});
        const bool shown = Pump([&] { return board->TickerLine().ends_with(u"> " + std::u16string(text.begin(), text.end())); });
        online.fixture.Harness().AdvanceTime(3000);
        return shown;
    }

    // Runs the game's messages (not its clock) until the condition holds.
    bool Pump(const std::function<bool()>& done) { return PumpUntil(online.fixture, done); }
    // Runs the game and its clock (shots play) until the condition holds.
    bool PumpWithTime(const std::function<bool()>& done) { return PumpWithTimeUntil(online.fixture, done); }
    bool ShotRuns() const
    {
        return !g_match.balls[0].atRest || const_cast<COnlineGame&>(online).App().AppTimers().contains(CGameBoardScreen::kShotTimerId);
    }
    bool RunShotToRest()
    {
        return online.fixture.Harness().RunUntil(
            [&] { return g_match.currentGame != nullptr && g_match.currentGame->AllBallsAtRest() && !ShotRuns(); }, 120000);
    }
    // The ready numbers 1 the game sent the bare device (one for each table state it took).
    std::size_t ReadyAnswers() const
    {
        std::size_t count = 0;
        const std::vector<std::string> ready{std::to_string(m_gameSeat), std::to_string(kSeatGameText), "1"};
        for (const CPackageLog::Entry& entry : log.Entries())
            count += entry.kind == NetPackage::kMessage && entry.code == MSG_TO_SEAT && entry.chunks == ready ? 1 : 0;
        return count;
    }

    COnlineGame online;
    CPackageLog log;
    std::unique_ptr<CNetClient> other;
    CGameBoardScreen* board = nullptr;

private:
    int m_gameSeat;
    int m_game;
};

int BallCount(int game) { return game == 9 ? 10 : 16; }

}  // namespace

TEST(OtherSeatsTableState, IsPlayedOnlyWhereTheGameAwaitsOne)
{
    struct StateCase {
        const char* name;
        int game;
        int gameSeat;
        bool toldFirst;  // The bare device told the joined game its table before.
        bool taken;
    };
    const StateCase cases[] = {
        {"8-ball, the game at seat 1 on its break", 8, 1, false, false},
        {"9-ball, the game at seat 1 on its break", 9, 1, false, false},
        {"8-ball, the game at seat 2, told the table already", 8, 2, true, false},
        {"9-ball, the game at seat 2, told the table already", 9, 2, true, false},
        {"8-ball, the game joining at seat 2", 8, 2, false, true},
        {"9-ball, the game joining at seat 2", 9, 2, false, true},
    };
    for (const StateCase& row : cases) {
        SCOPED_TRACE(row.name);
        CTwoSeats table(row.gameSeat, row.game);
        ASSERT_TRUE(table.Open());
        CGameBoardScreen& board = *table.board;
        if (row.toldFirst) {
            GamePacket told = ScatteredTable(BallCount(row.game), 0.0f);
            told.senderHasTurn = false;  // The game's player to shoot.
            ASSERT_TRUE(table.TellTable(told));
        }
        const CTableView before = ViewOfTable(board);
        const std::size_t readyBefore = table.ReadyAnswers();

        // The other seat claims the turn on a table of its own.
        const GamePacket claimed = ScatteredTable(BallCount(row.game), 3.0f);
        table.Send(claimed);
        ASSERT_TRUE(table.Talk("my table"));
        const CTableView after = ViewOfTable(board);
        if (!row.taken) {
            EXPECT_EQ(after, before);
            if (after != before) continue;  // The game would play the claimed turn to its end.
            // Nor is the other seat's next shot played, as it would on the turn it claimed.
            const CBall cue = g_match.balls[0];
            table.Send(Shot(claimed.balls[0].x, claimed.balls[0].y, 0.0f, -4.0f, kSenderTurnTimeSec));
            ASSERT_TRUE(table.Talk("my shot"));
            EXPECT_FALSE(table.ShotRuns());
            EXPECT_EQ(g_match.balls[0].x, cue.x);
            EXPECT_EQ(g_match.balls[0].y, cue.y);
            EXPECT_EQ(ViewOfTable(board), before);
            continue;
        }
        // The joining game takes the table it is told, with the other seat to shoot.
        EXPECT_EQ(after.railEnd, kScatteredRail);
        EXPECT_FALSE(after.onTable[1]);
        EXPECT_EQ(after.balls[0], std::make_pair(claimed.balls[0].x, claimed.balls[0].y));
        EXPECT_TRUE(after.player2Turn);
        EXPECT_FALSE(after.player1Turn);
        EXPECT_EQ(after.status2, u"Waiting for opponent ...");
        EXPECT_EQ(after.opponentTurnTime, 41);
        if (row.game == 9) {
            EXPECT_EQ(after.fouls2, 1);
            EXPECT_EQ(after.fouls1, 2);
        } else {
            EXPECT_EQ(after.target2, kKindSolid);
            EXPECT_EQ(after.target1, kKindStripe);
        }
        // It answers that it plays.
        EXPECT_TRUE(table.Pump([&] { return table.ReadyAnswers() > readyBefore; }));
    }
}

// Seat 1 to shoot with the 8 in front of the top middle pocket and its group still up: its shot
// from (159, 100) straight up sinks the 8 too early, and seat 2 wins.
GamePacket EightBeforeItsTime()
{
    GamePacket told = ScatteredTable(16, 0.0f);
    told.balls[0] = {159.0f, 100.0f};
    told.balls[5] = {159.0f, 40.0f};
    told.onTable[5] = true;
    for (std::size_t i = 7; i < 16; ++i) told.balls[i] = {40.0f + 25.0f * static_cast<float>(i - 7), 150.0f};
    return told;
}

TEST(OtherSeatsTableState, Seat1HandsTheNextGameOverToSeat2AtTheGameEnd)
{
    CTwoSeats table(2, 8);
    ASSERT_TRUE(table.Open());
    CGameBoardScreen& board = *table.board;
    ASSERT_TRUE(table.TellTable(EightBeforeItsTime()));

    // Seat 1 sinks the 8: the game won. Under the play-again panel seat 1's device, whose player
    // played on, tells the new game it racked, with the winner to break; the player then answers No.
    const GamePacket newGame = NewRack(8, false);
    bool handedOver = false;
    bool answered = false;
    std::int32_t phaseUnderPanel = -1;
    std::u16string statusUnderPanel;
    PollLater([&] {
        CKtScreen* panel = board.GetOverlay();
        if (panel == nullptr || !panel->IsModal()) return false;
        if (!handedOver) {
            table.Send(newGame);
            handedOver = true;
        }
        if (g_match.gamePhase != kPhaseBeforeFirstShot) return false;
        phaseUnderPanel = g_match.gamePhase;
        statusUnderPanel = board.StatusLine1();
        TapBoxButton(panel, 7);
        answered = true;
        return true;
    });
    table.Send(Shot(159.0f, 100.0f, 0.0f, -4.0f, kSenderTurnTimeSec));
    ASSERT_TRUE(table.PumpWithTime([&] { return answered; }));
    EXPECT_EQ(phaseUnderPanel, kPhaseBeforeFirstShot);
    EXPECT_EQ(statusUnderPanel, u"New game started.");
    EXPECT_EQ(board.PlayerPopup()->m_onlineWins, 1);
}

TEST(OtherSeatsTableState, AfterAGameSeat1RewritesNothingOfSeat2sNewGameButTheRackItMade)
{
    CTwoSeats table(2, 8);
    ASSERT_TRUE(table.Open());
    CGameBoardScreen& board = *table.board;
    ASSERT_TRUE(table.TellTable(EightBeforeItsTime()));

    // Seat 1 sinks the 8 too early: the game won. The player plays on, and so does seat 1's.
    bool answered = false;
    PollLater([&] {
        CKtScreen* panel = board.GetOverlay();
        if (panel == nullptr || !panel->IsModal()) return false;
        TapBoxButton(panel, 6);  // Yes.
        answered = true;
        return true;
    });
    table.Send(Shot(159.0f, 100.0f, 0.0f, -4.0f, kSenderTurnTimeSec));
    ASSERT_TRUE(table.PumpWithTime([&] { return answered && board.GetOverlay() == nullptr && !table.ShotRuns(); }));
    SendRequest(*table.other, MSG_TO_SEAT, {"2", std::to_string(kSeatGameText), "1"});
    ASSERT_TRUE(table.Pump([&] { return board.StatusLine1() == u"Your turn. Ball in hand."; }));
    ASSERT_TRUE(g_match.player1->myTurn);
    // The ready numbers of the table it was told and of playing on have come.
    ASSERT_TRUE(table.Pump([&] { return table.ReadyAnswers() == 2; }));
    const CTableView newGame = ViewOfTable(board);

    // Seat 1's device claims a table of its own with seat 1 to play, then plays its shot.
    const GamePacket claimed = ScatteredTable(16, 5.0f);
    table.Send(claimed);
    ASSERT_TRUE(table.Talk("my table"));
    EXPECT_EQ(ViewOfTable(board), newGame);
    table.Send(Shot(claimed.balls[0].x, claimed.balls[0].y, 0.0f, -4.0f, kSenderTurnTimeSec));
    ASSERT_TRUE(table.Talk("my shot"));
    EXPECT_FALSE(table.ShotRuns());
    EXPECT_EQ(ViewOfTable(board), newGame);

    // The new rack seat 1's device made, with the winner to break, is taken once and answered.
    GamePacket rack = NewRack(8, false);
    rack.senderTurnTimeSec = kSenderTurnTimeSec;
    table.Send(rack);
    ASSERT_TRUE(table.Pump([&] { return table.ReadyAnswers() == 3; }));
    EXPECT_EQ(ViewOfTable(board), newGame);
    table.Send(rack);
    ASSERT_TRUE(table.Talk("my rack again"));
    EXPECT_EQ(table.ReadyAnswers(), 3u);
}

TEST(OtherSeatsGroupChoice, IsPlayedOnlyFromThePlayerWhoseShotLeftTheChoiceToIt)
{
    struct GroupCase {
        const char* name;
        int game;
        int gameSeat;
        // What happens before the bare device's choices; false when a step failed.
        std::function<bool(CTwoSeats&)> before;
        std::vector<std::int32_t> choices;  // Sent in this order.
        bool groupsDecided;
        std::int32_t target1;  // The game's player's group after them.
        std::int32_t target2;
    };
    // The bare device's shot drops a stripe and a solid on the open table: its player chooses.
    const auto itsShotLeftItTheChoice = [](CTwoSeats& table) {
        if (!table.TellTable(TableBeforeTwoGroupsDrop(true))) return false;
        table.Send(ShotDroppingBothGroups());
        const bool played = table.PumpWithTime([&] { return g_match.groupsDecided && !table.ShotRuns(); });
        EXPECT_TRUE(played) << "the bare device's shot";
        return played && table.board->AwaitsGroupChoice() && g_match.player2->myTurn;
    };
    // The game's player shoots the same shot and chooses solids in the group box.
    const auto thePlayerChose = [](CTwoSeats& table) {
        if (!table.TellTable(TableBeforeTwoGroupsDrop(false))) return false;
        bool chose = false;
        PollLater([&] {
            CKtScreen* box = table.board->GetOverlay();
            if (box == nullptr || !box->IsModal()) return false;
            TapBoxButton(box, 7);  // Solids.
            chose = true;
            return true;
        });
        table.board->CueStick().StoreAngle(kBothGroupsShotAngle);
        table.board->PowerBar()->SetLevel(77);
        if (table.board->OnShoot() != 1) return false;
        const bool played = table.PumpWithTime([&] { return chose && g_match.groupsDecided && !table.ShotRuns(); });
        EXPECT_TRUE(played) << "the player's shot and choice";
        // The choice went to the other seat.
        return played && table.Pump([&] {
            return Received(table.log, [](const GamePacket& p) { return p.group && p.chosenGroup == kKindSolid; });
        });
    };
    const GroupCase cases[] = {
        {"8-ball, before any shot", 8, 1, [](CTwoSeats&) { return true; }, {kKindStripe, kKindSolid}, false,
            kKindOpenTable, kKindOpenTable},
        {"9-ball, which has no groups", 9, 1, [](CTwoSeats&) { return true; }, {kKindStripe}, false,
            kKindNineBallOne, kKindNineBallOne},
        {"8-ball, the other seat's shot left it the choice: once", 8, 2, itsShotLeftItTheChoice,
            {kKindSolid, kKindStripe}, true, kKindStripe, kKindSolid},
        {"8-ball, the game's player chose", 8, 2, thePlayerChose, {kKindSolid}, true, kKindSolid, kKindStripe},
    };
    for (const GroupCase& row : cases) {
        SCOPED_TRACE(row.name);
        CTwoSeats table(row.gameSeat, row.game);
        ASSERT_TRUE(table.Open());
        ASSERT_TRUE(row.before(table));
        for (const std::int32_t choice : row.choices) table.Send(GroupChoice(choice));
        ASSERT_TRUE(table.Talk("my groups"));
        EXPECT_EQ(g_match.groupsDecided, row.groupsDecided);
        EXPECT_EQ(g_match.player1->target, row.target1);
        EXPECT_EQ(g_match.player2->target, row.target2);
    }
}

TEST(OtherSeatsTableState, AWatcherTakesTheStateItAskedOnceAndOnceSeatedOnlyTheOneItIsTold)
{
    CTableOfThree table(ETablePlace::Watcher, ETablePlace::Seat2);
    CGameBoardScreen* board = table.Open();
    ASSERT_NE(board, nullptr);
    CTableOfThree::BareDevice& sam = table.At(ETablePlace::Seat1);

    // Watching, the game takes the table state it asked seat 1 for, and no other.
    ASSERT_TRUE(table.PumpUntil([&] { return StateAskedBy(sam.log) < 0; }));
    const GamePacket answer = ScatteredTable(16, 0.0f);
    table.SendPacket(ETablePlace::Seat1, answer, StateAskedBy(sam.log));
    ASSERT_TRUE(table.PumpUntil([&] { return g_match.balls[0].x == answer.balls[0].x; }));
    EXPECT_TRUE(g_match.player1->myTurn);  // Seat 1's player, to a watcher.
    const CTableView watched = ViewOfTable(*board);
    table.SendPacket(ETablePlace::Seat1, ScatteredTable(16, 4.0f), StateAskedBy(sam.log));
    table.SendChat(ETablePlace::Seat1, "again");
    ASSERT_TRUE(table.PumpUntil([&] { return board->TickerLine().ends_with(u"> again"); }));
    EXPECT_EQ(ViewOfTable(*board), watched);

    // It sits down at seat 2: seat 1's device, told so, tells it the table, which it takes; a
    // second state is dropped.
    table.online.fixture.Harness().Tap(294, 209);
    ASSERT_TRUE(table.PumpUntil([&] { return table.online.App().m_nOwnSeat == 2; }));
    ASSERT_TRUE(table.PumpUntil([&] {
        for (const CPackageLog::Entry& entry : sam.log.Entries())
            if (entry.kind == NetPackage::kMessage && entry.code == MSG_TABLE_COMMAND && !entry.chunks.empty() &&
                entry.chunks[0] == "2")
                return true;
        return false;
    }));
    GamePacket told = ScatteredTable(16, 12.0f);
    table.SendPacket(ETablePlace::Seat1, told, 2);
    ASSERT_TRUE(table.PumpUntil([&] { return g_match.balls[0].x == told.balls[0].x; }));
    EXPECT_TRUE(g_match.player2->myTurn);  // Seat 1's player, to the seated game.
    const CTableView seated = ViewOfTable(*board);
    table.SendPacket(ETablePlace::Seat1, ScatteredTable(16, 16.0f), 2);
    table.SendChat(ETablePlace::Seat1, "again");
    ASSERT_TRUE(table.PumpUntil([&] { return board->TickerLine().ends_with(u"> again"); }));
    EXPECT_EQ(ViewOfTable(*board), seated);
}

TEST(OtherSeatsTableState, AWatcherFollowsTheShotsReallyPlayedWhateverTheSeatWithoutTheTurnTellsIt)
{
    CTableOfThree table(ETablePlace::Watcher);
    CGameBoardScreen* board = table.Open();
    ASSERT_NE(board, nullptr);
    CTableOfThree::BareDevice& sam = table.At(ETablePlace::Seat1);
    ASSERT_TRUE(table.PumpUntil([&] { return StateAskedBy(sam.log) < 0; }));
    table.SendPacket(ETablePlace::Seat1, EightBeforeItsTime(), StateAskedBy(sam.log));
    ASSERT_TRUE(table.PumpUntil([&] { return board->IsStateKnown(); }));
    ASSERT_TRUE(g_match.player1->myTurn);
    const CTableView known = ViewOfTable(*board);

    // Seat 2, without the turn, tells the table a game of its own with itself to play.
    table.SendPacket(ETablePlace::Seat2, ScatteredTable(16, 3.0f));
    table.SendChat(ETablePlace::Seat2, "my table");
    ASSERT_TRUE(table.PumpUntil([&] { return board->TickerLine().ends_with(u"> my table"); }));
    EXPECT_EQ(ViewOfTable(*board), known);

    // Seat 1's real shot is played here: the 8 drops before its time, and seat 2 wins.
    table.SendPacket(ETablePlace::Seat1, Shot(159.0f, 100.0f, 0.0f, -4.0f, kSenderTurnTimeSec));
    ASSERT_TRUE(table.PumpUntil([&] {
        return g_match.gamePhase == kPhaseOver &&
               !table.online.App().AppTimers().contains(CGameBoardScreen::kShotTimerId);
    }));
    EXPECT_FALSE(g_match.balls[5].onTable);
    EXPECT_TRUE(board->StatusLine1().ends_with(u" won the game"));

    // Seat 2 tells a rack of its own; the new rack seat 1 made, seat 2 to break, is taken.
    table.SendPacket(ETablePlace::Seat2, NewRack(8, true));
    table.SendPacket(ETablePlace::Seat1, NewRack(8, false));
    ASSERT_TRUE(table.PumpUntil([&] { return g_match.gamePhase == kPhaseBeforeFirstShot; }));
    EXPECT_TRUE(g_match.player2->myTurn);
    EXPECT_FALSE(g_match.player1->myTurn);
    EXPECT_EQ(board->StatusLine1(), u"New game started.");
}
