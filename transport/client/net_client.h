// The network client: brings up the data connection, opens a TCP connection directly, through an
// HTTP CONNECT tunnel or as HTTP POST requests, logs in, keeps one request in flight at a time,
// keeps the connection alive and reconnects through four configured addresses up to a limit.
//
// Threads: the control thread (events, connection manager, reconnection, time-outs), the socket
// thread (owns the socket: connects, receives, dispatches) and the sender thread (stop-and-wait).
// The game's thread calls the INetClient operations; the net handler is called on the socket and
// control threads. Close waits for the three threads and must be called from the game's thread.
#pragma once

#include "platform/conn_manager.h"
#include "platform/net.h"
#include "transport/client/net_client_interface.h"
#include "transport/client/net_message_queue.h"
#include "transport/protocol/piece_store.h"
#include "transport/protocol/receive_cache.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

enum { CONNTYPE_DIRECT = 0, CONNTYPE_TUNNEL = 1, CONNTYPE_HTTPPOST = 2 };

class CNetClient : public INetClient {
public:
    enum enConnectionState { CS_DISCONNECTED = 0, CS_CONNECTED = 1, CS_LOGGEDIN = 3, CS_CLOSED = 4 };
    enum class EReconnectLevel { Socket, ConnectionManager };

    CNetClient();
    ~CNetClient() override;
    CNetClient(const CNetClient&) = delete;
    CNetClient& operator=(const CNetClient&) = delete;

    bool Open(NetClientParams& params) override;
    enNETTYPE GetNetworkType() override;
    bool Login(const char* userName, const char* password, const char* third, unsigned number, const char* fifth,
               const char* sixth) override;
    unsigned Send(const NetMessage* message) override;
    bool Close(bool flush) override;
    void SetNetHandler(NetHandler handler) override;

    // The login scrambling, in place over length bytes.
    static void Encode(char* text, int length);
    static void Decode(char* text, int length);
    // True for the connected states 0x10 and 0x81; traces a text per status when asked.
    static bool CheckConnManagerStatus(unsigned long status, bool trace);

    // Settings and seams for local play and tests; call before Open.
    void SetSettings(const NetClientSettings& settings) { m_settings = settings; }
    const NetClientSettings& Settings() const { return m_settings; }
    void SetConnectionManager(std::shared_ptr<IConnectionManager> manager) { m_connectionManager = std::move(manager); }
    void SetNetworkTypeSource(std::function<enNETTYPE()> source) { m_networkTypeSource = std::move(source); }
    void SetNetHandlerFunction(std::function<bool(NetPackage*)> handler);
    // Told of every connection attempt: the host entry (0 to 3) and the transport mode.
    void SetAttemptObserver(std::function<void(int hostIndex, int mode)> observer) { m_attemptObserver = std::move(observer); }
    // Told each time the sender takes a wake-up, before it looks at the connection: a test holds it
    // there, as a loaded machine may.
    void SetSenderWakeObserver(std::function<void()> observer) { m_senderWakeObserver = std::move(observer); }

    enConnectionState GetConnectionState() const { return static_cast<enConnectionState>(m_state.load()); }
    int GetReconCount() const { return m_reconCount; }
    int GetConnType() const { return m_connType; }
    int GetLastGoodConnType() const { return m_lastGoodConnType; }
    std::uint64_t BytesSent() const { return m_bytesSent; }
    std::uint64_t BytesReceived() const { return m_bytesReceived; }

private:
    // One socket of the connection. The socket thread owns the slot; a writer holds a reference
    // during a write, so the descriptor is closed only when both are done with it.
    struct SocketSlot {
        CTcpSocket socket;
        std::atomic<bool> failed = false;   // An error was reported for it; later ones are not.
        std::atomic<bool> connecting = true;
    };

    // Lifecycle and the game's operations.
    bool CreateWorkers();
    void StopWorkers();
    void SetConnectionState(enConnectionState state);
    void IncreaseReconCount() { ++m_reconCount; }
    void ZeroReconCount() { m_reconCount = 0; }
    void CallHandler(NetPackage& package);
    bool PackageAndSetToOutputQueue(const NetMessage& message);
    bool FitsOnWire(const NetMessage& message) const;
    void QueueForSending(NetMessage* message);
    // Takes one of the attempts owed to messages queued past the limit; false when none is owed.
    bool TakeOwedAttempt();

    // Control thread.
    void MainThread();
    void ServeConnectionManager();
    void OnTick();
    bool Connect();
    void AutoConnect();
    bool BrowseInet();
    void ReConnect(int delayMs, EReconnectLevel level);
    bool GetNextHostName();
    void ShutDown();
    // Lets the connection up now go (saying goodbye when logged in) and opens a new one.
    void RenewConnection();
    void SendKeepAlive();
    void SendDisconnect();
    bool SleepUnlessExit(int delayMs);
    std::string CurrentHost() const;

    // Socket thread.
    void NetEventThread();
    void RunSocketCommands();
    bool CallOnSocketThread(std::function<void()> command);
    void OnSocketConnected();
    void DropSocket();
    int ReadData();
    void GetSockError(bool reconnect, int code);
    void ReportSocketFailure(const std::shared_ptr<SocketSlot>& slot, int code);

    // Sender thread and the data path.
    void SendDataThread();
    // Returns the priority of the queued message written (0 for the login or the tunnel request,
    // or when there was nothing to send), -1 when the write failed; wrote tells whether a write
    // was attempted.
    int SendData(bool* wrote);
    bool SendSocket(const std::string& text, std::int32_t messageType);
    std::string WrapForTransport(const std::string& frame, bool* isTunnelRequest) const;
    void SetToCacheBuf(const char* block, std::size_t count);
    void DispatchInput();
    void Dispatch(NetMessage& message);
    void OnLoginReply(NetMessage& message);
    void UnPackageAndSetToInputQueue(const NetMessage& message);
    // Completes the request in flight as refused (error 7), unless it has its answer already.
    void RefuseRequestInFlight(const char* why);
    // Whether an answer of this type may be the answer of the request in flight.
    bool AnswersRequestInFlight(std::int32_t answerType) const;
    // Packages for the handler: an error record (7 attaches a copy of the request in flight) or an
    // information record (1 attaches a copy of the request in flight).
    std::unique_ptr<NetPackage> SetError(std::int32_t code);
    std::unique_ptr<NetPackage> SetInformation(std::int32_t code, std::int32_t first, std::int32_t second);
    void Respond()
    {
        {
            std::lock_guard lock(m_flightMutex);
            m_inFlightAnswered = true;
        }
        m_responseEvent.Set();
    }
    void WakeSenderForQueue();
    std::uint64_t Now() const;

    NetClientSettings m_settings;
    NetClientParams m_params;
    std::shared_ptr<IConnectionManager> m_connectionManager;
    std::function<enNETTYPE()> m_networkTypeSource;
    std::function<void(int, int)> m_attemptObserver;
    std::function<void()> m_senderWakeObserver;

    // Control wait list, in its order, and the other events.
    CNetEvent m_connectEvent;
    CNetEvent m_closeEvent;  // Nothing signals it; kept in the wait list's order.
    CNetEvent m_reconnectEvent;
    CNetEvent m_exitEvent;
    CNetEvent m_autoConnectEvent;
    CNetEvent m_disconnectSentEvent;
    CNetEvent m_responseEvent;
    CNetEvent m_senderStopEvent;
    CNetEvent m_killEvent;
    CNetEvent m_socketCommandEvent;
    CNetSemaphore m_sendSemaphore{65536};

    std::thread m_controlThread;
    std::thread m_socketThread;
    std::thread m_senderThread;

    std::atomic<int> m_state = CS_DISCONNECTED;
    std::atomic<unsigned> m_callCounter = 0;
    mutable std::mutex m_loginMutex;  // Guards m_keptLogin.
    std::unique_ptr<NetMessage> m_keptLogin;
    mutable std::mutex m_flightMutex;  // Guards m_requestInFlight.
    std::unique_ptr<NetMessage> m_requestInFlight;  // A copy of the message last framed.
    bool m_inFlightAnswered = false;  // Its answer has come.
    const NetMessage* m_inFlightQueued = nullptr;   // The send queue's entry for it (sender thread only).
    std::atomic<int> m_reconCount = 0;
    std::atomic<int> m_reconLimit = 5;
    // Messages the game queued while offline past the reconnect limit, each owed one more connection
    // attempt. The sender's wake-ups alone cannot tell them: a connection that has gone again by the
    // time the sender wakes leaves a wake-up too.
    std::atomic<int> m_attemptsOwed = 0;
    std::shared_ptr<IConnMgrConnection> m_connection;  // Control thread only (and Close after it ended).
    std::atomic<bool> m_waitingForAnswer = false;
    std::atomic<int> m_lastGoodConnType = -1;
    std::atomic<int> m_connType = -1;
    std::atomic<bool> m_connecting = false;
    std::atomic<bool> m_tunnelEstablished = false;
    std::atomic<std::uint64_t> m_lastSendTick = 0;
    std::atomic<std::uint64_t> m_lastReceiveTick = 0;
    std::atomic<bool> m_socketConnected = false;
    std::atomic<bool> m_socketLoggedIn = false;  // This socket's login was answered.
    std::atomic<int> m_attemptCount = 0;
    int m_hostIndex = 0;  // Control thread only.
    mutable std::mutex m_hostMutex;  // Guards m_currentHost.
    std::string m_currentHost;
    std::atomic<bool> m_firstLoginReplyPending = false;
    std::atomic<bool> m_newConnectionWanted = false;  // Login came while a socket was up.
    std::atomic<std::uint64_t> m_bytesSent = 0;
    std::atomic<std::uint64_t> m_bytesReceived = 0;
    std::atomic<bool> m_keepAlivePending = false;
    std::atomic<bool> m_controlExit = false;
    std::mutex m_handlerMutex;  // Guards m_handler.
    std::function<bool(NetPackage*)> m_handler;
    std::atomic<bool> m_opened = false;

    CNetMessageQueue m_sendQueue;
    CNetMessageQueue m_inputQueue;
    std::mutex m_pieceMutex;  // Guards m_pieceStore.
    CPieceStore m_pieceStore;
    CReceiveCache m_cache;  // Socket thread only.

    // The socket: replaced and dropped only by the socket thread, under m_socketMutex.
    std::mutex m_socketMutex;
    std::shared_ptr<SocketSlot> m_socket;
    std::mutex m_writeMutex;  // One write at a time, whichever thread writes.

    // Commands the control thread runs on the socket thread, which parks between events.
    std::mutex m_commandMutex;  // Guards the three below.
    std::condition_variable m_commandDone;
    std::deque<std::function<void()>> m_commands;
    std::uint64_t m_commandsQueued = 0;
    std::uint64_t m_commandsRun = 0;
    bool m_socketThreadRunning = false;
};
