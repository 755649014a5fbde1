/*
 * Builds the main menu and carries out its entries. Each button reaches its action through a
 * static handler that casts the target back to this screen; the actions then work on the shared
 * CGameApp and do nothing when there is none. Two of its flags steer the sound: m_bSound, the
 * player's switch, and m_bMenuMusic, set when the menu is built and cleared by the entries that
 * lead to a new game, the options or help. The login, options and help screens are reached through
 * ScreenFactories hooks, tested for null before use.
 */
#include "game/menu/main_menu_screen.h"

#include "engine/billiard_game.h"
#include "engine/game_params.h"
#include "engine/match_state.h"
#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/controls/check_box.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/app/player_notices.h"
#include "game/app/screen_factories.h"
#include "game/menu/skin_widgets.h"
#include "game/sound/sound_player.h"
#include "game/table/game_board_screen.h"
#include "platform/clock.h"

namespace {

constexpr UINT kStringExit = 15;
constexpr UINT kStringExitDuringGame = 16;
constexpr UINT kStringNewGame = 25;
constexpr UINT kStringNoConnection = 8;

CMainMenuScreen* Menu(void* target) { return static_cast<CMainMenuScreen*>(target); }

}  // namespace

bool IsMatchRunning(const CGameApp* game)
{
    const CBilliardGame* match = game != nullptr ? game->Game() : nullptr;
    // A finished match may still exist with its phase over, so a non-null Game() alone does not
    // mean a match is running.
    return match != nullptr && match->State().gamePhase != kPhaseOver;
}

CMainMenuScreen::CMainMenuScreen() : CAppScreen(1, 0, 0, 320, 240, nullptr)
{
    CGameApp* game = GetGameApp();
    CKtSkinData* skin = game != nullptr ? game->m_pSkinMain : nullptr;
    AddSkinPicture(this, 1, 1, skin, "wndBackground", true);
    AddSkinPicture(this, 15, 15, skin, "wndVelnorLogo");
    AddSkinPicture(this, 16, 16, skin, "wndKuvoLogo");
    AddSkinPicture(this, 13, 13, skin, "wndSound");
    AddSkinButton(this, 2, ID_RESUME, skin, "wndMainMenuResume", this, &OnResume)->SetVisible(false);
    AddSkinButton(this, 3, ID_STANDALONE, skin, "wndMainMenuStandalone", this, &OnStandalone);
    AddSkinButton(this, 4, ID_ONLINE, skin, "wndMainMenuOnline", this, &OnOnline);
    AddSkinButton(this, 5, ID_OPTIONS, skin, "wndMainMenuOptions", this, &OnOptions);
    AddSkinCheckBox(this, 6, ID_SOUND, skin, "wndMainMenuSoundCheckBox", this, &OnSound);
    AddSkinButton(this, 8, ID_HELP, skin, "wndMainMenuHelp", this, &OnHelp);
    AddSkinButton(this, 9, ID_EXIT, skin, "wndMainMenuExit", this, &OnExit);
    // No method of this class sets the flag again, so after an entry has cleared it,
    // ClickUnlessMusic sounds the buttons.
    if (game != nullptr) game->m_bMenuMusic = 1;
}

LRESULT CMainMenuScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    CGameApp* game = GetGameApp();
    switch (message) {
    case KTM_SHOWN:
        if (game != nullptr) {
            // The sound box and Resume are brought up to date before FadeIn, which draws the
            // layers once into its picture; a later change would miss the fade.
            if (auto* sound = dynamic_cast<CKtCheckBox*>(FindChild(ID_SOUND))) sound->SetChecked(game->m_bSound != 0);
            if (CKtControl* resume = FindChild(ID_RESUME)) resume->SetVisible(IsMatchRunning(game));
        }
        FadeIn();
        StartMusicIfAllowed();
        break;
    case KTM_KILLFOCUS:
        if (game != nullptr) game->StopMusic(1);
        break;
    case KTM_SETFOCUS:
        StartMusicIfAllowed();
        break;
    default:
        break;
    }
    // No case above sets handled, so this catches a message that came in already handled: its
    // music and fade work is done, but the base does not see it.
    if (*handled) return 0;
    return CAppScreen::OnMessage(app, message, wParam, lParam, handled);
}

void CMainMenuScreen::FadeIn()
{
    CKtCanvas* canvas = GetAppCanvas();
    if (canvas == nullptr) return;
    CKtCanvas picture(320, 240);
    DrawLayers(&picture);
    // Eleven steps, 100 down to 0 by tens, with 10 ms of sleep after each, so the thread is held
    // for roughly 110 ms plus the drawing.
    for (int alpha = 100; alpha >= 0; alpha -= 10) {
        PresentFadeStep(canvas, &picture, alpha);
        Sleep(10);
    }
}

void CMainMenuScreen::StartMusicIfAllowed()
{
    CGameApp* game = GetGameApp();
    if (game != nullptr && game->m_bSound && game->m_bMenuMusic) game->StartMusic();
}

void CMainMenuScreen::ClickUnlessMusic()
{
    CGameApp* game = GetGameApp();
    if (game != nullptr && !game->m_bMenuMusic) game->Click(SOUND_BUTTON);
}

bool CMainMenuScreen::Ask(UINT stringId)
{
    // Any answer but IDYES counts as no.
    return ShowMessageBoxString(this, MSGBOX_YESNO, stringId) == IDYES;
}

void CMainMenuScreen::Resume()
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    ClickUnlessMusic();
    game->StopMusic(1);
    if (game->m_pBoard != nullptr) game->m_pBoard->Show();
}

void CMainMenuScreen::StartStandalone()
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    // Must come before the flag is cleared, since it tests the flag: the other way round the
    // button would click over the menu music.
    ClickUnlessMusic();
    game->m_bMenuMusic = 0;
    if (IsMatchRunning(game)) {
        if (!Ask(kStringNewGame)) return;
    } else {
        game->StopMusic(1);
    }
    // Parameters already there are kept as they are; the nine-ball setting is read here just when
    // they are first made.
    if (game->m_pGameParams == nullptr) {
        game->m_pGameParams = new CGameParams;
        game->m_pGameParams->gameType = game->m_Settings.GetNineBall() ? kGameNineBall : kGameEightBall;
        game->m_pGameParams->turnTimeLimit = 0;
    }
    // The old table screen ends its match with it; the new one makes the match against the computer.
    game->DeleteBoard();
    // The old board has to go first, because m_pBoard is overwritten next and the pointer to it
    // would be lost.
    if (ScreenFactories().createStandaloneTable != nullptr) {
        game->m_pBoard = ScreenFactories().createStandaloneTable(game);
    } else {
        game->m_pBoard = new CGameBoardScreen(*game, kModeComputer, *game->m_pGameParams);
        // The cast holds because m_pBoard was set to a CGameBoardScreen just above. With a table
        // made by the factory, m_pGame is not touched here.
        game->m_pGame = static_cast<CGameBoardScreen*>(game->m_pBoard)->Game();
    }
    if (game->m_pBoard != nullptr) game->m_pBoard->Show();
}

void CMainMenuScreen::GoOnline()
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    game->m_bMenuMusic = 0;
    game->Click(SOUND_BUTTON);
    if (IsMatchRunning(game)) {
        if (!Ask(kStringNewGame)) return;
        if (game->m_pNetLink != nullptr && ScreenFactories().closeNetLink != nullptr) ScreenFactories().closeNetLink(game);
        // From here on IsMatchRunning answers false for this match, so Resume is hidden the next
        // time KTM_SHOWN arrives.
        game->Game()->State().gamePhase = kPhaseOver;
    }
    game->StopMusic(1);
    if (ScreenFactories().showLogin != nullptr) {
        ScreenFactories().showLogin(game);
    } else {
        ShowMessageBoxString(this, MSGBOX_OK, kStringNoConnection);
    }
}

LRESULT CMainMenuScreen::OnActivate(CKtApp*)
{
    // Posted, not shown here, so that activation can finish first; OnMessage has no case for this
    // message and hands it to the base.
    if (!PlayerNotices().IsEmpty()) PostAppMessage(kShowNoticesMessage, 0, 0);
    return 0;
}

void CMainMenuScreen::OpenOptions()
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    game->m_bMenuMusic = 0;
    game->StopMusic(1);
    game->Click(SOUND_BUTTON);
    if (ScreenFactories().runOptions != nullptr) ScreenFactories().runOptions(game, this);
}

void CMainMenuScreen::ToggleSound()
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    game->m_bSound = game->m_bSound ? 0 : 1;
    game->m_Settings.SetSound(game->m_bSound);
    if (auto* sound = dynamic_cast<CKtCheckBox*>(FindChild(ID_SOUND))) sound->SetChecked(game->m_bSound != 0);
    // Switching on gets an audible answer: the menu music if its flag is set, otherwise a click.
    // Switching off just stops the music.
    if (!game->m_bSound) {
        game->StopMusic(0);
    } else if (game->m_bMenuMusic) {
        game->StartMusic();
    } else {
        game->Click(SOUND_BUTTON);
    }
}

void CMainMenuScreen::OpenHelp()
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    ClickUnlessMusic();
    game->StopMusic(1);
    game->m_bMenuMusic = 0;
    if (ScreenFactories().runHelp != nullptr) ScreenFactories().runHelp(game, this);
}

void CMainMenuScreen::Exit()
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    ClickUnlessMusic();
    const bool running = IsMatchRunning(game);
    if (!running) game->StopMusic(0);
    if (!Ask(running ? kStringExitDuringGame : kStringExit)) {
        // Tests for a match object, not a running match: a finished one still in place keeps the
        // music from being restarted here.
        if (game->Game() == nullptr) StartMusicIfAllowed();
        return;
    }
    // An online match with a link is left through its hook before the settings are saved and the
    // screens close; other modes skip this.
    if (game->Game() != nullptr && game->Game()->Mode() == kModeOnline && game->m_pNetLink != nullptr &&
        ScreenFactories().leaveTable != nullptr)
        ScreenFactories().leaveTable(game);
    game->StopMusic(0);
    game->SaveSettings();
    // The player who chose Exit is there to read that the settings could not be saved.
    ShowPlayerNotices(this);
    CloseAllScreens();
}

// This handler and those below ignore the notification code and answer 1. The menu pointer must be
// the screen given to AddSkinButton, since Menu casts it unchecked.
LRESULT CMainMenuScreen::OnResume(void* menu, CKtApp*, CKtControl*, int)
{
    Menu(menu)->Resume();
    return 1;
}

LRESULT CMainMenuScreen::OnStandalone(void* menu, CKtApp*, CKtControl*, int)
{
    Menu(menu)->StartStandalone();
    return 1;
}

LRESULT CMainMenuScreen::OnOnline(void* menu, CKtApp*, CKtControl*, int)
{
    Menu(menu)->GoOnline();
    return 1;
}

LRESULT CMainMenuScreen::OnOptions(void* menu, CKtApp*, CKtControl*, int)
{
    Menu(menu)->OpenOptions();
    return 1;
}

LRESULT CMainMenuScreen::OnSound(void* menu, CKtApp*, CKtControl*, int)
{
    Menu(menu)->ToggleSound();
    return 1;
}

LRESULT CMainMenuScreen::OnHelp(void* menu, CKtApp*, CKtControl*, int)
{
    Menu(menu)->OpenHelp();
    return 1;
}

LRESULT CMainMenuScreen::OnExit(void* menu, CKtApp*, CKtControl*, int)
{
    Menu(menu)->Exit();
    return 1;
}
