// The help as a book of pages: a header line and a body that scrolls vertically, with arrows to
// turn the pages and to scroll. Every page is built once, when the screen is made; browsing only
// swaps and scrolls the pictures. The main menu runs it modally; Back ends it with 1.
#pragma once

#include "game/app/app_screen.h"
#include "game/help/help_book.h"

#include <memory>
#include <string>

class CKtButton;
class CKtLabel;
class CKtScrollPicture;
class CKtSkinData;

class CHelpScreen : public CAppScreen {
public:
    enum : int {
        ID_BACKGROUND = 1,
        ID_TITLE_BOX = 2,
        ID_PREV_PAGE = 4,
        ID_NEXT_PAGE = 5,
        ID_SCROLL_UP = 6,
        ID_SCROLL_DOWN = 7,
        ID_BACK = 8,
        ID_HEADER = 9,
        ID_BODY = 10,
        ID_TITLE = 11,
    };
    // How long an arrow key holds its button down.
    static constexpr DWORD kKeyPressMs = 50;

    // skin: the main skin container (the application's when null). text: mark-up to show instead
    // of the program's help text.
    explicit CHelpScreen(CKtObject* parent, CKtSkinData* skin = nullptr, const std::u16string* text = nullptr);
    ~CHelpScreen() override;

    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    void OnPrevPage();
    void OnNextPage();
    void OnScrollUp();
    void OnScrollDown();
    void OnBodyNotify(int code);
    void OnBack();

    int CurrentPage() const { return m_currentPage; }
    const CHelpBook& Book() const { return m_book; }

private:
    static LRESULT NotifyButton(void* target, CKtApp* app, CKtControl* control, int code);
    static LRESULT NotifyBody(void* target, CKtApp* app, CKtControl* control, int code);

    CKtButton* AddArrow(UINT layer, int id, const char* item);
    void ShowPage(int index);
    void SetButtonDisabled(int id, bool disabled);
    bool IsButtonEnabled(int id);
    // Presses a button as the Enter key would: down, a short hold, up (which clicks it).
    void PressButton(int id);
    void PlayClick();
    void Redraw();

    CKtSkinData* m_skin;
    CHelpBook m_book;
    int m_currentPage = 0;
    CKtLabel* m_header = nullptr;
    CKtScrollPicture* m_body = nullptr;
};

// Runs the help screen modally over the parent (the main menu's help entry).
int RunHelpScreen(CGameApp* app, CAppScreen* parent);
