// How the lobby opens an online table: the old table screen and its match go, the online match and
// its table screen are made with the lobby's facts about the table, shown, and announced.
#include "engine/game_params.h"
#include "engine/match_state.h"
#include "engine/status_lines.h"
#include "framework/controls/button.h"
#include "framework/widgets/layer.h"
#include "game/app/game_app.h"
#include "game/table/game_board_screen.h"
#include "game/table/table_link.h"
#include "online/online_table_seam.h"

namespace {

CKtScreen* StartOnlineTable(CGameApp* app, ITableLink* link, const OnlineTableStart& start)
{
    if (app == nullptr) return nullptr;
    app->DeleteBoard();
    app->m_nOwnSeat = start.ownSeat;
    CGameParams params;
    params.gameType = start.game == 9 ? kGameNineBall : kGameEightBall;
    params.turnTimeLimit = start.timer;
    // The match keeps the table's parameters; the application's are the next stand-alone game's,
    // which a table must not change.
    auto* board = new CGameBoardScreen(*app, kModeOnline, params);
    app->m_pGame = board->Game();
    board->SetLink(link);
    board->Show();
    board->ApplyOnlineStart(start);
    return board;
}

struct SOnlineTableRegistrar {
    SOnlineTableRegistrar() { OnlineTableSeams().startTable = &StartOnlineTable; }
} s_onlineTableRegistrar;

}  // namespace

void CGameBoardScreen::ApplyOnlineStart(const OnlineTableStart& start)
{
    CMatchState& state = g_match;
    m_nTableNumber = start.tableNumber;
    m_WatcherIds.assign(start.watcherIds.begin(), start.watcherIds.end());
    // The reply's first id raises the count once; the further watchers it names are only kept.
    m_nWatchers = (start.watcherIds.empty() ? 0 : 1) + (start.ownSeat == -1 ? 1 : 0);
    m_bOpponentSeated = start.opponentSeated ? 1 : 0;
    m_nSeatedPlayers = (start.ownSeat > 0 ? 1 : 0) + (start.opponentSeated ? 1 : 0);
    if (!start.opponentName.empty()) {
        std::u16string name = start.opponentName.substr(0, kNameLength - 1);
        if (name.find(u"BOT_") != std::u16string::npos) name = u"Bot_";
        if (start.ownSeat == -1) {
            // A watcher knows seat 2's player under the opponent's name.
            m_szOpponentName = name;
        } else {
            m_szOpponentName = name;
        }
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
        m_bOpponentSeated = start.seatsTaken[0] && start.seatsTaken[1] ? 1 : 0;
    }
    // A player who sits down beside another learns the table from that player's device.
    const std::int32_t otherSeat = start.ownSeat == 1 ? 2 : 1;
    m_bStateAwaited = start.ownSeat > 0 && (m_bOpponentSeated != 0 || start.stateFrom == otherSeat);
    if (start.created) {
        m_bStateKnown = 1;
    } else {
        PlayJoinAnimation(false);
    }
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
