// The server side of the game protocol, for loopback play and tests: listens on a loopback port for
// direct frames and HTTP POST requests and on a second port for HTTP CONNECT tunnels; answers
// logins (guests and registered accounts), keep-alives, disconnects and requests; relays seat
// messages and multi-part transfers between the devices. One thread serves every connection.
#pragma once

#include "platform/net.h"
#include "tools/kuvo-server/account_book.h"
#include "tools/kuvo-server/picture_shelf.h"
#include "tools/kuvo-server/server_script.h"
#include "tools/kuvo-server/table_room.h"
#include "tools/kuvo-server/update_offer.h"
#include "transport/model/net_message.h"
#include "transport/protocol/receive_cache.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

class CGameServer {
public:
    // Answers a request the protocol core does not know; returns false to fall back to the
    // default acknowledgement (type 7, "1").
    using RequestHandler = std::function<bool(CGameServer& server, int session, const NetMessage& request)>;

    CGameServer() = default;
    ~CGameServer() { Stop(); }
    CGameServer(const CGameServer&) = delete;
    CGameServer& operator=(const CGameServer&) = delete;

    bool Start(const GameServerOptions& options);
    void Stop();
    std::uint16_t Port() const { return m_port; }
    std::uint16_t TunnelPort() const { return m_tunnelPort; }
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
    // The tables as the loop thread last left them.
    std::vector<CTableRoom::TableView> Tables() const;
    std::vector<int> Sessions() const;
    // Polls pred every millisecond until it holds or timeoutMs passes.
    static bool WaitUntil(const std::function<bool()>& pred, int timeoutMs);

private:
    struct Session {
        int id = 0;
        CTcpSocket socket;
        bool onTunnelPort = false;
        bool modeKnown = false;
        EServerMode mode = EServerMode::Direct;
        std::string head;  // Bytes read before the mode was known.
        std::string sinceLastFrame;  // POST sessions: what came after the last frame cut.
        CReceiveCache cache{1 << 16, 2500};
        std::string outbox;
        int unanswered = 0;
        bool closing = false;
        bool ignoring = false;  // A tunnel that was not opened: its data goes nowhere.
        std::string user;  // Account name or guest identity once logged in.
        std::string name;  // What other devices see: the account name, or "Guest" and a number.
    };

    void Loop();
    void RunCommands();
    void Accept(CTcpSocket& listener, bool tunnelPort);
    void ReadFrom(Session& session);
    bool DetectMode(Session& session);
    void HandleFrame(Session& session, const std::string& frame, bool wrappedInPost);
    void HandleLogin(Session& session, const NetMessage& login);
    void Answer(Session& session, const std::string& frame);
    // Picture and update requests of a logged-in session; false when they are not such.
    bool AnswerDownload(Session& session, const NetMessage& request);
    std::string GuestIdentity(const Session& session, const std::string& offered);
    static std::string GuestName(const std::string& identity);
    bool IsOnline(const Session& except, const std::string& identity) const;
    void PublishTables();
    void Queue(Session& session, const std::string& text);
    void Flush(Session& session);
    void CloseSession(int id);
    Session* Find(int id);
    void Post(std::function<void()> command);

    GameServerOptions m_options;
    CAccountBook m_accounts;
    CTcpSocket m_listener;
    CTcpSocket m_tunnelListener;
    std::uint16_t m_port = 0;
    std::uint16_t m_tunnelPort = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    CNetEvent m_wake;

    std::map<int, std::unique_ptr<Session>> m_sessions;  // Loop thread only.
    int m_nextSession = 1;
    int m_nextGuest = 1;
    std::vector<std::pair<int, std::string>> m_held;  // Held answers (loop thread only).
    std::unique_ptr<CTableRoom> m_room;                // Loop thread only.
    CUpdateOffer m_updateOffer;                        // Read at Start.
    CPictureShelf m_pictures;

    mutable std::mutex m_mutex;  // Guards everything below.
    ServerScript m_script;
    RequestHandler m_handler;
    std::deque<std::function<void()>> m_commands;
    std::vector<ReceivedFrame> m_received;
    std::vector<EServerMode> m_modes;
    std::vector<int> m_sessionIds;
    std::atomic<int> m_maxUnanswered = 0;
    std::atomic<int> m_loggedIn = 0;
    std::vector<CTableRoom::TableView> m_tables;
};
