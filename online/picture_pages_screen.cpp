/*
 * Lays out a paged, multi-select picture grid with its label and buttons, and turns the children's
 * notifications into virtual page, Set and Back handlers. The page handlers only clamp the target
 * page and pass it to the subclass's GoToPage. ShowPage then saves the marks of the page that was
 * on show, refills the grid from the subclass's entries and updates buttons and label. Marks
 * outlive the grid items in m_checked, which ResetEntries must size to the entry count before a
 * page with entries is shown.
 */
#include "online/picture_pages_screen.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/controls/label.h"
#include "framework/lists/image_grid.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "game/app/game_app.h"
#include "game/menu/skin_widgets.h"
#include "game/pickers/picker_support.h"
#include "game/sound/sound_player.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBackgroundLayer = 1;
constexpr int kBackgroundId = 2;
constexpr UINT kCenteredLine = 37;

// A skin passed in wins over the game's main skin. The answer can still be null, which is why the
// constructor and AddButton test m_skin before taking bitmaps from it.
CKtSkinData* MainSkin(CKtSkinData* skin)
{
    if (skin != nullptr) return skin;
    CGameApp* game = GetGameApp();
    return game != nullptr ? game->m_pSkinMain : nullptr;
}

}  // namespace

// Rounds up, so a partly filled last page counts: 11 items at 5 per page give (11 + 4) / 5 = 3,
// and 10 items give 14 / 5 = 2. No items means 0 pages, a case the page handlers clamp back to
// page 1.
int PagesFor(int count, int perPage)
{
    if (count <= 0 || perPage <= 0) return 0;
    return (count + perPage - 1) / perPage;
}

CPicturePagesScreen::CPicturePagesScreen(CKtObject* parent, const PicturePagesLayout& layout, CKtSkinData* skin)
    : CAppScreen(1, 0, 0, 320, 240, parent), m_layout(layout), m_skin(MainSkin(skin))
{
    AddSkinPicture(this, kBackgroundLayer, kBackgroundId, m_skin, "wndLogin", true);
    AddSkinPicture(this, layout.titleBox.layer, layout.titleBox.id, m_skin, "wndTitleBox");
    AddSkinPicture(this, layout.title.layer, layout.title.id, m_skin, layout.titleItem);

    const RECT info = PickerItemRect(m_skin, "wndInfoBox");
    m_pageLabel = new CKtLabel(layout.pageLabel.id, &info, this);
    if (m_skin != nullptr) {
        m_pageLabel->SetImage(m_skin->GetBitmap("wndInfoBox"));
        // The box's rounded corners are keyed like every framed box of the skin.
        COLORREF key = 0xFFFFFFFF;
        if (m_skin->GetColorKey("wndInfoBox", &key)) m_pageLabel->SetColorKey(key);
    }
    m_pageLabel->SetFont(u"Arial", 12, 5, 400, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, 0, 0);
    m_pageLabel->SetTextColor(0);
    m_pageLabel->SetTextFormat(kCenteredLine);
    AddChild(layout.pageLabel.layer, m_pageLabel);

    const RECT box = PickerItemRect(m_skin, "wndAvatarBrowseImageListBox");
    // The item rectangle includes its right and bottom edges, hence the + 1: left 10 and right 41
    // make a width of 32.
    m_grid = new CKtImageGrid(layout.grid.id, box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1,
                              CKtGridList::SELECT_MULTIPLE, 37, 28, this);
    m_grid->SetCaptionFont(u"Arial", 11, 5, 400, 0, 0);
    m_grid->SetCaptionColor(layout.captionColor);
    m_grid->SetMargins(0, 0, 8, 8);
    m_grid->SetHorizontalPadding(25);
    m_grid->SetVerticalPadding(31);
    if (m_skin != nullptr) m_grid->SetBackground(m_skin, "wndAvatarBrowseImageListBox");
    m_grid->SetNotify(this, &NotifyChild);
    AddChild(layout.grid.layer, m_grid);
    // At least 1, because FirstOfPage multiplies by this value; with 0, each page would be empty
    // and start at entry 0.
    m_perPage = std::max(1, m_grid->GetRowCount() * m_grid->GetColumnCount());

    AddButton(layout.first, "wndLeftScroll");
    AddButton(layout.previous, "wndPrevPage");
    AddButton(layout.next, "wndNextPage");
    AddButton(layout.last, "wndRightScroll");
    AddButton(layout.back, "wndLoginBack");
    AddButton(layout.set, "wndSet");
    // Back alone works from the start. ShowPage enables the page buttons once the page count
    // allows it, and OnSelectionChanged enables Set once the grid has a mark.
    for (const auto& slot : {layout.first, layout.previous, layout.next, layout.last, layout.set})
        SetButtonDisabled(slot.id, true);
}

CPicturePagesScreen::~CPicturePagesScreen()
{
    // The grid borrows the pictures the subclass frees.
    if (m_grid != nullptr) m_grid->RemoveAll();
}

CKtButton* CPicturePagesScreen::AddButton(const PicturePagesLayout::Slot& slot, std::string_view item)
{
    const RECT place = PickerItemRect(m_skin, item);
    auto* button = new CKtButton(slot.id, place.left, place.top, place.right - place.left + 1, place.bottom - place.top + 1, this);
    if (m_skin != nullptr) {
        const std::string name(item);
        button->SetImage(m_skin->GetBitmap(name));
        // The three states share a base name: "wndNextPage" also looks up "wndNextPageActive" and
        // "wndNextPageDisabled".
        button->SetActiveImage(m_skin->GetBitmap(name + "Active"));
        button->SetDisabledImage(m_skin->GetBitmap(name + "Disabled"));
        COLORREF key = 0xFFFFFFFF;
        m_skin->GetColorKey(name, &key);
        button->SetColorKey(key);
    }
    button->SetNotify(this, &NotifyChild);
    AddChild(slot.layer, button);
    return button;
}

// The cast is unchecked, so the id must be that of one of the buttons, not of the grid or the
// label; an id without a child gives null.
CKtButton* CPicturePagesScreen::Button(int id)
{
    return static_cast<CKtButton*>(FindChild(id));
}

void CPicturePagesScreen::SetButtonDisabled(int id, bool disabled)
{
    if (CKtControl* button = FindChild(id)) button->SetDisabled(disabled);
}

LRESULT CPicturePagesScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    // Callers may pass no handled flag; the local one keeps the write below and the base class's
    // use of the pointer valid.
    if (handled == nullptr) handled = &local;
    // Notifications are swallowed here because the grid and the buttons already report through the
    // NotifyChild callback.
    if (message == KTM_NOTIFY) {
        *handled = 1;
        return 0;
    }
    return CAppScreen::OnMessage(app, message, wParam, lParam, handled);
}

LRESULT CPicturePagesScreen::NotifyChild(void* target, CKtApp*, CKtControl* control, int code)
{
    // The target is the this pointer given to SetNotify in the constructor and AddButton, so every
    // registration must pass a CPicturePagesScreen.
    auto* screen = static_cast<CPicturePagesScreen*>(target);
    const PicturePagesLayout& layout = screen->m_layout;
    const int id = control->GetId();
    // The grid is tested before the click filter, since its KTN_CHANGED would be dropped by it.
    if (id == layout.grid.id) {
        if (code == KTN_CHANGED) screen->OnSelectionChanged();
        return 1;
    }
    if (code != KTN_CLICKED) return 0;
    if (id == layout.first.id) screen->OnFirstPage();
    else if (id == layout.previous.id) screen->OnPrevPage();
    else if (id == layout.next.id) screen->OnNextPage();
    else if (id == layout.last.id) screen->OnLastPage();
    else if (id == layout.back.id) screen->OnBack();
    else if (id == layout.set.id) screen->OnSet();
    else return 0;
    return 1;
}

void CPicturePagesScreen::OnFirstPage()
{
    PlayClick();
    GoToPage(1);
}

void CPicturePagesScreen::OnPrevPage()
{
    PlayClick();
    GoToPage(std::max(1, m_currentPage - 1));
}

void CPicturePagesScreen::OnNextPage()
{
    PlayClick();
    // The order of the clamps matters when there are no pages: min(0, 2) gives 0 and max lifts it
    // to 1. On page 5 of 5, min(5, 6) stays at 5.
    GoToPage(std::max(1, std::min(m_pageCount, m_currentPage + 1)));
}

void CPicturePagesScreen::OnLastPage()
{
    PlayClick();
    GoToPage(std::max(1, m_pageCount));
}

void CPicturePagesScreen::OnBack()
{
    PlayClick();
    EndModal(kResultBack);
}

void CPicturePagesScreen::OnSelectionChanged()
{
    SetButtonDisabled(m_layout.set.id, m_grid->GetCheckedCount() == 0);
    Redraw();
}

// The end is exclusive and cut to the entry count: with 12 entries at 5 per page, page 3 covers
// entries 10 and 11 and ends at 12.
int CPicturePagesScreen::EndOfPage(int page) const
{
    return std::min(EntryCount(), page * m_perPage);
}

void CPicturePagesScreen::ResetEntries(int count)
{
    m_checked.assign(static_cast<std::size_t>(std::max(0, count)), 0);
}

void CPicturePagesScreen::FillPage()
{
    // m_shownPage is 0 until a page has been shown, so the first call does not read marks from an
    // empty grid.
    if (m_shownPage > 0) {
        for (int entry = FirstOfPage(m_shownPage); entry < EndOfPage(m_shownPage); ++entry) {
            // Entries without a picture were never put in the grid, so their stored flag is kept
            // instead of being overwritten.
            if (EntryPicture(entry) == nullptr) continue;
            SetEntryChecked(entry, m_grid->IsChecked(EntryKey(entry).c_str()));
        }
    }
    m_shownPage = m_currentPage;
}

void CPicturePagesScreen::ShowPage()
{
    // Must run before RemoveAll, which drops the items whose marks it reads.
    FillPage();
    m_grid->RemoveAll();
    for (int entry = FirstOfPage(m_currentPage); entry < EndOfPage(m_currentPage); ++entry) {
        CSurface* picture = EntryPicture(entry);
        if (picture == nullptr) continue;
        const std::u16string key = EntryKey(entry);
        m_grid->AddItem(key.c_str(), EntryCaption(entry).c_str(), picture, 0, 0xFFFFFFFF);
        if (IsChecked(entry)) m_grid->SetChecked(key.c_str(), true);
    }
    // On a single page, or with no pages at all, both this and the tests for page 2 and up fail,
    // so all four page buttons are disabled.
    const bool more = m_currentPage < m_pageCount;
    SetButtonDisabled(m_layout.next.id, !more);
    SetButtonDisabled(m_layout.last.id, !more);
    SetButtonDisabled(m_layout.first.id, m_currentPage < 2);
    SetButtonDisabled(m_layout.previous.id, m_currentPage < 2);
    char text[48];
    // Two numbers of at most 11 characters, 4 for " of " and the end mark need 27 bytes, so the
    // text always fits. It is plain ASCII, so it can be widened character by character.
    std::snprintf(text, sizeof text, "%d%s%d", m_currentPage, " of ", m_pageCount);
    std::u16string wide(text, text + std::char_traits<char>::length(text));
    m_pageLabel->SetText(wide.c_str());
    Redraw();
}

void CPicturePagesScreen::PlayClick()
{
    if (CGameApp* game = GetGameApp()) game->Click(SOUND_BUTTON);
}

void CPicturePagesScreen::Redraw()
{
    // Draws at once through the virtual Draw, so a subclass's own drawing is included; without a
    // canvas nothing happens.
    if (CKtCanvas* canvas = GetAppCanvas()) Draw(canvas);
}

void CPicturePagesScreen::ShowLayer(UINT layer, bool visible)
{
    if (CKtLayer* found = FindLayer(layer)) found->SetVisible(visible);
}
