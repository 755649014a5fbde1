#include "tools/kuvo-server/game_server.h"

#include "transport/protocol/login_scrambler.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <utility>

namespace {

constexpr int kWriteTimeoutMs = 2000;
constexpr std::size_t kReadBlock = 4096;
constexpr std::size_t kMaxHead = 4096;

std::string MakeFrame(std::int32_t type, std::initializer_list<std::string> chunks)
{
    NetMessage message(type, 2);
    for (const std::string& chunk : chunks)
        message.GetChunks().AddText(chunk.c_str());
    return BuildFrameText(message);
}

constexpr std::string_view kGuestPrefix = "GUEST_";

bool IsLoopbackHost(const std::string& host)
{
    return host.rfind("127.", 0) == 0;
}

}  // namespace

bool CGameServer::Start(const GameServerOptions& options)
{
    m_options = options;
    if (!IsLoopbackHost(options.host)) {
        std::fprintf(stderr, "kuvo-server: only loopback addresses are served\n");
        return false;
    }
    if (!options.accountsPath.empty() && !m_accounts.Load(options.accountsPath)) {
        std::fprintf(stderr, "kuvo-server: cannot read the accounts file %s\n", options.accountsPath.c_str());
        return false;
    }
    if (!options.updateFile.empty() &&
        !m_updateOffer.Load(options.updateFile, options.updateBuild, options.minimumBuild, options.updateKeyFile)) {
        std::fprintf(stderr, "kuvo-server: cannot read the update file %s\n", options.updateFile.c_str());
        return false;
    }
    m_updateOffer.SetAnnounceDigest(options.announceUpdateDigest);
    if (!options.pictureFolder.empty() && !m_pictures.Load(options.pictureFolder)) {
        std::fprintf(stderr, "kuvo-server: cannot list the picture folder %s\n", options.pictureFolder.c_str());
        return false;
    }
    if (!m_listener.Listen(options.host.c_str(), options.port) ||
        !m_tunnelListener.Listen(options.host.c_str(), options.tunnelPort)) {
        std::perror("kuvo-server: listen");
        m_listener.Close();
        m_tunnelListener.Close();
        return false;
    }
    m_port = m_listener.LocalPort();
    m_tunnelPort = m_tunnelListener.LocalPort();
    m_room = std::make_unique<CTableRoom>(CTableRoom::Output{
        [this](int id, const NetMessage& message) {
            if (Session* session = Find(id)) Answer(*session, BuildFrameText(message));
        },
        [this](int id, const NetMessage& message) {
            if (Session* session = Find(id)) Queue(*session, BuildFrameText(message));
        }});
    m_stop = false;
    m_thread = std::thread(&CGameServer::Loop, this);
    return true;
}

void CGameServer::Stop()
{
    if (!m_thread.joinable()) return;
    m_stop = true;
    m_wake.Set();
    m_thread.join();
    m_sessions.clear();
    m_listener.Close();
    m_tunnelListener.Close();
}

void CGameServer::SetRequestHandler(RequestHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void CGameServer::SetScript(const ServerScript& script)
{
    std::lock_guard lock(m_mutex);
    m_script = script;
}

void CGameServer::ReleaseHeldAnswers()
{
    Post([this] {
        for (auto& [id, text] : m_held)
            if (Session* session = Find(id)) {
                Queue(*session, text);
                --session->unanswered;
            }
        m_held.clear();
    });
}

void CGameServer::DropConnections()
{
    Post([this] {
        for (auto& [id, session] : m_sessions)
            session->closing = true;
        m_held.clear();
    });
}

void CGameServer::InjectRaw(int sessionId, const std::string& bytes)
{
    Post([this, sessionId, bytes] {
        for (auto& [id, session] : m_sessions)
            if (sessionId == 0 || id == sessionId) session->outbox += bytes;
    });
}

void CGameServer::SendFrame(int sessionId, const NetMessage& message)
{
    const std::string frame = BuildFrameText(message);
    auto send = [this, sessionId, frame] {
        if (Session* session = Find(sessionId)) Queue(*session, frame);
    };
    if (std::this_thread::get_id() == m_thread.get_id())
        send();
    else
        Post(send);
}

std::vector<ReceivedFrame> CGameServer::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<CTableRoom::TableView> CGameServer::Tables() const
{
    std::lock_guard lock(m_mutex);
    return m_tables;
}

std::vector<EServerMode> CGameServer::ConnectionModes() const
{
    std::lock_guard lock(m_mutex);
    return m_modes;
}

std::vector<int> CGameServer::Sessions() const
{
    std::lock_guard lock(m_mutex);
    return m_sessionIds;
}

bool CGameServer::WaitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void CGameServer::Post(std::function<void()> command)
{
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    m_wake.Set();
}

void CGameServer::Loop()
{
    while (!m_stop) {
        std::vector<pollfd> polls = {{m_wake.Fd(), POLLIN, 0}, {m_listener.Fd(), POLLIN, 0}, {m_tunnelListener.Fd(), POLLIN, 0}};
        std::vector<int> ids;
        for (auto& [id, session] : m_sessions) {
            polls.push_back({session->socket.Fd(), POLLIN, 0});
            ids.push_back(id);
        }
        if (poll(polls.data(), polls.size(), 1000) < 0 && errno != EINTR) break;
        if (polls[0].revents != 0) {
            m_wake.Reset();
            RunCommands();
        }
        if (polls[1].revents != 0) Accept(m_listener, false);
        if (polls[2].revents != 0) Accept(m_tunnelListener, true);
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (polls[i + 3].revents != 0)
                if (Session* session = Find(ids[i])) ReadFrom(*session);

        std::vector<int> closing;
        for (auto& [id, session] : m_sessions) {
            Flush(*session);
            if (session->closing) closing.push_back(id);
        }
        for (const int id : closing)
            CloseSession(id);
    }
}

void CGameServer::RunCommands()
{
    std::deque<std::function<void()>> commands;
    {
        std::lock_guard lock(m_mutex);
        commands.swap(m_commands);
    }
    for (auto& command : commands)
        command();
}

void CGameServer::Accept(CTcpSocket& listener, bool tunnelPort)
{
    for (;;) {
        CTcpSocket socket = listener.Accept();
        if (!socket.IsOpen()) return;
        socket.SetNoDelay(true);
        auto session = std::make_unique<Session>();
        session->id = m_nextSession++;
        session->socket = std::move(socket);
        session->onTunnelPort = tunnelPort;
        std::lock_guard lock(m_mutex);
        m_sessionIds.push_back(session->id);
        m_sessions[session->id] = std::move(session);
    }
}

void CGameServer::ReadFrom(Session& session)
{
    char block[kReadBlock];
    int error = 0;
    const long count = session.socket.Receive(block, sizeof block, &error);
    if (count < 0 && (error == EAGAIN || error == EWOULDBLOCK)) return;
    if (count <= 0) {
        session.closing = true;
        return;
    }
    std::string data(block, static_cast<std::size_t>(count));
    if (!session.modeKnown) {
        session.head += data;
        if (!DetectMode(session)) {
            if (session.head.size() > kMaxHead) session.closing = true;
            return;
        }
        data = std::exchange(session.head, {});
        if (session.closing) return;
    }
    if (session.ignoring) return;
    session.cache.Append(data.data(), data.size());
    if (session.mode == EServerMode::Post) session.sinceLastFrame += data;
    for (const std::string& frame : session.cache.CutFrames()) {
        bool wrapped = false;
        if (session.mode == EServerMode::Post) {
            // Frames come out in stream order, so the first occurrence is this frame.
            const std::size_t at = session.sinceLastFrame.find(frame);
            const std::size_t before = at == std::string::npos ? session.sinceLastFrame.size() : at;
            wrapped = session.sinceLastFrame.rfind("POST ", before) != std::string::npos;
            session.sinceLastFrame.erase(0, at == std::string::npos ? session.sinceLastFrame.size() : at + frame.size());
        }
        HandleFrame(session, frame, wrapped);
    }
    if (session.sinceLastFrame.size() > kMaxHead * 16) session.sinceLastFrame.clear();
}

bool CGameServer::DetectMode(Session& session)
{
    ServerScript script;
    {
        std::lock_guard lock(m_mutex);
        script = m_script;
    }
    auto record = [this, &session](EServerMode mode) {
        session.mode = mode;
        session.modeKnown = true;
        if (!m_options.recordTraffic) return;
        std::lock_guard lock(m_mutex);
        m_modes.push_back(mode);
    };
    if (session.onTunnelPort) {
        const std::size_t end = session.head.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        record(EServerMode::Tunnel);
        if (session.head.rfind("CONNECT ", 0) != 0 || script.refusedModes.count(EServerMode::Tunnel) != 0) {
            session.outbox += "HTTP/1.1 403 Forbidden\r\nRetry-After: 200\r\n\r\n";
            session.closing = true;
            return true;
        }
        if (!script.tunnelAnswer.empty()) {
            session.outbox += script.tunnelAnswer;
            session.ignoring = script.tunnelAnswer.rfind("HTTP/1.1 200", 0) != 0;
        } else {
            session.outbox += "HTTP/1.1 200 Connection established\r\n\r\n";
        }
        session.head.erase(0, end + 4);
        return true;
    }
    if (session.head.size() < 5) return false;
    const EServerMode mode = session.head.rfind("POST ", 0) == 0 ? EServerMode::Post : EServerMode::Direct;
    record(mode);
    if (script.refusedModes.count(mode) != 0) session.closing = true;
    return true;
}

void CGameServer::HandleFrame(Session& session, const std::string& frame, bool wrappedInPost)
{
    NetMessage message;
    if (!ParseFrame(message, frame)) return;
    const std::int32_t type = message.GetType();
    const bool isRequest = type != MSG_KEEP_ALIVE && type != MSG_SERVER_ERROR;
    ReceivedFrame received;
    received.session = session.id;
    received.mode = session.mode;
    received.type = type;
    for (std::uint32_t i = 0; i < message.ChunkCount(); ++i)
        received.chunks.push_back(message.ChunkText(i));
    received.unansweredBefore = session.unanswered;
    received.wrappedInPost = wrappedInPost;
    ServerScript script;
    RequestHandler handler;
    {
        std::lock_guard lock(m_mutex);
        if (m_options.recordTraffic) m_received.push_back(received);
        script = m_script;
        handler = m_handler;
    }
    if (isRequest) {
        ++session.unanswered;
        m_maxUnanswered = std::max(m_maxUnanswered.load(), session.unanswered);
    }
    if (script.withheldTypes.count(type) != 0) return;

    switch (type) {
    case MSG_KEEP_ALIVE:
        Queue(session, MakeFrame(MSG_KEEP_ALIVE, {"Keep-Alive"}));
        return;
    case MSG_SERVER_ERROR:
        session.closing = true;  // The device said goodbye.
        return;
    case MSG_LOGIN:
        HandleLogin(session, message);
        return;
    case MSG_TO_SEAT:
    case MSG_SEAT_DATA: {
        // Only a logged-in device at a table speaks, and only to its own table.
        const bool relayed = !session.user.empty() && m_room->Relay(session.id, message);
        Answer(session, MakeFrame(MSG_STATUS, {relayed ? "1" : "0"}));
        return;
    }
    default:
        if (handler && handler(*this, session.id, message)) {
            --session.unanswered;
            return;
        }
        if (!session.user.empty() && AnswerDownload(session, message)) return;
        if (!session.user.empty() && m_room->HandleRequest(session.id, session.name, m_loggedIn, message)) {
            PublishTables();
            return;
        }
        Answer(session, MakeFrame(MSG_STATUS, {"1"}));
        return;
    }
}

void CGameServer::HandleLogin(Session& session, const NetMessage& login)
{
    const std::string user = UnscrambledLogin(login.ChunkText(0));
    const std::string password = UnscrambledLogin(login.ChunkText(1));
    std::string identity;
    if (user.empty()) {
        identity = GuestIdentity(session, password);
    } else if (!m_accounts.Verify(user, password)) {
        Answer(session, MakeFrame(MSG_SERVER_ERROR, {"0"}));
        session.closing = true;
        return;
    } else {
        identity = user;
        // The same account signed in again elsewhere: the older device is told and let go.
        for (auto& [id, other] : m_sessions)
            if (other.get() != &session && other->user == user) {
                Queue(*other, MakeFrame(MSG_SERVER_ERROR, {"4"}));
                other->closing = true;
            }
    }
    if (session.user.empty()) ++m_loggedIn;
    session.user = identity;
    session.name = user.empty() ? GuestName(identity) : identity;
    NetMessage reply(MSG_LOGIN, 2);
    reply.GetChunks().AddText("1");
    reply.GetChunks().AddText(ScrambledLogin(identity).c_str());
    for (const std::string& field : m_updateOffer.LoginFields(m_options.latestBuild))
        reply.GetChunks().AddText(field.c_str());
    Answer(session, BuildFrameText(reply));
}

std::string CGameServer::GuestIdentity(const Session& session, const std::string& offered)
{
    // A guest offers back the identity it was given and keeps it, unless a device still online
    // holds it: guests are not checked, so a guessed identity must not take over another's name.
    const bool wellFormed = offered.rfind(kGuestPrefix, 0) == 0 && offered.size() > kGuestPrefix.size() &&
                            offered.size() <= kGuestPrefix.size() + 9 &&
                            offered.find_first_not_of("0123456789", kGuestPrefix.size()) == std::string::npos;
    if (wellFormed && !IsOnline(session, offered)) return offered;
    std::string identity;
    do
        identity = std::string(kGuestPrefix) + std::to_string(m_nextGuest++);
    while (IsOnline(session, identity));
    return identity;
}

std::string CGameServer::GuestName(const std::string& identity)
{
    // The game shows every name holding the identity prefix as one plain "Guest"; the number keeps
    // two guests apart at a table and in its chat.
    return "Guest" + identity.substr(kGuestPrefix.size());
}

bool CGameServer::IsOnline(const Session& except, const std::string& identity) const
{
    for (const auto& [id, other] : m_sessions)
        if (other.get() != &except && !other->closing && other->user == identity) return true;
    return false;
}

bool CGameServer::AnswerDownload(Session& session, const NetMessage& request)
{
    if (request.GetType() == MSG_UPDATE) {
        Answer(session, BuildFrameText(*m_updateOffer.Answer(request)));
        return true;
    }
    if (request.GetType() != MSG_PICTURE) return false;
    const auto frames = m_pictures.Answer(request);
    if (frames.empty()) return false;
    // The first frame answers the request; the further pieces follow it.
    Answer(session, BuildFrameText(*frames.front()));
    for (std::size_t i = 1; i < frames.size(); ++i)
        Queue(session, BuildFrameText(*frames[i]));
    return true;
}

void CGameServer::Answer(Session& session, const std::string& frame)
{
    bool hold = false;
    {
        std::lock_guard lock(m_mutex);
        hold = m_script.holdAnswers;
    }
    if (hold) {
        m_held.emplace_back(session.id, frame);
        return;
    }
    Queue(session, frame);
    --session.unanswered;
}

void CGameServer::Queue(Session& session, const std::string& text)
{
    if (session.mode == EServerMode::Post)
        session.outbox += "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) +
                          "\r\n\r\n" + text;
    else
        session.outbox += text;
}

void CGameServer::Flush(Session& session)
{
    if (session.outbox.empty()) return;
    ServerScript script;
    {
        std::lock_guard lock(m_mutex);
        script = m_script;
    }
    const std::string text = script.junkBeforeWrites + std::exchange(session.outbox, {});
    const std::size_t piece = script.splitWriteBytes == 0 ? text.size() : script.splitWriteBytes;
    int error = 0;
    for (std::size_t offset = 0; offset < text.size(); offset += piece) {
        const std::size_t length = std::min(piece, text.size() - offset);
        if (!session.socket.SendAll(text.data() + offset, length, kWriteTimeoutMs, &error)) {
            session.closing = true;
            return;
        }
        // Separate pieces reach the peer as separate reads.
        if (script.splitWriteBytes != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void CGameServer::CloseSession(int id)
{
    const auto found = m_sessions.find(id);
    if (found == m_sessions.end()) return;
    if (!found->second->user.empty()) --m_loggedIn;
    m_room->Forget(id);
    PublishTables();
    found->second->socket.ShutdownSend();
    m_sessions.erase(found);
    std::lock_guard lock(m_mutex);
    m_sessionIds.erase(std::remove(m_sessionIds.begin(), m_sessionIds.end(), id), m_sessionIds.end());
}

void CGameServer::PublishTables()
{
    std::vector<CTableRoom::TableView> tables = m_room->Tables();
    std::lock_guard lock(m_mutex);
    m_tables = std::move(tables);
}

CGameServer::Session* CGameServer::Find(int id)
{
    const auto found = m_sessions.find(id);
    return found == m_sessions.end() ? nullptr : found->second.get();
}
