/*
 * Default answers of the table's shell, read from the game's application. The accessors fetch the
 * application at each call and fall back to null, or to doing nothing, while there is none. The
 * rest builds the stand-alone table, offers it to the other screens through the screen factories,
 * and deletes an abandoned table from a timer callback.
 */
#include "game/table/table_shell.h"

#include "engine/game_params.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/app/screen_factories.h"
#include "game/chat/chat_history.h"
#include "game/net/game_link.h"
#include "framework/edit/rich_edit.h"
#include "game/table/game_board_screen.h"

int ITableShell::ShowMessage(CKtScreen* tableScreen, int type, UINT stringId)
{
    return ShowMessageBoxString(tableScreen, type, stringId);
}

void ITableShell::SetOwnSeat(std::int32_t seat)
{
    if (CGameApp* app = GetGameApp()) app->m_nOwnSeat = seat;
}

void ITableShell::SetSeatAvatar(std::int32_t seat, std::int32_t avatar)
{
    CGameApp* app = GetGameApp();
    // Seats 1 and 2 map to entries 0 and 1; 0 and -1 are also seat values and would index outside
    // that pair.
    if (app != nullptr && (seat == 1 || seat == 2)) app->m_nSeatAvatar[seat - 1] = avatar;
}

CKtSkinData* ITableShell::AvatarSkin()
{
    CGameApp* app = GetGameApp();
    return app != nullptr ? app->m_pSkinAvatars : nullptr;
}

CAvatarStore* ITableShell::Avatars()
{
    CGameApp* app = GetGameApp();
    return app != nullptr ? app->m_pAvatarStore : nullptr;
}

bool ITableShell::IsChatOn() const
{
    const CGameApp* app = GetGameApp();
    // Without an application, chat counts as on.
    return app == nullptr || app->m_Settings.GetChatOn() != 0;
}

CKtSkinData* ITableShell::SmileySkin()
{
    CGameApp* app = GetGameApp();
    return app != nullptr ? app->m_pSkinSmileys : nullptr;
}

void ITableShell::AddSmileys(CKtRichEdit& edit)
{
    const CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    for (int i = 0; i < app->m_Settings.GetSmileyCount(); ++i)
        if (const SmileyEntry* smiley = app->m_Settings.GetSmiley(i))
            edit.AddSmiley(smiley->code.c_str(), smiley->pictureName.c_str());
}

void ITableShell::AddChatLine(const std::u16string& name, std::int32_t seat, const std::u16string& text)
{
    CGameApp* app = GetGameApp();
    if (app != nullptr && app->m_pChatHistory != nullptr) app->m_pChatHistory->Add(name.c_str(), seat, text.c_str());
}

void ITableShell::CloseNetLink()
{
    CGameApp* app = GetGameApp();
    // The helper is reached through a pointer that may be unset; then the link stays as it is.
    if (app != nullptr && ScreenFactories().closeNetLink != nullptr) ScreenFactories().closeNetLink(app);
}

namespace {

void DropTableNow(CKtApp* app, UINT id, DWORD)
{
    // Killed first so that the callback runs once for each request.
    if (app != nullptr) app->KillTimer(id);
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    // The link must let go of the board before it is deleted, or it would keep a dangling
    // listener. The comparison leaves a different listener, such as another screen that has taken
    // over, in place.
    if (game->m_pNetLink != nullptr && game->m_pNetLink->GetListener() == dynamic_cast<INetListener*>(game->m_pBoard))
        game->m_pNetLink->SetListener(nullptr);
    game->DeleteBoard();
}

}  // namespace

void ITableShell::DropTableLater()
{
    if (CKtApp* app = GetApp()) app->SetTimer(kDropTableTimerId, 1, &DropTableNow);
}

// The caller receives the new board; the application is given only a pointer to the board's match.
CAppScreen* CreateStandaloneTable(CGameApp* app)
{
    if (app == nullptr) return nullptr;
    CGameParams params;
    // Copied over the defaults, so an application without parameters still gets a table.
    if (app->m_pGameParams != nullptr) params = *app->m_pGameParams;
    auto* board = new CGameBoardScreen(*app, kModeComputer, params);
    app->m_pGame = board->Game();
    return board;
}

namespace {

struct STableRegistrar {
    // Runs during static initialisation, so the pointer is set without anyone calling into this
    // file.
    STableRegistrar() { ScreenFactories().createStandaloneTable = &CreateStandaloneTable; }
} s_tableRegistrar;

}  // namespace
