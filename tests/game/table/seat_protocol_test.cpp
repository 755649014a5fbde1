// Who at an online table may tell a device what, and when, asked without a table: for the device's
// place (seat 1, seat 2, watching, opposite the server's bot) and the moment of the game, which
// packet from which sender is taken, held for the rules or dropped. What the other devices really
// send in each moment stands beside what a careless or hostile device might send instead.
#include "engine/ball_kind.h"
#include "engine/game_packet.h"
#include "engine/game_params.h"
#include "engine/rack.h"
#include "game/table/seat_protocol.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// Fixes two things for a row: the device's own seat, through OwnSeatOf, and the arrival that the
// CTableOf constructor replays. Both watching roles share the own seat kWatching and differ in
// which seat holds the bot, and so in which seat they ask for the table and who tells them the new
// rack.
enum class ERole {
    Seat1,          // A person sits at seat 2.
    Seat2,          // A person sits at seat 1.
    Watcher,        // Persons at both seats; seat 1 was asked for the table.
    BotGame,        // This device at seat 1, the server's bot at seat 2.
    BotGameWatcher, // The bot at seat 1, a person at seat 2 (asked for the table).
};

// Each value stands for the protocol calls that EnterPhase makes on top of the settled table left
// by the constructor. Playing adds none. A new value needs a case there, because the switch has no
// default and would silently leave the table in play.
enum class EPhase {
    Playing,           // The table is known to everyone and a game is on.
    JoinedBeside,      // This device just sat down beside the other seat's player.
    WatchersTable,     // This device sat down at a table where only watcher -3 was left, and asked it.
    AnswerTaken,       // ... and took its answer.
    WatcherJustCame,   // A watcher that asked its seat and has no answer yet.
    Seat1Won,          // The game just ended.
    Seat2Won,
    HandOverTaken,     // Seat 2 won and the new rack came.
    NewGameShot,       // Seat 2 won and has broken.
    ChoiceDue,         // The turn holder's shot left the groups to its player.
    ChoiceTaken,
    RulesWaitSeat1Shot,  // The shot of seat 1 ran under a covering screen: its rules wait.
    RulesWaitSeat2Shot,
};

// Sender ids share one number space: 1 and 2 are the players, named by their seats, and negative
// numbers are watchers. Only the first of these two is ever asked for the table, so the second can
// stand for a watcher whose answer nobody wants.
constexpr std::int32_t kAskedWatcher = -3;
constexpr std::int32_t kOtherWatcher = -4;

// Builds a rack as the sender would tell it. The turn is relative to the sender, not a seat
// number: when seat 2 has won and seat 1 sends the rack, the right packet is NewRack(false), while
// the same rack sent by a winning seat 1 is NewRack(true).
GamePacket NewRack(bool senderBreaks)
{
    GamePacket packet;
    packet.fullState = true;
    packet.phase = kPhaseBeforeFirstShot;
    const auto places = RackPlaces(kGameEightBall);
    for (std::size_t i = 0; i < places.size(); ++i) packet.balls[i] = {places[i].x, places[i].y};
    packet.senderHasTurn = senderBreaks;
    packet.senderTarget = RackTarget(kGameEightBall);
    packet.otherTarget = RackTarget(kGameEightBall);
    return packet;
}

// Differs from NewRack in ball 5 alone, so a row using it shows that a single missing ball is
// enough to have a rack refused, even when phase, turn and targets are all right.
GamePacket NewRackWithoutBall5(bool senderBreaks)
{
    GamePacket packet = NewRack(senderBreaks);
    packet.onTable[5] = false;
    packet.balls[5] = {255.0f, 185.0f};
    return packet;
}

// A table in play as the sender claims it: balls spread, ball 5 on the rail, the sender to shoot.
GamePacket ScatteredTable()
{
    // The sender's turn stays true from here on. The phase, the groups and the targets are
    // overwritten below, so the result differs from a new rack in several ways at once and can't
    // be mistaken for one.
    GamePacket packet = NewRackWithoutBall5(true);
    packet.phase = kPhaseInPlay;
    // Spreads the balls along a slanting line: ball 0 lands at (40, 60), ball 1 at (55, 64) and
    // ball 15 at (265, 120). Ball 5 is skipped and keeps (255, 185), since it is marked as off the
    // table and must not return to the cloth.
    for (std::size_t i = 0; i < 16; ++i)
        if (i != 5) packet.balls[i] = {40.0f + 15.0f * static_cast<float>(i), 60.0f + 4.0f * static_cast<float>(i)};
    packet.groupsDecided = true;
    packet.senderTarget = kKindSolid;
    packet.otherTarget = kKindStripe;
    return packet;
}

// Sets the one flag that belongs to the event and leaves the rest at the packet's defaults, so a
// verdict can be traced to that event. Group also needs a chosen kind. An event without a case
// gives a plain default packet, not an error.
GamePacket EventPacket(EGamePacketEvent event)
{
    GamePacket packet;
    switch (event) {
    case EGamePacketEvent::Shot: packet.shot = true; break;
    case EGamePacketEvent::TurnTime: packet.turnTime = true; break;
    case EGamePacketEvent::Pocket: packet.pocket = true; break;
    case EGamePacketEvent::CuePlaced: packet.cuePlaced = true; break;
    case EGamePacketEvent::Aim: packet.aim = true; break;
    case EGamePacketEvent::Group:
        packet.group = true;
        packet.chosenGroup = kKindSolid;
        break;
    case EGamePacketEvent::TimeOut: packet.timeOut = true; break;
    case EGamePacketEvent::BotTurn: packet.botTurn = true; break;
    default: break;
    }
    return packet;
}

// Shared by many rows; the group packet is also the one EnterPhase feeds in for ChoiceTaken, so
// the row that follows repeats exactly the choice already made.
const GamePacket kShot = EventPacket(EGamePacketEvent::Shot);
const GamePacket kGroup = EventPacket(EGamePacketEvent::Group);

// A device in its place at a game in play, with a turn the test sets.
class CTableOf {
public:
    // The callback captures this and reads the turn at each call, so a test can change the turn
    // after construction and the protocol sees it. For the same reason the object must stay where
    // it was built: a copy's protocol would go on reading the turn of the original.
    explicit CTableOf(ERole role)
        : m_role(role), protocol(OwnSeatOf(role), kGameEightBall, [this] { return turn; })
    {
        // The arrival is replayed for each role up to a settled game. Roles that have to be told
        // the table also get their one state packet here, so that in phase Playing nothing more is
        // owed to them and a further state is dropped. Seat1 and BotGame arrive with created set
        // instead and are told nothing.
        CSeatProtocol::Arrival arrival;
        arrival.ownSeat = OwnSeatOf(role);
        switch (role) {
        case ERole::Seat1:
        case ERole::BotGame:
            arrival.seatsTaken = {true, true};
            arrival.botSeats = {false, role == ERole::BotGame};
            arrival.ids = {kAskedWatcher};
            arrival.created = true;
            protocol.OnJoined(arrival);
            break;
        case ERole::Seat2:
            arrival.seatsTaken = {true, true};
            arrival.ids = {kAskedWatcher};
            protocol.OnJoined(arrival);
            (void)protocol.Judge(ScatteredTable(), 1);  // The table it is told on sitting down.
            break;
        case ERole::Watcher:
        case ERole::BotGameWatcher:
            arrival.seatsTaken = {true, true};
            arrival.botSeats = {role == ERole::BotGameWatcher, false};
            // The state is asked of a seat with a person in it: seat 1 normally, seat 2 when the
            // bot holds seat 1. The asked player's id also goes into the list of ids, beside a
            // real watcher.
            arrival.stateFrom = role == ERole::Watcher ? 1 : 2;
            arrival.ids = {arrival.stateFrom, kOtherWatcher};
            protocol.OnJoined(arrival);
            (void)protocol.Judge(ScatteredTable(), arrival.stateFrom);
            break;
        }
        // The seated roles already have this id from their arrival, so for them it is announced
        // twice; the watching roles hear of it here for the first time. Afterwards each role has
        // been told of the watcher that the rows use as a sender.
        protocol.OnWatcherJoined(kAskedWatcher);
    }

    static std::int32_t OwnSeatOf(ERole role)
    {
        switch (role) {
        case ERole::Seat1:
        case ERole::BotGame: return 1;
        case ERole::Seat2: return 2;
        default: return CSeatProtocol::kWatching;
        }
    }

    // The seat whose player tells the new rack after a game.
    std::int32_t RackSender() const { return m_role == ERole::BotGameWatcher ? 2 : 1; }

    // Brings the settled table to the moment a row asks for. The turn must be set before the call,
    // since the choice phases take the shooter from it. Verdicts of the packets judged here are
    // discarded, so a wrong one shows up only in the row's own check.
    void EnterPhase(EPhase phase)
    {
        const std::int32_t ownSeat = OwnSeatOf(m_role);
        CSeatProtocol::Arrival arrival;
        arrival.ownSeat = ownSeat;
        switch (phase) {
        case EPhase::Playing:
            break;
        case EPhase::JoinedBeside:
            arrival.seatsTaken = {true, true};
            // Joining again starts the waiting for a table state afresh. Without it seat 2 would
            // already have had its answer in the constructor, and the same packet that is taken
            // here would be dropped, as the row with a table state in play shows.
            protocol.OnJoined(arrival);
            break;
        case EPhase::WatchersTable:
        case EPhase::AnswerTaken:
            arrival.ids = {kAskedWatcher, kOtherWatcher};
            arrival.stateFrom = kAskedWatcher;
            protocol.OnJoined(arrival);
            if (phase == EPhase::AnswerTaken) (void)protocol.Judge(ScatteredTable(), kAskedWatcher);
            break;
        case EPhase::WatcherJustCame:
            arrival.seatsTaken = {true, true};
            arrival.stateFrom = 1;
            arrival.ids = {1};
            protocol.OnJoined(arrival);
            break;
        case EPhase::Seat1Won:
            protocol.OnGameEnded(1);
            break;
        case EPhase::Seat2Won:
            protocol.OnGameEnded(2);
            break;
        case EPhase::HandOverTaken:
            protocol.OnGameEnded(2);
            (void)protocol.Judge(NewRack(RackSender() == 2), RackSender());
            break;
        case EPhase::NewGameShot:
            protocol.OnGameEnded(2);
            // Overwrites the turn the test had set, because the winner breaks. This is why the
            // test sets the turn once more after this method returns.
            turn = 2;
            protocol.OnShotStarted(2);
            protocol.OnShotEnded(false);
            break;
        case EPhase::ChoiceDue:
        case EPhase::ChoiceTaken:
            // The choice belongs to the seat that shot, so a shot by the turn holder has to start
            // and end before the choice falls due. With turn 2, a later choice from seat 2 is
            // taken and one from seat 1 is dropped.
            protocol.OnShotStarted(turn);
            protocol.OnShotEnded(false);
            protocol.OnGroupChoiceDue();
            if (phase == EPhase::ChoiceTaken) (void)protocol.Judge(kGroup, turn);
            break;
        case EPhase::RulesWaitSeat1Shot:
        case EPhase::RulesWaitSeat2Shot:
            // The shooter is fixed by the phase and not by the turn, so these phases work even
            // where the test leaves the turn at 1. Ending the shot with true is what leaves its
            // rules waiting; the other phases pass false.
            protocol.OnShotStarted(phase == EPhase::RulesWaitSeat1Shot ? 1 : 2);
            protocol.OnShotEnded(true);
            break;
        }
    }

    // Declared ahead of the protocol so that it already holds 1 when the protocol is constructed
    // with the callback that reads it.
    std::int32_t turn = 1;

private:
    ERole m_role;

public:
    CSeatProtocol protocol;
};

// One packet judged at one moment. The turn applies both while the phase is entered and when the
// packet is judged; the sender is a seat number or a negative watcher id.
struct PacketCase {
    const char* name;
    ERole role;
    EPhase phase;
    std::int32_t turn;  // The seat whose turn it is when the packet comes.
    std::int32_t sender;
    GamePacket packet;
    ESeatVerdict verdict;
};

constexpr ESeatVerdict kTake = ESeatVerdict::Take;
constexpr ESeatVerdict kDrop = ESeatVerdict::Drop;
constexpr ESeatVerdict kHold = ESeatVerdict::Hold;

}  // namespace

TEST(SeatProtocol, TakesWhatEachPlaceIsDueAndDropsTheRest)
{
    using enum ERole;
    using enum EPhase;
    // Many rows come in pairs that differ in one point. After seat 2 has won, seat 2 takes
    // NewRack(false) from seat 1; NewRack(true) changes only the breaker and
    // NewRackWithoutBall5(false) only one ball, and both are dropped. Keep such a partner when
    // adding a row, or a drop may have another cause than its name says.
    const PacketCase cases[] = {
        // What the other devices send in the course of the game.
        {"seat 2 sits down beside seat 1 and is told the table", Seat2, JoinedBeside, 1, 1, ScatteredTable(), kTake},
        {"seat 2 plays seat 1's shot on its turn", Seat2, Playing, 1, 1, kShot, kTake},
        {"seat 2 follows seat 1's placed cue ball", Seat2, Playing, 1, 1, EventPacket(EGamePacketEvent::CuePlaced), kTake},
        {"seat 2 follows seat 1's aim", Seat2, Playing, 1, 1, EventPacket(EGamePacketEvent::Aim), kTake},
        {"seat 2 follows seat 1's called pocket", Seat2, Playing, 1, 1, EventPacket(EGamePacketEvent::Pocket), kTake},
        {"seat 2 follows seat 1's time-out", Seat2, Playing, 1, 1, EventPacket(EGamePacketEvent::TimeOut), kTake},
        {"seat 2 shows seat 1's turn time at any time", Seat2, Playing, 2, 1, EventPacket(EGamePacketEvent::TurnTime), kTake},
        {"seat 2 takes the choice seat 1's shot left to it", Seat2, ChoiceDue, 1, 1, kGroup, kTake},
        {"seat 2 holds seat 1's choice while the rules wait", Seat2, RulesWaitSeat1Shot, 1, 1, kGroup, kHold},
        {"seat 2, winner, takes seat 1's new rack with itself to break", Seat2, Seat2Won, 2, 1, NewRack(false), kTake},
        {"seat 2, loser, takes seat 1's new rack with seat 1 to break", Seat2, Seat1Won, 1, 1, NewRack(true), kTake},
        {"seat 1 plays seat 2's shot on its turn", Seat1, Playing, 2, 2, kShot, kTake},
        {"seat 1 at a watchers' table takes the answer of the watcher it asked", Seat1, WatchersTable, 1, kAskedWatcher,
            ScatteredTable(), kTake},
        {"a watcher takes the answer of the seat it asked", Watcher, WatcherJustCame, 1, 1, ScatteredTable(), kTake},
        {"a watcher plays seat 1's shot on its turn", Watcher, Playing, 1, 1, kShot, kTake},
        {"a watcher plays seat 2's time-out on its turn", Watcher, Playing, 2, 2, EventPacket(EGamePacketEvent::TimeOut), kTake},
        {"a watcher takes seat 1's new rack, seat 2 to break", Watcher, Seat2Won, 2, 1, NewRack(false), kTake},
        {"a watcher takes the choice of the seat whose shot left it to it", Watcher, ChoiceDue, 2, 2, kGroup, kTake},
        {"a watcher holds the shooter's choice while the rules wait", Watcher, RulesWaitSeat2Shot, 2, 2, kGroup, kHold},
        {"a watcher holds the rack sender's state while the rules wait", Watcher, RulesWaitSeat2Shot, 2, 1, NewRack(false), kHold},
        {"opposite the bot, its shot on its turn", BotGame, Playing, 2, 2, kShot, kTake},
        {"a watcher of the bot at seat 1 takes seat 2's new rack", BotGameWatcher, Seat2Won, 2, 2, NewRack(true), kTake},

        // What a careless or hostile device might send instead.
        {"seat 2: seat 1's shot on seat 2's turn", Seat2, Playing, 2, 1, kShot, kDrop},
        {"seat 2: seat 1's aim on seat 2's turn", Seat2, Playing, 2, 1, EventPacket(EGamePacketEvent::Aim), kDrop},
        {"seat 2: seat 1's time-out on seat 2's turn", Seat2, Playing, 2, 1, EventPacket(EGamePacketEvent::TimeOut), kDrop},
        {"seat 2: a table state in play", Seat2, Playing, 1, 1, ScatteredTable(), kDrop},
        {"seat 2: a group choice nobody left to seat 1", Seat2, Playing, 1, 1, kGroup, kDrop},
        {"seat 2: a second group choice", Seat2, ChoiceTaken, 1, 1, kGroup, kDrop},
        {"seat 2: a choice of seat 1 after seat 2's own shot", Seat2, RulesWaitSeat2Shot, 2, 1, kGroup, kDrop},
        {"seat 2, winner: a scattered table with seat 1 to play", Seat2, Seat2Won, 2, 1, ScatteredTable(), kDrop},
        {"seat 2, winner: the new rack with seat 1 to break", Seat2, Seat2Won, 2, 1, NewRack(true), kDrop},
        {"seat 2, winner: the new rack without ball 5", Seat2, Seat2Won, 2, 1, NewRackWithoutBall5(false), kDrop},
        {"seat 2: a second new rack", Seat2, HandOverTaken, 2, 1, NewRack(false), kDrop},
        {"seat 2: the new rack after the new game's break", Seat2, NewGameShot, 1, 1, NewRack(false), kDrop},
        {"seat 2: a watcher's table state", Seat2, Playing, 1, kAskedWatcher, ScatteredTable(), kDrop},
        {"seat 2: its own seat's shot", Seat2, Playing, 2, 2, kShot, kDrop},
        {"seat 2: the bot's turn", Seat2, Playing, 1, 1, EventPacket(EGamePacketEvent::BotTurn), kDrop},
        {"seat 1, winner: a new rack from seat 2", Seat1, Seat1Won, 1, 2, NewRack(false), kDrop},
        {"seat 1, loser: a new rack from seat 2", Seat1, Seat2Won, 2, 2, NewRack(true), kDrop},
        {"seat 1 at a watchers' table: a state of another watcher", Seat1, WatchersTable, 1, kOtherWatcher,
            ScatteredTable(), kDrop},
        {"seat 1 at a watchers' table: the asked watcher's second state", Seat1, AnswerTaken, 1, kAskedWatcher,
            ScatteredTable(), kDrop},
        {"seat 1: a watcher's shot", Seat1, Playing, 2, kAskedWatcher, kShot, kDrop},
        {"a watcher: a state from the seat it did not ask", Watcher, WatcherJustCame, 1, 2, ScatteredTable(), kDrop},
        {"a watcher: a state in play from the seat without the turn", Watcher, Playing, 1, 2, ScatteredTable(), kDrop},
        {"a watcher: a second state from the seat it asked", Watcher, Playing, 1, 1, ScatteredTable(), kDrop},
        {"a watcher: seat 2's shot on seat 1's turn", Watcher, Playing, 1, 2, kShot, kDrop},
        {"a watcher: seat 2's placed cue ball on seat 1's turn", Watcher, Playing, 1, 2,
            EventPacket(EGamePacketEvent::CuePlaced), kDrop},
        {"a watcher: a new rack from seat 2", Watcher, Seat1Won, 1, 2, NewRack(false), kDrop},
        {"a watcher: a scattered table from seat 1 after the game", Watcher, Seat2Won, 2, 1, ScatteredTable(), kDrop},
        {"a watcher: a group choice nobody left to seat 1", Watcher, Playing, 1, 1, kGroup, kDrop},
        {"a watcher: a choice from the seat the rules did not ask", Watcher, ChoiceDue, 2, 1, kGroup, kDrop},
        {"a watcher: a choice from the seat that did not shoot while the rules wait", Watcher, RulesWaitSeat2Shot, 2, 1,
            kGroup, kDrop},
        {"a watcher: a state from a seat that would not rack, while the rules wait", Watcher, RulesWaitSeat1Shot, 1, 2,
            NewRack(false), kDrop},
        {"opposite the bot: its shot on the player's turn", BotGame, Playing, 1, 2, kShot, kDrop},
        {"opposite the bot: a new rack from the bot", BotGame, Seat1Won, 1, 2, NewRack(false), kDrop},
        {"a watcher of the bot at seat 1: a new rack from the bot", BotGameWatcher, Seat2Won, 2, 1, NewRack(false), kDrop},
    };
    // Each row needs a table of its own, because judging changes the protocol: a state or choice
    // once taken makes the next one a drop.
    for (const PacketCase& row : cases) {
        SCOPED_TRACE(row.name);
        CTableOf table(row.role);
        table.turn = row.turn;
        table.EnterPhase(row.phase);
        // Restores the row's turn after EnterPhase may have moved it. In the NewGameShot row the
        // break belongs to seat 2, yet the late rack is to be judged with the turn at seat 1.
        table.turn = row.turn;
        EXPECT_EQ(table.protocol.Judge(row.packet, row.sender), row.verdict);
    }
}

// Follows a held packet to its end: it is kept while the rules wait, handed back when they are
// done, and only then judged on what the rules found. The same choice from seat 1 is taken if they
// left one to it and dropped if they did not.
TEST(SeatProtocol, WhatWasHeldForTheRulesCountsOnlyWhereTheRulesMadeItDue)
{
    struct HeldCase {
        const char* name;
        ERole role;
        EPhase phase;
        std::int32_t sender;
        GamePacket packet;
        // Stands in for the waiting rules by making the calls they would make on the protocol. It
        // is a plain function pointer, so the lambdas in the rows can't capture anything.
        void (*rules)(CSeatProtocol&);
        ESeatVerdict verdict;
    };
    const HeldCase cases[] = {
        {"the choice, left to seat 1 by its shot", ERole::Seat2, EPhase::RulesWaitSeat1Shot, 1, kGroup,
            [](CSeatProtocol& p) { p.OnGroupChoiceDue(); }, kTake},
        {"the choice, after a shot that left nothing to choose", ERole::Seat2, EPhase::RulesWaitSeat1Shot, 1, kGroup,
            [](CSeatProtocol&) {}, kDrop},
        {"a watcher's new rack, the shot having ended the game", ERole::Watcher, EPhase::RulesWaitSeat2Shot, 1,
            NewRack(true), [](CSeatProtocol& p) { p.OnGameEnded(1); }, kTake},
        {"seat 2's new rack, the shot having ended the game", ERole::Seat2, EPhase::RulesWaitSeat1Shot, 1, NewRack(false),
            [](CSeatProtocol& p) { p.OnGameEnded(2); }, kTake},
        {"seat 2's new rack, the game going on", ERole::Seat2, EPhase::RulesWaitSeat1Shot, 1, NewRack(false),
            [](CSeatProtocol&) {}, kDrop},
        {"a scattered table, the shot having ended the game", ERole::Seat2, EPhase::RulesWaitSeat1Shot, 1,
            ScatteredTable(), [](CSeatProtocol& p) { p.OnGameEnded(2); }, kDrop},
    };
    for (const HeldCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The turn is left at 1 in each row. A rack with seat 2 to break is still taken after
        // OnGameEnded(2), so here the breaker is measured against the winner and not against the
        // turn.
        CTableOf table(row.role);
        table.EnterPhase(row.phase);
        ASSERT_EQ(table.protocol.Judge(row.packet, row.sender), ESeatVerdict::Hold);
        // A second one is not kept: the first answers for its sender.
        EXPECT_EQ(table.protocol.Judge(row.packet, row.sender), ESeatVerdict::Drop);
        // The findings have to reach the protocol before the held packet is judged again, since
        // they decide whether it was due.
        row.rules(table.protocol);
        const std::vector<CSeatProtocol::SentPacket> held = table.protocol.OnRulesDone();
        // Stops the test here if nothing came back, because front() on an empty vector is
        // undefined.
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held.front().second, row.sender);
        EXPECT_EQ(table.protocol.Judge(held.front().first, held.front().second), row.verdict);
        // Held packets are handed out once; a second call must not bring the same packet back to
        // be applied twice.
        EXPECT_TRUE(table.protocol.OnRulesDone().empty());
    }
}

// Exactly one device may tell the watchers of a new game. Between two persons it is seat 1;
// opposite the bot it is the person, whichever seat that is. The receivers are compared in order,
// so they must come back as they arrived: -3, then -4.
TEST(SeatProtocol, TheSeatThatRacksForTheWatchersTellsThemTheNewGame)
{
    struct RackCase {
        const char* name;
        std::int32_t ownSeat;
        std::array<bool, 2> botSeats;
        bool opponentSeated;
        std::vector<std::int32_t> receivers;
    };
    const RackCase cases[] = {
        {"seat 1 opposite a person", 1, {false, false}, true, {kAskedWatcher, kOtherWatcher}},
        {"seat 2 opposite a person", 2, {false, false}, true, {}},
        {"seat 1 opposite the bot", 1, {false, true}, true, {kAskedWatcher, kOtherWatcher}},
        {"seat 2 opposite the bot", 2, {true, false}, true, {kAskedWatcher, kOtherWatcher}},
        {"seat 1 after the other player left", 1, {false, false}, false, {}},
        {"a watcher", CSeatProtocol::kWatching, {false, false}, true, {}},
    };
    for (const RackCase& row : cases) {
        SCOPED_TRACE(row.name);
        CSeatProtocol protocol(row.ownSeat, kGameEightBall, [] { return 1; });
        CSeatProtocol::Arrival arrival;
        arrival.ownSeat = row.ownSeat;
        // Both entries take the same flag, so in the row where the other player left, the device's
        // own seat is also given as free.
        arrival.seatsTaken = {row.opponentSeated, row.opponentSeated};
        arrival.botSeats = row.botSeats;
        // Id 2 must not appear among the receivers, although it stands in the same list as the
        // watcher -3.
        arrival.ids = {2, kAskedWatcher};  // A player's id first, as a watcher's reply may name it.
        arrival.created = true;
        protocol.OnJoined(arrival);
        protocol.OnWatcherJoined(kOtherWatcher);
        EXPECT_EQ(protocol.OnPlayedOn(), row.receivers);
        // Only the first row meets this condition: the others have another own seat, a bot at seat
        // 2 or no opponent.
        if (row.ownSeat == 1 && !row.botSeats[1] && row.opponentSeated) {
            // Without watchers it tells nobody.
            EXPECT_TRUE(protocol.OnWatcherLeft(kAskedWatcher));
            EXPECT_TRUE(protocol.OnWatcherLeft(kOtherWatcher));
            EXPECT_TRUE(protocol.OnPlayedOn().empty());
        }
    }
}

// Follows one device from watching to playing. Its right to be told the table is used up as a
// watcher, opens again when it sits down, and this time belongs to the player opposite alone.
TEST(SeatProtocol, AWatcherThatSitsDownIsToldTheTableByThePlayerOppositeOnly)
{
    CSeatProtocol protocol(CSeatProtocol::kWatching, kGameEightBall, [] { return 1; });
    CSeatProtocol::Arrival arrival;
    arrival.ownSeat = CSeatProtocol::kWatching;
    arrival.seatsTaken = {true, false};
    arrival.stateFrom = 1;
    arrival.ids = {1};
    protocol.OnJoined(arrival);
    ASSERT_EQ(protocol.Judge(ScatteredTable(), 1), ESeatVerdict::Take);
    // The request names the seat and the grant returns it, so the order matters. From the grant
    // on, the device is at seat 2 and the player at seat 1 counts as its opponent.
    protocol.OnSeatRequested(2);
    EXPECT_EQ(protocol.OnSeatGranted(), 2);
    EXPECT_TRUE(protocol.IsOpponentSeated());
    // Judged before the player's own state to show that a watcher's refused packet does not use up
    // the one answer still expected: seat 1 is taken right after it, and only its second state is
    // dropped.
    EXPECT_EQ(protocol.Judge(ScatteredTable(), kAskedWatcher), ESeatVerdict::Drop);
    EXPECT_EQ(protocol.Judge(ScatteredTable(), 1), ESeatVerdict::Take);
    EXPECT_EQ(protocol.Judge(ScatteredTable(), 1), ESeatVerdict::Drop);
    // The other player leaves and a new one sits down: this device tells it the table.
    protocol.OnPlayerLeft(1);
    EXPECT_FALSE(protocol.IsOpponentSeated());
    protocol.OnPlayerSeated(1, false);
    EXPECT_EQ(protocol.Judge(ScatteredTable(), 1), ESeatVerdict::Drop);
}
