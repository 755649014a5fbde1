/*
 * Turns window and framework messages into the actions game screens share. OnMessage handles
 * painting, suspension, focus and rotation itself, and passes the remaining device keys to the
 * handlers a screen overrides. Network packages take two steps: the message makes the
 * application's dispatcher run, while OnNetPackage receives a single package and files chat lines
 * in the history held by the game object.
 */
#include "game/app/app_screen.h"

#include "engine/billiard_game.h"
#include "engine/players/player.h"
#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "game/app/game_app.h"
#include "game/app/player_notices.h"
#include "game/app/screen_factories.h"
#include "game/chat/chat_history.h"
#include "game/net/game_link.h"
#include "game/sound/sound_hooks.h"
#include "game/text/code_page.h"
#include "game/text/player_name.h"
#include "platform/window.h"
#include "transport/model/net_message.h"
#include "transport/protocol/message_types.h"

namespace {

void StopMenuMusic()
{
    if (CGameApp* game = GetGameApp()) game->StopMusic(1);
}

}  // namespace

bool ReadChatPackage(const NetMessage& message, int* seat, std::u16string* text)
{
    // Both outputs stay untouched when the message is refused.
    if (message.GetType() != MSG_TO_SEAT || message.ChunkNumber(1) != kSeatChat) return false;
    *seat = static_cast<int>(message.ChunkNumber(0));
    *text = CodePageToWide(message.ChunkText(2));
    // The limit counts UTF-16 units after conversion, not bytes of the package: 100 units are cut
    // to 80.
    if (text->size() > kChatTextMax) text->resize(kChatTextMax);
    return true;
}

CAppScreen::CAppScreen(int id, int x, int y, int width, int height, CKtObject* parent)
    : CKtScreen(id, x, y, width, height, parent)
{
}

CAppScreen::~CAppScreen() = default;

LRESULT CAppScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    // Lets the branches write the flag without testing for null.
    int local = 0;
    if (handled == nullptr) handled = &local;
    switch (message) {
    case KTM_ACTIVATE:
        *handled = static_cast<int>(OnActivate(app) & 0xFF);
        break;
    case WM_PAINT:
    case WM_ERASEBKGND:
        *handled = Draw(GetAppCanvas()) & 0xFF;
        // The window is validated only while the program is active on the display; otherwise the
        // area stays marked for painting.
        if (app != nullptr && !app->IsSuspended() && app->IsDisplayActive()) ValidateRect(GetAppWindow(), nullptr);
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // These keys act on press and release alike and never reach RouteDeviceKey, which has no
        // handler for them.
        if (wParam == KEY_TALK || wParam == KEY_END || wParam == KEY_SUSPEND) {
            StopMenuMusic();
            *handled = 1;
            if (app != nullptr) app->Suspend(true);
            break;
        }
        // Music stops before the handler runs, so for the home key it ends on the press, ahead of
        // the suspend on release.
        if (wParam == KEY_BACK || wParam == KEY_HOME) StopMenuMusic();
        RouteDeviceKey(app, message, wParam, handled);
        break;
    case kCloseAllScreensMessage:
        CloseAllScreens();
        break;
    case kShowNoticesMessage:
        ShowPlayerNotices(this);
        *handled = 1;
        break;
    case KTM_SETFOCUS:
    case KTM_KILLFOCUS:
        if (GameSoundHooks().setKeyClick != nullptr) GameSoundHooks().setKeyClick(message == KTM_SETFOCUS);
        break;
    case KTM_NETPACKAGE: {
        // A package that arrives after the link is gone is dropped.
        CGameApp* game = GetGameApp();
        // The dispatcher is an optional hook, and the message counts as handled even when nothing
        // was dispatched.
        if (game != nullptr && game->m_pNetLink != nullptr && ScreenFactories().dispatchNetPackage != nullptr)
            ScreenFactories().dispatchNetPackage(game);
        *handled = 1;
        break;
    }
    case KTM_ROTATION:
        // An orientation of 0 is replaced by 1; other values pass unchanged.
        if (app != nullptr) app->SetOrientation(wParam == 0 ? 1 : static_cast<int>(wParam));
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CAppScreen::OnNetPackage(CKtNetLink* link, NetMessage* message)
{
    int seat = 0;
    std::u16string text;
    if (message == nullptr || !ReadChatPackage(*message, &seat, &text)) return 0;
    CGameApp* game = GetGameApp();
    if (game == nullptr || game->m_pChatHistory == nullptr) return 0;

    std::u16string name;
    // Without a match, a player in the seat or a name text, the name going into the shortening is
    // empty.
    if (CBilliardGame* match = game->Game()) {
        if (const CParticipant* player = match->GetSeatPlayer(seat)) {
            if (const char16_t* seatName = player->GetNameText()) name = seatName;
        }
    }
    name = ShortPlayerName(name, kChatNameMax);
    game->m_pChatHistory->Add(name.c_str(), seat, text.c_str());
    return 0;
}
