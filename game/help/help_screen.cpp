/*
 * Shows the help book: builds the widgets, fills the book and shows page 0, then turns and scrolls
 * pages on demand. Mouse and keyboard share one path: an arrow key sends Enter to its button
 * through PressButton, the button reports a click, and NotifyButton picks the action by control
 * id. The actions change m_currentPage through ShowPage or shift the body view. The disabled state
 * of the buttons follows the page and the scroll position, and it also decides whether an arrow
 * key is taken here or left to the base screen.
 */
#include "game/help/help_screen.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/controls/button.h"
#include "framework/controls/label.h"
#include "framework/controls/scroll_picture.h"
#include "framework/skins/skin_data.h"
#include "game/app/game_app.h"
#include "game/app/screen_factories.h"
#include "game/menu/skin_widgets.h"
#include "game/sound/sound_player.h"
#include "game/table/press_button.h"
#include "platform/clock.h"
#include "platform/messages.h"

#include <string>

namespace {

CKtSkinData* MainSkin(CKtSkinData* skin)
{
    // An explicit skin wins; otherwise the application's main skin is used, or null when there is
    // no application, which AddArrow and the book both accept.
    if (skin != nullptr) return skin;
    CGameApp* game = GetGameApp();
    return game != nullptr ? game->m_pSkinMain : nullptr;
}

// The arrow keys press the page and scroll buttons.
int ButtonOfKey(WPARAM key)
{
    switch (key) {
    case VK_LEFT: return CHelpScreen::ID_PREV_PAGE;
    case VK_UP: return CHelpScreen::ID_SCROLL_UP;
    case VK_RIGHT: return CHelpScreen::ID_NEXT_PAGE;
    case VK_DOWN: return CHelpScreen::ID_SCROLL_DOWN;
    default: return 0;
    }
}

// Registers the help screen with the main menu.
const struct SHelpRegistrar {
    // Runs during static initialisation, before main, so the menu finds runHelp set and needs no
    // include of this screen.
    SHelpRegistrar() { ScreenFactories().runHelp = &RunHelpScreen; }
} s_helpRegistrar;

}  // namespace

// m_skin is declared before m_book, so the book is built with the skin already resolved by
// MainSkin. Swapping the two members would hand it an uninitialised pointer.
CHelpScreen::CHelpScreen(CKtObject* parent, CKtSkinData* skin, const std::u16string* text)
    : CAppScreen(1, 0, 0, 320, 240, parent), m_skin(MainSkin(skin)), m_book(m_skin)
{
    AddSkinPicture(this, 1, ID_BACKGROUND, m_skin, "wndLogin", true);
    AddSkinPicture(this, 2, ID_TITLE_BOX, m_skin, "wndTitleBox");
    AddSkinPicture(this, 11, ID_TITLE, m_skin, "wndHelpTitle");
    AddArrow(4, ID_PREV_PAGE, "wndHelpScrollLeft");
    AddArrow(5, ID_NEXT_PAGE, "wndHelpScrollRight");
    AddArrow(3, ID_SCROLL_UP, "wndHelpScrollUp");
    AddArrow(3, ID_SCROLL_DOWN, "wndHelpScrollDown");
    AddSkinButton(this, 8, ID_BACK, m_skin, "wndLoginBack", this, &NotifyButton);

    const RECT none{0, 0, 0, 0};
    m_header = new CKtLabel(ID_HEADER, &none, this);
    m_header->SetTextColor(CHelpBook::kHeaderTextColor);
    m_header->SetTextFormat(DT_CENTER | DT_VCENTER);
    AddChild(4, m_header);
    m_body = new CKtScrollPicture(ID_BODY, &none, nullptr, this);
    m_body->SetColorKey(CHelpBook::kBodyBackground);
    m_body->SetNotify(this, &NotifyBody);
    AddChild(10, m_body);

    // The book must be filled before ShowPage(0), which reads the page count to set the page
    // arrows.
    if (text != nullptr)
        m_book.Parse(text->data(), static_cast<int>(text->size()));
    else
        m_book.LoadHelp();
    ShowPage(0);
}

CHelpScreen::~CHelpScreen() = default;

LRESULT CHelpScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    if (message == WM_KEYDOWN) {
        // A key whose button is disabled goes on to the screen base like any other key.
        const int id = ButtonOfKey(wParam);
        if (id != 0 && IsButtonEnabled(id)) {
            PressButton(id);
            *handled = 1;
            return 0;
        }
    }
    return CAppScreen::OnMessage(app, message, wParam, lParam, handled);
}

void CHelpScreen::OnPrevPage()
{
    if (m_currentPage <= 0) return;
    PlayClick();
    ShowPage(m_currentPage - 1);
}

void CHelpScreen::OnNextPage()
{
    // With 3 pages, index 2 gives 3 >= 3 and stops here without a click sound; an empty book stops
    // too, as 0 + 1 >= 0.
    if (m_currentPage + 1 >= m_book.PageCount()) return;
    PlayClick();
    ShowPage(m_currentPage + 1);
}

void CHelpScreen::OnScrollUp()
{
    PlayClick();
    const CHelpPage* page = m_book.Page(m_currentPage);
    // A non-zero answer is taken as movement: after a step up there is something below again, so
    // Down is enabled. Up is switched off elsewhere, by OnBodyNotify when the view reports its
    // top.
    if (page != nullptr && m_body->Scroll(-page->lineHeight) != 0) SetButtonDisabled(ID_SCROLL_DOWN, false);
    Redraw();
}

void CHelpScreen::OnScrollDown()
{
    PlayClick();
    const CHelpPage* page = m_book.Page(m_currentPage);
    if (page != nullptr && m_body->Scroll(page->lineHeight) != 0) SetButtonDisabled(ID_SCROLL_UP, false);
    Redraw();
}

void CHelpScreen::OnBodyNotify(int code)
{
    if (code == KTN_SCROLLBOTTOM) SetButtonDisabled(ID_SCROLL_DOWN, true);
    if (code == KTN_SCROLLTOP) SetButtonDisabled(ID_SCROLL_UP, true);
}

void CHelpScreen::OnBack()
{
    PlayClick();
    EndModal(1);
}

LRESULT CHelpScreen::NotifyButton(void* target, CKtApp*, CKtControl* control, int code)
{
    if (code != KTN_CLICKED) return 0;
    auto* screen = static_cast<CHelpScreen*>(target);
    switch (control->GetId()) {
    case ID_PREV_PAGE: screen->OnPrevPage(); break;
    case ID_NEXT_PAGE: screen->OnNextPage(); break;
    case ID_SCROLL_UP: screen->OnScrollUp(); break;
    case ID_SCROLL_DOWN: screen->OnScrollDown(); break;
    case ID_BACK: screen->OnBack(); break;
    default: return 0;
    }
    return 1;
}

LRESULT CHelpScreen::NotifyBody(void* target, CKtApp*, CKtControl*, int code)
{
    static_cast<CHelpScreen*>(target)->OnBodyNotify(code);
    return 1;
}

CKtButton* CHelpScreen::AddArrow(UINT layer, int id, const char* item)
{
    // Arrows act when pressed and again every little while they are held, so a held arrow keeps
    // scrolling or turning pages.
    POINT at{0, 0};
    int width = 0;
    int height = 0;
    COLORREF key = 0xFFFFFFFF;
    if (m_skin != nullptr) {
        m_skin->GetPosition(item, &at);
        m_skin->GetPixels(item, &width, &height);
        m_skin->GetColorKey(item, &key);
    }
    auto* button = new CPressButton(id, at.x, at.y, width, height, this);
    if (m_skin != nullptr) {
        // The item name is also the stem of the other two pictures: "wndHelpScrollUp" leads to
        // "wndHelpScrollUpActive" and "wndHelpScrollUpDisabled".
        const std::string name(item);
        button->SetImage(m_skin->GetBitmap(name));
        button->SetActiveImage(m_skin->GetBitmap(name + "Active"));
        button->SetDisabledImage(m_skin->GetBitmap(name + "Disabled"));
    }
    button->SetColorKey(key);
    button->SetNotify(this, &NotifyButton);
    AddChild(layer, button);
    return button;
}

void CHelpScreen::ShowPage(int index)
{
    m_currentPage = index;
    const CHelpPage* page = m_book.Page(index);
    const POINT top{0, 0};
    if (page != nullptr) {
        m_body->SetPicture(page->bodyPicture ? page->bodyPicture->GetSurface() : nullptr);
        m_body->SetRect(&page->bodyRect);
        // The view shows whole lines, so that no scroll position leaves part of a line at its edge.
        const int unit = std::max(1, page->lineHeight);
        // The rectangle is inclusive, hence the + 1. Example: top 40, bottom 139 and unit 14 give
        // 100 rows shown, 100 / 14 * 14 = 98, and a new bottom of 137. A body no taller than one
        // line keeps its full rectangle.
        const int shown = page->bodyRect.bottom - page->bodyRect.top + 1;
        if (shown > unit) {
            RECT whole = page->bodyRect;
            whole.bottom = whole.top + shown / unit * unit - 1;
            m_body->SetRect(&whole);
        }
        m_header->SetFontHandle(page->headerFont);
        m_header->SetText(page->headerText.c_str());
        m_header->SetRect(&page->headerRect);
    } else {
        // A help text without pages shows an empty book.
        m_body->SetPicture(nullptr);
        m_header->SetText(u"");
    }
    m_body->SetOrigin(&top);
    // Taken after SetRect, so this is the trimmed height. A view of 98 rows over a picture of 60
    // leaves nothing to scroll and Down goes off; a missing picture counts as 0 rows.
    const int bodyHeight = page != nullptr ? m_body->GetHeight() : 0;
    const int pictureHeight = page != nullptr && page->bodyPicture ? page->bodyPicture->GetHeight() : 0;
    SetButtonDisabled(ID_PREV_PAGE, index <= 0);
    SetButtonDisabled(ID_NEXT_PAGE, index + 1 >= m_book.PageCount());
    // The origin was just reset to the top, so Up begins disabled on each page.
    SetButtonDisabled(ID_SCROLL_UP, true);
    SetButtonDisabled(ID_SCROLL_DOWN, page == nullptr || bodyHeight > pictureHeight);
    Redraw();
}

void CHelpScreen::SetButtonDisabled(int id, bool disabled)
{
    if (CKtControl* button = FindChild(id)) button->SetDisabled(disabled);
}

bool CHelpScreen::IsButtonEnabled(int id)
{
    CKtControl* button = FindChild(id);
    return button != nullptr && !button->IsDisabled();
}

void CHelpScreen::PressButton(int id)
{
    CKtControl* button = FindChild(id);
    if (button == nullptr) return;
    int handled = 0;
    SendToWidget(button, WM_KEYDOWN, VK_RETURN, 0, &handled);
    Sleep(kKeyPressMs);
    // Cleared again so that the answer to the key-down does not travel into the key-up.
    handled = 0;
    SendToWidget(button, WM_KEYUP, VK_RETURN, 0, &handled);
}

void CHelpScreen::PlayClick()
{
    if (CGameApp* game = GetGameApp()) game->Click(SOUND_BUTTON);
}

void CHelpScreen::Redraw()
{
    if (CKtCanvas* canvas = GetAppCanvas()) Draw(canvas);
}

// app is not used: the screen looks the application up itself. The screen lives on the stack, so
// its book and pictures are gone once this function returns, after OnBack has ended the modal run.
int RunHelpScreen(CGameApp* app, CAppScreen* parent)
{
    CHelpScreen screen(parent);
    return screen.DoModal();
}
