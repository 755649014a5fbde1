// The game against the loopback server: clients made for a login point at the test's server, the
// empty lobby's box is answered as a player would, and the game at its main menu with its logins
// going to a client harness.
#pragma once

#include "tests/game/support/game_fixture.h"
#include "tests/transport/support/client_harness.h"

#include <functional>

class CJoinScreen;

// The settings every client HarnessClient makes is given (the test's harness's).
NetClientSettings& HarnessClientSettings();
// A client pointed at the test's server: the login screen's client factory in these tests.
INetClient* HarnessClient();

// Starts the harness's server again with the options and points the harness's settings at it.
bool RestartServer(CClientHarness& harness, const GameServerOptions& options);

// Answers the empty lobby's "No game table" box with OK as soon as it shows.
void AnswerNoTableBox(CGameApp& game);

// Runs the game's messages until the condition holds or the time (real, generous) runs out; answers
// the condition.
bool PumpUntil(CGameFixture& fixture, const std::function<bool()>& done);

// The game whose logins reach the harness's server. The harness comes first, so the server
// outlives the game.
class COnlineGame {
public:
    COnlineGame();
    // Starts the game up to its main menu; false when it did not start.
    bool Start();
    // Logs in as a guest from the login screen and lets the ended login screen go; the lobby.
    CJoinScreen* EnterLobbyAsGuest();
    // Closes the game's link (then the other device's client, if any), and the game.
    void Close(CNetClient* other = nullptr);
    CGameApp& App() { return fixture.App(); }

    CClientHarness harness;
    CGameFixture fixture;
};
