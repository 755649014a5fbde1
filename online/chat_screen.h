// The full-screen chat of an online table, run modally over the table screen: the table's chat
// history with smiley pictures, both players' names and avatars, a one-line input with smileys,
// an on-screen keyboard and the phrase and smiley pickers. While it runs it is the network link's
// listener: it shows chat lines itself and hands every other message to the table screen.
#pragma once

#include "framework/widgets/control.h"
#include "game/app/app_screen.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CKtButton;
class CKtChatList;
class CKtKeyboard;
class CKtPicture;
class CKtRichEdit;
class CKtStripFont;
class CMessageBox;

class CChatScreen : public CAppScreen {
public:
    enum : int {
        ID_AVATAR_FRAME1 = 3,
        ID_AVATAR_FRAME2 = 4,
        ID_KEYBOARD_CLOSE = 5,
        ID_SMALL_LIST = 6,
        ID_LARGE_LIST = 7,
        ID_INPUT = 8,
        ID_KEYBOARD = 9,
        ID_SEND = 10,
        ID_MY_TEXT = 11,
        ID_EDIT_MY_TEXT = 12,
        ID_SMILEYS = 13,
        ID_BACK = 14,
        ID_LEFT_AVATAR = 16,
        ID_RIGHT_AVATAR = 17,
        ID_PLAYER_POPUP = 27,
    };
    static constexpr int kShownLines = 20;
    static constexpr std::size_t kNameCharacters = 5;

    // The table screen is the parent; its listener gets every message that is not a chat line.
    explicit CChatScreen(CAppScreen* table);
    ~CChatScreen() override;

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    LRESULT OnActivate(CKtApp* app) override;
    LRESULT OnNetPackage(CKtNetLink* link, NetMessage* message) override;
    LRESULT OnNetError(CKtNetLink* link, NetError* error) override;
    // The table screen's check after a login again is its own: the chat hands it on.
    LRESULT OnNetReply(CKtNetLink* link, NetInformation* information) override;

    void SetLayout(bool keyboardShown);
    void RefillChatList();
    void UpdateAvatars(int left, int right);
    // Sends the input's text to the whole table and shows it as the own line.
    int Send();

    CKtRichEdit* Input() const { return m_pInput; }
    CKtChatList* VisibleList() const;
    bool IsKeyboardShown() const { return m_keyboardShown; }
    // The list's lines as shown, oldest first.
    std::vector<std::u16string> VisibleLines() const;
    // The two names drawn under the avatars, left and right.
    std::pair<std::u16string, std::u16string> NameLabels() const;
    // The table screen's player popup, shown over the chat while the chat runs (null without one).
    CKtControl* PlayerPopup() const { return m_pPopup; }
    bool IsPopupShown() const;
    // Gives the player popup back to the table screen with its old notify target.
    void ReturnPlayerPopup();

private:
    static LRESULT OnSend(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnEditNotify(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnMyText(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnSmileys(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnEditMyText(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnKeyboardClose(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnBack(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnAvatarFrame(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT OnInfoPopupNotify(void* target, CKtApp* app, CKtControl* control, int code);
    // The table screen's player popup moves into this screen for its run.
    void BorrowPlayerPopup();

    CKtChatList* MakeList(int id, const char* area, const char* down, const char* downActive, const char* downDisabled);
    void AddLine(CKtChatList* list, const std::u16string& text, int seat);
    void AppendToInput(const std::u16string& addition, bool limit);
    void DrawNames(CKtCanvas* canvas);
    std::u16string OwnName() const;
    // The name shown on the left: the own one, or seat 1's player's for a watcher.
    std::u16string LeftName() const;
    std::u16string OpponentName() const;
    bool IsWatcher() const;
    void PlayClick();
    void Redraw();
    // A lost connection ends online play from inside the chat: the game is over, a box tells it,
    // the chat ends and the main menu shows; the table screen and its match stay (signed in
    // elsewhere) or go once the chat command has returned.
    enum class EChatError { DropTable, KeepTable };
    void EndOnlinePlay(EChatError end);

    CAppScreen* m_pTable = nullptr;
    std::unique_ptr<CKtStripFont> m_pFont;
    std::uint8_t m_bEditorOpen = 0;
    CMessageBox* m_pBox = nullptr;
    CKtChatList* m_pSmallList = nullptr;
    CKtChatList* m_pLargeList = nullptr;
    CKtRichEdit* m_pInput = nullptr;
    CKtButton* m_pSend = nullptr;
    CKtButton* m_pKeyboardClose = nullptr;
    CKtKeyboard* m_pKeyboard = nullptr;
    CKtPicture* m_pAvatars[2] = {};
    CKtControl* m_pPopup = nullptr;  // Borrowed from the table screen.
    void* m_pPopupTarget = nullptr;  // The popup's notify target and handler at the table.
    KtNotifyHandler m_popupHandler = nullptr;
    bool m_keyboardShown = false;
    COLORREF m_lastColour = 0;
};

// The table screen's chat command: runs the chat screen over the table screen and answers its
// modal result; afterwards the table screen is the link's listener again.
int RunChatScreen(CAppScreen* table);
