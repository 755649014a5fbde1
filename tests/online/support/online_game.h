// The game against the loopback server: clients made for a login point at the test's server, the
// empty lobby's box is answered as a player would, and the game at its main menu with its logins
// going to a client harness.
#pragma once

#include "tests/game/support/game_fixture.h"
#include "tests/transport/support/client_harness.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CGameBoardScreen;
class CJoinScreen;
class CPictureDownloadScreen;
struct GamePacket;

// The settings every client HarnessClient makes is given (the test's harness's).
NetClientSettings& HarnessClientSettings();
// A client pointed at the test's server: the login screen's client factory in these tests.
INetClient* HarnessClient();

// Answers the empty lobby's "No game table" box with OK as soon as it shows.
void AnswerNoTableBox(CGameApp& game);

// Runs the game's messages until the condition holds or the time (real, generous) runs out; answers
// the condition.
bool PumpUntil(CGameFixture& fixture, const std::function<bool()>& done);

// Runs the game's messages and lets its virtual clock run on (so shots are played and the chat
// ticker slides) until the condition holds or the time (real, generous) runs out; answers the
// condition.
bool PumpWithTimeUntil(CGameFixture& fixture, const std::function<bool()>& done);

// A message of the type with these text chunks, as a device or the server sends it.
std::unique_ptr<NetMessage> TextMessage(std::int32_t type, const std::vector<std::string>& chunks);
// Sends a request of the type with these text chunks from the client.
void SendRequest(CNetClient& client, std::int32_t type, std::initializer_list<std::string> chunks);
// A chat line to the table as the server hands it on from the sender (a seat, or a watcher's id
// below 0).
std::unique_ptr<NetMessage> ChatLineFrom(const std::string& sender, const std::string& text);
// Sends a game packet from the client to the seat (0: the whole table).
void SendPacket(CNetClient& client, int seat, const GamePacket& packet);

// Gives the game a link logged in to the harness's server as a guest; false when the login failed.
bool LogInGameLink(CGameApp& game, CClientHarness& harness);
// Runs the step once the picture download screen waits for nothing and shows pictures; steps that
// open a new wait come back here.
void WhenPicturesShown(CPictureDownloadScreen& screen, std::function<void()> step);

// The game whose logins reach the harness's server. The harness comes first, so the server
// outlives the game.
class COnlineGame {
public:
    COnlineGame();
    // Starts the harness's server again with the options, with these registered accounts (name,
    // password) known from its start, and points the game's clients at it.
    bool RestartServer(const GameServerOptions& options,
                       std::initializer_list<std::pair<std::string, std::string>> accounts = {});
    // Starts the game up to its main menu; false when it did not start.
    bool Start();
    // Logs in as a guest from the login screen and lets the ended login screen go; the lobby.
    CJoinScreen* EnterLobbyAsGuest();
    // Answers the empty lobby's box, enters it as a guest and creates a table of the game (8 or
    // 9) and turn limit (30, 60 or 0 seconds); the player's table screen, or null (with the failed
    // step reported) when one of the steps failed.
    CGameBoardScreen* OpenOwnTable(int game = 8, int timer = 30);
    // Another device logs in as a guest and opens a table of the game (8 or 9) and turn limit (30,
    // 60 or 0 seconds); its client, or null (with the failed step reported).
    std::unique_ptr<CNetClient> OtherDeviceOpensTable(CPackageLog& log, int game = 8, int timer = 30);
    // Another device logs in as a guest and asks for the seat ("1", "2", or "-1" to watch) at the
    // first table; its client, or null (with the failure reported) when its login was not answered.
    std::unique_ptr<CNetClient> SeatOtherDevice(CPackageLog& log, const std::string& seat = "2");
    // The same at the game's own table, until the table shows the other device seated; null (with
    // the failure reported) when it never does.
    std::unique_ptr<CNetClient> SeatOtherDeviceAt(CGameBoardScreen& board, CPackageLog& log);
    // Closes the game's link (then the other device's client, if any), and the game.
    void Close(CNetClient* other = nullptr);
    CGameApp& App() { return fixture.App(); }

    CClientHarness harness;
    CGameFixture fixture;
};
