#include "tests/online/support/online_game.h"

#include "game/app/message_box.h"
#include "online/join_screen.h"
#include "online/login_screen.h"
#include "online/online_entries.h"

#include <chrono>
#include <thread>

NetClientSettings& HarnessClientSettings()
{
    static NetClientSettings settings;
    return settings;
}

INetClient* HarnessClient()
{
    auto* client = new CNetClient;
    client->SetSettings(HarnessClientSettings());
    return client;
}

bool RestartServer(CClientHarness& harness, const GameServerOptions& options)
{
    harness.server.Stop();
    if (!harness.server.Start(options)) return false;
    harness.settings.serverPort = harness.server.Port();
    harness.settings.tunnelPort = harness.server.TunnelPort();
    return true;
}

void AnswerNoTableBox(CGameApp& game)
{
    RunLater(50, [&game] {
        auto* box = game.m_pJoinScreen != nullptr ? dynamic_cast<CMessageBox*>(game.m_pJoinScreen->GetOverlay()) : nullptr;
        if (box != nullptr && box->Text().rfind(u"No game table", 0) == 0) {
            box->EndModal(IDOK);
            return;
        }
        AnswerNoTableBox(game);
    });
}

bool PumpUntil(CGameFixture& fixture, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        fixture.Harness().RunUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

COnlineGame::COnlineGame() { HarnessClientSettings() = harness.settings; }

bool COnlineGame::Start()
{
    if (!fixture.Start()) return false;
    fixture.RunToMainMenu();
    *App().m_Settings.GetNetClientParams() = harness.params;
    CLoginScreen::SetClientFactory(&HarnessClient);
    return true;
}

CJoinScreen* COnlineGame::EnterLobbyAsGuest()
{
    ShowLoginScreen(&App());
    GetApp()->GetCurrentScreen<CLoginScreen>()->LoginAsGuest();
    fixture.Harness().AdvanceTime(10);
    return static_cast<CJoinScreen*>(App().m_pJoinScreen);
}

void COnlineGame::Close(CNetClient* other)
{
    CloseNetLink(&App());
    if (other != nullptr) other->Close(false);
    CLoginScreen::SetClientFactory(nullptr);
    fixture.Close();
}
