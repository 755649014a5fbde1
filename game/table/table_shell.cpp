#include "game/table/table_shell.h"

#include "engine/game_params.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/app/screen_factories.h"
#include "game/table/game_board_screen.h"

int ITableShell::ShowMessage(CKtScreen* tableScreen, int type, UINT stringId)
{
    return ShowMessageBoxString(tableScreen, type, stringId);
}

CAppScreen* CreateStandaloneTable(CGameApp* app)
{
    if (app == nullptr) return nullptr;
    CGameParams params;
    if (app->m_pGameParams != nullptr) params = *app->m_pGameParams;
    auto* board = new CGameBoardScreen(*app, kModeComputer, params);
    app->m_pGame = board->Game();
    return board;
}

namespace {

struct STableRegistrar {
    STableRegistrar() { ScreenFactories().createStandaloneTable = &CreateStandaloneTable; }
} s_tableRegistrar;

}  // namespace
