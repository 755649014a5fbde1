// A game server that follows the protocol to the letter and no further, for the game's side of a
// table: the harness's server answers the game's join and Play Now with a join reply the test
// writes chunk by chunk, then sends the events the test gives; it takes and keeps whatever the game
// sends to seats, and hands the game seat messages from whom the test says. Nothing of kuvo-server's
// own table room answers the game's table requests.
#pragma once

#include "tools/kuvo-server/game_server.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CLiteralServer {
public:
    using Chunks = std::vector<std::string>;
    struct Sent {
        std::int32_t type = 0;
        Chunks chunks;
    };

    // Takes over the server's answers to the game's table requests until destroyed.
    explicit CLiteralServer(CGameServer& server);
    ~CLiteralServer();

    // The reply to the next join or Play Now (sub-code first), and the messages that follow it.
    void SetJoinAnswer(Chunks reply, std::vector<Sent> after = {});
    // Sends the game a message, as from the table (call once the game has joined).
    void Send(const Sent& message);
    // What the game asked of the table (joins, Play Now, table commands) and sent to seats, in order.
    std::vector<Sent> FromGame() const;
    // The ids the game asked for the table's state, in order.
    std::vector<int> StateAskedFrom() const;
    // How often the game asked a seat (0: the whole table) for its picture.
    int AvatarRequestsTo(int seat) const;

private:
    bool Handle(CGameServer& server, int session, const NetMessage& request);

    CGameServer& m_server;
    mutable std::mutex m_mutex;
    Chunks m_reply;
    std::vector<Sent> m_after;
    std::vector<Sent> m_fromGame;
    int m_gameSession = 0;
};
