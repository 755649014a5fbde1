/*
 * Answers the table screen's questions from the application object and builds the match against
 * the computer. The shell holds only a reference, so its accessors read the application or its
 * settings afresh and a change made elsewhere shows at the next call. The setters write the
 * running flag and the stored setting together. A static registrar puts the creating function into
 * the screen factories during start-up, before the menu can ask for it.
 */
#include "game/table/game_app_table_shell.h"

#include "engine/game_params.h"
#include "game/app/game_app.h"
#include "game/app/screen_factories.h"
#include "game/avatars/avatar_store.h"
#include "game/menu/main_menu_screen.h"
#include "game/table/game_board_screen.h"

#include <memory>

CKtSkinData* CGameAppTableShell::MainSkin() { return m_app.m_pSkinMain; }
bool CGameAppTableShell::IsSoundOn() const { return m_app.m_bSound != 0; }

void CGameAppTableShell::SetSoundOn(bool on)
{
    // The flag is brought to exactly 1 or 0 first and the settings take that same value, so the
    // two agree.
    m_app.m_bSound = on ? 1 : 0;
    m_app.m_Settings.SetSound(m_app.m_bSound);
}

bool CGameAppTableShell::IsAimHintOn() const { return m_app.m_bAimHint != 0; }

void CGameAppTableShell::SetAimHintOn(bool on)
{
    m_app.m_bAimHint = on ? 1 : 0;
    m_app.m_Settings.SetAimHint(m_app.m_bAimHint);
}

std::int32_t CGameAppTableShell::AiLevel() const { return m_app.m_nAiLevel; }
std::int32_t CGameAppTableShell::OwnSeat() const { return m_app.m_nOwnSeat; }
bool CGameAppTableShell::ShowsTurnTimerBar() const { return m_app.m_Settings.GetShowTimer() != 0; }

std::u16string CGameAppTableShell::DisplayName() const
{
    // A null name becomes an empty string, because building a std::u16string from a null pointer
    // is undefined.
    const WCHAR* name = m_app.m_Settings.GetDisplayName();
    return name != nullptr ? std::u16string(name) : std::u16string();
}

std::int32_t CGameAppTableShell::OwnAvatarIndex() const { return m_app.m_Settings.GetAvatarIndex(); }

CSurface* CGameAppTableShell::SmallAvatar(std::int32_t index)
{
    return m_app.m_pAvatarStore != nullptr ? m_app.m_pAvatarStore->GetSmall(index) : nullptr;
}

void CGameAppTableShell::PlayEffect(std::int32_t id) { m_app.Click(id); }

void CGameAppTableShell::RecordComputerGame(bool, std::int32_t)
{
    // The player's statistics record lives with the information popup, which is not in yet.
}

void CGameAppTableShell::AddTurnTime(std::int32_t)
{
    // As above: the average turn time is kept by the information popup's record.
}

void CGameAppTableShell::ShowMainMenu()
{
    if (m_app.m_pMainMenu != nullptr) m_app.m_pMainMenu->Show();
}

void CGameAppTableShell::RunOptions(CKtScreen* tableScreen)
{
    // With no hook registered the call does nothing; a table screen that is no CAppScreen reaches
    // the hook as null.
    if (ScreenFactories().runOptions != nullptr) ScreenFactories().runOptions(&m_app, dynamic_cast<CAppScreen*>(tableScreen));
}

CAppScreen* CreateStandaloneTable(CGameApp* app)
{
    if (app == nullptr) return nullptr;
    // One view of the application serves every table screen of the program's life.
    static std::unique_ptr<CGameAppTableShell> shell;
    static CGameApp* shellOf = nullptr;
    // The board keeps a reference to the shell, so the shell must outlive it. A different
    // application needs a new shell, since a reference cannot be pointed elsewhere.
    if (shell == nullptr || shellOf != app) {
        shell = std::make_unique<CGameAppTableShell>(*app);
        shellOf = app;
    }
    CGameParams params;
    if (app->m_pGameParams != nullptr) params = *app->m_pGameParams;
    auto* board = new CGameBoardScreen(*shell, kModeComputer, params);
    // A borrowed pointer: the board owns the match and clears this pointer in its destructor.
    app->m_pGame = board->Game();
    return board;
}

namespace {

struct STableRegistrar {
    STableRegistrar() { ScreenFactories().createStandaloneTable = &CreateStandaloneTable; }
} s_tableRegistrar;

}  // namespace
