/*
 * Runs the online login: the player types a name and password or enters as a guest, and the screen
 * opens a network link and waits in a modal box. While that box runs, OnNetPackage and OnNetError
 * store the server's answer in members and end the box with a result code, on which WaitForLogin
 * then acts: retry, give up, offer an update or go on to the lobby. An accepted update is fetched
 * chunk by chunk through OnUpdateChunk while DownloadUpdate waits in a second box. A screen that
 * ends from its own handlers is queued for deletion, as its code is still running.
 */
#include "online/login_screen.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/controls/check_box.h"
#include "framework/controls/label.h"
#include "framework/edit/edit.h"
#include "framework/keyboard/keyboard.h"
#include "framework/skins/skin_data.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/menu/main_menu_screen.h"
#include "game/menu/skin_widgets.h"
#include "game/net/game_link.h"
#include "game/sound/sound_player.h"
#include "game/text/code_page.h"
#include "online/join_screen.h"
#include "online/online_entries.h"
#include "online/table_info.h"
#include "online/update_downloader.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/gdi.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "transport/client/net_client.h"
#include "transport/model/net_error.h"
#include "transport/protocol/login_text_rule.h"
#include "transport/protocol/message_types.h"

#include <cstdio>
#include <vector>

namespace {

// Ids in the string table of the resources. The text of this one begins with the build number of
// the program, which LeadingNumber reads for comparison with the builds the server names.
constexpr UINT kStringOwnBuild = 3;
constexpr UINT kStringConnecting = 5;
constexpr UINT kStringConnected = 7;
constexpr UINT kStringNoConnection = 8;
constexpr UINT kStringDisconnected = 10;
constexpr UINT kStringWrongLogin = 17;
constexpr UINT kStringNewBuild = 20;
constexpr UINT kStringCannotDownload = 32;
constexpr UINT kStringDownloadComplete = 33;
constexpr UINT kStringDownloadProgress = 34;
// Ends the download box once the last chunk is stored. It shares a switch in DownloadUpdate with
// IDCANCEL and the RESULT_ codes, so it must differ from them.
constexpr int kResultDownloadComplete = 9;
constexpr DWORD kInstallPauseMs = 1000;
constexpr UINT kStringMustUpdate = 35;
constexpr UINT kStringOnlineCharges = 47;
constexpr UINT kStringLoginHelp = 56;
constexpr int kBoxMaxLength = 80;
// A COLORREF holds blue, green and red from the high byte down: this one is red 0x7C, green 0x43,
// blue 0x21.
constexpr COLORREF kBoxTextColour = 0x21437C;
constexpr COLORREF kBoxSelectedTextColour = 0x7AE9F2;
// One id serves all ended screens, since a single firing empties the whole list.
constexpr UINT kDeleteTimer = 0x6C6F;
// Told when the server could not be given the typed credentials as they are: the protocol's
// scrambled form of a few texts would end the frame early.
constexpr char16_t kUnsendableUserName[] = u"This user name cannot be used to play online. Please check it and try again.";
// Told when a downloaded update fails its checks; it is not installed, and the next offer fetches
// it again.
constexpr char16_t kUpdateDamaged[] =
    u"The update could not be installed: the file that arrived is damaged. Please try again later.";
constexpr char16_t kUpdateUnsigned[] = u"The update could not be installed: it is not signed by Club Velnor.";
constexpr char16_t kUnsendablePassword[] =
    u"This password cannot be used to play online. Please change your password and try again.";  // Application timer that frees screens ended by their own buttons.

CLoginScreen* Screen(void* target) { return static_cast<CLoginScreen*>(target); }

// Why a typed credential cannot be sent. Its characters are looked at before the conversion to
// single-byte text, which turns those the code page lacks into a sendable '?'.
ELoginTextProblem TypedLoginProblem(const CLoginTextRule& rule, std::u16string_view text)
{
    for (const char16_t unit : text)
        if (!rule.MayHold(unit)) return ELoginTextProblem::Character;
    // By now each character is one the rule may hold, so what remains to be found is a problem of
    // the converted text, such as a form that cannot be framed.
    return rule.Problem(WideToCodePage(text));
}

// What the player is told of a typed credential's problem, or an empty text when there is none.
std::u16string Refusal(const CLoginTextRule& rule, std::u16string_view text, const char16_t* unsendable)
{
    // The two problems get different texts: a forbidden character is explained by the rule's own
    // words, an unsendable whole by the text the caller passes for its field.
    switch (TypedLoginProblem(rule, text)) {
    case ELoginTextProblem::Character: return std::u16string(rule.Told().begin(), rule.Told().end());
    case ELoginTextProblem::Frame: return unsendable;
    case ELoginTextProblem::None: break;
    }
    return {};
}

INetClient* NewTransportClient() { return new CNetClient(); }
// Used by MakeLink for each new link. SetClientFactory can replace it, and a link that is already
// open keeps the client it was made with.
CLoginScreen::ClientFactory g_clientFactory = &NewTransportClient;

// Screens that have ended but whose handlers may still be on the call stack. The list owns them
// until DeleteEndedScreens runs.
std::vector<CKtScreen*> g_screensToDelete;

void DeleteScreensNow(CKtApp* app, UINT id, DWORD)
{
    // The timer is needed once per batch, so it is stopped before the screens go; a screen queued
    // later starts it again.
    if (app != nullptr) app->KillTimer(id);
    DeleteEndedScreens();
}

// Builds one of the two text boxes at the place and size the skin gives for the item. Without a
// skin the box is still created, at 0, 0 with no size, so that the member pointers are valid and
// the other methods need no null checks for them.
CKtEdit* AddLoginBox(CKtScreen* screen, int id, CKtSkinData* skin, const char* item, UINT style)
{
    POINT position {0, 0};
    int width = 0;
    int height = 0;
    if (skin != nullptr) {
        skin->GetPosition(item, &position);
        skin->GetPixels(item, &width, &height);
    }
    auto* box = new CKtEdit(id, position.x, position.y, width, height, style, screen);
    // One picture serves the normal, active and disabled states, so the box looks the same in all
    // three apart from its text and caret.
    box->SetImage(skin, item);
    box->SetActiveImage(skin, item);
    box->SetDisabledImage(skin, item);
    box->SetMaxLength(kBoxMaxLength);
    box->SetTextColor(kBoxTextColour);
    box->SetSelectionColor(kBoxTextColour);
    box->SetSelectedTextColor(kBoxSelectedTextColour);
    box->SetMargins(8, 2);
    screen->AddChild(3, box);
    return box;
}

constexpr int kInfoFontHeight = 12;
constexpr UINT kInfoTextFormat = 0x11;  // Centred, broken at words, from the top.

// The height of the text broken into lines of the given width, in bold Arial of the given height.
int WrappedTextHeight(const std::u16string& text, int fontHeight, int width)
{
    LOGFONTW logFont;
    logFont.lfHeight = fontHeight;
    logFont.lfWeight = 700;
    const std::u16string face = u"Arial";
    face.copy(logFont.lfFaceName, face.size());
    HFONT font = CreateFontIndirectW(&logFont);
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    RECT rect {0, 0, width, 0};
    // DT_CALCRECT draws nothing: it keeps the width and moves rect.bottom down to the end of the
    // wrapped text. The format must match the one the label draws with, or the measured height
    // would not be the shown one.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, kInfoTextFormat | DT_CALCRECT);
    // The font must be out of the device context before DeleteObject can free it.
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return rect.bottom - rect.top;
}

// The login help runs into the charges notice below it when the font's glyphs are wider than the
// handheld's (the registration address is long, too): both notices then take the largest smaller
// height at which the help ends above the notice.
int InfoFontHeight(const std::u16string& help, const RECT& helpRect, int noticeTop)
{
    int height = kInfoFontHeight;
    const int width = helpRect.right - helpRect.left - 1;  // The label draws inside its inclusive edges.
    while (height > 9 && helpRect.top + WrappedTextHeight(help, height, width) > noticeTop) --height;
    // Ends between 12 and 9. With the help at 130 and the notice at 175 there are 45 pixels: if
    // the text measured 48 at height 12 and 44 at 11, the result would be 11. At 9 the search
    // stops even if the help still does not fit.
    return height;
}

CKtLabel* AddInfoLabel(CKtScreen* screen, int id, UINT layer, const RECT& rect, const std::u16string& text,
                       int fontHeight)
{
    auto* label = new CKtLabel(id, &rect, screen);
    label->SetFont(u"Arial", fontHeight, 0, 700, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, 0, 0);
    // Red and green 0xFE with no blue, which shows as yellow.
    label->SetTextColor(0xFEFE);
    label->SetTextFormat(kInfoTextFormat);
    label->SetText(text.c_str());
    screen->AddChild(layer, label);
    return label;
}

}  // namespace

void DeleteEndedScreens()
{
    std::vector<CKtScreen*> screens;
    // Swapped into a local list first, so that a destructor which queues another screen adds to
    // the emptied global list and does not disturb the loop.
    screens.swap(g_screensToDelete);
    for (CKtScreen* screen : screens)
        delete screen;
}

// Queues a screen for deletion after the current handler has returned. The caller gives up
// ownership and must pass a screen once: the list is not checked for duplicates, and a second
// entry would be deleted twice. Without an app no timer starts, and the screen waits for the next
// DeleteEndedScreens.
void DeleteScreenLater(CKtScreen* screen)
{
    if (screen == nullptr) return;
    g_screensToDelete.push_back(screen);
    if (CKtApp* app = GetApp()) app->SetTimer(kDeleteTimer, 1, &DeleteScreensNow);
}

// Null brings back the CNetClient factory, so g_clientFactory can be called without a check.
void CLoginScreen::SetClientFactory(ClientFactory factory)
{
    g_clientFactory = factory != nullptr ? factory : &NewTransportClient;
}

void ShowLoginScreen(CGameApp* app)
{
    // Nobody keeps this pointer: the screen passes itself to DeleteScreenLater when it ends, from
    // OnBack, GoOn or the update paths.
    auto* login = new CLoginScreen();
    login->Show();
    (void)app;
}

CLoginScreen::CLoginScreen(CKtObject* parent) : CAppScreen(3, 0, 0, 320, 240, parent)
{
    CGameApp* game = GetGameApp();
    // The skin may be missing. The helpers are still called with null, while the code that reads
    // the skin directly is guarded below, so m_pKeyboard exists only with a skin.
    CKtSkinData* skin = game != nullptr ? game->m_pSkinMain : nullptr;
    AddSkinPicture(this, 1, 1, skin, "wndLogin", true);
    AddSkinPicture(this, 16, 16, skin, "wndTitleBox");
    AddSkinPicture(this, 17, 17, skin, "wndLoginTitle");
    AddSkinButton(this, 2, ID_GUEST, skin, "wndLoginGuest", this, &OnGuest);
    AddSkinPicture(this, 2, 4, skin, "wndLoginUsername");
    m_pUserName = AddLoginBox(this, ID_USERNAME, skin, "wndLoginUsernameBox", 0);
    // Clicks and text changes of both boxes arrive in OnBox, which tells the boxes apart by the
    // control pointer.
    m_pUserName->SetNotify(this, &OnBox);
    AddSkinPicture(this, 2, 5, skin, "wndLoginPassword");
    m_pPassword = AddLoginBox(this, ID_PASSWORD, skin, "wndLoginPasswordBox", CKtEdit::STYLE_PASSWORD);
    m_pPassword->SetNotify(this, &OnBox);
    AddSkinPicture(this, 2, 8, skin, "wndLoginRememberMeImage");
    m_pRemember = AddSkinCheckBox(this, 8, ID_REMEMBER, skin, "wndLoginRememberMeCheckBox", this, &OnRememberMe);
    m_pBack = AddSkinButton(this, 11, ID_BACK, skin, "wndLoginBack", this, &OnBack);
    m_pKeyboardClose = AddSkinButton(this, 18, ID_KEYBOARD_CLOSE, skin, "wndKeyboardClose", this, &OnKeyboardClose);
    m_pKeyboardClose->SetVisible(false);
    const RECT helpRect {35, 130, 283, 189};
    // The notice starts at 175, inside the help's rectangle that reaches down to 189, which is why
    // the help's wrapped height has to be measured.
    const RECT noticeRect {61, 175, 267, 230};
    const std::u16string help = String(kStringLoginHelp);
    // Both labels take this one height, so the two texts look alike even when just the help had to
    // shrink.
    const int infoHeight = InfoFontHeight(help, helpRect, noticeRect.top);
    AddInfoLabel(this, 13, 2, helpRect, help, infoHeight);
    AddInfoLabel(this, 14, 3, noticeRect, String(kStringOnlineCharges), infoHeight);
    m_pNext = AddSkinButton(this, 12, ID_NEXT, skin, "wndLoginNext", this, &OnNext);
    if (skin != nullptr) {
        m_pBack->SetDisabledImage(skin->GetBitmap("wndLoginBackDisabled"));
        m_pNext->SetDisabledImage(skin->GetBitmap("wndLoginNextDisabled"));
        int width = 0;
        int height = 0;
        skin->GetPixels("wndKeyboardNormal", &width, &height);
        POINT check {0, 0};
        skin->GetPosition("wndLoginRememberMeCheckBox", &check);
        int boxWidth = 0;
        int boxHeight = 0;
        skin->GetPixels("wndLoginUsernameBox", &boxWidth, &boxHeight);
        COLORREF maskKey = 0xFFFFFFFF;
        COLORREF key = 0xFFFFFFFF;
        skin->GetColorKey("wndKeyboardMask", &maskKey);
        skin->GetColorKey("wndKeyboardNormal", &key);
        // Centred on the 320 pixel screen: a keyboard 240 wide starts at (320 - 240) / 2 = 40. Its
        // top lies one box height below the top of the Remember Me check box.
        m_pKeyboard = new CKtKeyboard(ID_KEYBOARD, (320 - width) / 2, check.y + boxHeight, width, height,
                                      skin->GetBitmap("wndKeyboardNormal"), skin->GetBitmap("wndKeyboardNormalActive"),
                                      skin->GetBitmap("wndKeyboardCapsLock"), skin->GetBitmap("wndKeyboardCapsLockActive"),
                                      skin->GetBitmap("wndKeyboardMask"), maskKey, this);
        m_pKeyboard->SetColorKey(key);
        m_pKeyboard->SetVisible(false);
        AddChild(4, m_pKeyboard);
    }

    const CSettings* settings = game != nullptr ? &game->m_Settings : nullptr;
    // After a guest session the boxes stay empty although the check box below still shows the
    // stored choice, because the stored name and password are not what was last used to log in.
    const bool remembered = settings != nullptr && settings->GetRememberMe() && !settings->IsGuest();
    m_pRemember->SetChecked(settings != nullptr && settings->GetRememberMe());
    if (remembered) {
        m_pUserName->SetText(settings->GetUserName());
        m_pPassword->SetText(settings->GetPassword());
    }
    // Comes after the texts are filled in, as Next depends on both of them.
    UpdateNextButton();
}

CLoginScreen::~CLoginScreen()
{
    DeleteBox();
    // A link that outlives the screen must not deliver to it.
    if (CGameApp* game = GetGameApp(); game != nullptr && game->m_pNetLink != nullptr && game->m_pNetLink->GetListener() == this)
        game->m_pNetLink->SetListener(nullptr);
}

std::u16string CLoginScreen::String(UINT id) const
{
    // The zeroed buffer makes an id that cannot be loaded come out as an empty text. A longer
    // string is cut at 511 characters.
    WCHAR text[512] = {};
    LoadStringW(GetAppInstance(), id, text, 512);
    return text;
}

void CLoginScreen::PlayClick()
{
    CGameApp* game = GetGameApp();
    if (game != nullptr && game->m_bSound) game->Click(SOUND_BUTTON);
}

void CLoginScreen::Redraw()
{
    SendAppMessage(WM_PAINT, 0, 0);
}

// Sets both buttons outright, without looking at the boxes. A caller that wants Next to follow the
// typed text calls UpdateNextButton afterwards.
void CLoginScreen::SetButtonsEnabled(bool back, bool next)
{
    m_pBack->SetDisabled(!back);
    m_pNext->SetDisabled(!next);
}

void CLoginScreen::UpdateNextButton()
{
    // Next is enabled just when both boxes hold text. Whether that text can be sent is checked
    // later, in CanSend.
    m_pNext->SetDisabled(m_pUserName->Text().empty() || m_pPassword->Text().empty());
}

// Moves the typing focus to the given box, or away from both when box is null. m_pFocused is the
// one record of where typed characters go, so focus must be changed through here and not by
// messages sent directly to a box.
void CLoginScreen::FocusBox(CKtEdit* box)
{
    CKtEdit* other = box == m_pUserName ? m_pPassword : m_pUserName;
    if (box == nullptr) {
        SendWidgetMessage(m_pUserName, KTM_KILLFOCUS, 0, 0, nullptr);
        SendWidgetMessage(m_pPassword, KTM_KILLFOCUS, 0, 0, nullptr);
        m_pFocused = nullptr;
        return;
    }
    // The other box loses the focus first, so the two do not hold it at the same time.
    SendWidgetMessage(other, KTM_KILLFOCUS, 0, 0, nullptr);
    SendWidgetMessage(box, KTM_SETFOCUS, 0, 0, nullptr);
    m_pFocused = box;
}

void CLoginScreen::ShowKeyboard(bool show)
{
    // Without a skin there is no keyboard, but the close button was still created and needs no
    // check.
    if (m_pKeyboard != nullptr) m_pKeyboard->SetVisible(show);
    m_pKeyboardClose->SetVisible(show);
}

// Passes one typed character to the focused box and drops it when no box has the focus. Both the
// hardware keys and KTM_CHAR messages end here, so the length limit and the key sound apply to
// both.
void CLoginScreen::TypeCharacter(WPARAM character)
{
    if (m_pFocused == nullptr) return;
    // These four codes pass even when the box has reached kTypedLimit; otherwise a full box could
    // no longer be edited.
    const bool editing = character == 8 || character == 127 || character == 30 || character == 31;
    if (!editing && static_cast<int>(m_pFocused->Text().size()) >= kTypedLimit) return;
    CGameApp* game = GetGameApp();
    if (game != nullptr && game->m_bSound) game->Click(SOUND_KEY_TYPED);
    SendWidgetMessage(m_pFocused, KTM_CHAR, character, 1, nullptr);
}

LRESULT CLoginScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    CGameApp* game = GetGameApp();
    switch (message) {
    case KTM_ACTIVATE:
        // Copies the check box into the settings on activation, so both agree even before the
        // player touches the box.
        if (game != nullptr) game->m_Settings.SetRememberMe(m_pRemember->IsChecked() ? 1 : 0);
        break;
    case WM_KEYDOWN:
        // With two boxes, up and down do the same: they switch to the other one. When neither has
        // the focus, the user name gets it.
        if (wParam == VK_UP || wParam == VK_DOWN) {
            FocusBox(m_pFocused == m_pUserName ? m_pPassword : m_pUserName);
            Redraw();
            *handled = 1;
            return 0;
        }
        break;
    case WM_CHAR:
        // A character from WM_CHAR puts the on-screen keyboard away. KTM_CHAR below types in the
        // same way but leaves it open.
        ShowKeyboard(false);
        TypeCharacter(wParam);
        Redraw();
        *handled = 1;
        return 0;
    case KTM_CHAR:
        TypeCharacter(wParam);
        *handled = 1;
        return 0;
    default:
        break;
    }
    return CAppScreen::OnMessage(app, message, wParam, lParam, handled);
}

LRESULT CLoginScreen::OnBox(void* target, CKtApp*, CKtControl* control, int code)
{
    CLoginScreen* screen = Screen(target);
    if (code == KTN_CLICKED) {
        screen->ShowKeyboard(true);
        screen->FocusBox(static_cast<CKtEdit*>(control));
        screen->Redraw();
    } else if (code == KTN_CHANGED) {
        // The box draws only itself while typing: Next is drawn anew when it turns on or off.
        const bool wasDisabled = screen->m_pNext->IsDisabled();
        // The old state is read before this call, so the whole screen is redrawn for the change
        // from empty to filled or back, and not for each typed letter.
        screen->UpdateNextButton();
        if (screen->m_pNext->IsDisabled() != wasDisabled) screen->Redraw();
    }
    return 1;
}

LRESULT CLoginScreen::OnKeyboardClose(void* target, CKtApp*, CKtControl*, int)
{
    Screen(target)->ShowKeyboard(false);
    Screen(target)->Redraw();
    return 1;
}

LRESULT CLoginScreen::OnRememberMe(void* target, CKtApp*, CKtControl*, int)
{
    CLoginScreen* screen = Screen(target);
    screen->PlayClick();
    screen->FocusBox(nullptr);
    if (CGameApp* game = GetGameApp()) game->m_Settings.SetRememberMe(screen->m_pRemember->IsChecked() ? 1 : 0);
    return 1;
}

LRESULT CLoginScreen::OnBack(void* target, CKtApp*, CKtControl*, int)
{
    CLoginScreen* screen = Screen(target);
    screen->PlayClick();
    screen->FocusBox(nullptr);
    // The link is closed before the screen goes, so no answer to an unfinished login arrives
    // afterwards.
    screen->CloseLink();
    // A modal screen just ends its loop and leaves the rest to the code that ran it. Otherwise the
    // screen must bring back the main menu and see to its own deletion.
    if (screen->IsModal()) {
        screen->EndModal(kResultBack);
        return 1;
    }
    screen->Hide();
    if (CGameApp* game = GetGameApp(); game != nullptr && game->m_pMainMenu != nullptr)
        game->m_pMainMenu->Show();
    // Deleting at once would destroy the Back button while its own handler is still running.
    DeleteScreenLater(screen);
    return 1;
}

LRESULT CLoginScreen::OnGuest(void* target, CKtApp*, CKtControl*, int)
{
    Screen(target)->LoginAsGuest();
    return 1;
}

LRESULT CLoginScreen::OnNext(void* target, CKtApp*, CKtControl*, int)
{
    Screen(target)->LoginAsUser();
    return 1;
}

// Replaces the current link by a new one that reports to this screen, and returns false without a
// game object. The link is kept in the game object and not here, so the lobby can go on using it
// after this screen is gone; the destructor therefore detaches itself as listener.
bool CLoginScreen::MakeLink()
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return false;
    CloseLink();
    game->m_pNetLink = new CGameLink(g_clientFactory(), this);
    game->m_pNetLink->SetClientFactory(g_clientFactory);
    game->m_pNetLink->Open(*game->m_Settings.GetNetClientParams());
    return true;
}

void CLoginScreen::CloseLink()
{
    CloseNetLink(GetGameApp());
}

void CLoginScreen::DeleteBox()
{
    // Clearing the pointer matters: the network handlers test m_pBox to see whether a box is
    // waiting for them.
    delete m_pBox;
    m_pBox = nullptr;
}

bool CLoginScreen::CanSend(std::u16string_view name, std::u16string_view password)
{
    // The name is checked first, and the password only if the name passes, so the player sees one
    // message at a time.
    std::u16string refusal = Refusal(CLoginTextRule::UserName(), name, kUnsendableUserName);
    if (refusal.empty()) refusal = Refusal(CLoginTextRule::Password(), password, kUnsendablePassword);
    if (refusal.empty()) return true;
    ShowMessageBox(this, MSGBOX_OK_LONG, refusal.c_str());
    Redraw();
    return false;
}

// Logs in with the typed name and password. Each pass of the loop is one complete attempt with a
// new link; WaitForLogin returns false when the player asks to retry after a lost connection, and
// the boxes are then read again.
void CLoginScreen::LoginAsUser()
{
    for (;;) {
        PlayClick();
        FocusBox(nullptr);
        ShowKeyboard(false);
        CGameApp* game = GetGameApp();
        // CanSend stands before MakeLink so that a text which cannot be sent leads to a message
        // and opens no link.
        if (game == nullptr || !CanSend(m_pUserName->Text(), m_pPassword->Text()) || !MakeLink()) return;
        const std::string name = WideToCodePage(m_pUserName->Text());
        const std::string password = WideToCodePage(m_pPassword->Text());
        // Stored before the server has answered, so the typed values are kept whatever the
        // outcome.
        game->m_Settings.SetUserName(m_pUserName->GetText());
        game->m_Settings.SetPassword(m_pPassword->GetText());
        game->m_Settings.SetGuest(0);
        // Tells OnNetPackage that chunk 1 of the answer is not a guest name to be stored.
        m_guestAttempt = false;
        if (!game->m_pNetLink->Login(name.c_str(), password.c_str(), nullptr, kLoginNumber, kLoginText, kLoginPlatform)) {
            SetButtonsEnabled(false, false);
            const int answer = ShowMessageBoxString(this, MSGBOX_RETRYCANCEL, kStringNoConnection);
            CloseLink();
            if (answer == IDCANCEL) SetButtonsEnabled(true, true);
            UpdateNextButton();
            return;
        }
        if (WaitForLogin(false, true)) return;
    }
}

void CLoginScreen::LoginAsGuest()
{
    for (;;) {
        FocusBox(nullptr);
        PlayClick();
        // Read before WaitForLogin disables the buttons, so that Next can return to the same state
        // if the guest login is given up.
        const bool nextWasEnabled = !m_pNext->IsDisabled();
        Redraw();
        CGameApp* game = GetGameApp();
        if (game == nullptr || !MakeLink()) return;
        m_pUserName->StopCaret();
        m_pPassword->StopCaret();
        std::string password;
        // A returning guest sends the name the server gave last time in the password field, with
        // an empty user name. Must be read before SetGuest(1) below, or a player who last used an
        // account would count as a returning guest.
        if (game->m_Settings.IsGuest()) {
            password = WideToCodePage(game->m_Settings.GetGuestName());
            if (password.size() > 80) password.resize(80);
        }
        game->m_Settings.SetGuest(1);
        m_guestAttempt = true;
        if (!game->m_pNetLink->Login("", password.c_str(), nullptr, kLoginNumber, kLoginText, kLoginPlatform)) {
            SetButtonsEnabled(false, false);
            const int answer = ShowMessageBoxString(this, MSGBOX_RETRYCANCEL, kStringNoConnection);
            CloseLink();
            if (answer == IDCANCEL) SetButtonsEnabled(true, nextWasEnabled);
            return;
        }
        if (WaitForLogin(true, nextWasEnabled)) return;
    }
}

// Waits in a modal box for the outcome of a login already sent and acts on it. Returns false in
// one case, when the connection failed and the player chose Retry; true tells the caller's loop
// that the attempt is over, whether it succeeded or not.
bool CLoginScreen::WaitForLogin(bool guest, bool nextWasEnabled)
{
    DeleteBox();
    m_pBox = new CMessageBox(11, MSGBOX_CANCEL_LONG, this);
    m_pBox->SetText(String(kStringConnecting).c_str());
    m_pBox->StartProgressRed();
    SetButtonsEnabled(false, false);
    // Blocks until the box ends: by the player's Cancel or by EndModal from OnNetPackage or
    // OnNetError, which are called on this same screen in the meantime.
    const int result = m_pBox->Run();
    auto restore = [&] {
        // A guest attempt puts Next back as it was. For a typed login the state follows from the
        // two boxes.
        SetButtonsEnabled(true, guest ? nextWasEnabled : true);
        if (!guest) UpdateNextButton();
        Redraw();
    };
    switch (result) {
    case IDCANCEL:
        restore();
        CloseLink();
        DeleteBox();
        return true;
    case RESULT_LOGIN_FAILED:
    case RESULT_REQUEST_FAILED:
        DeleteBox();
        ShowMessageBoxString(this, MSGBOX_OK_LONG, kStringWrongLogin);
        CloseLink();
        restore();
        return true;
    case RESULT_RECONNECT_LIMIT:
    case RESULT_CONNECTION_LOST:
    case RESULT_CONNECTION_ERROR: {
        CloseLink();
        DeleteBox();
        const int answer = ShowMessageBoxString(this, MSGBOX_RETRYCANCEL, guest ? kStringDisconnected : kStringNoConnection);
        // The old link and box are already gone here, so the caller can start over at once.
        if (answer == IDRETRY) return false;
        restore();
        return true;
    }
    case RESULT_NEW_VERSION: {
        DeleteBox();
        const int ownBuild = LeadingNumber(WideToCodePage(String(kStringOwnBuild)));
        // With own build 120, latest 130 and minimum 125 the update is compulsory, and declining
        // it ends the login. With minimum 110 it is only offered, and declining goes on to the
        // lobby.
        const bool mustUpdate = ownBuild < m_nMinimumBuild;
        char size[64];
        // A file of 1536000 bytes is shown as 1500.00Kb, since 1536000 / 1024 = 1500.
        std::snprintf(size, sizeof size, "  (size: %.2fKb)", static_cast<double>(m_nFileSize) / 1024.0);
        const std::u16string offer = String(mustUpdate ? kStringMustUpdate : kStringNewBuild) + CodePageToWide(size);
        const int answer = ShowMessageBox(this, MSGBOX_YESNO, offer.c_str());
        if (answer == IDYES) return DownloadUpdate();
        if (mustUpdate) {
            CloseLink();
            FocusBox(nullptr);
            CGameApp* game = GetGameApp();
            if (game != nullptr && game->m_pJoinScreen != nullptr) {
                delete game->m_pJoinScreen;
                game->m_pJoinScreen = nullptr;
            }
            if (IsModal()) {
                EndModal(kResultBack);
                return true;
            }
            Hide();
            if (game != nullptr && game->m_pMainMenu != nullptr) game->m_pMainMenu->Show();
            DeleteScreenLater(this);
            return true;
        }
        SetButtonsEnabled(true, true);
        GoOn();
        return true;
    }
    default:
        GoOn();
        return true;
    }
}

// Fetches the offered update and starts its installer. Each path returns true, so the login loop
// of the caller is not repeated. The link from the login stays open during the download, as the
// chunks arrive over it.
bool CLoginScreen::DownloadUpdate()
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return true;
    delete game->m_pUpdateDownloader;
    // Cleared at once, because OnUpdateChunk ignores data while there is no downloader, and
    // because an offer that is refused below leaves it null.
    game->m_pUpdateDownloader = nullptr;
    // An offer whose chunks cannot make up its size is not started: nothing is asked for, and the
    // player is told as for any download the server cannot give.
    bool started = false;
    if (IsFillableUpdateOffer(m_nFileSize, m_nChunkCount)) {
        auto* downloader = new CUpdateDownloader();
        game->m_pUpdateDownloader = downloader;
        downloader->SetDirectory(u"\\Temp");
        // Size and digest first: a complete file of this build is checked before Start installs it.
        downloader->SetFileSize(m_nFileSize);
        downloader->SetExpectedDigest(m_sFileDigest);
        started = downloader->Start(m_nLatestBuild, m_sFileId.c_str(), m_sFileName.c_str());
        if (game->m_pUpdateDownloader == nullptr) return true;  // Installed at once: the game is ending.
        // Chunks stored earlier are not fetched again: with lastChunk 7, OnUpdateChunk next
        // accepts chunk 8. Must be set before the box runs and answers come in.
        m_nCurrentChunk = downloader->State().lastChunk;
    }

    DeleteBox();
    m_pBox = new CMessageBox(11, MSGBOX_CANCEL_LONG, this);
    // When nothing was started, the same box shows the refusal and waits for the player to cancel
    // it.
    m_pBox->SetText(started ? u"Downloading . . ." : String(kStringCannotDownload).c_str());
    const int result = m_pBox->Run();
    switch (result) {
    case IDCANCEL:
        SetButtonsEnabled(true, true);
        Redraw();
        CloseLink();
        DeleteBox();
        DeleteLobby();
        return true;
    case RESULT_RECONNECT_LIMIT:
    case RESULT_CONNECTION_LOST:
    case RESULT_CONNECTION_ERROR:
        CloseLink();
        DeleteBox();
        ShowMessageBoxString(this, MSGBOX_OK_LONG, kStringDisconnected);
        SetButtonsEnabled(true, true);
        Redraw();
        DeleteLobby();
        return true;
    case kResultDownloadComplete:
        // A false result means that the installer was not started; the reason is then read from
        // LastFailure below.
        if (game->m_pUpdateDownloader != nullptr && game->m_pUpdateDownloader->RunInstaller()) {
            CloseLink();
            DeleteBox();
            DeleteLobby();
            delete game->m_pUpdateDownloader;
            game->m_pUpdateDownloader = nullptr;
            if (IsModal()) {
                EndModal(kResultBack);
            } else {
                Hide();
                DeleteScreenLater(this);
            }
            // Comes last, after this screen has ended its modal loop or queued itself, as the
            // program now makes way for the installer.
            CloseAllScreens();
            return true;
        }
        if (game->m_pUpdateDownloader != nullptr) {
            const EUpdateFailure failure = game->m_pUpdateDownloader->LastFailure();
            DeleteBox();
            // Damage and a bad signature each have a text; other failures pass without a message
            // here.
            if (failure == EUpdateFailure::Damaged) ShowMessageBox(this, MSGBOX_OK_LONG, kUpdateDamaged);
            if (failure == EUpdateFailure::Unsigned) ShowMessageBox(this, MSGBOX_OK_LONG, kUpdateUnsigned);
        }
        SetButtonsEnabled(true, true);
        GoOn();
        return true;
    default:
        SetButtonsEnabled(true, true);
        Redraw();
        return true;
    }
}

// The pointer is cleared with the deletion, since other code takes a non-null m_pJoinScreen for a
// living lobby.
void CLoginScreen::DeleteLobby()
{
    CGameApp* game = GetGameApp();
    if (game != nullptr && game->m_pJoinScreen != nullptr) {
        delete game->m_pJoinScreen;
        game->m_pJoinScreen = nullptr;
    }
}

// Handles one answer of the download. Chunk 0 holds a status, 1 the request id, 2 the number of
// the piece and 3 its data. Pieces are accepted strictly in order, and the next is asked for after
// the current one is written, so at most one new piece is expected at a time.
void CLoginScreen::OnUpdateChunk(CKtNetLink* link, const NetMessage& message)
{
    CGameApp* game = GetGameApp();
    if (message.ChunkNumber(0) == kUpdateFailed) {
        if (m_pBox != nullptr) m_pBox->SetText(String(kStringCannotDownload).c_str());
        Redraw();
        return;
    }
    CUpdateDownloader* downloader = game != nullptr ? game->m_pUpdateDownloader : nullptr;
    auto* gameLink = dynamic_cast<CGameLink*>(link);
    if (downloader == nullptr || message.ChunkCount() < 4) return;
    const std::string requestId = message.ChunkText(1);
    const int number = static_cast<int>(message.ChunkNumber(2));
    if (number == m_nCurrentChunk) return;  // A repeated answer.
    // A gap: with 4 stored and 6 arriving, piece 5 is asked for and 6 is dropped. Appending it
    // would put the bytes in the wrong place in the file.
    if (number != m_nCurrentChunk + 1) {
        if (gameLink != nullptr) gameLink->RequestUpdateChunk(requestId.c_str(), m_nCurrentChunk + 1);
        return;
    }
    const NetChunk* data = message.GetChunks().FindIndex(3);
    if (!downloader->AppendChunk(data->data, data->length)) {
        ShowMessageBox(this, MSGBOX_OK_LONG, u"Could not write to file. Please try again.");
        CloseLink();
        DeleteLobby();
        // The write error ends the box like a Cancel, so DownloadUpdate does the remaining cleanup
        // in its IDCANCEL branch.
        if (m_pBox != nullptr) m_pBox->EndModal(IDCANCEL);
        return;
    }
    // Advanced only after the data was written, so the number stands for what the file really
    // holds.
    m_nCurrentChunk = number;
    downloader->SetChunkIndex(number);
    downloader->SetChunkCount(m_nChunkCount);
    if (number >= m_nChunkCount) {
        if (m_pBox != nullptr) m_pBox->SetText(String(kStringDownloadComplete).c_str());
        Redraw();
        // Holds the thread for a second so that the text just drawn can be read before the
        // installer starts.
        Sleep(kInstallPauseMs);
        if (m_pBox != nullptr) m_pBox->EndModal(kResultDownloadComplete);
        return;
    }
    // "%d%%" of the text becomes the per cent done.
    std::u16string text = String(kStringDownloadProgress);
    const std::size_t at = text.find(u"%d%%");
    // Multiplied before dividing, as integer division would otherwise give 0 until the end: 3 of 8
    // chunks is 300 / 8 = 37%.
    const std::string percent = std::to_string(m_nChunkCount > 0 ? m_nCurrentChunk * 100 / m_nChunkCount : 0) + "%";
    if (at != std::u16string::npos) text.replace(at, 4, std::u16string(percent.begin(), percent.end()));
    if (m_pBox != nullptr) m_pBox->SetText(text.c_str());
    Redraw();
    if (gameLink != nullptr) gameLink->RequestUpdateChunk(requestId.c_str(), m_nCurrentChunk + 1);
}

// Leaves the login as successful. A modal screen reports this to the code that ran it; otherwise a
// new lobby is created and shown, and this screen is queued for deletion.
void CLoginScreen::GoOn()
{
    DeleteBox();
    if (IsModal()) {
        EndModal(kResultLoggedIn);
        return;
    }
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    auto* lobby = new CJoinScreen();
    game->m_pJoinScreen = lobby;
    lobby->Show();
    DeleteScreenLater(this);
}

// Receives the server's packages while this screen is the link's listener. Update pieces go to
// OnUpdateChunk, the login answer is taken apart here, and anything else goes to the base class.
LRESULT CLoginScreen::OnNetPackage(CKtNetLink* link, NetMessage* message)
{
    if (message == nullptr) return 0;
    CGameApp* game = GetGameApp();
    if (message->GetType() == MSG_UPDATE && message->ChunkCount() >= 1) {
        OnUpdateChunk(link, *message);
        return 1;
    }
    if (message->GetType() != MSG_LOGIN) return CAppScreen::OnNetPackage(link, message);
    if (game != nullptr && game->m_pNetLink != nullptr) game->m_pNetLink->SetOnline(true);
    if (m_pBox != nullptr) {
        m_pBox->SetText(String(kStringConnected).c_str());
        m_pBox->StartProgressGreen();
    }
    // The name the server gives a guest is kept and sent back by the next LoginAsGuest.
    if (m_guestAttempt && game != nullptr) game->m_Settings.SetGuestName(CodePageToWide(message->ChunkText(1)).c_str());
    // Chunks 2 to 8 describe the newest build and its file. They are stored before the box ends,
    // because WaitForLogin and DownloadUpdate read them once Run has returned.
    m_sFileId = message->ChunkText(2);
    m_nLatestBuild = LeadingNumber(message->ChunkText(3));
    m_sFileName = message->ChunkText(4);
    m_nFileSize = LeadingNumber(message->ChunkText(5));
    m_nMinimumBuild = LeadingNumber(message->ChunkText(6));
    m_nChunkCount = LeadingNumber(message->ChunkText(7));
    m_sFileDigest = message->ChunkText(8);
    const int ownBuild = LeadingNumber(WideToCodePage(String(kStringOwnBuild)));
    // With own build 120 and latest 130 the box ends with RESULT_NEW_VERSION; with equal numbers
    // it ends with IDOK, which WaitForLogin handles in its default branch by going on.
    if (m_pBox != nullptr) m_pBox->EndModal(ownBuild < m_nLatestBuild ? static_cast<int>(RESULT_NEW_VERSION) : static_cast<int>(IDOK));
    Redraw();
    return 1;
}

// Turns a network error into the result code of the waiting box. The messages for most errors are
// then shown by WaitForLogin or DownloadUpdate, whichever is running the box.
LRESULT CLoginScreen::OnNetError(CKtNetLink*, NetError* error)
{
    if (error == nullptr) return 0;
    CGameApp* game = GetGameApp();
    if (game != nullptr && game->m_pNetLink != nullptr) game->m_pNetLink->SetOnline(false);
    auto end = [this](int result, bool stop) {
        // An error can also arrive while no box is waiting; there is then nothing to end.
        if (m_pBox == nullptr) return;
        if (stop) m_pBox->StopAnimation();
        m_pBox->EndModal(result);
    };
    switch (error->GetCode()) {
    case NetError::kWrongLogin:
        end(RESULT_LOGIN_FAILED, false);
        break;
    case NetError::kConnectionLost:
        end(RESULT_CONNECTION_LOST, true);
        break;
    case NetError::kSignedInElsewhere:
        end(RESULT_REQUEST_FAILED, true);
        break;
    case NetError::kRequestRefused:
        ShowMessageBox(this, MSGBOX_OK_LONG, u"Server had an error, please try later.");
        CloseLink();
        if (game != nullptr && game->m_pJoinScreen != nullptr) {
            delete game->m_pJoinScreen;
            game->m_pJoinScreen = nullptr;
        }
        end(IDCANCEL, false);
        break;
    case NetError::kReconnectLimit:
        end(RESULT_RECONNECT_LIMIT, true);
        break;
    case NetError::kConnectionError:
        end(RESULT_CONNECTION_ERROR, true);
        break;
    default:
        break;
    }
    return 1;
}
