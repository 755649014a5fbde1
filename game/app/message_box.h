// The game's skinned modal message box: the skin's box picture, a centred text in the skin's
// bitmap font, one of five button sets, an optional connection-progress animation, and soft edges
// against whatever lies below. The pressed button's id is the result of the modal run; a screen's
// network listener may end the box with one of the result values below instead.
#pragma once

#include "framework/screens/skin_dialog.h"
#include "game/app/device_keys.h"

#include <memory>
#include <string>

class CKtStripFont;

enum : int {
    MSGBOX_YESNO = 0,
    MSGBOX_OK = 1,
    MSGBOX_RETRYCANCEL = 2,
    MSGBOX_OK_LONG = 3,
    MSGBOX_CANCEL_LONG = 4,
};

enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDRETRY = 4,
    IDYES = 6,
    IDNO = 7,
};

enum : int {
    RESULT_NEW_VERSION = 9,
    RESULT_EMPTY_TABLE_LIST = 10,
    RESULT_RECONNECT_LIMIT = 23444,
    RESULT_CONNECTION_LOST = 23445,
    RESULT_CONNECTION_ERROR = 23446,
    RESULT_LOGIN_FAILED = 23447,
    RESULT_REQUEST_FAILED = 23448,
    RESULT_LOBBY_LOGIN_FAILED = 23449,
    RESULT_SEAT_TAKEN = 23450,
    RESULT_NO_TABLE = 23451,
};

// The 90 characters of the skin's "ABC" strip font, in strip order.
inline constexpr const char* kMessageBoxFontCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890,'?()!-/;:+=.@#$%^&*}{`><`` ";

class CMessageBox : public CKtSkinDialog, public CDeviceKeyHandlers {
public:
    static constexpr COLORREF kEdgeKey = 0x0000FF;

    // A box of the given type (0 to 4) over the parent, at the skin position of "wndMessagebox".
    CMessageBox(int id, int type, CKtObject* parent);
    ~CMessageBox() override;

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    void SetText(const WCHAR* text);
    const std::u16string& Text() const { return m_text; }
    void StartProgressRed();
    void StartProgressGreen();
    // The modal run: no time-out; answers the pressed button's id or what EndModal was given.
    int Run() { return DoModalTimeout(-1); }
    int GetType() const { return static_cast<int>(reinterpret_cast<std::intptr_t>(Owner())); }

private:
    void Activate();
    void AddProgress(const char* colour);

    std::unique_ptr<CKtStripFont> m_font;
    std::u16string m_text;
};

// Shows a box of the type with the text over the parent, runs it and answers its result.
int ShowMessageBox(CKtObject* parent, int type, const WCHAR* text);
// The same with a text from the string table.
int ShowMessageBoxString(CKtObject* parent, int type, UINT stringId);
