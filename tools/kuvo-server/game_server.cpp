/*
 * Serves the game's devices from a single loop thread, which owns the sessions, the table room and
 * the admission; other threads reach these through Post or OnLoop, and m_mutex guards the few
 * things both sides touch directly. Received bytes go through TakeBytes, which settles the
 * connection's mode and cuts frames, then HandleFrames and HandleFrame, which pass them to login,
 * relay, download or room. Replies leave through Answer, which also counts the request as
 * answered, and other frames through Queue. A password is checked on a worker, and its verdict is
 * posted back to the loop, where the session takes up its waiting frames.
 */
#include "tools/kuvo-server/game_server.h"

#include "platform/sync.h"
#include "tools/kuvo-server/password_checker.h"
#include "tools/kuvo-server/server_network.h"
#include "tools/kuvo-server/server_session.h"
#include "transport/model/net_error.h"
#include "transport/protocol/login_scrambler.h"
#include "transport/protocol/message_codes.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"

#include <asio/post.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <utility>

namespace {

// The most a connection may send before its mode is known. It matters on the tunnel port, where
// the whole request head is awaited; elsewhere five bytes decide.
constexpr std::size_t kMaxHead = 4096;
constexpr std::string_view kGuestPrefix = "GUEST_";
constexpr std::size_t kMaxGuestDigits = 9;
constexpr int kFewestGuestsPerNetwork = 32;
// Compared byte for byte in HandleFrame. A keep-alive written differently is parsed like other
// frames and gets this same text back.
const std::string kKeepAliveFrame = "<g44>12<p>Keep-Alive</p></g44>";

std::string MakeFrame(std::int32_t type, std::initializer_list<std::string> chunks)
{
    NetMessage message(type, 2);
    for (const std::string& chunk : chunks)
        message.GetChunks().AddText(chunk.c_str());
    return BuildFrameText(message);
}

// Every relayed line and most requests are answered with one of these: built once, not per line.
const std::string kStatusYesFrame = MakeFrame(MSG_STATUS, {CodeText(kStatusAccepted)});
const std::string kStatusNoFrame = MakeFrame(MSG_STATUS, {CodeText(kStatusRefused)});
const std::string kConnectionLostFrame = MakeFrame(MSG_SERVER_ERROR, {CodeText(NetError::kConnectionLost)});

// Looks at the text alone, so a name such as localhost or an IPv6 loopback address is turned down
// too.
bool IsLoopbackHost(const std::string& host)
{
    return host.rfind("127.", 0) == 0;
}

// The connections the process's descriptors leave room for beside the reserve; the limit itself
// through descriptorLimit (0 when there is none).
long long DescriptorRoom(const ServerLimits& limits, unsigned long long* descriptorLimit)
{
    rlimit descriptors{};
    *descriptorLimit = 0;
    // With no limit, or none that can be read, the configured maximum alone decides.
    if (getrlimit(RLIMIT_NOFILE, &descriptors) != 0 || descriptors.rlim_cur == RLIM_INFINITY) return limits.maxConnections;
    *descriptorLimit = descriptors.rlim_cur;
    // Signed on purpose: with a limit of 1024 and a reserve of 64 the room is 960, but a reserve
    // above the limit gives a negative number, which Start must be able to compare.
    return static_cast<long long>(descriptors.rlim_cur) - limits.descriptorReserve;
}

}  // namespace

CGameServer::CGameServer() = default;

CGameServer::~CGameServer()
{
    // The loop thread has to be joined before the members go, since destroying a joinable
    // std::thread ends the process.
    Stop();
}

// Whatever can make the start fail is done before the loop thread exists, so a false return leaves
// no thread behind. The options are copied once here, and the loop later reads them without a
// lock.
bool CGameServer::Start(const GameServerOptions& options)
{
    m_options = options;
    if (!IsLoopbackHost(options.host)) {
        std::fprintf(stderr, "kuvo-server: only loopback addresses are served\n");
        return false;
    }
    if (!options.accountsPath.empty()) {
        const std::string problem = m_accounts.Load(options.accountsPath);
        if (!problem.empty()) {
            std::fprintf(stderr, "kuvo-server: accounts file: %s\n", problem.c_str());
            return false;
        }
    }
    m_accounts.PrepareUnknownNameCheck();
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
    unsigned long long descriptorLimit = 0;
    const long long room = DescriptorRoom(options.limits, &descriptorLimit);
    // Both tests are needed: a server configured for fewer devices than fewestConnections may
    // start as long as there is room for those. With a maximum of 5, a fewest of 16 and room for
    // 10, it starts with a cap of 5.
    if (room < options.limits.fewestConnections && room < options.limits.maxConnections) {
        // A server that takes a handful of devices and turns the rest away in silence helps
        // nobody: better not to start, and say why.
        std::fprintf(stderr,
                     "kuvo-server: the descriptor limit of %llu leaves room for %lld connections besides the %d the "
                     "server keeps, fewer than %d; raise it (ulimit -n) to at least %d\n",
                     descriptorLimit, std::max(room, 0LL), options.limits.descriptorReserve,
                     options.limits.fewestConnections, options.limits.fewestConnections + options.limits.descriptorReserve);
        return false;
    }
    // std::clamp needs its upper bound no lower than its lower one, so maxConnections must be at
    // least 1.
    m_connectionCap = static_cast<int>(std::clamp<long long>(room, 1, options.limits.maxConnections));
    m_descriptorLimit = descriptorLimit;
    // Without a setting, a network's share is a quarter of the cap, but no less than 32 and no
    // more than the cap: a cap of 1000 gives 250, 100 gives 32 and 20 gives 20.
    const int guestsPerNetwork = options.limits.guestsPerNetwork > 0
                                     ? options.limits.guestsPerNetwork
                                     : std::min(m_connectionCap, std::max(m_connectionCap / 4, kFewestGuestsPerNetwork));
    // Connections beyond the cap use up descriptors from the reserve, so they may take at most
    // half of it: a reserve of 64 allows 32.
    const int waitingRoom = std::clamp(options.limits.waitingBeyondCap, 0, options.limits.descriptorReserve / 2);
    // A negative setting asks for a sixteenth of the cap, rounded down: 62 of 1000, but none of
    // 10. An explicit 0 keeps no places.
    const int placesForPlayers = options.limits.placesForPlayers >= 0 ? std::min(options.limits.placesForPlayers, m_connectionCap)
                                                                       : m_connectionCap / 16;
    m_admission = std::make_unique<CConnectionAdmission>(
        CConnectionAdmission::Limits{m_connectionCap, waitingRoom, guestsPerNetwork, placesForPlayers});
    m_network = std::make_unique<ServerNetwork>();
    if (!Listen()) {
        m_network.reset();
        return false;
    }
    // The room names devices by id, and each callback looks the id up again, since a session may
    // have gone meanwhile. The first callback answers a request and so counts it off, the second
    // sends what nobody asked for, and the third passes on another device's frame.
    m_room = std::make_unique<CTableRoom>(CTableRoom::Output{
        [this](int id, const NetMessage& message) {
            if (ServerSession* session = Find(id)) Answer(*session, BuildFrameText(message));
        },
        [this](int id, const NetMessage& message) {
            if (ServerSession* session = Find(id)) Queue(*session, BuildFrameText(message));
        },
        [this](int sender, int receiver, const NetMessage& message, bool fromPlayer) {
            DeliverRelay(sender, receiver, message, fromPlayer);
        }});
    m_passwords = std::make_unique<CPasswordChecker>(m_accounts, options.limits.passwordWorkers,
                                                     options.limits.passwordQueue);
    {
        std::lock_guard lock(m_mutex);
        // The loop's own copy is filled before its thread starts; from then on it changes only on
        // the loop.
        m_loopScript = m_script;
    }
    // Work is set going before the thread starts, because io.run returns as soon as it has nothing
    // to wait for.
    AcceptNext(false);
    AcceptNext(true);
    ScheduleSweep();
    m_thread = std::thread([this] {
        NameCurrentThread("kuvo-loop");
        // Lets SendFrame tell whether its caller is already on the loop.
        m_loopThread = std::this_thread::get_id();
        m_network->io.run();
    });
    return true;
}

int CGameServer::PasswordWorkers() const
{
    return m_passwords ? m_passwords->Workers() : 0;
}

// Must not be called on the loop thread, which it joins. Once that thread has ended, the loop's
// data can be taken apart here without posting. A second call, or one without a successful Start,
// returns at once.
void CGameServer::Stop()
{
    if (!m_thread.joinable()) return;
    m_network->io.stop();
    m_thread.join();
    m_loopThread = std::thread::id();
    m_passwords.reset();  // Its last verdicts go to the stopped loop and are never run.
    m_sessions.clear();
    m_held.clear();
    m_room.reset();
    // Goes after the password checker, since a verdict is posted to this object's io.
    m_network.reset();
    // What the sessions counted goes with them: a server started again would otherwise hold the
    // last run's guests against their networks.
    m_loggedIn = 0;
    m_admission.reset();
    std::lock_guard lock(m_mutex);
    m_sessionIds.clear();
}

void CGameServer::SetRequestHandler(RequestHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

// A change reaches the loop as a posted step, so frames handled before that step still follow the
// old script. Before Start it only waits in m_script, from which Start copies it.
void CGameServer::SetScript(const ServerScript& script)
{
    {
        std::lock_guard lock(m_mutex);
        m_script = script;
    }
    // The loop reads its own copy on every frame and write, without taking the lock.
    if (m_thread.joinable())
        Post([this, script] { m_loopScript = script; });
}

void CGameServer::ReleaseHeldAnswers()
{
    Post([this] {
        // The list is emptied before it is walked. Answers whose session has gone are dropped.
        for (auto& [id, text] : std::exchange(m_held, {}))
            if (ServerSession* session = Find(id)) {
                Queue(*session, text);
                // Answer left the request counted as open when it held the frame back, so it is
                // counted off here.
                --session->unanswered;
            }
    });
}

void CGameServer::DropConnections()
{
    Post([this] {
        // The sessions are gathered first, since closing one may take it out of m_sessions in the
        // middle of the walk. The shared pointers keep them alive until the end.
        std::vector<SessionPtr> sessions;
        for (auto& [id, session] : m_sessions)
            sessions.push_back(session);
        for (const SessionPtr& session : sessions)
            CloseAfterFlush(*session);
        m_held.clear();
    });
}

// The bytes go out as they are, without the HTTP wrapping Queue adds in Post mode. A session id of
// 0 means all sessions.
void CGameServer::InjectRaw(int sessionId, const std::string& bytes)
{
    Post([this, sessionId, bytes] {
        for (auto& [id, session] : m_sessions)
            if (sessionId == 0 || id == sessionId) QueueRaw(*session, bytes);
    });
}

void CGameServer::SendFrame(int sessionId, const NetMessage& message)
{
    // Built on the calling thread, so the message need not outlive the call.
    const std::string frame = BuildFrameText(message);
    auto send = [this, sessionId, frame] {
        if (ServerSession* session = Find(sessionId)) Queue(*session, frame);
    };
    // A request handler runs on the loop, and sending at once keeps its frames in the order it
    // made them, ahead of whatever the loop does next.
    if (std::this_thread::get_id() == m_loopThread)
        send();
    else
        Post(send);
}

std::vector<ReceivedFrame> CGameServer::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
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

std::vector<CTableRoom::TableView> CGameServer::Tables() const
{
    std::vector<CTableRoom::TableView> tables;
    // The lambda writes to a local variable by reference, so OnLoop must not return before it has
    // run.
    OnLoop([&] {
        if (m_room) tables = m_room->Tables();
    });
    return tables;
}

ServerCounters CGameServer::Counters() const
{
    ServerCounters counters;
    OnLoop([&] {
        counters = m_counters;
        // Summed afresh for each call. Capacities are added, not sizes, because a buffer keeps its
        // memory after it has been emptied.
        counters.heldBytes = 0;
        for (const auto& [id, session] : m_sessions) {
            counters.heldBytes += session->cache.Text().capacity() + session->outbox.capacity() +
                                  session->writing.capacity() + session->head.capacity() +
                                  session->sinceLastFrame.capacity();
            for (const auto& [frame, wrapped] : session->frames)
                counters.heldBytes += frame.capacity();
        }
        for (const auto& [id, text] : m_held)
            counters.heldBytes += text.capacity();
    });
    // Locked only after OnLoop is done: the loop takes this mutex too, for example in Record, and
    // each could otherwise wait for the other.
    std::lock_guard lock(m_mutex);
    counters.recordedFrames = m_received.size();
    return counters;
}

bool CGameServer::WaitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so it gets one try even with a timeout of 0. It
    // runs on the caller's thread, which sleeps in between.
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Returns true when the mode was settled or at least one frame was completed, even one too long to
// keep. The frames are only queued here; HandleFrames deals with them.
bool CGameServer::TakeBytes(ServerSession& session, const char* data, std::size_t count)
{
    std::string_view bytes(data, count);
    bool completed = false;
    if (!session.modeKnown) {
        session.head.append(bytes);
        if (!DetectMode(session)) {
            if (session.head.size() > kMaxHead) Drop(session);
            return false;
        }
        completed = true;
        // The opening was refused, or the scripted tunnel answer was not a 200: nothing after it
        // is cut into frames, and the buffer's memory is given back.
        if (session.closing || session.ignoring) {
            std::string().swap(session.head);
            return true;
        }
        // What followed the mode's opening stays to be cut into frames.
        session.sinceLastFrame = session.mode == EServerMode::Post ? session.head : std::string();
        session.cache.Append(session.head.data(), session.head.size());
        std::string().swap(session.head);
    } else {
        if (session.ignoring) return false;
        session.cache.Append(bytes.data(), bytes.size());
        if (session.mode == EServerMode::Post) session.sinceLastFrame.append(bytes);
    }
    for (CReceiveCache::CutFrame& cut : session.cache.Cut()) {
        completed = true;
        // A frame that is too long still counts as completed, but it is not handled.
        if (cut.tooLong) continue;
        std::string& frame = cut.text;
        bool wrapped = false;
        if (session.mode == EServerMode::Post) {
            // Frames come out in stream order, so the first occurrence is this frame.
            const std::size_t at = session.sinceLastFrame.find(frame);
            const std::size_t before = at == std::string::npos ? session.sinceLastFrame.size() : at;
            // A frame counts as wrapped when a POST line stands between it and the frame before.
            // If one POST carries two frames, the first is wrapped and the second is not, because
            // the erase below has removed the line along with the first frame.
            wrapped = session.sinceLastFrame.rfind("POST ", before) != std::string::npos;
            session.sinceLastFrame.erase(0, at == std::string::npos ? session.sinceLastFrame.size() : at + frame.size());
        }
        session.frames.emplace_back(std::move(frame), wrapped);
    }
    session.cache.DropJunk();
    // What came since the last frame is only looked at for a POST line; like the cache, it gives
    // back what a burst made it grow.
    std::string& since = session.sinceLastFrame;
    // A stretch beyond kReceiveBytes is dropped whole, POST line included, so the frame that ends
    // it may count as unwrapped. HandleFrame uses that mark only for recorded traffic.
    if (since.size() > ServerSession::kReceiveBytes)
        std::string().swap(since);
    else if (since.capacity() > ServerSession::kKeptBytes && since.size() < ServerSession::kKeptBytes)
        since.shrink_to_fit();
    return completed;
}

// Returns false while more bytes are needed, and the caller keeps collecting them in session.head.
// True means the mode is settled, even if the connection is refused for it.
bool CGameServer::DetectMode(ServerSession& session)
{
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
        // Recorded before the refusal, so a refused attempt shows in ConnectionModes as well.
        record(EServerMode::Tunnel);
        if (session.head.rfind("CONNECT ", 0) != 0 || m_loopScript.refusedModes.count(EServerMode::Tunnel) != 0) {
            QueueRaw(session, "HTTP/1.1 403 Forbidden\r\nRetry-After: 200\r\n\r\n");
            CloseAfterFlush(session);
            return true;
        }
        if (!m_loopScript.tunnelAnswer.empty()) {
            QueueRaw(session, m_loopScript.tunnelAnswer);
            // A scripted answer other than a 200 means no tunnel was opened, so whatever the
            // device sends next is thrown away.
            session.ignoring = m_loopScript.tunnelAnswer.rfind("HTTP/1.1 200", 0) != 0;
        } else {
            QueueRaw(session, "HTTP/1.1 200 Connection established\r\n\r\n");
        }
        // Only the CONNECT request is removed; frames that arrived in the same read stay for
        // TakeBytes to cut.
        session.head.erase(0, end + 4);
        return true;
    }
    // Five bytes are the length of "POST " and enough to tell the two modes apart. The head is
    // left whole, since in Direct mode it already holds frame text.
    if (session.head.size() < 5) return false;
    const EServerMode mode = session.head.rfind("POST ", 0) == 0 ? EServerMode::Post : EServerMode::Direct;
    record(mode);
    if (m_loopScript.refusedModes.count(mode) != 0) CloseAfterFlush(session);
    return true;
}

void CGameServer::HandleFrames(ServerSession& session)
{
    // A refused login or a goodbye ends the session: whatever came after it in the same read is
    // never handled, and nothing is handled while a password check decides.
    while (!session.frames.empty() && !session.closing && !session.checking && !session.overCap) {
        // The frame is moved out before its place in the queue is destroyed.
        auto [frame, wrapped] = std::move(session.frames.front());
        session.frames.pop_front();
        HandleFrame(session, frame, wrapped);
    }
    // Frames that wait for a password check stay queued; the verdict takes them up again in
    // HandleLogin.
    if (session.closing || session.overCap) session.frames.clear();
}

void CGameServer::HandleFrame(ServerSession& session, const std::string& frame, bool wrappedInPost)
{
    ++m_counters.frames;
    // The most common frame by far takes the short way.
    if (frame == kKeepAliveFrame && !m_options.recordTraffic && m_loopScript.withheldTypes.empty()) {
        // Sent with Queue, not Answer, since a keep-alive is not counted as a request. The short
        // way is closed while traffic is recorded or types are withheld, because it would pass
        // both by.
        Queue(session, kKeepAliveFrame);
        return;
    }
    NetMessage message;
    // Text that cannot be parsed gets no answer, though it has been counted among the frames.
    if (!ParseFrame(message, frame)) return;
    const std::int32_t type = message.GetType();
    const bool isRequest = type != MSG_KEEP_ALIVE && type != MSG_SERVER_ERROR;
    // Recorded before the count goes up, so unansweredBefore leaves out this request: for a
    // session's first one it is 0.
    if (m_options.recordTraffic) Record(session, message, wrappedInPost);
    if (isRequest) {
        ++session.unanswered;
        m_maxUnanswered = std::max(m_maxUnanswered.load(), session.unanswered);
    }
    // A withheld request stays counted as unanswered, as nothing answers it later.
    if (m_loopScript.withheldTypes.count(type) != 0) return;

    switch (type) {
    case MSG_KEEP_ALIVE:
        Queue(session, kKeepAliveFrame);
        return;
    case MSG_SERVER_ERROR:
        CloseAfterFlush(session);  // The device said goodbye.
        return;
    case MSG_LOGIN:
        HandleLogin(session, message);
        return;
    default:
        break;
    }
    RequestHandler handler;
    {
        // The handler is copied under the lock and called outside it, so it may itself call
        // methods that take m_mutex.
        std::lock_guard lock(m_mutex);
        handler = m_handler;
    }
    if (handler && handler(*this, session.id, message)) {
        // The handler sends through SendFrame, which does not count requests off, so a request it
        // took is counted off here.
        --session.unanswered;
        return;
    }
    // Comes before the login tests because HandleRelay refuses a device that is not logged in with
    // a "no", while the last line here would tell it "yes".
    if (type == MSG_TO_SEAT || type == MSG_SEAT_DATA) {
        HandleRelay(session, message, frame.size());
        return;
    }
    if (session.IsLoggedIn() && AnswerDownload(session, message)) return;
    if (session.IsLoggedIn() && m_room->HandleRequest(session.id, session.name, m_loggedIn, message)) return;
    Answer(session, kStatusYesFrame);
}

void CGameServer::Record(const ServerSession& session, const NetMessage& message, bool wrappedInPost)
{
    ReceivedFrame received;
    received.session = session.id;
    received.mode = session.mode;
    received.type = message.GetType();
    for (std::uint32_t i = 0; i < message.ChunkCount(); ++i)
        received.chunks.push_back(message.ChunkText(i));
    received.unansweredBefore = session.unanswered;
    received.wrappedInPost = wrappedInPost;
    std::lock_guard lock(m_mutex);
    // The record is built before the lock is taken, so the loop holds the mutex only for the move.
    m_received.push_back(std::move(received));
}

// An empty user name means a guest, whose second field is then the identity it offers back instead
// of a password.
void CGameServer::HandleLogin(ServerSession& session, const NetMessage& login)
{
    const std::string user = UnscrambledLogin(login.ChunkText(0));
    std::string password = UnscrambledLogin(login.ChunkText(1));
    if (user.empty()) {
        // The place comes first, so a guest turned away uses up no new number.
        if (!TakePlace(session, m_admission->AdmitGuest(session.id), true)) return;
        const std::string identity = GuestIdentity(session, password);
        FinishLogin(session, identity, GuestName(identity), true);
        return;
    }
    // The check runs on a worker; the session reads and handles nothing until the verdict is in.
    std::weak_ptr<ServerSession> waiting = session.shared_from_this();
    auto onVerdict = [this, waiting, user](CPasswordChecker::EVerdict verdict) {
        // The verdict may come on a worker thread; everything that touches sessions is posted to
        // the loop.
        asio::post(m_network->io, [this, waiting, user, verdict] {
            const SessionPtr session = waiting.lock();
            if (!session || session->closing || session->overCap) return;
            session->checking = false;
            // Must come before AdmitPlayer: connections being checked are left out of the count
            // there, so this one would be overlooked and the cap passed by one.
            m_admission->Check(session->id, false);
            if (verdict != CPasswordChecker::EVerdict::Accepted) {
                RefuseLogin(*session, verdict == CPasswordChecker::EVerdict::TryLater);
                return;
            }
            // The account's older device goes first: its place is the one this login takes.
            SignOutElsewhere(*session, user);
            // Tells the admission whether a guest is at a table and when it was last read from. A
            // guest that cannot be found counts as just heard, which makes it the last choice
            // among equals.
            const auto guestState = [this](int id) {
                const ServerSession* guest = Find(id);
                return CConnectionAdmission::GuestState{m_room->IsAtTable(id),
                                                        guest != nullptr ? guest->lastRead : ServerSession::Clock::now()};
            };
            if (!TakePlace(*session, m_admission->AdmitPlayer(session->id, guestState), false)) return;
            FinishLogin(*session, user, user, false);
            // Takes up what arrived behind the login, then reading starts again.
            HandleFrames(*session);
            ReadNext(*session);
        });
    };
    if (m_passwords->Submit(session.address, user, std::move(password), std::move(onVerdict))) {
        // Setting this after Submit is early enough: even a verdict given at once is posted to
        // this same loop and runs only after this method has returned.
        session.checking = true;
        m_admission->Check(session.id, true);
    } else
        RefuseLogin(session, true);
}

void CGameServer::RefuseLogin(ServerSession& session, bool tryLater)
{
    // A wrong login is told so; one the checks have no room or time for, to try later. Either way
    // the connection ends.
    ++m_counters.refusedLogins;
    if (tryLater) ++m_counters.loginsToTryLater;
    // The answer is queued before the connection is told to close, so that it can still go out.
    Answer(session, tryLater ? kStatusNoFrame : MakeFrame(MSG_SERVER_ERROR, {CodeText(NetError::kWrongLogin)}));
    CloseAfterFlush(session);
}

// Carries out a verdict of AdmitGuest or AdmitPlayer, and must do so straight after it was given,
// while the ids and counts still hold. On false the login has been answered already, and the
// caller has nothing more to do.
bool CGameServer::TakePlace(ServerSession& session, const CConnectionAdmission::Verdict& verdict, bool guestLogin)
{
    using EAnswer = CConnectionAdmission::EAnswer;
    if (verdict.answer != EAnswer::Admit) {
        if (verdict.answer == EAnswer::NetworkFull)
            ++m_counters.refusedGuests;
        else
            ++(guestLogin ? m_counters.fullToGuests : m_counters.fullToPlayers);
        RefuseLogin(session, true);
        return false;
    }
    // These never logged in or are closing, so they are dropped without a word. Each id is looked
    // up afresh, as one drop may already have removed another session.
    for (const int id : verdict.leave)
        if (ServerSession* other = Find(id)) {
            ++m_counters.displacedAtCap;
            Drop(*other);
        }
    // A guest that makes room is told it lost its connection, which ends its game's connection
    // instead of bringing it straight back.
    for (const int id : verdict.displaced)
        if (ServerSession* guest = Find(id)) {
            ++m_counters.displacedGuests;
            Queue(*guest, kConnectionLostFrame);
            CloseAfterFlush(*guest);
        }
    return true;
}

void CGameServer::SignOutElsewhere(const ServerSession& session, const std::string& identity)
{
    // The same connection logging in again under its own name has no older device to sign out.
    if (identity == session.user) return;
    // Out of the walk over the sessions, since letting it go may close it at once.
    const auto older = std::find_if(m_sessions.begin(), m_sessions.end(), [&](const auto& entry) {
        const SessionPtr& other = entry.second;
        return other.get() != &session && !other->closing && other->user == identity;
    });
    // One match is enough, since each account login signs out the one before it. Sessions already
    // closing were passed over.
    if (older == m_sessions.end()) return;
    // A shared pointer keeps the session alive should closing take it out of m_sessions.
    const SessionPtr other = older->second;
    Queue(*other, MakeFrame(MSG_SERVER_ERROR, {CodeText(NetError::kSignedInElsewhere)}));
    CloseAfterFlush(*other);
}

void CGameServer::FinishLogin(ServerSession& session, const std::string& identity, const std::string& name, bool guest)
{
    // A repeated login on one connection is not counted twice, which matches the single step down
    // in Forget.
    if (!session.IsLoggedIn()) ++m_loggedIn;
    m_admission->LogIn(session.id, guest);
    session.user = identity;
    session.name = name;
    NetMessage reply(MSG_LOGIN, 2);
    reply.GetChunks().AddText("1");
    // A guest learns its identity here and can offer it back at its next login.
    reply.GetChunks().AddText(ScrambledLogin(identity).c_str());
    for (const std::string& field : m_updateOffer.LoginFields(m_options.latestBuild))
        reply.GetChunks().AddText(field.c_str());
    Answer(session, BuildFrameText(reply));
}

void CGameServer::HandleRelay(ServerSession& session, NetMessage& message, std::size_t frameBytes)
{
    // Only a logged-in device at a table speaks, only to its own table, within its relay budget,
    // and chats at a human pace. One that goes on past its budget is let go.
    const ServerLimits& limits = m_options.limits;
    const CRelayBudget::EVerdict verdict =
        session.IsLoggedIn() ? session.relays.Take(limits.relayBudget, frameBytes) : CRelayBudget::EVerdict::Refuse;
    if (verdict == CRelayBudget::EVerdict::Cut) {
        // A device that is cut off gets no answer to this frame.
        DropLater(session, &ServerCounters::cutRelayFlooders);
        return;
    }
    if (verdict == CRelayBudget::EVerdict::Refuse && session.IsLoggedIn()) ++m_counters.relaysOverBudget;
    const bool chat =
        message.GetType() == MSG_TO_SEAT && message.ChunkCount() > 1 && message.ChunkText(1) == CodeText(kSeatChat);
    // DeliverRelay sets this while m_room->Relay runs, so it is cleared just before and read just
    // after.
    m_heldBack = false;
    // The order matters: a chat line takes from the chat allowance only if the relay budget let it
    // through, and the room sees only what passed both.
    const bool relayed = verdict == CRelayBudget::EVerdict::Relay &&
                         (!chat || session.chat.Take(limits.chatLinesPerSecond, limits.chatBurst)) &&
                         m_room->Relay(session.id, message);
    // Held back from one receiver or from many, a frame costs its sender once more: a stalled
    // watcher (or many) cannot make a player's picture cost it more than twice.
    if (m_heldBack) session.relays.Charge(limits.relayBudget, frameBytes);
    if (!relayed) ++m_counters.refusedRelays;
    // A frame held back from some receiver does not turn the answer into a "no"; the sender only
    // pays for it.
    Answer(session, relayed ? kStatusYesFrame : kStatusNoFrame);
}

void CGameServer::DeliverRelay(int senderId, int receiverId, const NetMessage& message, bool fromPlayer)
{
    ServerSession* receiver = Find(receiverId);
    if (Find(senderId) == nullptr || receiver == nullptr) return;
    const ServerLimits& limits = m_options.limits;
    const std::string frame = BuildFrameText(message);
    // Only MSG_TO_SEAT carries a code in its second field; -1 stands for none.
    const long code = message.GetType() == MSG_TO_SEAT && message.ChunkCount() > 1 ? message.ChunkNumber(1) : -1;
    if (code == kSeatAvatarRequest || code == kSeatStateRequest) {
        const auto kind = code == kSeatAvatarRequest ? CAskLimit::EKind::Picture : CAskLimit::EKind::State;
        // The limit belongs to the receiver, whose budget the reply would use, so many askers
        // share one allowance.
        switch (receiver->asked.Admit(limits.asks, kind)) {
        case CAskLimit::EVerdict::Forward:
            break;
        case CAskLimit::EVerdict::Owe:
            // A later asker overwrites an earlier one. One name is enough, because the picture
            // goes to the whole table.
            receiver->owedAskFrom = static_cast<int>(message.ChunkNumber(0));
            return;
        case CAskLimit::EVerdict::Drop:
            return;
        }
    }
    // A receiver is never let go for what another device sent it: a frame it has no room for is
    // held back from it, and charged to its sender.
    if (!RelayFits(receiver->outbox.size() + receiver->writing.size(), frame.size(), fromPlayer, limits.outboxBytes)) {
        ++m_counters.relaysHeldBack;
        m_heldBack = true;
        return;
    }
    Queue(*receiver, frame);
}

void CGameServer::PayOwedAsks()
{
    for (const auto& [id, session] : m_sessions) {
        // Closing is tested first, so that a session on its way out does not use up its turn.
        // PayOwed clears the debt when it returns true, so the request goes out once.
        if (session->closing || !session->asked.PayOwed(m_options.limits.asks)) continue;
        Queue(*session, MakeFrame(MSG_TO_SEAT, {std::to_string(session->owedAskFrom), CodeText(kSeatAvatarRequest)}));
    }
}

std::string CGameServer::GuestIdentity(const ServerSession& session, const std::string& offered)
{
    // A guest offers back the identity it was given and keeps it, unless a device still online
    // holds it: guests are not checked, so a guessed identity must not take over another's name.
    const bool wellFormed = offered.rfind(kGuestPrefix, 0) == 0 && offered.size() > kGuestPrefix.size() &&
                            offered.size() <= kGuestPrefix.size() + kMaxGuestDigits &&
                            offered.find_first_not_of("0123456789", kGuestPrefix.size()) == std::string::npos;
    // With the prefix and one to nine digits, "GUEST_12" is kept if no other device holds it;
    // "GUEST_" alone or "GUEST_1x" gets a new number.
    if (wellFormed && !IsOnline(session, offered)) return offered;
    std::string identity;
    // A new number can already be in use, since a guest may have offered back one this run never
    // gave out, so the counter moves on until it finds a free one.
    do
        identity = std::string(kGuestPrefix) + std::to_string(m_nextGuest++);
    while (IsOnline(session, identity));
    return identity;
}

// "GUEST_12" becomes "Guest12". The identity must begin with the prefix, as those from
// GuestIdentity do.
std::string CGameServer::GuestName(const std::string& identity)
{
    // What the others see of a guest: "Guest" and its number, which keeps two guests apart at a
    // table and in its chat (the game shows its own guest's identity the same way).
    return "Guest" + identity.substr(kGuestPrefix.size());
}

bool CGameServer::IsOnline(const ServerSession& except, const std::string& identity) const
{
    // A closing session does not count, so a device that reconnects quickly gets its identity back
    // while its old connection is still flushing.
    for (const auto& [id, other] : m_sessions)
        if (other.get() != &except && !other->closing && other->user == identity) return true;
    return false;
}

bool CGameServer::AnswerDownload(ServerSession& session, const NetMessage& request)
{
    if (request.GetType() == MSG_UPDATE) {
        Answer(session, BuildFrameText(*m_updateOffer.Answer(request)));
        return true;
    }
    if (request.GetType() != MSG_PICTURE) return false;
    const auto frames = m_pictures.Answer(request);
    // Without frames the request is left to the caller, which offers it to the room next.
    if (frames.empty()) return false;
    // The first frame answers the request; the further pieces follow it.
    Answer(session, BuildFrameText(*frames.front()));
    for (std::size_t i = 1; i < frames.size(); ++i)
        Queue(session, BuildFrameText(*frames[i]));
    return true;
}

// To be called once for each request, since it lowers the count. While answers are held the count
// stays up, and ReleaseHeldAnswers lowers it when they go out.
void CGameServer::Answer(ServerSession& session, const std::string& frame)
{
    if (m_loopScript.holdAnswers) {
        m_held.emplace_back(session.id, frame);
        return;
    }
    Queue(session, frame);
    --session.unanswered;
}

void CGameServer::Queue(ServerSession& session, const std::string& text)
{
    // In Post mode each frame travels as an HTTP response of its own, even when no request is
    // open, with its length in bytes.
    if (session.mode == EServerMode::Post)
        QueueRaw(session, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) +
                              "\r\n\r\n" + text);
    else
        QueueRaw(session, text);
}

// The pointer is good only while the session stays in m_sessions, so ids are kept across steps and
// looked up again. An unknown id gives null.
ServerSession* CGameServer::Find(int id) const
{
    const auto found = m_sessions.find(id);
    return found == m_sessions.end() ? nullptr : found->second.get();
}

void CGameServer::Forget(ServerSession& session)
{
    if (session.IsLoggedIn()) --m_loggedIn;
    // Marked as leaving, not forgotten: the connection still counts against the cap, but it is the
    // first to go when room is needed.
    m_admission->Leave(session.id);
    m_room->Forget(session.id);
    // Held answers of this session go too, so they do not pile up for a device that is no longer
    // there.
    std::erase_if(m_held, [&session](const auto& held) { return held.first == session.id; });
    std::lock_guard lock(m_mutex);
    std::erase(m_sessionIds, session.id);
}
