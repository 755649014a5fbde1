#include "game/app/game_app.h"

#include "engine/billiard_game.h"
#include "engine/game_params.h"
#include "framework/app/app_globals.h"
#include "framework/canvas/display_canvas.h"
#include "framework/skins/skin_data.h"
#include "game/app/app_screen.h"
#include "game/app/player_notices.h"
#include "game/avatars/avatar_store.h"
#include "game/chat/chat_history.h"
#include "game/menu/main_menu_screen.h"
#include "game/menu/splash_screen.h"
#include "game/sound/sound_hooks.h"
#include "game/app/screen_factories.h"
#include "game/stats/player_stats.h"
#include "game/table/game_board_screen.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/window.h"

#include <utility>

namespace {

// The title and the window class, loaded from the string table.
WCHAR s_title[128];
WCHAR s_windowClass[128];

constexpr UINT kSkinMain = 102;
constexpr UINT kSkinAvatars = 105;
constexpr UINT kSkinSmileys = 165;
constexpr UINT kSoundBank = 192;
constexpr DWORD kSourceOgg = 2;

// On a 16-bit display the pictures stay 16-bit: widening them would only take memory, since the
// colours they show are the same. Each picture is unpacked when it is first shown, so the pictures
// of screens the player never opens stay packed (a few milliseconds of unpacking at most, once per
// screen, instead of all of them at start).
CKtSkinData* LoadSkin(HINSTANCE module, UINT id, const GXDisplayProperties* display)
{
    auto* skin = new CKtSkinData;
    skin->SetKeepRgb565(display != nullptr && display->cBPP == 16);
    skin->SetUnpackWhenUsed(true);
    skin->Load(module, id);  // A missing container stays empty.
    return skin;
}

template <class T>
void DeleteField(T*& field)
{
    delete field;
    field = nullptr;
}

}  // namespace

CGameApp* GetGameApp() { return dynamic_cast<CGameApp*>(GetApp()); }

CGameApp::CGameApp() : m_SoundPlayer(&m_Settings) {}

CGameApp::~CGameApp() = default;

void CGameApp::GetCreateParams(KtCreateParams* params)
{
    LoadStringW(GetInstance(), 1, s_title, 128);
    LoadStringW(GetInstance(), 2, s_windowClass, 128);
    params->title = s_title;
    params->windowClass = s_windowClass;
    params->x = 0;
    params->y = 0;
    params->width = 320;
    params->height = 240;
    params->allowMultipleInstances = FALSE;
    const int rotation = GetDisplayRotation();
    params->orientation = rotation == 0 ? 1 : rotation;
}

void CGameApp::OnCloseRequest()
{
    SaveSettings();
    // What waits to be told was said on stderr when it was found; no box will show it now.
    PlayerNotices().Take();
}

void CGameApp::SaveSettings()
{
    // After a refused start nothing is written, so the stored settings survive.
    if (!m_started || m_settingsSaved) return;
    m_settingsSaved = true;
    m_Settings.SetSound(m_bSound);
    m_Settings.SetShowTimer(m_bShowTimer);
    m_Settings.SetAimHint(m_bAimHint);
    m_Settings.SetAdvanced(m_nAiLevel == 1 ? 1 : 0);
    m_Settings.Serialize(true);
}

void CGameApp::OnInstanceChannelUnavailable(const std::string& problem)
{
    CKtApp::OnInstanceChannelUnavailable(problem);
    PlayerNotices().Add(kNotFindableNotice);
}

DWORD CGameApp::AvailablePhysicalMemory() const
{
    DWORD status[7] = {};
    GetMemoryStatus(status);
    return status[2];
}

int CGameApp::OnInit(GXDisplayProperties* display)
{
    if (AvailablePhysicalMemory() < kMinimumFreeMemory) {
        MessageBoxW(GetWindow(),
                    u"There is not enough memory to launch the application!\r\nNeeds at lease 9Mb to run\r\nPlease, free "
                    u"storage and try again.",
                    u"Kuvo", 0x10);
        DestroyWindow(GetWindow());
        return 0;
    }
    PlayerNotices().StartRun();
    SetCanvas<CKtDisplayCanvas>(new CKtDisplayCanvas(display));
    m_pSkinMain = LoadSkin(GetInstance(), kSkinMain, display);
    m_pSplash = new CSplashScreen;
    m_pSplash->Show();
    m_pSkinAvatars = LoadSkin(GetInstance(), kSkinAvatars, display);
    m_pAvatarStore = new CAvatarStore(m_pSkinAvatars);
    m_pSkinSmileys = LoadSkin(GetInstance(), kSkinSmileys, display);
    m_SoundPlayer.LoadResource(GetInstance(), kSoundBank, u"SOUND", kSourceOgg);
    m_Settings.Serialize(false);
    // A registry file that did not parse was kept aside when the settings were read.
    if (!TakeRegistryFilesSetAside().empty()) PlayerNotices().Add(kRegistryKeptAsideNotice);
    m_started = true;
    m_bSound = m_Settings.GetSound();
    m_bShowTimer = m_Settings.GetShowTimer();
    m_bAimHint = m_Settings.GetAimHint();
    m_nAiLevel = m_Settings.GetAdvanced() ? 1 : 0;
    return 1;
}

template <class TScreen>
void CGameApp::DeleteHeldScreen(TScreen*& screen)
{
    if (screen != nullptr && GetCurrentScreenObject() != screen) delete screen;
    screen = nullptr;
}

int CGameApp::OnExit()
{
    SaveSettings();
    // A player who quits while online: the transport client's threads end here, before the
    // screens that listen to it go.
    if (m_pNetLink != nullptr && ScreenFactories().closeNetLink != nullptr) ScreenFactories().closeNetLink(this);
    // A download offered at login outlives the login screen; what it wrote is kept for a resume.
    if (m_pUpdateDownloader != nullptr && ScreenFactories().deleteUpdateDownloader != nullptr)
        ScreenFactories().deleteUpdateDownloader(this);
    // A screen other than the main menu that is still current (the table at a close request or a
    // signal) goes here too, not at static destruction: by then the skins are gone and the
    // engine's globals (the balls and players of the table's match) may be too.
    // A screen that ended itself just before the program did (the login screen starting the
    // installer) is still waiting for its deletion, which the stopped loop will never run.
    if (ScreenFactories().deleteEndedScreens != nullptr) ScreenFactories().deleteEndedScreens();
    if (GetCurrentScreenObject() != m_pMainMenu) {
        CKtScreen* const current = SetCurrentScreen(nullptr);
        const bool currentIsHeld = current == m_pSplash || current == m_pBoard || current == m_pOptions ||
                                   current == m_pJoinScreen || current == m_pChatScreen;
        if (!currentIsHeld) delete current;
    }
    // The screens go before the skins and the avatar store whose pictures they show.
    DeleteHeldScreen(m_pMainMenu);
    DeleteHeldScreen(m_pSplash);
    StopMusic(0);
    DropFadingMusic();
    DeleteHeldScreen(m_pBoard);  // The table screen ends its match with it.
    m_pGame = nullptr;
    DeleteHeldScreen(m_pOptions);
    DeleteField(m_pChatHistory);
    DeleteHeldScreen(m_pJoinScreen);
    DeleteHeldScreen(m_pChatScreen);
    DeleteField(m_pGameParams);
    DeleteField(m_pAvatarStore);  // Writes the storage file.
    DeleteField(m_pSkinMain);
    DeleteField(m_pSkinAvatars);
    DeleteField(m_pSkinSmileys);
    // The voices end while the audio device is still there (not at static destruction).
    m_SoundPlayer.Close();
    return 0;
}

void CGameApp::StopMusic(int fade)
{
    if (m_pMenuMusic == nullptr) return;
    std::unique_ptr<IMenuMusic> music(std::exchange(m_pMenuMusic, nullptr));
    if (fade == 0 || music->IsStopped()) {
        music->Stop(FALSE);
        return;
    }
    // The fade runs on the music's own thread, so the screen the player asked for shows at once;
    // an earlier fade still running ends now.
    DropFadingMusic();
    music->Stop(TRUE);
    if (music->IsStopped()) return;  // Nothing left to fade.
    m_fadingMusic = std::move(music);
    SetTimer(kMusicFadeTimerId, kMusicFadeCheckMs, &CGameApp::OnMusicFadeTimer);
}

void CGameApp::StartMusic()
{
    if (m_pMenuMusic != nullptr || GameSoundHooks().startMenuMusic == nullptr) return;
    DropFadingMusic();
    m_pMenuMusic = GameSoundHooks().startMenuMusic().release();
}

void CGameApp::DropFadingMusic()
{
    KillTimer(kMusicFadeTimerId);
    m_fadingMusic.reset();  // Stops it at once when it is still fading.
}

void CGameApp::OnMusicFadeTimer(CKtApp* app, UINT, DWORD)
{
    auto* game = dynamic_cast<CGameApp*>(app);
    if (game == nullptr) return;
    if (game->m_fadingMusic == nullptr || game->m_fadingMusic->IsStopped()) game->DropFadingMusic();
}

void CGameApp::Click(int effect)
{
    if (m_bSound) m_SoundPlayer.Play(effect);
}

CBilliardGame* CGameApp::Game() const
{
    CGameBoardScreen* board = CGameBoardScreen::Current();
    return board != nullptr ? board->Game() : nullptr;
}

void CGameApp::DeleteBoard()
{
    if (m_pBoard != nullptr && GetCurrentScreenObject() == m_pBoard) SetCurrentScreen(nullptr);
    delete m_pBoard;
    m_pBoard = nullptr;
    m_pGame = nullptr;  // It went with the table screen.
}

void CGameApp::SetSoundOn(bool on)
{
    m_bSound = on ? 1 : 0;
    m_Settings.SetSound(m_bSound);
}

void CGameApp::SetAimHintOn(bool on)
{
    m_bAimHint = on ? 1 : 0;
    m_Settings.SetAimHint(m_bAimHint);
}

std::u16string CGameApp::DisplayName() const { return m_Settings.GetDisplayName(); }

CSurface* CGameApp::SmallAvatar(std::int32_t index)
{
    return m_pAvatarStore != nullptr ? m_pAvatarStore->GetSmall(index) : nullptr;
}

void CGameApp::RecordComputerGame(bool localWon, std::int32_t aiLevel)
{
    CPlayerStats stats;
    stats.LoadSave(false);
    stats.CountComputerGame(localWon, aiLevel == 1);
    stats.LoadSave(true);
}

void CGameApp::AddTurnTime(std::int32_t seconds)
{
    if (m_nOwnSeat == -1) return;  // A watcher's turns are not the player's.
    CPlayerStats stats;
    stats.LoadSave(false);
    stats.AddTurnTime(seconds);
}

void CGameApp::ShowMainMenu()
{
    if (m_pMainMenu != nullptr) m_pMainMenu->Show();
}

void CGameApp::ShowLobby()
{
    // Without the online screens in this build there is no lobby to go back to.
    if (ScreenFactories().showLobby != nullptr) ScreenFactories().showLobby(this);
    else ShowMainMenu();
}

void CGameApp::RunOptions(CKtScreen* tableScreen)
{
    if (ScreenFactories().runOptions != nullptr) ScreenFactories().runOptions(this, dynamic_cast<CAppScreen*>(tableScreen));
}
