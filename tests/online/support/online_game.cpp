/*
 * Points the game's logins at the harness's loopback server and drives the first steps of a
 * session: server, main menu, lobby, table, and a second device. Control goes from RestartServer
 * (if used) to Start, then to a lobby or table step, and ends with Close. Start copies the
 * harness's connection parameters into the game, so a restart belongs before it. HarnessClient
 * takes no arguments, so the server settings reach it through one static object that is refreshed
 * whenever the harness's settings change here. Waiting is done either by pumping the game's
 * messages or by timers that schedule themselves again.
 */
#include "tests/online/support/online_game.h"

#include "engine/game_packet.h"
#include "framework/lists/image_grid.h"
#include "game/app/message_box.h"
#include "game/net/game_link.h"
#include "game/table/game_board_screen.h"
#include "online/join_screen.h"
#include "online/login_screen.h"
#include "online/online_entries.h"
#include "online/picture_download_screen.h"
#include "tools/kuvo-server/account_book.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

// One object for the whole process, handed out by reference: the last assignment decides which
// server the next client is made for.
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

// One call answers one box: the timer schedules itself again until it has found the box, then
// stops. The game is held by reference and must outlive the polling.
void AnswerNoTableBox(CGameApp& game)
{
    RunLater(50, [&game] {
        auto* box = game.m_pJoinScreen != nullptr ? dynamic_cast<CMessageBox*>(game.m_pJoinScreen->GetOverlay()) : nullptr;
        // With a start position of 0, rfind can match only at the beginning, so this tests for a
        // prefix.
        if (box != nullptr && box->Text().rfind(u"No game table", 0) == 0) {
            box->EndModal(IDOK);
            return;
        }
        AnswerNoTableBox(game);
    });
}

// The condition is tested before the first pump and once more after the loop, so it can run
// several times and must stand being repeated. A condition that comes true in the last pass still
// counts.
bool PumpUntil(CGameFixture& fixture, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        fixture.Harness().RunUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// The clock moves inside the condition, 10 per test. Even a condition that holds at once costs 20,
// because PumpUntil tests it in the loop and again for its answer.
bool PumpWithTimeUntil(CGameFixture& fixture, const std::function<bool()>& done)
{
    return PumpUntil(fixture, [&] {
        fixture.Harness().AdvanceTime(10);
        return done();
    });
}

std::unique_ptr<NetMessage> TextMessage(std::int32_t type, const std::vector<std::string>& chunks)
{
    auto message = std::make_unique<NetMessage>(type, 2);
    for (const std::string& chunk : chunks)
        message->GetChunks().AddText(chunk.c_str());
    return message;
}

void SendRequest(CNetClient& client, std::int32_t type, std::initializer_list<std::string> chunks)
{
    // The temporary message lives until the end of this statement, so it is gone once Send has
    // returned.
    client.Send(TextMessage(type, chunks).get());
}

std::unique_ptr<NetMessage> ChatLineFrom(const std::string& sender, const std::string& text)
{
    return TextMessage(MSG_TO_SEAT, {sender, std::to_string(kSeatChat), text});
}

// The seat goes as text and the packet as raw bytes with an explicit length, since a packet may
// contain zero bytes. PacketsWithSendersOf reads the same two places on the receiving side.
void SendPacket(CNetClient& client, int seat, const GamePacket& packet)
{
    const std::vector<std::uint8_t> bytes = GamePacketBytes(packet);
    NetMessage message(MSG_SEAT_DATA, 2);
    message.GetChunks().AddText(std::to_string(seat).c_str());
    message.GetChunks().Add(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    client.Send(&message);
}

bool LogInGameLink(CGameApp& game, CClientHarness& harness)
{
    // Must come before HarnessClient, which reads the settings while it makes the client.
    HarnessClientSettings() = harness.settings;
    game.m_pNetLink = new CGameLink(HarnessClient(), nullptr);
    game.m_pNetLink->Open(harness.params);
    return game.m_pNetLink->Login("", "", nullptr, 8, "1", "PPC");
}

// Polls by timer with no time limit. The step is copied into each new timer, but the screen is
// held by reference and must still exist when the timer fires.
void WhenPicturesShown(CPictureDownloadScreen& screen, std::function<void()> step)
{
    RunLater(5, [&screen, step] {
        if (screen.WaitingBox() != nullptr || screen.Entries().empty() || screen.Grid()->GetItemCount() == 0) {
            WhenPicturesShown(screen, step);
            return;
        }
        step();
    });
}

COnlineGame::COnlineGame() { HarnessClientSettings() = harness.settings; }

bool COnlineGame::RestartServer(const GameServerOptions& options,
                                std::initializer_list<std::pair<std::string, std::string>> accounts)
{
    // The accounts are added while the server is stopped.
    harness.server.Stop();
    for (const auto& [name, password] : accounts)
        harness.server.Accounts().Add(name, CAccountBook::HashPassword(password, CAccountBook::EHashCost::Minimal));
    // The settings are copied again only after a successful restart; after a failure the clients
    // keep the earlier ones.
    if (!harness.RestartServer(options)) return false;
    HarnessClientSettings() = harness.settings;
    return true;
}

bool COnlineGame::Start()
{
    if (!fixture.Start()) return false;
    fixture.RunToMainMenu();
    *App().m_Settings.GetNetClientParams() = harness.params;
    // The factory is static and so outlasts this object; Close takes it out again.
    CLoginScreen::SetClientFactory(&HarnessClient);
    return true;
}

CJoinScreen* COnlineGame::EnterLobbyAsGuest()
{
    ShowLoginScreen(&App());
    GetApp()->GetCurrentScreen<CLoginScreen>()->LoginAsGuest();
    // The login has ended its screen by now; this lets the game finish that before the lobby is
    // read.
    fixture.Harness().AdvanceTime(10);
    return static_cast<CJoinScreen*>(App().m_pJoinScreen);
}

CGameBoardScreen* COnlineGame::OpenOwnTable(int game, int timer)
{
    // Scheduled before the login, so that the polling already runs when the empty lobby puts up
    // its box.
    AnswerNoTableBox(App());
    CJoinScreen* lobby = EnterLobbyAsGuest();
    // EXPECT only reports and lets the function go on, so each check is followed by a return of
    // its own before the value is used.
    EXPECT_NE(lobby, nullptr);
    if (lobby == nullptr) return nullptr;
    lobby->m_nCreateGame = game;
    lobby->m_nCreateTimer = timer;
    const int created = lobby->CreateTable();
    EXPECT_EQ(created, 1);
    if (created != 1) return nullptr;
    auto* board = dynamic_cast<CGameBoardScreen*>(App().m_pBoard);
    EXPECT_NE(board, nullptr);
    return board;
}

// The request's text is game and limit joined by a comma, "8,30" for the defaults. The wait is for
// the first answer in the log, so pass a fresh log. When a step fails, the client is destroyed on
// return.
std::unique_ptr<CNetClient> COnlineGame::OtherDeviceOpensTable(CPackageLog& log, int game, int timer)
{
    std::unique_ptr<CNetClient> other = harness.MakeClient(log);
    const bool loggedIn = LogInAsGuest(*other, log, harness.params);
    EXPECT_TRUE(loggedIn) << "the other device's login";
    if (!loggedIn) return nullptr;
    SendRequest(*other, MSG_CREATE_TABLE, {std::to_string(game) + "," + std::to_string(timer)});
    const bool created = log.WaitForCount(NetPackage::kMessage, MSG_CREATE_TABLE, 1);
    EXPECT_TRUE(created) << "the other device's table";
    if (!created) return nullptr;
    return other;
}

// Returns as soon as the request is sent. Whether the seat was given shows only later, in the log
// or at the table.
std::unique_ptr<CNetClient> COnlineGame::SeatOtherDevice(CPackageLog& log, const std::string& seat)
{
    std::unique_ptr<CNetClient> other = harness.MakeClient(log);
    const bool loggedIn = LogInAsGuest(*other, log, harness.params);
    EXPECT_TRUE(loggedIn) << "the other device's login";
    if (!loggedIn) return nullptr;
    SendRequest(*other, MSG_JOIN_TABLE, {"table,1", seat});
    return other;
}

// Asks for the default seat 2, so the game has to sit in seat 1 of the first table. The game is
// pumped meanwhile, because its screen learns of the newcomer through its own messages.
std::unique_ptr<CNetClient> COnlineGame::SeatOtherDeviceAt(CGameBoardScreen& board, CPackageLog& log)
{
    std::unique_ptr<CNetClient> other = SeatOtherDevice(log);
    if (!other) return nullptr;
    const bool seated = PumpUntil(fixture, [&] { return board.IsOpponentSeated(); });
    EXPECT_TRUE(seated) << "the other device never showed at the table";
    if (!seated) return nullptr;
    return other;
}

void COnlineGame::Close(CNetClient* other)
{
    CloseNetLink(&App());
    if (other != nullptr) other->Close(false);
    // Otherwise the static factory would go on making clients with this test's settings.
    CLoginScreen::SetClientFactory(nullptr);
    fixture.Close();
}
