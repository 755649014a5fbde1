// The server side of the game protocol, for loopback play and tests: listens on a loopback port for
// direct frames and HTTP POST requests and on a second port for HTTP CONNECT tunnels; answers
// logins (guests and registered accounts), keep-alives, disconnects and requests; relays seat
// messages and multi-part transfers between the devices of a table.
//
// One loop thread serves every connection without ever waiting for one: reads and writes are
// asynchronous, each device's unsent answers are capped, and a device that does not read them in
// time, stays silent too long or floods it is let go. Password checks run on worker threads.
#pragma once

#include "tools/kuvo-server/account_book.h"
#include "tools/kuvo-server/ask_limit.h"
#include "tools/kuvo-server/connection_admission.h"
#include "tools/kuvo-server/login_queue.h"
#include "tools/kuvo-server/picture_shelf.h"
#include "tools/kuvo-server/relay_budget.h"
#include "tools/kuvo-server/server_script.h"
#include "tools/kuvo-server/table_room.h"
#include "tools/kuvo-server/update_offer.h"
#include "transport/model/net_message.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

class CPasswordChecker;
struct ServerNetwork;
struct ServerSession;

// How much one device may ask of the server before it is slowed down or let go.
struct ServerLimits {
    // Connections served at once. At the cap nobody logged in is pushed out by a guest: a guest
    // login is told to try later when connections that never logged in cannot make room, and only
    // a registered player's login takes the place of a guest (an idle one, neither seated nor
    // watching); see CConnectionAdmission. The cap stays below the process's descriptor limit by
    // the reserve, which also holds the connections waiting beyond the cap for their login.
    int maxConnections = 20000;
    int descriptorReserve = 64;
    // New connections taken beyond the cap (at most half the reserve) until their login decides;
    // once these are taken too, the one waiting longest without a login goes for a new one.
    int waitingBeyondCap = 32;
    // The server does not start when the descriptor limit leaves room for fewer connections than
    // this (and than maxConnections).
    int fewestConnections = 100;
    // Guests need no password, so one network could otherwise fill the server with them: beyond
    // this many from one network (an IPv4 /24, an IPv6 /64) a guest login is told to try later.
    // 0: a quarter of the cap, but at least 32 (players behind one router, all of one machine's
    // devices, still fit).
    int guestsPerNetwork = 0;
    // Places no guest takes, so that registered players still come in when every guest of a full
    // server sits at a table or watches one (those are never made to go). -1: a sixteenth of the cap.
    int placesForPlayers = -1;
    int idleTimeoutMs = 180000;          // Silence (a half-sent frame included) that ends a connection;
                                         // a device sends a keep-alive after a minute of its own silence.
    // A request head (an HTTP CONNECT or POST head) or a frame must be complete this long after
    // its first byte, however steadily its bytes come.
    int requestDeadlineMs = 10000;
    int writeTimeoutMs = 10000;          // Longest a device may leave written answers unread.
    std::size_t outboxBytes = 256 * 1024;  // Unsent bytes a device may have waiting.
    int passwordWorkers = 0;             // Threads checking passwords; 0: half the processors, at least 2.
    CLoginQueue::Limits passwordQueue;   // Checks waiting for a worker; see CLoginQueue.
    int chatLinesPerSecond = 5;          // Chat lines beyond this rate are refused...
    int chatBurst = 20;                  // ...once this many have come at once.
    // Everything a device has relayed to its table (chat, seat messages and seat data), and how
    // often others may ask it for its picture or the table's state; see CRelayBudget, RelayFits
    // and CAskLimit.
    CRelayBudget::Limits relayBudget;
    CAskLimit::Limits asks;
    int acceptRetryMs = 100;             // Pause in accepting after running out of descriptors.
};

struct GameServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;        // 0 picks a free port.
    std::uint16_t tunnelPort = 0;
    std::string accountsPath;      // Empty: guests only (plus accounts added by code).
    int latestBuild = 43;          // Announced in the login reply.
    std::string updateFile;        // Host path of an installation file to offer; empty: none.
    std::string updateKeyFile;     // Signing key file: the update file is offered signed with it.
    bool announceUpdateDigest = false;  // The login reply adds the offered file's SHA-256.
    int updateBuild = 44;          // The offered file's build (announced as the latest build).
    int minimumBuild = 0;          // Older builds must update to play online.
    std::string pictureFolder;     // Host folder of the avatar pictures handed out; empty: none.
    ServerLimits limits;
    // Tests only: every received frame and connection mode is kept for Received() and
    // ConnectionModes(), a record that grows with the traffic.
    bool recordTraffic = false;
};

struct ReceivedFrame {
    int session = 0;
    EServerMode mode = EServerMode::Direct;
    std::int32_t type = 0;
    std::vector<std::string> chunks;
    int unansweredBefore = 0;  // Requests of this session still unanswered when it arrived.
    bool wrappedInPost = false;  // An HTTP POST request line came in front of it.
};

// What the server has done so far, counted on the loop thread.
struct ServerCounters {
    std::uint64_t frames = 0;           // Frames handled.
    std::uint64_t acceptFailures = 0;   // Accepts that failed (descriptors ran out, for one).
    std::uint64_t refusedConnections = 0;  // Over the connection cap.
    std::uint64_t droppedSlowReaders = 0;  // Outbox over its cap or unread past the write time-out.
    std::uint64_t droppedIdle = 0;
    std::uint64_t droppedUnfinished = 0;  // A request head or frame not complete by its deadline.
    std::uint64_t displacedAtCap = 0;     // Never logged in, let go to make room at the cap.
    std::uint64_t displacedGuests = 0;    // Idle guests let go for a registered player at the cap.
    std::uint64_t refusedGuests = 0;      // Guest logins beyond their network's share.
    std::uint64_t fullToGuests = 0;       // Guest logins told to try later at a full server.
    std::uint64_t fullToPlayers = 0;      // Registered logins told to try later: no guest could go.
    std::uint64_t refusedRelays = 0;
    std::uint64_t relaysOverBudget = 0;   // Refused: the sender had spent its relay budget.
    std::uint64_t relaysHeldBack = 0;     // Not queued for a receiver that had no room for them.
    std::uint64_t cutRelayFlooders = 0;   // Let go for going on past their relay budget.
    std::uint64_t refusedLogins = 0;    // Wrong, or told to try later.
    std::uint64_t loginsToTryLater = 0;  // No place in the password checks' queue, or waited too long.
    std::size_t heldBytes = 0;          // Bytes the connections hold now: partial frames and outboxes.
    std::size_t recordedFrames = 0;
};

class CGameServer {
public:
    // Tests: answers a request (a seat message or seat data included) before the server does;
    // returns false to let the server handle it.
    using RequestHandler = std::function<bool(CGameServer& server, int session, const NetMessage& request)>;

    CGameServer();
    ~CGameServer();
    CGameServer(const CGameServer&) = delete;
    CGameServer& operator=(const CGameServer&) = delete;

    bool Start(const GameServerOptions& options);
    void Stop();
    std::uint16_t Port() const { return m_port; }
    std::uint16_t TunnelPort() const { return m_tunnelPort; }
    // The connections served at once: maxConnections, or fewer when the descriptor limit (0: none)
    // leaves room for fewer. Set by Start.
    int ConnectionCap() const { return m_connectionCap; }
    unsigned long long DescriptorLimit() const { return m_descriptorLimit; }
    int PasswordWorkers() const;
    CAccountBook& Accounts() { return m_accounts; }  // Before Start.
    void SetRequestHandler(RequestHandler handler);

    // Scripting.
    void SetScript(const ServerScript& script);
    void ReleaseHeldAnswers();
    void DropConnections();
    void InjectRaw(int session, const std::string& bytes);
    // Queues a frame to a session (answers and relays use this too; call from the handler).
    void SendFrame(int session, const NetMessage& message);

    // Observation, safe from any thread. Received and ConnectionModes stay empty unless the
    // options ask to record the traffic.
    std::vector<ReceivedFrame> Received() const;
    std::vector<EServerMode> ConnectionModes() const;
    int MaxUnanswered() const { return m_maxUnanswered; }
    int LoggedInCount() const { return m_loggedIn; }
    std::vector<CTableRoom::TableView> Tables() const;
    std::vector<int> Sessions() const;
    ServerCounters Counters() const;
    // Polls pred every millisecond until it holds or timeoutMs passes.
    static bool WaitUntil(const std::function<bool()>& pred, int timeoutMs);

private:
    using SessionPtr = std::shared_ptr<ServerSession>;

    // Network (game_server_network.cpp).
    bool Listen();
    void AcceptNext(bool tunnelPort);
    void OnAccepted(bool tunnelPort, const std::error_code& error, const SessionPtr& session);
    // Makes room for a new connection at the door; false when no connection may go.
    bool MakeRoom();
    // Starts or ends the clock of the request head or frame that is not yet complete.
    void NoteUnfinished(ServerSession& session, bool completedOne);
    void ReadNext(ServerSession& session);
    void OnReadable(ServerSession& session);
    void QueueRaw(ServerSession& session, const std::string& text);
    void WriteNext(ServerSession& session);
    // Handles nothing more, writes what is queued, then closes.
    void CloseAfterFlush(ServerSession& session);
    void Shutdown(ServerSession& session);
    // Closes at once, whatever is still queued.
    void Drop(ServerSession& session);
    // Drops a device (whose outbox passed its cap, or that flooded its table) once the handler at
    // work returns, counted in the given counter: a send never changes the sessions or the tables
    // under its caller.
    void DropLater(ServerSession& session, std::uint64_t ServerCounters::*counter);
    void Close(ServerSession& session);
    void ScheduleSweep();
    void Sweep();
    // Runs work on the loop thread and waits for it (at once when not running or on the loop).
    void OnLoop(const std::function<void()>& work) const;
    void Post(std::function<void()> work);

    // Protocol (game_server.cpp).
    // True when a request head or at least one frame was completed.
    bool TakeBytes(ServerSession& session, const char* data, std::size_t count);
    bool DetectMode(ServerSession& session);
    void HandleFrames(ServerSession& session);
    void HandleFrame(ServerSession& session, const std::string& frame, bool wrappedInPost);
    void Record(const ServerSession& session, const NetMessage& message, bool wrappedInPost);
    void HandleLogin(ServerSession& session, const NetMessage& login);
    // Lets go whom the verdict names, or tells the session to try later; true when it takes its place.
    bool TakePlace(ServerSession& session, const CConnectionAdmission::Verdict& verdict, bool guestLogin);
    // The same account signed in again: its older device is told and let go.
    void SignOutElsewhere(const ServerSession& session, const std::string& identity);
    void FinishLogin(ServerSession& session, const std::string& identity, const std::string& name, bool guest);
    void RefuseLogin(ServerSession& session, bool tryLater);
    void HandleRelay(ServerSession& session, NetMessage& message, std::size_t frameBytes);
    // Queues a frame relayed from one device of a table to another, if the receiver has room for
    // it and the kind of request allows.
    void DeliverRelay(int sender, int receiver, const NetMessage& message, bool fromPlayer);
    void PayOwedAsks();
    void Answer(ServerSession& session, const std::string& frame);
    void Queue(ServerSession& session, const std::string& text);
    // Picture and update requests of a logged-in session; false when they are not such.
    bool AnswerDownload(ServerSession& session, const NetMessage& request);
    std::string GuestIdentity(const ServerSession& session, const std::string& offered);
    static std::string GuestName(const std::string& identity);
    bool IsOnline(const ServerSession& except, const std::string& identity) const;
    ServerSession* Find(int id) const;
    // The session no longer counts: it leaves its table and the logged-in count.
    void Forget(ServerSession& session);

    GameServerOptions m_options;
    CAccountBook m_accounts;
    std::uint16_t m_port = 0;
    std::uint16_t m_tunnelPort = 0;
    int m_connectionCap = 0;  // The limit's cap, lowered to fit the descriptors.
    unsigned long long m_descriptorLimit = 0;
    std::unique_ptr<ServerNetwork> m_network;        // The loop's context, listeners and timers.
    std::unique_ptr<CPasswordChecker> m_passwords;   // Destroyed before the network.
    std::thread m_thread;
    std::atomic<std::thread::id> m_loopThread;  // Read by callers on any thread.

    // Loop thread only.
    std::map<int, SessionPtr> m_sessions;
    int m_nextSession = 1;
    int m_nextGuest = 1;
    std::unique_ptr<CConnectionAdmission> m_admission;
    std::vector<std::pair<int, std::string>> m_held;  // Held answers.
    bool m_heldBack = false;  // The relay at work was held back from a receiver without room.
    std::unique_ptr<CTableRoom> m_room;
    CUpdateOffer m_updateOffer;                        // Read at Start.
    CPictureShelf m_pictures;
    ServerCounters m_counters;
    ServerScript m_loopScript;  // The loop's copy of m_script.

    mutable std::mutex m_mutex;  // Guards everything below.
    ServerScript m_script;
    RequestHandler m_handler;
    std::vector<ReceivedFrame> m_received;
    std::vector<EServerMode> m_modes;
    std::vector<int> m_sessionIds;
    std::atomic<int> m_maxUnanswered = 0;
    std::atomic<int> m_loggedIn = 0;
};
