/*
 * Answers the game's table requests from a script and keeps a record of them. The constructor
 * hooks Handle into the server; a join or Play Now gets the scripted reply and events, and its
 * session becomes the one Send writes to. One mutex guards the script, the record and the session.
 */
#include "tests/online/support/literal_server.h"

#include "game/net/game_link.h"
#include "tests/online/support/online_game.h"
#include "transport/protocol/message_types.h"

CLiteralServer::CLiteralServer(CGameServer& server) : m_server(server)
{
    m_server.SetRequestHandler([this](CGameServer& at, int session, const NetMessage& request) {
        return Handle(at, session, request);
    });
}

CLiteralServer::~CLiteralServer()
{
    // The handler holds this object's address, so it must be gone before the object is.
    m_server.SetRequestHandler(nullptr);
}

void CLiteralServer::SetJoinAnswer(Chunks reply, std::vector<Sent> after)
{
    std::lock_guard lock(m_mutex);
    // The answer is not used up: each later join gets it too, until it is replaced.
    m_reply = std::move(reply);
    m_after = std::move(after);
}

bool CLiteralServer::Handle(CGameServer& server, int session, const NetMessage& request)
{
    const std::int32_t type = request.GetType();
    if (type != MSG_JOIN_TABLE && type != MSG_PLAY_NOW && type != MSG_TO_SEAT && type != MSG_SEAT_DATA &&
        type != MSG_TABLE_COMMAND)
        return false;
    std::lock_guard lock(m_mutex);
    Sent sent {type, {}};
    for (std::uint32_t i = 0; i < request.ChunkCount(); ++i)
        sent.chunks.push_back(request.ChunkText(i));
    m_fromGame.push_back(sent);
    if (type == MSG_JOIN_TABLE || type == MSG_PLAY_NOW) {
        // Stored before the reply goes out, so a Send made once the game has joined finds the
        // session.
        m_gameSession = session;
        server.SendFrame(session, *TextMessage(MSG_JOIN_TABLE, m_reply));
        for (const Sent& event : m_after)
            server.SendFrame(session, *TextMessage(event.type, event.chunks));
        return true;
    }
    server.SendFrame(session, *TextMessage(MSG_STATUS, {"1"}));
    return true;
}

void CLiteralServer::Send(const Sent& message)
{
    int session = 0;
    {
        // Held only to copy the session, which is 0 before the first join.
        std::lock_guard lock(m_mutex);
        session = m_gameSession;
    }
    m_server.SendFrame(session, *TextMessage(message.type, message.chunks));
}

std::vector<CLiteralServer::Sent> CLiteralServer::FromGame() const
{
    std::lock_guard lock(m_mutex);
    return m_fromGame;
}

std::vector<int> CLiteralServer::StateAskedFrom() const
{
    std::vector<int> ids;
    // FromGame locks the mutex itself and returns a copy, so this must not hold the lock.
    for (const Sent& sent : FromGame())
        if (sent.type == MSG_TO_SEAT && sent.chunks.size() >= 2 && sent.chunks[1] == std::to_string(kSeatStateRequest))
            ids.push_back(std::stoi(sent.chunks[0]));
    return ids;
}

int CLiteralServer::AvatarRequestsTo(int seat) const
{
    int count = 0;
    // An empty first chunk counts as 0: both "" and "0" match seat 0, "2" only seat 2.
    for (const Sent& sent : FromGame())
        if (sent.type == MSG_TO_SEAT && sent.chunks.size() >= 2 && sent.chunks[1] == std::to_string(kSeatAvatarRequest) &&
            (sent.chunks[0].empty() ? 0 : std::stoi(sent.chunks[0])) == seat)
            ++count;
    return count;
}
