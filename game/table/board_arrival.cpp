// The table screen at an online table it has just come to: what it learns from the lobby's start
// (its seat, who sits where, the watchers, whom to ask for the table), and how it announces its
// player. Apart from the lobby's entry, which registers the online screens, so that the table's
// own tests can start a table without them.
#include "engine/match_state.h"
#include "engine/players/player.h"
#include "engine/status_lines.h"
#include "game/table/game_board_screen.h"
#include "game/table/table_link.h"
#include "online/online_table_seam.h"

CSeatProtocol::Arrival CGameBoardScreen::ArrivalOf(const OnlineTableStart& start)
{
    CSeatProtocol::Arrival arrival;
    arrival.ownSeat = start.ownSeat;
    arrival.ids.assign(start.watcherIds.begin(), start.watcherIds.end());
    arrival.stateFrom = start.stateFrom;
    arrival.created = start.created;
    if (start.ownSeat == -1) {
        for (std::size_t index = 0; index < 2; ++index) {
            arrival.seatsTaken[index] = start.seatsTaken[index];
            arrival.botSeats[index] = start.seatsTaken[index] && IsServerBotName(FixedPlayerName(start.seatNames[index]));
        }
        return arrival;
    }
    const std::size_t other = start.ownSeat == 1 ? 1 : 0;
    arrival.seatsTaken[other] = start.opponentSeated;
    arrival.botSeats[other] = start.opponentSeated && IsServerBotName(FixedPlayerName(start.opponentName));
    return arrival;
}

void CGameBoardScreen::ApplyOnlineStart(const OnlineTableStart& start)
{
    CMatchState& state = g_match;
    m_nTableNumber = start.tableNumber;
    m_seats.OnJoined(ArrivalOf(start));
    m_nSeatedPlayers = (start.ownSeat > 0 ? 1 : 0) + (start.opponentSeated ? 1 : 0);
    if (!start.opponentName.empty()) {
        std::u16string name = start.opponentName.substr(0, kNameLength - 1);
        if (name.find(u"BOT_") != std::u16string::npos) name = u"Bot_";
        // A watcher knows seat 2's player under the opponent's name.
        m_szOpponentName = name;
        if (state.player2 != nullptr) state.player2->SetName(name);
    }
    if (start.ownSeat == -1) {
        for (const std::int32_t seat : {1, 2}) {
            const std::size_t index = static_cast<std::size_t>(seat - 1);
            ShowWatchedSeat(seat, start.seatsTaken[index]);
            // A free seat has no name: nobody's, the watcher's own least of all.
            const std::u16string name = start.seatsTaken[index] ? FixedPlayerName(start.seatNames[index]) : u"";
            NameWatchedSeat(seat, name);
            if (IsServerBotName(name)) ShowWatchedPicture(seat, kServerBotAvatar);
        }
    }
    if (!start.created) PlayJoinAnimation(false);
    UpdateFreeSeat();
    if (m_pLink != nullptr && start.stateFrom != 0) m_pLink->RequestTableState(start.stateFrom);
    // A watcher's link asks both seats (the device has no seat of its own).
    if (m_pLink != nullptr && start.askSeatAvatars) m_pLink->RequestAvatar();
    if (start.announce && m_pLink != nullptr) {
        m_pLink->RequestAvatar();
        m_pLink->SendMyAvatar(0);
        if (start.sendTurnTime) m_pLink->SendGamePacket(0, TurnTimePacket());
    }
    SetStatus(kStatusBlank, kStatusBlank, false);
    DrawButtons();
    Redraw();
}
