#include "game/table/seat_protocol.h"

#include "engine/ball_kind.h"
#include "engine/rack.h"

#include <algorithm>

CSeatProtocol::CSeatProtocol(std::int32_t ownSeat, std::int32_t gameType, TurnSeatQuery turnSeat)
    : m_ownSeat(ownSeat), m_gameType(gameType), m_turnSeat(std::move(turnSeat))
{
    // A watcher counts itself among the table's watchers.
    m_watchers = IsWatching() ? 1 : 0;
    if (IsSeated()) m_seatsTaken[static_cast<std::size_t>(m_ownSeat - 1)] = true;
}

bool CSeatProtocol::IsSeatTaken(std::int32_t seat) const
{
    return (seat == 1 || seat == 2) && m_seatsTaken[static_cast<std::size_t>(seat - 1)];
}

bool CSeatProtocol::IsBotSeat(std::int32_t seat) const
{
    return IsSeatTaken(seat) && m_botSeats[static_cast<std::size_t>(seat - 1)];
}

bool CSeatProtocol::IsOpponentSeated() const
{
    if (IsSeated()) return IsSeatTaken(OtherSeat());
    return IsWatching() && IsSeatTaken(1) && IsSeatTaken(2);
}

void CSeatProtocol::SetOpponentSeated(bool seated)
{
    for (const std::int32_t seat : {1, 2})
        if (seat != m_ownSeat) m_seatsTaken[static_cast<std::size_t>(seat - 1)] = seated;
}

bool CSeatProtocol::IsKnownWatcher(std::int32_t id) const
{
    return id < 0 && std::find(m_watcherIds.begin(), m_watcherIds.end(), id) != m_watcherIds.end();
}

bool CSeatProtocol::IsPlayingSeat(std::int32_t sender) const
{
    switch (m_ownSeat) {
    case 1: return sender == 2;
    case 2: return sender == 1;
    case kWatching: return sender == 1 || sender == 2;
    default: return false;
    }
}

// Questions ---------------------------------------------------------------------------------------

ESeatVerdict CSeatProtocol::Judge(const GamePacket& packet, std::int32_t sender)
{
    const EGamePacketEvent event = packet.Event();
    // The table's state this device asked for (or was to be told on sitting down) comes once, from
    // the id it is due from, whoever that is.
    if (event == EGamePacketEvent::FullState && IsAwaitedAnswer(sender)) {
        m_answerFrom = 0;
        m_stateKnown = true;
        return ESeatVerdict::Take;
    }
    if (!IsPlayingSeat(sender)) return ESeatVerdict::Drop;
    // An event of a turn belongs to the seat whose turn it is: a stray or hostile one from the
    // other seat cannot move the cue ball or the stick, change the pocket the 8 must drop in, or
    // take the turn.
    if (IsTurnEvent(event)) return sender == m_turnSeat() ? ESeatVerdict::Take : ESeatVerdict::Drop;
    switch (event) {
    case EGamePacketEvent::TurnTime:
        return ESeatVerdict::Take;  // Only a figure of the sender's popup.
    case EGamePacketEvent::Group:
        return JudgeGroupChoice(packet, sender);
    case EGamePacketEvent::FullState:
        return JudgeTableState(packet, sender);
    default:
        return ESeatVerdict::Drop;
    }
}

bool CSeatProtocol::IsTurnEvent(EGamePacketEvent event)
{
    return event == EGamePacketEvent::Shot || event == EGamePacketEvent::CuePlaced || event == EGamePacketEvent::Pocket ||
           event == EGamePacketEvent::TimeOut || event == EGamePacketEvent::Aim;
}

ESeatVerdict CSeatProtocol::JudgeTableState(const GamePacket& packet, std::int32_t sender)
{
    // A state rewrites the table, the turn and the groups: after a game only the new rack of the
    // seat that tells it is taken, and only as that seat racked it.
    if (sender == m_handOverFrom) {
        if (!IsNewRack(packet, sender)) return ESeatVerdict::Drop;
        m_handOverFrom = 0;
        m_stateKnown = true;
        return ESeatVerdict::Take;
    }
    // The shot that ran may have ended the game under a covering screen: its rules have not told
    // yet whether the rack is due.
    if (m_rulesWait && !m_heldHandOver && IsToldNewRack() && sender == RackSenderSeat()) {
        m_heldHandOver.emplace(packet, sender);
        return ESeatVerdict::Hold;
    }
    return ESeatVerdict::Drop;
}

ESeatVerdict CSeatProtocol::JudgeGroupChoice(const GamePacket& packet, std::int32_t sender)
{
    if (m_choiceFrom != 0 && sender == m_choiceFrom) {
        m_choiceFrom = 0;
        return ESeatVerdict::Take;
    }
    // The shooter's shot ended under a screen that covers this table, so its rules have not told
    // yet whether the groups are that player's to choose: the choice waits for them.
    if (m_rulesWait && !m_heldChoice && sender == m_lastShooter) {
        m_heldChoice.emplace(packet, sender);
        return ESeatVerdict::Hold;
    }
    return ESeatVerdict::Drop;
}

bool CSeatProtocol::IsNewRack(const GamePacket& packet, std::int32_t sender) const
{
    if (packet.phase != kPhaseBeforeFirstShot || packet.groupsDecided || packet.onEightBall) return false;
    if (packet.senderHasTurn != (SpokenSeat(sender) == m_lastWinner)) return false;
    const std::int32_t target = RackTarget(m_gameType);
    if (packet.senderTarget != target || packet.otherTarget != target) return false;
    if (packet.senderFouls != 0 || packet.otherFouls != 0) return false;
    const std::span<const CRackPlace> places = RackPlaces(m_gameType);
    for (std::size_t i = 0; i < places.size() && i < packet.balls.size(); ++i) {
        const GamePacketBall& ball = packet.balls[i];
        if (!packet.onTable[i] || ball.x != places[i].x || ball.y != places[i].y) return false;
    }
    return true;
}

// Events ------------------------------------------------------------------------------------------

void CSeatProtocol::OnJoined(const Arrival& arrival)
{
    m_ownSeat = arrival.ownSeat;
    m_seatsTaken = arrival.seatsTaken;
    m_botSeats = arrival.botSeats;
    if (IsSeated()) {
        m_seatsTaken[static_cast<std::size_t>(m_ownSeat - 1)] = true;
        m_botSeats[static_cast<std::size_t>(m_ownSeat - 1)] = false;
    }
    // The reply's first id counts once whoever it is; the further watchers it names are only kept.
    m_watcherIds.assign(arrival.ids.begin(), arrival.ids.end());
    m_watchers = (arrival.ids.empty() ? 0 : 1) + (IsWatching() ? 1 : 0);
    ForgetAwaited();
    m_stateKnown = arrival.created;
    // The id asked answers; a player who sits down beside another is told the table by that
    // player's device unasked.
    m_answerFrom = arrival.stateFrom;
    if (m_answerFrom == 0 && IsSeated() && IsSeatTaken(OtherSeat()) && !arrival.created) m_answerFrom = OtherSeat();
}

void CSeatProtocol::OnPlayerSeated(std::int32_t seat, bool bot)
{
    if (seat != 1 && seat != 2) return;
    m_seatsTaken[static_cast<std::size_t>(seat - 1)] = true;
    m_botSeats[static_cast<std::size_t>(seat - 1)] = bot;
    // The newcomer learns the table from this device, not the other way round.
    if (IsSeated() && seat == OtherSeat()) ForgetAwaited();
}

void CSeatProtocol::OnWatcherJoined(std::int32_t id)
{
    ++m_watchers;
    // Kept so that the watcher's chat is taken and its leaving told, whichever seat it asked.
    AddWatcherId(id);
}

bool CSeatProtocol::OnWatcherLeft(std::int32_t id)
{
    if (m_answerFrom == id) m_answerFrom = 0;  // It will not answer any more.
    const auto found = std::find(m_watcherIds.begin(), m_watcherIds.end(), id);
    if (found == m_watcherIds.end()) return false;
    m_watcherIds.erase(found);
    m_watchers = std::max(0, m_watchers - 1);
    return true;
}

void CSeatProtocol::OnStateAsked(std::int32_t id)
{
    AddWatcherId(id);
}

void CSeatProtocol::AddWatcherId(std::int32_t id)
{
    if (id < 0 && !IsKnownWatcher(id)) m_watcherIds.push_back(id);
}

void CSeatProtocol::OnSeatRequested(std::int32_t seat)
{
    m_requestedSeat = seat;
    m_watchers = std::max(0, m_watchers - 1);
}

std::int32_t CSeatProtocol::OnSeatGranted()
{
    m_ownSeat = m_requestedSeat == 2 ? 2 : 1;
    m_seatsTaken[static_cast<std::size_t>(m_ownSeat - 1)] = true;
    m_botSeats[static_cast<std::size_t>(m_ownSeat - 1)] = false;
    ForgetAwaited();
    // The player in the other seat tells this device the table as soon as it hears of it.
    if (IsSeatTaken(OtherSeat())) m_answerFrom = OtherSeat();
    return m_ownSeat;
}

void CSeatProtocol::OnPlayerLeft(std::int32_t seat)
{
    if (seat != 1 && seat != 2) return;
    m_seatsTaken[static_cast<std::size_t>(seat - 1)] = false;
    m_botSeats[static_cast<std::size_t>(seat - 1)] = false;
    if (IsSeated()) {
        ForgetAwaited();
        return;
    }
    // A watcher waits on for what the seat still taken owes it.
    if (m_answerFrom == seat) m_answerFrom = 0;
    if (m_handOverFrom == seat) m_handOverFrom = 0;
    if (m_choiceFrom == seat) m_choiceFrom = 0;
}

void CSeatProtocol::OnShotStarted(std::int32_t shooterSeat)
{
    ForgetAwaited();
    m_lastShooter = shooterSeat;
}

void CSeatProtocol::OnShotEnded(bool rulesWait)
{
    m_rulesWait = rulesWait;
}

std::vector<CSeatProtocol::SentPacket> CSeatProtocol::OnRulesDone()
{
    m_rulesWait = false;
    std::vector<SentPacket> held;
    if (m_heldChoice) held.push_back(*m_heldChoice);
    if (m_heldHandOver) held.push_back(*m_heldHandOver);
    m_heldChoice.reset();
    m_heldHandOver.reset();
    return held;
}

void CSeatProtocol::OnGroupChoiceDue()
{
    // A seated device whose own player made the shot asks its player instead, so the choice is
    // the other seat's. A watcher's rules ask before the turn passes on: the player whose turn it
    // is made the shot.
    const std::int32_t chooser = IsSeated() ? OtherSeat() : m_turnSeat();
    m_choiceFrom = IsPlayingSeat(chooser) ? chooser : 0;
}

void CSeatProtocol::OnGameEnded(std::int32_t winnerSeat)
{
    // The game ends inside the rules of its last shot: what was held for them is judged after
    // them, against what the end makes due.
    ForgetAwaited(EHeld::Keep);
    m_lastWinner = winnerSeat;
    // The seat that racks for the watchers tells them the new game; an honest seat 1 tells seat 2
    // nothing, but one that does sends the rack it made.
    const std::int32_t rackSender = RackSenderSeat();
    if (IsToldNewRack() && IsSeatTaken(rackSender) && !IsBotSeat(rackSender)) m_handOverFrom = rackSender;
}

std::vector<std::int32_t> CSeatProtocol::OnPlayedOn() const
{
    std::vector<std::int32_t> ids;
    if (!IsSeated() || m_ownSeat != RackSenderSeat() || !IsOpponentSeated() || m_watchers <= 0) return ids;
    for (const std::int32_t id : m_watcherIds)
        if (id < 0) ids.push_back(id);
    return ids;
}

void CSeatProtocol::ForgetAwaited(EHeld held)
{
    m_answerFrom = 0;
    m_handOverFrom = 0;
    m_choiceFrom = 0;
    if (held == EHeld::Keep) return;
    m_heldChoice.reset();
    m_heldHandOver.reset();
}
