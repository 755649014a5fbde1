/*
 * Runs the chat as a modal screen over the table screen. While it is active it is the net link's
 * listener: chat lines go through the table screen's reader and the list is rebuilt from the
 * shared history, while other packages are passed on so that the match continues underneath. Two
 * layouts, one full screen and one with the on-screen keyboard, each have their own list, and
 * SetLayout switches between them. The player popup belongs to the table screen and is borrowed
 * for the run, so it has to be given back before that screen goes.
 */
#include "online/chat_screen.h"

#include "engine/match_state.h"
#include "engine/players/player.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/controls/picture.h"
#include "framework/edit/rich_edit.h"
#include "framework/fonts/strip_font.h"
#include "framework/keyboard/keyboard.h"
#include "framework/lists/chat_list.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/avatars/avatar_store.h"
#include "game/chat/chat_history.h"
#include "game/menu/main_menu_screen.h"
#include "game/menu/skin_widgets.h"
#include "game/net/game_link.h"
#include "game/pickers/my_text_screen.h"
#include "game/pickers/smileys_screen.h"
#include "game/sound/sound_player.h"
#include "game/stats/info_wnd.h"
#include "game/table/game_board_screen.h"
#include "game/text/code_page.h"
#include "game/text/player_name.h"
#include "online/online_entries.h"
#include "online/phrase_editor.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/resources.h"
#include "transport/model/net_error.h"
#include "transport/model/net_information.h"
#include "transport/protocol/message_types.h"

namespace {

constexpr UINT kStringDisconnected = 10;
// A COLORREF holds blue, green and red from the higher byte to the lowest, so this is a dark red
// and the input's colour below a brown.
constexpr COLORREF kSeat2Colour = 0x0000C8;
constexpr COLORREF kInputColour = 0x21437C;
constexpr COLORREF kInputSelectedTextColour = 0x7AE9F2;
constexpr int kInputMaxLength = 20;
// AppendToInput takes a phrase only if the whole text stays below this, so 28 characters are the
// most it can leave.
constexpr std::size_t kPhraseLimit = 29;
constexpr const char* kNameFontCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890,'?()!-/;:+=. ";

// The handlers receive their target as void*, so it has to be registered as a CChatScreen pointer,
// as `this` is in the constructor. A base class pointer need not have the same address.
CChatScreen* Chat(void* target) { return static_cast<CChatScreen*>(target); }

// The right and bottom edges are inclusive: an item at 10 with a width of 20 ends at 29, which is
// why callers add 1 when they need a width. Without a skin the result is an empty rectangle at the
// origin.
void PlaceAt(CKtSkinData* skin, const char* item, RECT* rect)
{
    POINT at {0, 0};
    int width = 0;
    int height = 0;
    if (skin != nullptr) {
        skin->GetPosition(item, &at);
        skin->GetPixels(item, &width, &height);
    }
    *rect = RECT {at.x, at.y, at.x + width - 1, at.y + height - 1};
}

}  // namespace

int RunChatScreen(CAppScreen* table)
{
    CGameApp* game = GetGameApp();
    if (game == nullptr || table == nullptr) return 0;
    // The screen of the previous run is deleted here and not when that run ends, so the object is
    // still there for code that finishes after its modal loop.
    delete game->m_pChatScreen;
    auto* chat = new CChatScreen(table);
    game->m_pChatScreen = chat;
    const int result = chat->DoModal();
    // The popup goes back as soon as the loop ends, because the table screen needs it again and
    // may not outlive this object.
    chat->ReturnPlayerPopup();
    // The table may have been replaced or dropped while the chat ran, so it becomes the listener
    // again only if it is still the game's board.
    if (game->m_pNetLink != nullptr && game->m_pBoard == table) game->m_pNetLink->SetListener(table);
    return result;
}

// Creates the controls of both layouts at once. The full-screen one comes first, so the small
// list, the keyboard and its close button start hidden, and SetLayout later only moves, shows and
// hides what was made here. Without a skin the keyboard is not created and m_pKeyboard stays null.
CChatScreen::CChatScreen(CAppScreen* table) : CAppScreen(1, 0, 0, 320, 240, table), m_pTable(table)
{
    CGameApp* game = GetGameApp();
    CKtSkinData* skin = game != nullptr ? game->m_pSkinMain : nullptr;
    AddSkinPicture(this, 1, 1, skin, "wndLogin", true);
    AddSkinPicture(this, 2, 2, skin, "wndTitleBox");
    AddSkinPicture(this, 15, 15, skin, "wndChatTitle");
    AddSkinPicture(this, 18, 18, skin, "wndUsNameFrameLeft");
    AddSkinPicture(this, 19, 19, skin, "wndUsNameFrameRight");
    AddSkinButton(this, 3, ID_AVATAR_FRAME1, skin, "wndChatAvatarFrame1", this, &OnAvatarFrame);
    AddSkinButton(this, 4, ID_AVATAR_FRAME2, skin, "wndChatAvatarFrame2", this, &OnAvatarFrame);
    m_pLargeList = MakeList(ID_LARGE_LIST, "wndChatListFullScreen", "wndChatLogDownFullScreen",
                            "wndChatLogDownActiveFullScreen", "wndChatLogDownDisableFullScreen");
    m_pSmallList = MakeList(ID_SMALL_LIST, "wndChatList", "wndChatLogDown", "wndChatLogDownActive", "wndChatLogDownDisable");
    m_pSmallList->SetVisible(false);
    m_pKeyboardClose = AddSkinButton(this, 5, ID_KEYBOARD_CLOSE, skin, "wndKeyboardClose", this, &OnKeyboardClose);
    m_pKeyboardClose->SetVisible(false);

    RECT inputRect;
    PlaceAt(skin, "wndChatEditFullScreen", &inputRect);
    CKtSkinData* smileys = game != nullptr ? game->m_pSkinSmileys : nullptr;
    m_pInput = new CKtRichEdit(ID_INPUT, inputRect.left, inputRect.top, inputRect.right - inputRect.left + 1,
                               inputRect.bottom - inputRect.top + 1, smileys, 0, this);
    m_pInput->SetImage(skin, "wndChatEditFullScreen");
    m_pInput->SetDisabledImage(skin, "wndChatEditFullScreen");
    m_pInput->SetSelectionColor(kInputColour);
    m_pInput->SetTextColor(kInputColour);
    m_pInput->SetSelectedTextColor(kInputSelectedTextColour);
    m_pInput->SetFont(u"Arial", 13, 6, 400, 0, 0);
    m_pInput->SetMaxLength(kInputMaxLength);
    m_pInput->SetMarginsH(2, 2);
    m_pInput->SetFocusable(true);
    m_pInput->SetNotify(this, &OnEditNotify);
    // The input gets the same smiley codes from the settings as MakeList gives to the lists, so a
    // code that is known in one is known in the other.
    if (game != nullptr)
        for (int i = 0; i < game->m_Settings.GetSmileyCount(); ++i)
            if (const SmileyEntry* smiley = game->m_Settings.GetSmiley(i))
                m_pInput->AddSmiley(smiley->code.c_str(), smiley->pictureName.c_str());
    AddChild(8, m_pInput);

    m_pSend = AddSkinButton(this, 10, ID_SEND, skin, "wndChatSendFullScreen", this, &OnSend);
    if (skin != nullptr) m_pSend->SetDisabledImage(skin->GetBitmap("wndChatSendFullScreenDisabled"));
    // There is nothing to send yet. OnEditNotify and AppendToInput enable the button once the
    // input has text.
    m_pSend->SetDisabled(true);

    if (skin != nullptr) {
        int width = 0;
        int height = 0;
        skin->GetPixels("wndKeyboardNormal", &width, &height);
        RECT edit;
        PlaceAt(skin, "wndChatEdit", &edit);
        COLORREF maskKey = 0xFFFFFFFF;
        COLORREF key = 0xFFFFFFFF;
        skin->GetColorKey("wndKeyboardMask", &maskKey);
        skin->GetColorKey("wndKeyboardNormal", &key);
        // Centred on the 320 pixel wide screen and placed one pixel below the small layout's
        // input: a keyboard 300 wide starts at x = 10.
        m_pKeyboard = new CKtKeyboard(ID_KEYBOARD, (320 - width) / 2, edit.bottom + 1, width, height,
                                      skin->GetBitmap("wndKeyboardNormal"), skin->GetBitmap("wndKeyboardNormalActive"),
                                      skin->GetBitmap("wndKeyboardCapsLock"), skin->GetBitmap("wndKeyboardCapsLockActive"),
                                      skin->GetBitmap("wndKeyboardMask"), maskKey, this);
        m_pKeyboard->SetColorKey(key);
        m_pKeyboard->SetVisible(false);
        AddChild(9, m_pKeyboard);
    }
    CKtButton* myText = AddSkinButton(this, 11, ID_MY_TEXT, skin, "wndChatMyChat", this, &OnMyText);
    CKtButton* editMyText = AddSkinButton(this, 12, ID_EDIT_MY_TEXT, skin, "wndChatEditMyChat", this, &OnEditMyText);
    CKtButton* smileyButton = AddSkinButton(this, 13, ID_SMILEYS, skin, "wndChatSmiles", this, &OnSmileys);
    if (skin != nullptr) {
        myText->SetDisabledImage(skin->GetBitmap("wndChatMyChatDisable"));
        editMyText->SetDisabledImage(skin->GetBitmap("wndChatEditMyChatDisable"));
        smileyButton->SetDisabledImage(skin->GetBitmap("wndChatSmilesDisable"));
    }
    // A watcher can read but not write. Send needs no line here, as it was disabled above and the
    // places that enable it check for a watcher.
    if (IsWatcher()) {
        m_pInput->SetDisabled(true);
        myText->SetDisabled(true);
        editMyText->SetDisabled(true);
        smileyButton->SetDisabled(true);
    }
    AddSkinButton(this, 14, ID_BACK, skin, "wndLoginBack", this, &OnBack);
    BorrowPlayerPopup();

    if (skin != nullptr && skin->GetBitmap("ABC") != nullptr) {
        COLORREF key = 0xFFFFFFFF;
        skin->GetColorKey("ABC", &key);
        // If the skin has no such strip, m_pFont stays empty and DrawNames draws nothing.
        m_pFont = std::make_unique<CKtStripFont>(skin->GetBitmap("ABC"), kNameFontCharacters, 0xFC00, key, kKtAbcStripCells);
    }
}

CChatScreen::~CChatScreen()
{
    // Normally given back when the run ends; the table screen may only be given what is its own
    // while it lives.
    if (m_pTable != nullptr && m_pTable == CGameBoardScreen::Current()) ReturnPlayerPopup();
    // Still set only if the screen is destroyed while the disconnection box is up, as
    // EndOnlinePlay clears the pointer after deleting the box.
    delete m_pBox;
    CGameApp* game = GetGameApp();
    // By now RunChatScreen may have made the table the listener, so the link is cleared only if it
    // still points at this object.
    if (game != nullptr && game->m_pNetLink != nullptr && game->m_pNetLink->GetListener() == this)
        game->m_pNetLink->SetListener(nullptr);
}

// Makes one of the two lists. They differ in area and in the arrow that scrolls down; the arrow
// that scrolls up is the same skin item in both. The id also serves as the number of the layer the
// list is added to.
CKtChatList* CChatScreen::MakeList(int id, const char* area, const char* down, const char* downActive,
                                   const char* downDisabled)
{
    CGameApp* game = GetGameApp();
    CKtSkinData* skin = game != nullptr ? game->m_pSkinMain : nullptr;
    RECT rect;
    PlaceAt(skin, area, &rect);
    auto* list = new CKtChatList(id, rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1, 0, 11,
                                 game != nullptr ? game->m_pSkinSmileys : nullptr, this);
    list->SetBackground(skin, area);
    list->SetFont(u"Arial", 13, 6, 400, 0, 0);
    if (game != nullptr)
        for (int i = 0; i < game->m_Settings.GetSmileyCount(); ++i)
            if (const SmileyEntry* smiley = game->m_Settings.GetSmiley(i))
                list->AddSmiley(smiley->code.c_str(), smiley->pictureName.c_str());
    if (skin != nullptr) {
        POINT up {0, 0};
        POINT downAt {0, 0};
        skin->GetPosition("wndChatLogUp", &up);
        skin->GetPosition(down, &downAt);
        // The skin places the arrows relative to their list already (as the phrase editor reads them).
        list->AddScrollButton(false, up.x, up.y, skin, "wndChatLogUp", "wndChatLogUpActive", "wndChatLogUpDisable");
        list->AddScrollButton(true, downAt.x, downAt.y, skin, down, downActive, downDisabled);
    }
    AddChild(static_cast<UINT>(id), list);
    return list;
}

// The two lists do not share their lines. After a change of layout the one now visible may be out
// of date until RefillChatList has rebuilt it.
CKtChatList* CChatScreen::VisibleList() const
{
    return m_keyboardShown ? m_pSmallList : m_pLargeList;
}

std::vector<std::u16string> CChatScreen::VisibleLines() const
{
    std::vector<std::u16string> lines;
    CKtChatList* list = VisibleList();
    for (int i = 0; i < list->GetItemCount(); ++i) {
        WCHAR text[256] = {};
        // The list finds a line's text by its key, so the position is turned into a key first.
        list->GetLineText(list->GetKeyAt(i), text, 256);
        lines.emplace_back(text);
    }
    return lines;
}

// A seat of -1 marks a device that only looks on. Without a game object the answer is false.
bool CChatScreen::IsWatcher() const
{
    CGameApp* game = GetGameApp();
    return game != nullptr && game->m_nOwnSeat == -1;
}

std::u16string CChatScreen::OwnName() const
{
    // m_pTable is held as a general screen, so the cast decides whether there is a board to ask;
    // otherwise the name comes from the settings.
    if (auto* board = dynamic_cast<CGameBoardScreen*>(m_pTable)) return board->DisplayName();
    CGameApp* game = GetGameApp();
    return game != nullptr ? std::u16string(game->m_Settings.GetDisplayName()) : std::u16string();
}

std::u16string CChatScreen::LeftName() const
{
    // A watcher's left side is seat 1's player, not the watcher.
    if (IsWatcher()) return g_match.player1 != nullptr ? std::u16string(g_match.player1->GetName()) : std::u16string();
    return OwnName();
}

std::u16string CChatScreen::OpponentName() const
{
    if (auto* board = dynamic_cast<CGameBoardScreen*>(m_pTable)) return board->OpponentName();
    return std::u16string();
}

void CChatScreen::PlayClick()
{
    CGameApp* game = GetGameApp();
    if (game != nullptr && game->m_bSound) game->Click(SOUND_BUTTON);
}

void CChatScreen::Redraw()
{
    SendAppMessage(WM_PAINT, 0, 0);
}

void CChatScreen::SetLayout(bool keyboardShown)
{
    CGameApp* game = GetGameApp();
    CKtSkinData* skin = game != nullptr ? game->m_pSkinMain : nullptr;
    // Set before anything else, as VisibleList and through it RefillChatList choose their list by
    // this flag.
    m_keyboardShown = keyboardShown;
    const char* inputItem = keyboardShown ? "wndChatEdit" : "wndChatEditFullScreen";
    RECT input;
    PlaceAt(skin, inputItem, &input);
    m_pInput->SetRect(&input);
    m_pInput->SetImage(skin, inputItem);
    RECT send;
    PlaceAt(skin, keyboardShown ? "wndChatSend" : "wndChatSendFullScreen", &send);
    m_pSend->SetRect(&send);
    m_pSmallList->SetVisible(keyboardShown);
    // The list that is out of use is disabled as well as hidden, since both lie on the screen at
    // once.
    m_pSmallList->SetDisabled(!keyboardShown);
    m_pLargeList->SetVisible(!keyboardShown);
    m_pLargeList->SetDisabled(keyboardShown);
    m_pKeyboardClose->SetVisible(keyboardShown);
    if (m_pKeyboard != nullptr) m_pKeyboard->SetVisible(keyboardShown);
    RefillChatList();
    CKtChatList* list = VisibleList();
    // The refill started the list anew, so it is moved one step for each item towards the newest
    // lines at the end.
    for (int i = 0; i < list->GetItemCount(); ++i)
        list->ScrollDown(1);
    Redraw();
}

// Seat 1 writes in black and seat 2 in red. For any other seat, such as a watcher's -1, neither
// test applies and the line keeps the colour of the one before it, which is why the colour is a
// member and not a local value.
void CChatScreen::AddLine(CKtChatList* list, const std::u16string& text, int seat)
{
    if (seat == 1) m_lastColour = 0;
    if (seat == 2) m_lastColour = kSeat2Colour;
    list->AddLine(text.c_str(), m_lastColour, 0);
}

void CChatScreen::RefillChatList()
{
    CKtChatList* list = VisibleList();
    // Emptied even when there is no history, so the list then shows nothing instead of old lines.
    list->RemoveAll();
    CGameApp* game = GetGameApp();
    const CChatHistory* history = game != nullptr ? game->m_pChatHistory : nullptr;
    if (history == nullptr) return;
    const int count = history->GetCount();
    // Starts kShownLines from the end, or at 0 when the history is shorter, so the list shows the
    // latest part in its original order.
    for (int i = count > kShownLines ? count - kShownLines : 0; i < count; ++i)
        if (const ChatHistoryEntry* entry = history->GetAt(i)) AddLine(list, entry->name + u" >" + entry->text, entry->seat);
}

// Takes an avatar index for each side, where -1 leaves that side as it is: (5, -1) changes the
// left picture alone. OnActivate calls it with the seats' current avatars, and so does
// OnNetPackage after each package given to the table, as that may have changed them.
void CChatScreen::UpdateAvatars(int left, int right)
{
    CGameApp* game = GetGameApp();
    CAvatarStore* store = game != nullptr ? game->m_pAvatarStore : nullptr;
    if (store == nullptr) return;
    auto imageOf = [store](int index) {
        // Indexes from 13 up stand for pictures received online, counted from 0 there: 15 asks for
        // online picture 2. If that one is not there, the store's own picture of the same index is
        // tried.
        if (index > 12)
            if (CSurface* received = store->GetOnlineSmall(index - 13)) return received;
        return store->GetSmall(index);
    };
    auto set = [this](int slot, CSurface* image, int x) {
        // Without an image the side keeps what it shows now.
        if (image == nullptr) return;
        // The control is made the first time a side has an image. Later calls only change its
        // picture, so it is added to the screen once.
        if (m_pAvatars[slot] != nullptr) {
            m_pAvatars[slot]->SetImage(image);
            return;
        }
        const int id = slot == 0 ? ID_LEFT_AVATAR : ID_RIGHT_AVATAR;
        m_pAvatars[slot] = new CKtPicture(id, x, 101, image->GetWidth(), image->GetHeight(), image, this);
        AddChild(static_cast<UINT>(id), m_pAvatars[slot]);
    };
    if (right == -1) {
        set(0, imageOf(left), 11);
    } else if (left == -1) {
        set(1, imageOf(right), 272);
    } else {
        set(0, imageOf(left), 11);
        set(1, imageOf(right), 272);
    }
}

// Shows the input as a line of the player's own, adds it to the history and sends it. The text is
// read into local copies first, because the input is emptied before the link is called. Without a
// history or a link the line still appears in the list.
int CChatScreen::Send()
{
    SendWidgetMessage(m_pInput, KTM_KILLFOCUS, 0, 0, nullptr);
    PlayClick();
    CGameApp* game = GetGameApp();
    const std::u16string text = m_pInput->GetText();
    // The server takes single-byte text, so a character outside the code page reaches the others
    // as '?' while this device shows it as typed.
    const std::string bytes = WideToCodePage(text);
    const int seat = game != nullptr ? game->m_nOwnSeat : 0;
    const std::u16string name = ShortPlayerName(OwnName(), kNameCharacters);
    // The line whole, as sent and as the history shows it again later. Cut to a fixed length it lost
    // the end of a full input (typing reaches 21 characters) after a guest's name of 6 or more
    // characters, on the sending device alone.
    CKtChatList* list = VisibleList();
    AddLine(list, name + u" >" + text, seat);
    for (int i = 0; i < list->GetItemCount(); ++i)
        list->ScrollDown(1);
    // Stored with the shortened name, so that a later RefillChatList builds the same line as the
    // one just added.
    if (game != nullptr && game->m_pChatHistory != nullptr) game->m_pChatHistory->Add(name.c_str(), seat, text.c_str());
    m_pInput->SetText(u"");
    m_pSend->SetDisabled(true);
    Redraw();
    // Only the text goes out, without the name; on arrival the table screen's reader is what puts
    // a name to a line.
    if (game != nullptr && game->m_pNetLink != nullptr) game->m_pNetLink->SendChat(0, bytes.c_str());
    // The focus taken away at the start is given back, so the player can type the next line at
    // once.
    SendWidgetMessage(m_pInput, KTM_SETFOCUS, 0, 0, nullptr);
    return 1;
}

void CChatScreen::AppendToInput(const std::u16string& addition, bool limit)
{
    const std::u16string text = m_pInput->GetText() + addition;
    // A phrase that does not fit is left out as a whole and not cut. With 20 characters typed, one
    // of 8 is added and one of 9 is not. Smiley codes come with limit false and skip the test.
    if (!limit || text.size() < kPhraseLimit) m_pInput->SetText(text.c_str());
    if (!IsWatcher()) m_pSend->SetDisabled(false);
}

// Takes over the net link on each activation; RunChatScreen gives it back to the table afterwards.
// The refill brings in lines that reached the history while the screen was not active.
LRESULT CChatScreen::OnActivate(CKtApp*)
{
    CGameApp* game = GetGameApp();
    if (game != nullptr) {
        if (game->m_pNetLink != nullptr) game->m_pNetLink->SetListener(this);
        UpdateAvatars(game->m_nSeatAvatar[0], game->m_nSeatAvatar[1]);
    }
    Redraw();
    RefillChatList();
    return 1;
}

// Paints from the bottom up: the layers, the two names, an overlay such as a picker, and last the
// player popup. The names are drawn straight onto the canvas and belong to no layer, so the order
// of these steps alone decides what covers them.
int CChatScreen::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr) return 0;
    RECT saved;
    canvas->BeginPaint(nullptr, &saved);
    // The names lie on the layers, under a picker running over this screen.
    if (IsVisible()) DrawLayers(canvas);
    // The phrase editor runs on top of this screen, and the names would otherwise be painted
    // within it.
    if (!m_bEditorOpen) DrawNames(canvas);
    if (CKtScreen* overlay = GetOverlay()) overlay->Draw(canvas);
    if (IsPopupShown()) {
        // The popup lies above the names.
        RECT clip{};
        // With the clip set to the popup's rectangle the whole screen is drawn once more, which
        // covers the names there and leaves everything outside untouched.
        canvas->BeginPaint(m_pPopup->GetRect(), &clip);
        CKtScreen::Draw(canvas);
        canvas->EndPaint(&clip);
    }
    canvas->EndPaint(&saved);
    return 1;
}

void CChatScreen::DrawNames(CKtCanvas* canvas)
{
    if (!m_pFont) return;
    // Each name starts a few pixels inside its box, and both boxes lie inside the screen's frame.
    const RECT left {11, 135, 52, 154};
    const RECT right {271, 135, 312, 154};
    const std::pair<std::u16string, std::u16string> names = NameLabels();
    canvas->DrawTextWrapped(names.first.c_str(), &left, 4, m_pFont.get(), 100, 0xFFFFFF);
    canvas->DrawTextWrapped(names.second.c_str(), &right, 4, m_pFont.get(), 100, 0xFFFFFF);
}

std::pair<std::u16string, std::u16string> CChatScreen::NameLabels() const
{
    // Cut by the same rule as the names in front of the sent lines, so the player reads alike in
    // both places.
    return {ShortPlayerName(LeftName(), kNameCharacters), ShortPlayerName(OpponentName(), kNameCharacters)};
}

LRESULT CChatScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    // Gives the code below a flag it can always read and set, even if the caller passed none.
    if (handled == nullptr) handled = &local;
    // The message is not used up here; it goes on to the base class below.
    if (message == KTM_ACTIVATE) OnActivate(app);
    // While the player popup is shown the chat itself takes nothing; the popup still gets the pen
    // and the table's messages still arrive.
    if ((message == WM_CHAR || message == KTM_CHAR) && IsPopupShown()) return 0;
    if (message == WM_CHAR || message == KTM_CHAR) {
        CGameApp* game = GetGameApp();
        if (game != nullptr && game->m_bSound) game->Click(SOUND_KEY_TYPED);
        if (!m_pInput->IsDisabled()) {
            // A WM_CHAR while the on-screen keyboard is up brings back the full-screen layout,
            // whereas KTM_CHAR leaves the layout alone. Both reach the input as KTM_CHAR, and only
            // while it is being edited.
            if (message == WM_CHAR && m_keyboardShown) SetLayout(false);
            if (m_pInput->IsEditing()) SendWidgetMessage(m_pInput, KTM_CHAR, wParam, lParam, nullptr);
        }
        *handled = 1;
        Redraw();
        return 0;
    }
    if (*handled) return 0;
    return CAppScreen::OnMessage(app, message, wParam, lParam, handled);
}

LRESULT CChatScreen::OnNetPackage(CKtNetLink* link, NetMessage* message)
{
    if (message == nullptr) return 0;
    if (CGameBoardScreen::IsChatLine(*message)) {
        // Chat is shown here whatever the settings' chat switch says; the table screen's reader
        // names the speaker and drops a line from nobody at the table.
        auto* board = dynamic_cast<CGameBoardScreen*>(m_pTable);
        if (const std::optional<ReceivedChatLine> line = board != nullptr ? board->ReadChatLine(*message) : std::nullopt)
            board->Shell().AddChatLine(line->name, line->seat, line->text);
        // The new line is not added to the list directly; the list is rebuilt from the history,
        // which also applies the limit on shown lines.
        RefillChatList();
        Redraw();
        return 1;
    }
    // The table screen has to see the other packages even while it is covered, or its match would
    // fall behind.
    if (m_pTable != nullptr) m_pTable->OnNetPackage(link, message);
    if (CGameApp* game = GetGameApp()) UpdateAvatars(game->m_nSeatAvatar[0], game->m_nSeatAvatar[1]);
    Redraw();
    return 0;
}

// Ends play after a lost connection or a second sign-in: it stops the game, marks the link
// offline, tells the player, closes the chat and shows the main menu. The value passed in decides
// whether the table screen is dropped too. The steps before the box come first because the box
// runs until the player answers it.
void CChatScreen::EndOnlinePlay(EChatError end)
{
    CGameApp* game = GetGameApp();
    // An error that comes while the box of an earlier one is up has nothing left to end (and the box
    // it would replace is still running).
    if (game == nullptr || m_pBox != nullptr) return;
    // The game is over as at the table screen: no shot runs, GO starts none after a Resume.
    if (auto* board = dynamic_cast<CGameBoardScreen*>(m_pTable)) board->EndOnlineGame();
    if (game->m_pNetLink != nullptr) game->m_pNetLink->SetOnline(false);
    m_pBox = new CMessageBox(28, MSGBOX_OK_LONG, this);
    WCHAR text[256] = {};
    LoadStringW(GetAppInstance(), kStringDisconnected, text, 256);
    m_pBox->SetText(text);
    m_pBox->Run();
    delete m_pBox;
    // Cleared so that the destructor does not delete the box again and a later error is not taken
    // for one that came during it.
    m_pBox = nullptr;
    // Ends the modal loop but does not destroy the object, so the lines below can still run.
    EndModal(1);
    if (game->m_pMainMenu != nullptr) game->m_pMainMenu->Show();
    // The table screen and its match go once the table screen's chat command has returned.
    if (end == EChatError::DropTable) game->DropTableLater();
}

// Sorts errors by what is left of the table. A broken connection ends play and drops the table,
// and a sign-in on another device ends play but keeps it. A refused request ends play only if it
// answers the table check. Codes not listed are ignored, though the error still counts as taken.
LRESULT CChatScreen::OnNetError(CKtNetLink*, NetError* error)
{
    if (error == nullptr) return 0;
    switch (error->GetCode()) {
    case NetError::kConnectionLost:
    case NetError::kReconnectLimit:
    case NetError::kConnectionError:
        EndOnlinePlay(EChatError::DropTable);
        break;
    case NetError::kSignedInElsewhere:
        EndOnlinePlay(EChatError::KeepTable);
        break;
    case NetError::kRequestRefused: {
        // A server with no table for the device after it logged in again: the table is gone.
        const auto* board = dynamic_cast<const CGameBoardScreen*>(m_pTable);
        if (board != nullptr && board->IsRefusedTableCheck(*error)) {
            EndOnlinePlay(EChatError::DropTable);
            break;
        }
        // Any other refusal only marks the link as offline, and the chat stays open.
        if (CGameApp* game = GetGameApp(); game != nullptr && game->m_pNetLink != nullptr) game->m_pNetLink->SetOnline(false);
        break;
    }
    default:
        break;
    }
    return 1;
}

LRESULT CChatScreen::OnNetReply(CKtNetLink* link, NetInformation* information)
{
    // Only the table's check after a login again goes on to the table screen; every other answer is
    // left as the chat always left it.
    if (m_pTable == nullptr || information == nullptr) return 0;
    // Two kinds of answer pass: the notice of the new login itself, and the reply to the table
    // check, which is known by its data.
    const bool loggedInAgain = information->GetCode() == NetInformation::kLoggedInAgain;
    if (!loggedInAgain && !CGameBoardScreen::IsTableCheck(information->GetData())) return 0;
    return m_pTable->OnNetReply(link, information);
}

LRESULT CChatScreen::OnSend(void* target, CKtApp*, CKtControl*, int)
{
    // The popup does not cover the whole screen, so the handlers of the controls below it test for
    // it themselves and do nothing while it is shown.
    if (Chat(target)->IsPopupShown()) return 0;
    return Chat(target)->Send();
}

LRESULT CChatScreen::OnEditNotify(void* target, CKtApp*, CKtControl* control, int code)
{
    if (Chat(target)->IsPopupShown()) return 0;
    CChatScreen* chat = Chat(target);
    if (code == KTN_CLICKED) {
        SendWidgetMessage(control, KTM_SETFOCUS, 0, 0, nullptr);
        // A tap on the input brings up the keyboard layout. The test avoids rebuilding the list
        // when that layout is already in place.
        if (!chat->m_keyboardShown) chat->SetLayout(true);
    } else if (code == KTN_CHANGED && !chat->IsWatcher()) {
        // Send follows the text: it is disabled as soon as the input is empty. For a watcher it is
        // left disabled.
        chat->m_pSend->SetDisabled(chat->m_pInput->GetText().empty());
    }
    return 1;
}

// Lets the player pick a stored phrase and adds it to the input. The focus and the keyboard are
// put away first, so the picker opens over the full-screen layout, and its own modal loop has
// ended before the input is changed.
LRESULT CChatScreen::OnMyText(void* target, CKtApp*, CKtControl*, int)
{
    if (Chat(target)->IsPopupShown()) return 0;
    CChatScreen* chat = Chat(target);
    SendWidgetMessage(chat->m_pInput, KTM_KILLFOCUS, 0, 0, nullptr);
    if (chat->m_keyboardShown) chat->SetLayout(false);
    chat->PlayClick();
    CMyTextScreen picker(chat);
    const int index = picker.DoModal();
    CGameApp* game = GetGameApp();
    // An answer outside 0 to 19 picks no phrase and leaves the input as it was.
    if (index >= 0 && index < 20 && game != nullptr) chat->AppendToInput(game->m_Settings.GetMyText(index), true);
    return 0;
}

LRESULT CChatScreen::OnSmileys(void* target, CKtApp*, CKtControl*, int)
{
    if (Chat(target)->IsPopupShown()) return 0;
    CChatScreen* chat = Chat(target);
    SendWidgetMessage(chat->m_pInput, KTM_KILLFOCUS, 0, 0, nullptr);
    if (chat->m_keyboardShown) chat->SetLayout(false);
    chat->PlayClick();
    CSmileysScreen picker(chat);
    const int index = picker.DoModal();
    CGameApp* game = GetGameApp();
    // -1 means that no smiley was picked; for another index without an entry GetSmiley gives null
    // and nothing is added.
    if (index != -1 && game != nullptr)
        if (const SmileyEntry* smiley = game->m_Settings.GetSmiley(index)) chat->AppendToInput(smiley->code, false);
    return 0;
}

LRESULT CChatScreen::OnEditMyText(void* target, CKtApp*, CKtControl*, int)
{
    if (Chat(target)->IsPopupShown()) return 0;
    CChatScreen* chat = Chat(target);
    chat->PlayClick();
    SendWidgetMessage(chat->m_pInput, KTM_KILLFOCUS, 0, 0, nullptr);
    // Draw reads this flag, so it has to be set before the editor's modal loop begins and cleared
    // after it.
    chat->m_bEditorOpen = 1;
    CEditMyTextScreen editor(chat);
    editor.DoModal();
    chat->m_bEditorOpen = 0;
    return 1;
}

LRESULT CChatScreen::OnKeyboardClose(void* target, CKtApp*, CKtControl*, int)
{
    if (Chat(target)->IsPopupShown()) return 0;
    Chat(target)->PlayClick();
    Chat(target)->SetLayout(false);
    return 1;
}

LRESULT CChatScreen::OnBack(void* target, CKtApp*, CKtControl*, int)
{
    if (Chat(target)->IsPopupShown()) return 0;
    CChatScreen* chat = Chat(target);
    chat->PlayClick();
    SendWidgetMessage(chat->m_pInput, KTM_KILLFOCUS, 0, 0, nullptr);
    // Ends the loop that RunChatScreen started, which then gives back the popup and the listener.
    chat->EndModal(1);
    return 1;
}

LRESULT CChatScreen::OnAvatarFrame(void* target, CKtApp*, CKtControl* control, int)
{
    CChatScreen* chat = Chat(target);
    if (chat->IsPopupShown()) return 0;
    // Puts the keyboard away before the popup comes up, also when there turns out to be no popup
    // to show.
    chat->SetLayout(false);
    auto* board = dynamic_cast<CGameBoardScreen*>(chat->m_pTable);
    if (chat->m_pPopup == nullptr || board == nullptr) return 1;
    // The popup serves both players, so it is filled before it is shown: 1 for the right frame, 0
    // for the left one or for a missing control.
    board->PreparePlayerPopup(control != nullptr && control->GetId() == ID_AVATAR_FRAME2 ? 1 : 0);
    chat->m_pPopup->SetVisible(true);
    chat->Redraw();
    return 1;
}

// Takes the popup's notices in place of the table screen's handler while it is borrowed. The popup
// is only hidden, so a later tap on an avatar frame can show it again.
LRESULT CChatScreen::OnInfoPopupNotify(void* target, CKtApp*, CKtControl* control, int code)
{
    CChatScreen* chat = Chat(target);
    if (code != CInfoWnd::kClosedCode || control == nullptr) return 1;
    // Paints the button in its pressed state before the wait below, during which nothing else on
    // this thread is drawn.
    chat->Redraw();
    // The pressed OK stays in sight for a moment before the popup goes.
    Sleep(200);
    control->SetVisible(false);
    chat->Redraw();
    return 1;
}

bool CChatScreen::IsPopupShown() const
{
    return m_pPopup != nullptr && m_pPopup->IsVisible();
}

void CChatScreen::BorrowPlayerPopup()
{
    auto* board = dynamic_cast<CGameBoardScreen*>(m_pTable);
    CKtControl* popup = board != nullptr ? board->PlayerPopup() : nullptr;
    // A popup without a layer is not on the table screen at the moment, so there is nothing to
    // take over.
    if (popup == nullptr || popup->GetLayer() == nullptr) return;
    // The popup stays the table screen's: it only lives in this screen's layer while the chat runs.
    board->RemoveChild(popup);
    // The table screen's target and handler are saved before SetNotify replaces them, for
    // ReturnPlayerPopup to put back.
    m_pPopupTarget = popup->GetNotifyTarget();
    m_popupHandler = popup->GetNotifyHandler();
    popup->SetParent(this);
    popup->SetNotify(this, &OnInfoPopupNotify);
    popup->SetVisible(false);
    AddChild(ID_PLAYER_POPUP, popup);
    // Set last, so a pointer here means that the popup lies in this screen's layer and has to be
    // returned.
    m_pPopup = popup;
}

void CChatScreen::ReturnPlayerPopup()
{
    // Both RunChatScreen and the destructor may call this. The pointer is cleared below on the
    // first call, so a second one does nothing.
    if (m_pPopup == nullptr) return;
    CKtControl* popup = m_pPopup;
    m_pPopup = nullptr;
    // Taken out of this screen's layer before it is added to the table's, the reverse of how it
    // was borrowed; otherwise this screen would still hold a child it does not own.
    RemoveChild(popup);
    // Hidden in case the chat ended while it was open, so it does not come up over the table.
    popup->SetVisible(false);
    popup->SetNotify(m_pPopupTarget, m_popupHandler);
    popup->SetParent(m_pTable);
    if (m_pTable != nullptr) m_pTable->AddChild(ID_PLAYER_POPUP, popup);
}
