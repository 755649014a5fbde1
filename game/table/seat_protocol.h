// Who at an online table may tell this device what, and when. A table has two seats and any
// number of watchers; each device knows its own place (seat 1, seat 2 or watching), who sits where
// (a person or the server's bot), the watchers' ids, and which answer or hand-over it waits for and
// from whom. For every packet a device of the table sends, it answers whether the table takes it;
// the table tells it what happens (someone joins, sits down or leaves, a shot starts or ends, the
// rules run, a game ends, the player plays on, the connection logs in again). It draws nothing and
// keeps no match: the turn it reads from the match through the query it is given, so that the two
// can never disagree.
#pragma once

#include "engine/game_packet.h"

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <utility>
#include <vector>

enum class ESeatVerdict {
    Take,
    Drop,
    Hold,  // Kept until the rules of the shot that runs have told whether it is due; see OnRulesDone.
};

class CSeatProtocol {
public:
    static constexpr std::int32_t kWatching = -1;
    // The seat whose turn it is at the table now: 1 or 2, or 0 while it is nobody's.
    using TurnSeatQuery = std::function<std::int32_t()>;
    // A packet with the id that sent it.
    using SentPacket = std::pair<GamePacket, std::int32_t>;

    // How the device came to the table.
    struct Arrival {
        std::int32_t ownSeat = 1;
        std::array<bool, 2> seatsTaken{};  // Besides the device's own seat.
        std::array<bool, 2> botSeats{};    // Taken by the server's bot.
        std::vector<std::int32_t> ids;     // The others at the table as the join reply lists them.
        std::int32_t stateFrom = 0;        // The id asked for the table's state; 0: nobody.
        bool created = false;              // The player's own new table: its state is this device's.
    };

    CSeatProtocol(std::int32_t ownSeat, std::int32_t gameType, TurnSeatQuery turnSeat);

    // --- Who is where.
    std::int32_t OwnSeat() const { return m_ownSeat; }
    bool IsWatching() const { return m_ownSeat == kWatching; }
    bool IsSeated() const { return m_ownSeat == 1 || m_ownSeat == 2; }
    std::int32_t OtherSeat() const { return m_ownSeat == 2 ? 1 : 2; }
    // The seat of this device's player 1: its own, or to a watcher seat 1.
    std::int32_t FirstPlayerSeat() const { return IsWatching() ? 1 : m_ownSeat; }
    bool IsSeatTaken(std::int32_t seat) const;
    bool IsBotSeat(std::int32_t seat) const;
    // A seated device: the other seat is taken. A watcher: both are.
    bool IsOpponentSeated() const;
    void SetOpponentSeated(bool seated);
    // The seat that tells the watchers a new rack after a game: seat 1, unless the server's bot
    // sits there (the bot keeps no table, so its opponent does it).
    std::int32_t RackSenderSeat() const { return IsBotSeat(1) ? 2 : 1; }
    // The seat whose side a packet from the sender tells: a seat its own; a watcher, which sees
    // seat 1 as its player, seat 1's.
    static std::int32_t SpokenSeat(std::int32_t sender) { return sender == 2 ? 2 : 1; }

    std::int32_t Watchers() const { return m_watchers; }
    const std::list<std::int32_t>& WatcherIds() const { return m_watcherIds; }
    bool IsKnownWatcher(std::int32_t id) const;

    // --- Questions.
    // Whether the table takes a game packet from the sender now; Hold keeps it here.
    ESeatVerdict Judge(const GamePacket& packet, std::int32_t sender);
    // Ready and avatar numbers and pictures come only from a seat that plays opposite (to a
    // watcher: either seat).
    bool IsPlayingSeat(std::int32_t sender) const;
    // Seat data from the sender may carry something the table takes: from a playing seat, or the
    // answer this device asked of a watcher.
    bool MaySendSeatData(std::int32_t sender) const { return IsPlayingSeat(sender) || IsAwaitedAnswer(sender); }
    bool IsStateKnown() const { return m_stateKnown; }
    void SetStateKnown(bool known) { m_stateKnown = known; }
    bool AwaitsTableState() const { return m_answerFrom != 0 || m_handOverFrom != 0; }
    bool AwaitsGroupChoice() const { return m_choiceFrom != 0; }
    // The rules of the shot that ran wait for a screen that covers the table.
    bool RulesWait() const { return m_rulesWait; }
    bool IsTableCheckPending() const { return m_tableCheckPending; }

    // --- What happens at the table.
    void OnJoined(const Arrival& arrival);
    // Someone sat down in a seat: joined the table there, or a watcher took it (which leaves the
    // watchers first).
    void OnPlayerSeated(std::int32_t seat, bool bot);
    void OnWatcherJoined(std::int32_t id);
    // A watcher left; false when the id was not known here.
    bool OnWatcherLeft(std::int32_t id);
    // Another device asked this one for the table's state.
    void OnStateAsked(std::int32_t id);
    void OnSeatRequested(std::int32_t seat);
    // The server gave this watcher the seat it asked for: the seat it now holds.
    std::int32_t OnSeatGranted();
    void OnPlayerLeft(std::int32_t seat);
    void OnShotStarted(std::int32_t shooterSeat);
    void OnShotEnded(bool rulesWait);
    // The rules of the shot have run: what was held for them, to be judged again.
    std::vector<SentPacket> OnRulesDone();
    // The rules left the groups to the player whose turn it is; that player's device chooses.
    void OnGroupChoiceDue();
    void OnGameEnded(std::int32_t winnerSeat);
    // This device's player plays on: the ids the new rack goes to (none unless this device tells
    // the watchers).
    std::vector<std::int32_t> OnPlayedOn() const;
    // The connection broke and logged in again: the table is checked with a request that the
    // server refuses when it no longer seats this device.
    void OnLoggedInAgain() { m_tableCheckPending = true; }
    void OnTableCheckAnswered() { m_tableCheckPending = false; }

private:
    bool IsAwaitedAnswer(std::int32_t sender) const { return m_answerFrom != 0 && sender == m_answerFrom; }
    static bool IsTurnEvent(EGamePacketEvent event);
    // This device is told the new rack after a game rather than racking its own.
    bool IsToldNewRack() const { return IsWatching() || (IsSeated() && RackSenderSeat() == OtherSeat()); }
    ESeatVerdict JudgeTableState(const GamePacket& packet, std::int32_t sender);
    ESeatVerdict JudgeGroupChoice(const GamePacket& packet, std::int32_t sender);
    // A new game as the seat that racked it tells it: every ball on the table at its place,
    // nothing decided yet, and the turn with the last game's winner, who breaks.
    bool IsNewRack(const GamePacket& packet, std::int32_t sender) const;
    void AddWatcherId(std::int32_t id);
    // Nothing is due from anyone any longer (a shot started, a game ended, a player came or went).
    enum class EHeld { Drop, Keep };
    void ForgetAwaited(EHeld held = EHeld::Drop);

    std::int32_t m_ownSeat = 0;
    std::int32_t m_gameType = 0;
    TurnSeatQuery m_turnSeat;
    std::array<bool, 2> m_seatsTaken{};
    std::array<bool, 2> m_botSeats{};
    std::int32_t m_watchers = 0;
    std::list<std::int32_t> m_watcherIds;
    std::int32_t m_requestedSeat = 0;
    bool m_stateKnown = false;
    std::int32_t m_answerFrom = 0;    // The id whose table state is due: asked, or told on sitting down.
    std::int32_t m_handOverFrom = 0;  // The seat whose new rack is due after a game.
    std::int32_t m_lastWinner = 0;    // The seat that won the game that ended.
    std::int32_t m_choiceFrom = 0;    // The seat whose group choice is due.
    std::int32_t m_lastShooter = 0;
    bool m_rulesWait = false;
    std::optional<SentPacket> m_heldChoice;
    std::optional<SentPacket> m_heldHandOver;
    bool m_tableCheckPending = false;
};
