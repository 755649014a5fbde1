// How the lobby opens an online table: the old table screen and its match go, the online match and
// its table screen are made with the lobby's facts about the table and shown (the screen takes the
// facts in board_arrival.cpp).
#include "engine/game_params.h"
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
