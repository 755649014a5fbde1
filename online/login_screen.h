// The door to online play: a guest login or a registered user's login. Every attempt makes a new
// network link with a new transport client, waits in a message box for the server's answer, offers
// a newer build when the server announces one, and goes on to the lobby.
#pragma once

#include "game/app/app_screen.h"

#include <memory>
#include <string>
#include <string_view>

class CGameApp;
class CKtButton;
class CKtCheckBox;
class CKtEdit;
class CKtKeyboard;
class CMessageBox;
class INetClient;

class CLoginScreen : public CAppScreen {
public:
    enum : int {
        ID_GUEST = 3,
        ID_USERNAME = 6,
        ID_PASSWORD = 7,
        ID_REMEMBER = 9,
        ID_KEYBOARD = 10,
        ID_BACK = 11,
        ID_NEXT = 12,
        ID_KEYBOARD_CLOSE = 18,
    };
    // What the screen ends with when it runs modally: logged in; or Back, a required update
    // declined, or the installer started (the program is ending).
    static constexpr int kResultLoggedIn = 1;
    static constexpr int kResultBack = 2;
    // Longest text a box takes from typing.
    static constexpr int kTypedLimit = 50;

    explicit CLoginScreen(CKtObject* parent = nullptr);
    ~CLoginScreen() override;

    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    LRESULT OnNetPackage(CKtNetLink* link, NetMessage* message) override;
    LRESULT OnNetError(CKtNetLink* link, NetError* error) override;
    LRESULT OnNetReply(CKtNetLink* link, NetInformation* information) override { return 1; }

    // The two logins; each runs its connection wait and acts on the result.
    void LoginAsGuest();
    void LoginAsUser();

    CKtEdit* UserNameBox() const { return m_pUserName; }
    CKtEdit* PasswordBox() const { return m_pPassword; }
    CMessageBox* WaitingBox() const { return m_pBox; }
    int LatestBuild() const { return m_nLatestBuild; }
    int MinimumBuild() const { return m_nMinimumBuild; }

    // Makes the transport client of each attempt; tests point it at their server.
    using ClientFactory = INetClient* (*)();
    static void SetClientFactory(ClientFactory factory);

private:
    static LRESULT OnGuest(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnNext(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnBack(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnBox(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnRememberMe(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnKeyboardClose(void* target, CKtApp* app, CKtControl* control, int code);

    bool MakeLink();
    // Whether the credentials can travel to the server as typed; tells the player when not.
    bool CanSend(std::u16string_view name, std::u16string_view password);
    // Runs the wait after a login call; answers true when the screen went on (or ended).
    bool WaitForLogin(bool guest, bool nextWasEnabled);
    // The player took the offered build: download it while a box waits, then install it.
    bool DownloadUpdate();
    void OnUpdateChunk(CKtNetLink* link, const NetMessage& message);
    void DeleteLobby();
    void GoOn();
    void CloseLink();
    void DeleteBox();
    void SetButtonsEnabled(bool back, bool next);
    void UpdateNextButton();
    void FocusBox(CKtEdit* box);
    void ShowKeyboard(bool show);
    void TypeCharacter(WPARAM character);
    void PlayClick();
    void Redraw();
    std::u16string String(UINT id) const;

    int m_nLatestBuild = 0;
    int m_nMinimumBuild = 0;
    int m_nFileSize = 0;
    int m_nCurrentChunk = 0;
    int m_nChunkCount = 0;
    std::string m_sFileId;
    std::string m_sFileName;
    std::string m_sFileDigest;  // SHA-256 of the update file, hexadecimal.
    CMessageBox* m_pBox = nullptr;

    CKtEdit* m_pUserName = nullptr;
    CKtEdit* m_pPassword = nullptr;
    CKtEdit* m_pFocused = nullptr;
    CKtCheckBox* m_pRemember = nullptr;
    CKtButton* m_pBack = nullptr;
    CKtButton* m_pNext = nullptr;
    CKtButton* m_pKeyboardClose = nullptr;
    CKtKeyboard* m_pKeyboard = nullptr;
    bool m_guestAttempt = false;
};

// Creates and shows the login screen as the top-level screen (the main menu's online button).
void ShowLoginScreen(CGameApp* app);
// Deletes a screen that ended itself from one of its own handlers, once the handler has returned.
void DeleteScreenLater(CKtScreen* screen);
// Deletes at once the screens waiting for DeleteScreenLater's deletion: the program is ending, and
// the loop that would have run its timer has stopped.
void DeleteEndedScreens();
