/*
 * Lets the player choose a stored chat phrase and rewrite it. Two lists with the same phrases, one
 * tall and one short, take turns: SetLayout shows one, hides the other, and moves the edit box and
 * the Set button to match. Picking a line copies its text into the edit box and its index into
 * m_selected; Set writes the box's text back to the settings under that index and refills the
 * visible list. Only the visible list is kept up to date, so each layout change refills the list
 * it brings up.
 */
#include "online/phrase_editor.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/edit/rich_edit.h"
#include "framework/keyboard/keyboard.h"
#include "framework/lists/chat_list.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "framework/widgets/rect_region.h"
#include "game/app/game_app.h"
#include "game/menu/skin_widgets.h"
#include "game/pickers/picker_support.h"
#include "game/settings/options_record.h"
#include "game/settings/smiley_list.h"
#include "platform/messages.h"

#include <string>

namespace {

constexpr int kListTextHeight = 13;
constexpr COLORREF kListSelectionColor = 200;
constexpr COLORREF kEditTextColor = 2179964;
constexpr COLORREF kEditSelectedTextColor = 8055282;
constexpr UINT kTallListLayer = 4;
constexpr UINT kShortListLayer = 13;
constexpr UINT kKeyboardLayer = 8;

// Skin rectangles include their right and bottom edges, hence the 1: left 10 and right 19 make a
// width of 10.
int Width(const RECT& rect) { return rect.right - rect.left + 1; }
int Height(const RECT& rect) { return rect.bottom - rect.top + 1; }

// Hands the code and picture name of each smiley in the settings to add, skipping indices without
// an entry. The lists and the edit box are both filled from here, so they know the same codes. The
// pointers lead into the settings' own strings.
template <class TAdd>
void ForEachSmiley(TAdd add)
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    for (int i = 0; i < game->m_Settings.GetSmileyCount(); ++i) {
        if (const SmileyEntry* smiley = game->m_Settings.GetSmiley(i)) add(smiley->code.c_str(), smiley->pictureName.c_str());
    }
}

}  // namespace

// Builds the widgets in the state SetLayout(0) would leave: tall list, full-screen edit box, no
// keyboard. A null skin argument falls back to the application's skin, and stays null when there
// is no application either.
CEditMyTextScreen::CEditMyTextScreen(CKtObject* parent, CKtSkinData* skin, CKtSkinData* smileys)
    : CAppScreen(1, 0, 0, 320, 240, parent)
{
    CGameApp* game = GetGameApp();
    m_skin = skin != nullptr ? skin : game != nullptr ? game->m_pSkinMain : nullptr;
    m_smileys = smileys != nullptr ? smileys : game != nullptr ? game->m_pSkinSmileys : nullptr;

    AddSkinPicture(this, 1, ID_BACKGROUND, m_skin, "wndLogin", true);
    AddSkinPicture(this, 2, ID_TITLE_BOX, m_skin, "wndTitleBox");
    AddSkinPicture(this, 3, ID_TITLE, m_skin, "wndEditMyTextTitle");

    m_tallList = MakeList(ID_TALL_LIST, "wndChatListFullScreen", "wndChatLogDownFullScreen",
                          "wndChatLogDownActiveFullScreen");
    AddChild(kTallListLayer, m_tallList);
    m_shortList = MakeList(ID_SHORT_LIST, "wndChatList", "wndChatLogDown", "wndChatLogDownActive");
    AddChild(kShortListLayer, m_shortList);
    // Hidden and disabled go together, here and in SetLayout. ShownList decides by this list's
    // visibility, so it must start hidden for the tall list to count as the shown one.
    m_shortList->SetVisible(false);
    m_shortList->SetDisabled(true);

    const RECT editRect = PickerItemRect(m_skin, "wndChatEditFullScreen");
    m_edit = new CKtRichEdit(ID_EDIT, editRect.left, editRect.top, Width(editRect), Height(editRect), m_smileys, 0, this);
    m_edit->SetImage(m_skin, "wndChatEditFullScreen");
    m_edit->SetFocusImage(m_skin, "wndChatEditFullScreen");
    ForEachSmiley([this](const WCHAR* code, const char* picture) { m_edit->AddSmiley(code, picture); });
    m_edit->SetSelectionColor(kEditTextColor);
    m_edit->SetTextColor(kEditTextColor);
    m_edit->SetSelectedTextColor(kEditSelectedTextColor);
    m_edit->SetMarginsH(2, 2);
    m_edit->SetMaxLength(kMaxPhraseElements);
    m_edit->SetFont(u"Arial", 12, 0, 400, 0, 0);
    // Phrase 0 matches the initial m_selected of 0 and the first line that MakeList selects, so
    // Set works before the player has picked anything.
    if (game != nullptr) m_edit->SetText(game->m_Settings.GetMyText(0));
    m_edit->SetNotify(this, &NotifyChild);
    AddChild(5, m_edit);

    m_set = AddSkinButton(this, 6, ID_SET, m_skin, "wndEditMyTextSet", this, &NotifyChild);
    // The button was made from the item that SetLayout uses with the keyboard up; the screen
    // starts without the keyboard, so it moves to its full-screen place.
    const RECT setRect = PickerItemRect(m_skin, "wndEditMyTextSetFullScreen");
    m_set->SetBounds(setRect.left, setRect.top, Width(setRect), Height(setRect));
    AddSkinButton(this, 2, ID_BACK, m_skin, "wndLoginBack", this, &NotifyChild);

    int keyboardWidth = 0;
    int keyboardHeight = 0;
    COLORREF keyboardKey = 0xFFFFFFFF;
    COLORREF maskKey = 0xFFFFFFFF;
    if (m_skin != nullptr) {
        m_skin->GetPixels("wndKeyboardNormal", &keyboardWidth, &keyboardHeight);
        m_skin->GetColorKey("wndKeyboardNormal", &keyboardKey);
        m_skin->GetColorKey("wndKeyboardMask", &maskKey);
    }
    const RECT shortEdit = PickerItemRect(m_skin, "wndChatEdit");
    auto bitmap = [this](const char* item) { return m_skin != nullptr ? m_skin->GetBitmap(item) : nullptr; };
    // The keyboard is centred on the 320 pixel wide screen: a picture 300 wide starts at x = 10.
    // It sits under the short layout's edit box, the one in use while it shows; as bottom is the
    // box's last row, adding 2 leaves one row free between them.
    m_keyboard = new CKtKeyboard(ID_KEYBOARD, (320 - keyboardWidth) / 2, shortEdit.bottom + 2, keyboardWidth,
                                 keyboardHeight, bitmap("wndKeyboardNormal"), bitmap("wndKeyboardNormalActive"),
                                 bitmap("wndKeyboardCapsLock"), bitmap("wndKeyboardCapsLockActive"),
                                 bitmap("wndKeyboardMask"), maskKey, this);
    m_keyboard->SetColorKey(keyboardKey);
    AddChild(kKeyboardLayer, m_keyboard);
    m_keyboard->SetVisible(false);
}

CEditMyTextScreen::~CEditMyTextScreen() = default;

// Makes either list; only the size, the background and the scroll-down button differ between the
// two. Both start with the same lines and the first one selected.
CKtChatList* CEditMyTextScreen::MakeList(int id, std::string_view item, std::string_view downItem,
                                         std::string_view downActiveItem)
{
    const RECT area = PickerItemRect(m_skin, item);
    auto* list = new CKtChatList(id, area.left, area.top, Width(area), Height(area), CKtChatList::SELECT_SINGLE,
                                 kListTextHeight, m_smileys, this);
    list->SetFont(u"Arial", 13, 0, 400, 0, 0);
    list->SetSelectionColor(kListSelectionColor);
    list->SetMargins(3, 23, 3, 3);
    const std::string background(item);
    list->SetBackground(m_skin, background.c_str());
    // The scroll buttons sit at their skin positions, which are already relative to the list.
    const RECT up = PickerItemRect(m_skin, "wndChatLogUp");
    const RECT down = PickerItemRect(m_skin, downItem);
    const std::string downName(downItem);
    const std::string downActiveName(downActiveItem);
    list->AddScrollButton(false, up.left, up.top, m_skin, "wndChatLogUp", "wndChatLogUpActive", nullptr);
    list->AddScrollButton(true, down.left, down.top, m_skin, downName.c_str(), downActiveName.c_str(), nullptr);
    ForEachSmiley([list](const WCHAR* code, const char* picture) { list->AddSmiley(code, picture); });
    FillList(list, kStartLineColor);
    list->SelectNth(1);
    // The handler is attached last. OnListSelect uses m_edit and both lists, which do not all
    // exist yet while the constructor is in here, so nothing the list might report while being
    // filled may reach it.
    list->SetNotify(this, &NotifyChild);
    return list;
}

void CEditMyTextScreen::FillList(CKtChatList* list, COLORREF colour)
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    for (int i = 0; i < static_cast<int>(kPhraseCount); ++i)
        list->AddLine(game->m_Settings.GetMyText(i), colour, static_cast<KtGridData>(i));
}

LRESULT CEditMyTextScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    // Characters from the device keys (WM_CHAR) and from KTM_CHAR both end here while the edit box
    // is enabled. They count as handled even when the box is not being edited, so the base class
    // does not see them.
    if ((message == WM_CHAR || message == KTM_CHAR) && !m_edit->IsDisabled()) {
        if (m_edit->IsEditing()) {
            int typed = 0;
            SendToWidget(m_edit, KTM_CHAR, wParam, lParam, &typed);
        }
        *handled = 1;
        // Only a device key closes the on-screen keyboard. KTM_CHAR leaves the layout alone,
        // otherwise the keyboard would vanish after its first letter.
        if (message == WM_CHAR && IsKeyboardShown()) SetLayout(0);
        Redraw();
        return 0;
    }
    return CAppScreen::OnMessage(app, message, wParam, lParam, handled);
}

void CEditMyTextScreen::OnListSelect()
{
    CKtChatList* list = ShownList();
    const WCHAR* key = list->GetSelection();
    // Without a selection, the edit box and m_selected keep what they had.
    if (key == nullptr) return;
    // One place more than the longest text, for the terminating zero: 81 for 80 characters.
    WCHAR text[kMaxLineCharacters + 1] = {};
    list->GetLineText(key, text, kMaxLineCharacters + 1);
    m_edit->SetText(text);
    if (CKtCanvas* canvas = GetAppCanvas()) m_edit->Draw(canvas);
    // The index is kept here and not asked from the list again, because RefillList removes the
    // lines and Set must still know which phrase is being edited.
    m_selected = static_cast<int>(list->GetLineData(key));
}

void CEditMyTextScreen::OnEditNotify(int code)
{
    // A further tap while the keyboard is up changes nothing, which spares a refill and a redraw.
    if (code == KTN_CLICKED && !IsKeyboardShown()) SetLayout(1);
}

// Stores the box's text as phrase m_selected, then rebuilds the visible list from the settings so
// that it shows the new text. The hidden list keeps its old lines until SetLayout brings it up.
void CEditMyTextScreen::OnSet()
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    const std::u16string text = m_edit->GetText();
    game->m_Settings.SetMyText(m_selected, text.c_str());
    RefillList();
    CKtChatList* list = ShownList();
    // The refill replaced the lines, so the edited one is selected again; the 1 turns the phrase
    // index into a line number.
    list->SelectNth(m_selected + 1);
    if (CKtCanvas* canvas = GetAppCanvas()) list->Draw(canvas);
}

void CEditMyTextScreen::OnBack() { EndModal(kResultBack); }

// Rebuilds the visible list and restores its scroll position: the top index is read before
// RemoveAll and scrolled back to afterwards. Selecting a line again is left to the caller.
void CEditMyTextScreen::RefillList()
{
    CKtChatList* list = ShownList();
    const int top = list->GetTopIndex();
    list->RemoveAll();
    FillList(list, kRefillLineColor);
    if (top > 0) list->ScrollDown(top);
}

// Switches between the two arrangements; text being typed stays in the edit box.
void CEditMyTextScreen::SetLayout(int keyboard)
{
    const bool shown = keyboard != 0;
    PlaceEdit(shown ? "wndChatEdit" : "wndChatEditFullScreen");
    m_tallList->SetVisible(!shown);
    m_tallList->SetDisabled(shown);
    m_shortList->SetVisible(shown);
    m_shortList->SetDisabled(!shown);
    // This must follow the visibility changes, because RefillList works on whichever list
    // ShownList finds. Earlier, it would refill the list that is going away and leave the new one
    // with outdated phrases.
    RefillList();
    const RECT setRect = PickerItemRect(m_skin, shown ? "wndEditMyTextSet" : "wndEditMyTextSetFullScreen");
    m_set->SetBounds(setRect.left, setRect.top, Width(setRect), Height(setRect));
    m_keyboard->SetVisible(shown);
    Redraw();
}

bool CEditMyTextScreen::IsKeyboardShown() const { return m_keyboard->IsVisible(); }

CKtChatList* CEditMyTextScreen::ShownList() const { return m_shortList->IsVisible() ? m_shortList : m_tallList; }

// Receives the notifications of the lists, the edit box and the two buttons; target is the screen
// given to SetNotify. For these controls the answer is 1 even when the code is one the screen
// ignores, and 0 for other ids.
LRESULT CEditMyTextScreen::NotifyChild(void* target, CKtApp*, CKtControl* control, int code)
{
    auto* screen = static_cast<CEditMyTextScreen*>(target);
    switch (control->GetId()) {
    case ID_TALL_LIST:
    case ID_SHORT_LIST:
        if (code == KTN_CHANGED) screen->OnListSelect();
        break;
    case ID_EDIT: screen->OnEditNotify(code); break;
    case ID_SET:
        if (code == KTN_CLICKED) screen->OnSet();
        break;
    case ID_BACK:
        if (code == KTN_CLICKED) screen->OnBack();
        break;
    default: return 0;
    }
    return 1;
}

// Moves the edit box to the place of a skin item and gives it that item's picture, focused or not.
// Rectangle, region and pictures must change together, or the box would be drawn in one place and
// tapped in another.
void CEditMyTextScreen::PlaceEdit(std::string_view item)
{
    const RECT rect = PickerItemRect(m_skin, item);
    m_edit->SetRect(&rect);
    // The pen finds the box by its region, which moves with it.
    const CKtRectRegion region(rect);
    m_edit->SetRegion(&region);
    const std::string name(item);
    m_edit->SetImage(m_skin, name.c_str());
    m_edit->SetFocusImage(m_skin, name.c_str());
}

void CEditMyTextScreen::Redraw()
{
    if (CKtCanvas* canvas = GetAppCanvas()) Draw(canvas);
}
