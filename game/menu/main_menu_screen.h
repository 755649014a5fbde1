// The hub of the game: resume a game, start one against the computer, go online, open options or
// help, switch sound, or quit. It plays the menu music until the player first leaves it.
#pragma once

#include "game/app/app_screen.h"

class CKtButton;
class CKtCheckBox;

class CMainMenuScreen : public CAppScreen {
public:
    enum : int {
        ID_RESUME = 2,
        ID_STANDALONE = 3,
        ID_ONLINE = 4,
        ID_OPTIONS = 5,
        ID_SOUND = 7,
        ID_HELP = 10,
        ID_EXIT = 11,
    };
    static constexpr int kQuestionBoxId = 17;

    CMainMenuScreen();

    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    // Notices found while the game started are shown once the menu is up.
    LRESULT OnActivate(CKtApp* app) override;
    // The Back key is swallowed on the menu.
    LRESULT OnKeyBack(CKtApp* app, bool down) override { return 1; }

    static LRESULT OnResume(void* menu, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnStandalone(void* menu, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnOnline(void* menu, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnOptions(void* menu, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnSound(void* menu, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnHelp(void* menu, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnExit(void* menu, CKtApp* app, CKtControl* control, int code);

    // The actions themselves, for the handlers and the keys.
    void Resume();
    void StartStandalone();
    void GoOnline();
    void OpenOptions();
    void ToggleSound();
    void OpenHelp();
    void Exit();

private:
    void FadeIn();
    // Asks with a Yes/No box showing the string; true on Yes.
    bool Ask(UINT stringId);
    // Click when the menu music no longer plays.
    void ClickUnlessMusic();
    void StartMusicIfAllowed();
};

// Whether a match exists and is not over.
bool IsMatchRunning(const CGameApp* game);
