/*
 * Plugs the online functions into the tables of function pointers that the shell and the options
 * screen call through. A static registrar stores them before main runs, and at each call the
 * forwarders read the application's current link, doing nothing while there is none. The functions
 * after the registrar manage what the application object holds for online play: its link, its
 * update downloader and its lobby screen, and the adapter through which a table reaches the link.
 */
#include "online/online_entries.h"

#include "game/app/game_app.h"
#include "game/app/screen_factories.h"
#include "game/net/game_link.h"
#include "game/net/table_link_adapter.h"
#include "game/options/options_seams.h"
#include "online/join_screen.h"
#include "online/chat_screen.h"
#include "online/login_screen.h"
#include "online/update_downloader.h"
#include "online/online_table_seam.h"

#include <memory>

// The local static is built on the first call, so a registrar in another source file can store its
// entry during static initialization, whatever order the files are initialized in.
KtOnlineTableSeams& OnlineTableSeams()
{
    static KtOnlineTableSeams seams;
    return seams;
}

namespace {

std::unique_ptr<CTableLinkAdapter> g_tableLink;
CGameApp* g_tableLinkApp = nullptr;  // The application whose link and seat the adapter reads.

void DispatchNetPackage(CGameApp* app)
{
    if (app->m_pNetLink != nullptr) app->m_pNetLink->DispatchPackage();
}

void LeaveTable(CGameApp* app)
{
    if (app->m_pNetLink != nullptr) app->m_pNetLink->LeaveTable();
}

void SendAvatarIndex(CGameApp* app, int seat, int index)
{
    if (app->m_pNetLink != nullptr) app->m_pNetLink->SendAvatarIndex(seat, index);
}

void SendMyAvatar(CGameApp* app, int seat)
{
    if (app->m_pNetLink != nullptr) app->m_pNetLink->SendMyAvatar(seat);
}

struct SOnlineRegistrar {
    SOnlineRegistrar()
    {
        ScreenFactories().showLogin = &ShowLoginScreen;
        ScreenFactories().dispatchNetPackage = &DispatchNetPackage;
        ScreenFactories().leaveTable = &LeaveTable;
        ScreenFactories().closeNetLink = &CloseNetLink;
        ScreenFactories().showLobby = &ShowLobby;
        ScreenFactories().runChat = &RunChatScreen;
        ScreenFactories().deleteUpdateDownloader = &DeleteUpdateDownloader;
        ScreenFactories().deleteEndedScreens = &DeleteEndedScreens;
        OptionsSeams().sendAvatarIndex = &SendAvatarIndex;
        OptionsSeams().sendMyAvatar = &SendMyAvatar;
    }
} g_onlineRegistrar;

}  // namespace

void CloseNetLink(CGameApp* app)
{
    if (app == nullptr || app->m_pNetLink == nullptr) return;
    CGameLink* link = app->m_pNetLink;
    // The application's pointer is cleared before the link closes, so code that runs during Close
    // and looks for a link finds none. A second call returns at the first test.
    app->m_pNetLink = nullptr;
    link->Close(false);
    delete link;
}

void DeleteUpdateDownloader(CGameApp* app)
{
    if (app == nullptr) return;
    CUpdateDownloader* downloader = app->m_pUpdateDownloader;
    app->m_pUpdateDownloader = nullptr;
    delete downloader;
}

ITableLink* CurrentTableLink(CGameApp* app)
{
    if (app == nullptr) return nullptr;
    // Bound to the application it reads from; another application object (a test's next game)
    // gets its own, never one pointing into a gone application.
    if (!g_tableLink || g_tableLinkApp != app) {
        // The adapter gets the addresses of the two fields, not their values, so it follows a link
        // that is replaced later. g_tableLink owns it: callers must not delete it, and the pointer
        // dies once another application asks for its own.
        g_tableLink = std::make_unique<CTableLinkAdapter>(&app->m_pNetLink, &app->m_nOwnSeat);
        g_tableLinkApp = app;
    }
    return g_tableLink.get();
}

void ShowLobby(CGameApp* app)
{
    if (app == nullptr) return;
    // A lobby that already exists is shown again as it is; a new one is made only when the
    // application holds none.
    if (app->m_pJoinScreen == nullptr) app->m_pJoinScreen = new CJoinScreen();
    app->m_pJoinScreen->Show();
}
