// The game's application: one static instance for the whole program. It supplies the create
// parameters, refuses to start with too little free memory, loads the skins, the avatar store, the
// sound-effect bank and the settings at start, writes the settings back at exit, and holds every
// long-lived screen, service and flag of the game. Screens reach it with GetGameApp() and read or
// write its fields directly on the user-interface thread.
#pragma once

#include "framework/app/app.h"
#include "game/settings/settings.h"
#include "game/sound/sound_player.h"
#include "game/table/table_shell.h"

#include <memory>

class CAppScreen;
class CAvatarStore;
class CKtScreen;
class CBilliardGame;
class CChatHistory;
class CGameLink;
class CGameParams;
class CKtSkinData;
class CMainMenuScreen;
class CSplashScreen;
class CUpdateDownloader;
class IMenuMusic;

// What the player is told when a second start and the installer cannot find the running game.
inline constexpr const char16_t* kNotFindableNotice =
    u"Kuvo cannot use its runtime folder, so the installer and a second start cannot find this game. "
    u"Close it before installing an update.";

// What the player is told when the settings file could not be read at all.
inline constexpr const char16_t* kRegistryKeptAsideNotice =
    u"The file of your stored settings was damaged. It was kept aside and the defaults are used.";

// Free physical memory the game needs to start (the message speaks of 9 MB).
inline constexpr DWORD kMinimumFreeMemory = 8437184;

class CGameApp : public CKtApp, public ITableShell {
public:
    CGameApp();
    ~CGameApp() override;

    void GetCreateParams(KtCreateParams* params) override;
    // Saves the settings and lets the program end at once: nobody may be there to answer a box
    // (a signal, the installer), so a failed save is said on stderr only.
    void OnCloseRequest() override;
    // Copies the application's flags into the settings and saves them, once per run (later calls
    // do nothing). A failure becomes a player notice, said on stderr at once; a caller whose
    // player is there to answer shows it (ShowPlayerNotices).
    void SaveSettings();
    // Tells the player as well: the installer would take the game for closed.
    void OnInstanceChannelUnavailable(const std::string& problem) override;
    int OnInit(GXDisplayProperties* display) override;
    int OnExit() override;

    // Stops the menu music when it plays. Without fade it ends at once and is deleted; with a fade
    // it fades out on its own thread while the game goes on, and is deleted once it has faded
    // (or at once when music starts again or the game ends).
    void StopMusic(int fade);
    // Starts the menu music when none plays.
    void StartMusic();
    // The menu music still fading out after StopMusic(1), or null.
    IMenuMusic* FadingMusic() const { return m_fadingMusic.get(); }
    // Plays an effect when sound is on.
    void Click(int effect);

    // The available physical memory the start-up test compares (the platform's memory status).
    virtual DWORD AvailablePhysicalMemory() const;

    // The running match: the one of the table screen, which owns it (null without a table screen).
    CBilliardGame* Game() const;
    // Deletes the table screen and its match.
    void DeleteBoard();

    // What the table screen asks of the game.
    CKtSkinData* MainSkin() override { return m_pSkinMain; }
    bool IsSoundOn() const override { return m_bSound != 0; }
    void SetSoundOn(bool on) override;
    bool IsAimHintOn() const override { return m_bAimHint != 0; }
    void SetAimHintOn(bool on) override;
    std::int32_t AiLevel() const override { return m_nAiLevel; }
    std::int32_t OwnSeat() const override { return m_nOwnSeat; }
    bool ShowsTurnTimerBar() const override { return m_bShowTimer != 0; }
    std::u16string DisplayName() const override;
    std::int32_t OwnAvatarIndex() const override { return m_Settings.GetAvatarIndex(); }
    CSurface* SmallAvatar(std::int32_t index) override;
    void PlayEffect(std::int32_t id) override { m_SoundPlayer.Play(id); }
    void RecordComputerGame(bool localWon, std::int32_t aiLevel) override;
    void AddTurnTime(std::int32_t seconds) override;
    void ShowMainMenu() override;
    void ShowLobby() override;
    void RunOptions(CKtScreen* tableScreen) override;

    // Whether start-up went past the memory test (the settings were loaded).
    bool IsStarted() const { return m_started; }

    CKtSkinData* m_pSkinMain = nullptr;
    CKtSkinData* m_pSkinAvatars = nullptr;
    CKtSkinData* m_pSkinSmileys = nullptr;
    CSplashScreen* m_pSplash = nullptr;
    CMainMenuScreen* m_pMainMenu = nullptr;
    CKtScreen* m_pBoard = nullptr;  // The table screen while a game is shown; it owns the match.
    CAppScreen* m_pOptions = nullptr;
    IMenuMusic* m_pMenuMusic = nullptr;
    std::unique_ptr<IMenuMusic> m_fadingMusic;
    CAvatarStore* m_pAvatarStore = nullptr;
    CSettings m_Settings;
    CGameLink* m_pNetLink = nullptr;  // Made and deleted by the online screens.
    CAppScreen* m_pJoinScreen = nullptr;
    BYTE m_bSound = 1;
    BYTE m_bShowTimer = 1;
    CBilliardGame* m_pGame = nullptr;  // The table screen's match (the table screen owns and clears it).
    CChatHistory* m_pChatHistory = nullptr;
    BYTE m_bMenuMusic = 1;
    int m_nSeatAvatar[2] = {0, 0};
    int m_nAiLevel = 0;
    int m_nOwnSeat = 0;
    BYTE m_bAimHint = 1;
    CGameParams* m_pGameParams = nullptr;
    CSoundPlayer m_SoundPlayer;
    CUpdateDownloader* m_pUpdateDownloader = nullptr;  // Made and deleted by the update screens.
    CAppScreen* m_pChatScreen = nullptr;

private:
    // Deletes a held screen unless it is the application's current screen (the application base
    // deletes that one).
    template <class TScreen>
    void DeleteHeldScreen(TScreen*& screen);
    // Ends and deletes the music still fading (if any).
    void DropFadingMusic();
    // Deletes the faded music once its fade is over.
    static void OnMusicFadeTimer(CKtApp* app, UINT id, DWORD tick);

    static constexpr UINT kMusicFadeTimerId = 30;
    static constexpr UINT kMusicFadeCheckMs = 500;  // The fade itself takes 1.7 s.

    bool m_started = false;
    bool m_settingsSaved = false;
};

// The running game application, or null.
CGameApp* GetGameApp();
