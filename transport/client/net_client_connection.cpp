// The control thread and the socket thread: connection manager, connecting, reconnecting through
// the four address entries and the three transport modes, keep-alives and time-outs.
#include "transport/client/net_client.h"

#include "platform/web_request.h"
#include "transport/client/net_trace.h"
#include "transport/model/net_error.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>

namespace {

enum EControlEvent { kConnect, kClose, kReconnect, kExit, kConnectionManager, kAutoConnect, kControlEventCount };

}  // namespace

void CNetClient::MainThread()
{
    while (!m_controlExit) {
        NetWaitItem items[kControlEventCount] = {
            {m_connectEvent.Fd(), EWaitFor::Read},
            {m_closeEvent.Fd(), EWaitFor::Read},
            {m_reconnectEvent.Fd(), EWaitFor::Read},
            {m_exitEvent.Fd(), EWaitFor::Read},
            {m_connection != nullptr ? m_connection->StatusEvent().Fd() : -1, EWaitFor::Read},
            {m_autoConnectEvent.Fd(), EWaitFor::Read},
        };
        const int served = KtWaitAny(items, m_settings.tickMs);
        switch (served) {
        case kConnect:
            m_connectEvent.Reset();
            Connect();
            break;
        case kClose:
            m_closeEvent.Reset();
            break;
        case kReconnect:
            m_reconnectEvent.Reset();
            ReConnect(m_settings.socketReconnectDelayMs, EReconnectLevel::Socket);
            break;
        case kExit:
            m_controlExit = true;
            break;
        case kConnectionManager:
            m_connection->StatusEvent().Reset();
            ServeConnectionManager();
            break;
        case kAutoConnect:
            m_autoConnectEvent.Reset();
            AutoConnect();
            break;
        case kWaitTimedOut:
            if (!m_connecting) OnTick();
            break;
        default:
            NetClientTrace("MainThread: waiting failed: %s", std::strerror(errno));
            SleepUnlessExit(m_settings.socketReconnectDelayMs);
            break;
        }
    }
}

void CNetClient::ServeConnectionManager()
{
    const DWORD status = m_connection->Status();
    CheckConnManagerStatus(status, true);
    if ((status & CONNMGR_STATUS_DISCONNECTED_BIT) != 0) {
        if (m_state != CS_CLOSED) {
            SetConnectionState(CS_DISCONNECTED);
            ReConnect(m_params.reconnectDelayMs, EReconnectLevel::ConnectionManager);
        }
        return;
    }
    if (status != CONNMGR_STATUS_CONNECTED) return;  // Waiting, or a status with nothing to do.

    m_connecting = false;
    if (GetNetworkType() == NETTYPE_CELLULAR) BrowseInet();
    if (!m_socketConnected) {
        Connect();
        return;
    }
    if (m_newConnectionWanted.exchange(false)) {
        RenewConnection();
        return;
    }
    // The data link came back under a socket that stayed up: the working mode stays, and the
    // client counts as logged in only if this socket's login was answered.
    ZeroReconCount();
    if (m_socketLoggedIn) SetConnectionState(CS_LOGGEDIN);
    const long pending = m_sendQueue.GetCount() - m_sendSemaphore.Count();
    if (pending < 1)
        SendKeepAlive();
    else
        m_sendSemaphore.Release(pending);
}

void CNetClient::OnTick()
{
    if (m_connection != nullptr) {
        const DWORD status = m_connection->Status();
        if ((status & CONNMGR_STATUS_DISCONNECTED_BIT) != 0 && m_state != CS_CLOSED) {
            SetConnectionState(CS_DISCONNECTED);
            ReConnect(m_settings.socketReconnectDelayMs, EReconnectLevel::ConnectionManager);
            return;
        }
    }
    const std::uint64_t now = Now();
    const int state = m_state;
    const bool online = state == CS_CONNECTED || state == CS_LOGGEDIN;
    if (now - m_lastSendTick >= static_cast<std::uint64_t>(m_settings.responseTimeoutMs) && m_waitingForAnswer && online) {
        if (!m_keepAlivePending)
            SendKeepAlive();
        else
            ReConnect(m_settings.socketReconnectDelayMs, EReconnectLevel::Socket);
        return;
    }
    if (now - m_lastReceiveTick >= static_cast<std::uint64_t>(m_settings.idleKeepAliveMs) && !m_waitingForAnswer &&
        state == CS_LOGGEDIN)
        SendKeepAlive();
}

bool CNetClient::Connect()
{
    if (m_state == CS_CLOSED) return false;
    if (m_connType == -1) m_connType = CONNTYPE_DIRECT;
    const int mode = m_connType;
    const std::string host = CurrentHost();
    if (m_attemptObserver) m_attemptObserver(m_hostIndex, mode);
    const int port = mode == CONNTYPE_TUNNEL ? m_settings.tunnelPort : m_settings.serverPort;

    int error = 0;
    const std::optional<sockaddr_in> address = KtResolveIPv4(host, static_cast<std::uint16_t>(port), &error);
    if (!address) {
        // Connecting to a zeroed or stale address would only fail later: this attempt fails now.
        NetClientTrace("Connect: could not resolve the server's name");
        GetSockError(true, error);
        return false;
    }

    m_connecting = true;
    bool created = false;
    bool started = false;
    const bool ran = CallOnSocketThread([&] {
        auto slot = std::make_shared<SocketSlot>();
        if (!slot->socket.Open()) {
            error = errno;
            return;
        }
        created = true;
        slot->socket.SetReuseAddress(false);
        slot->socket.SetKeepAlive(true);
        slot->socket.SetNoDelay(true);
        const EConnectStart start = slot->socket.StartConnect(*address, &error);
        if (start == EConnectStart::Failed) return;
        started = true;
        {
            std::lock_guard lock(m_socketMutex);
            m_socket = slot;
        }
        m_cache.Clear();
        if (start == EConnectStart::Connected) OnSocketConnected();
    });
    if (!ran) return false;
    if (!started) {
        // A socket that cannot even be created is not worth another attempt.
        GetSockError(created, error);
        return false;
    }
    return true;
}

void CNetClient::AutoConnect()
{
    if (m_connection != nullptr) {
        m_connection->Release();
        m_connection.reset();
    }
    m_connecting = true;
    if (!m_connectionManager->WaitReady(m_settings.connMgrReadyWaitMs))
        NetClientTrace("AutoConnect: the connection manager is not ready");
    m_connection = m_connectionManager->RequestConnection();
    if (m_connection == nullptr) {
        // The game's waiting box offers its own cancel; nothing is reported.
        NetClientTrace("Could not configure connection with ConnectionManager");
        return;
    }
}

bool CNetClient::BrowseInet()
{
    std::string address = std::string(m_params.browseAddress, strnlen(m_params.browseAddress, sizeof m_params.browseAddress));
    if (address.empty()) return false;
    in_addr ipv4{};
    if (inet_pton(AF_INET, address.c_str(), &ipv4) == 1) address = "http://" + address + "/";
    HttpGetOptions options;
    options.userAgent = "Mozila/1.0";
    options.extraHeaders = "Content-Type: text/*\r\n";
    options.connectTimeoutMs = m_settings.browseTimeoutMs;
    options.sendTimeoutMs = m_settings.browseTimeoutMs;
    options.receiveTimeoutMs = m_settings.browseTimeoutMs;
    std::string answer;
    const bool ok = KtHttpGet(address, options, &answer);
    NetClientTrace("BrowseInet: %s, %zu bytes", ok ? "answered" : "failed", answer.size());
    return ok;
}

void CNetClient::ReConnect(int delayMs, EReconnectLevel level)
{
    if (m_state == CS_CLOSED) return;
    if (m_reconCount >= m_reconLimit) {
        NetClientTrace("ReConnect: the reconnect limit is reached");
        auto package = SetError(NetError::kReconnectLimit);
        CallHandler(*package);
        return;
    }
    if (level == EReconnectLevel::ConnectionManager) {
        if (m_connection != nullptr) {
            m_connection->Release();
            m_connection.reset();
        }
        if (!SleepUnlessExit(delayMs)) return;
        IncreaseReconCount();
        m_autoConnectEvent.Set();
        return;
    }
    if (m_connecting) return;

    const int attempt = ++m_attemptCount;
    if (m_lastGoodConnType == -1) {
        if (attempt >= 3) {
            // Also after a time-out, which jumps the count to 3: this address is done.
            m_attemptCount = 0;
            m_connType = CONNTYPE_DIRECT;
            if (!GetNextHostName()) {
                m_attemptCount = 2;
                m_reconnectEvent.Set();
                return;
            }
        } else {
            m_connType = attempt == 1 ? CONNTYPE_TUNNEL : CONNTYPE_HTTPPOST;
        }
    } else {
        IncreaseReconCount();
    }
    // Also when already disconnected: dropping a socket that is gone anyway is harmless.
    ShutDown();
    if (!SleepUnlessExit(delayMs)) return;
    m_connectEvent.Set();
}

bool CNetClient::GetNextHostName()
{
    if (++m_hostIndex > 3) {
        m_hostIndex = 0;
        IncreaseReconCount();
        if (!SleepUnlessExit(m_params.reconnectDelayMs)) return false;
    }
    const char* entries[] = {m_params.hostName1, m_params.address1, m_params.hostName2, m_params.address2};
    const std::size_t sizes[] = {sizeof m_params.hostName1, sizeof m_params.address1, sizeof m_params.hostName2,
                                 sizeof m_params.address2};
    const std::string host(entries[m_hostIndex], strnlen(entries[m_hostIndex], sizes[m_hostIndex]));
    if (host.empty()) return false;
    std::lock_guard lock(m_hostMutex);
    m_currentHost = host;
    return true;
}

void CNetClient::ShutDown()
{
    m_tunnelEstablished = false;
    m_socketConnected = false;
    CallOnSocketThread([this] { DropSocket(); });
    SetConnectionState(CS_DISCONNECTED);
}

void CNetClient::RenewConnection()
{
    // The server takes a login only as the first frame of a connection; on the old connection this
    // one would go unanswered and the game would wait for its reply for good.
    NetClientTrace("A new login: the connection is opened again");
    if (m_state == CS_LOGGEDIN) SendDisconnect();
    ShutDown();
    // The old connection may have failed as it ended (the server may reset it once it has read the
    // goodbye): the reconnection it asked for would tear down the new one after its login.
    m_reconnectEvent.Reset();
    Connect();
}

void CNetClient::SendKeepAlive()
{
    NetMessage keepAlive(MSG_KEEP_ALIVE, 2);
    keepAlive.GetChunks().AddText("Keep-Alive");
    // Pending before the write: the answer can arrive, and clear it, before the write returns.
    m_keepAlivePending = true;
    SendSocket(BuildFrameText(keepAlive), MSG_KEEP_ALIVE);
}

void CNetClient::SendDisconnect()
{
    NetMessage notice(MSG_SERVER_ERROR, 3);
    notice.GetChunks().AddText("0");
    m_disconnectSentEvent.Reset();
    if (!SendSocket(BuildFrameText(notice), MSG_SERVER_ERROR)) return;
    const NetWaitItem item{m_disconnectSentEvent.Fd(), EWaitFor::Read};
    KtWaitAny(std::span(&item, 1), m_settings.disconnectWaitMs);
}

bool CNetClient::SleepUnlessExit(int delayMs)
{
    const NetWaitItem item{m_exitEvent.Fd(), EWaitFor::Read};
    return KtWaitAny(std::span(&item, 1), std::max(0, delayMs)) != 0;
}

void CNetClient::NetEventThread()
{
    for (;;) {
        std::shared_ptr<SocketSlot> slot = m_socket;  // Only this thread replaces it.
        NetWaitItem items[3] = {
            {m_killEvent.Fd(), EWaitFor::Read},
            {m_socketCommandEvent.Fd(), EWaitFor::Read},
            {slot != nullptr ? slot->socket.Fd() : -1, slot != nullptr && slot->connecting ? EWaitFor::Write : EWaitFor::Read},
        };
        const int served = KtWaitAny(items, kWaitForever);
        if (served == 0) break;
        if (served == 1) {
            m_socketCommandEvent.Reset();
            RunSocketCommands();
            continue;
        }
        if (served == 2) {
            if (slot->connecting) {
                const int error = slot->socket.PendingError();
                if (error == 0) {
                    OnSocketConnected();
                } else {
                    ReportSocketFailure(slot, error);
                    DropSocket();
                }
            } else {
                ReadData();
            }
            continue;
        }
        NetClientTrace("NetEventThread: waiting failed: %s", std::strerror(errno));
        GetSockError(true, errno);
        break;
    }
    m_socketConnected = false;
    DropSocket();
    std::lock_guard lock(m_commandMutex);
    m_socketThreadRunning = false;
    m_commands.clear();
    m_commandDone.notify_all();
}

void CNetClient::RunSocketCommands()
{
    for (;;) {
        std::function<void()> command;
        {
            std::lock_guard lock(m_commandMutex);
            if (m_commands.empty()) return;
            command = std::move(m_commands.front());
            m_commands.pop_front();
        }
        command();
        std::lock_guard lock(m_commandMutex);
        ++m_commandsRun;
        m_commandDone.notify_all();
    }
}

bool CNetClient::CallOnSocketThread(std::function<void()> command)
{
    std::unique_lock lock(m_commandMutex);
    if (!m_socketThreadRunning) return false;
    m_commands.push_back(std::move(command));
    const std::uint64_t ticket = ++m_commandsQueued;
    m_socketCommandEvent.Set();
    // The socket thread parks between events, so this waits only for the event being handled.
    m_commandDone.wait(lock, [&] { return m_commandsRun >= ticket || !m_socketThreadRunning; });
    return m_commandsRun >= ticket;
}

void CNetClient::OnSocketConnected()
{
    if (m_socket != nullptr) m_socket->connecting = false;
    m_connecting = false;
    m_socketLoggedIn = false;
    m_tunnelEstablished = false;
    m_newConnectionWanted = false;  // This connection starts with the kept login.
    // Nothing has been written on this socket yet: the response time-out counts from now, and a
    // keep-alive left unanswered on the previous socket is not pending on this one (else a time-out
    // of the old connection would tear down the new one before its first write).
    m_keepAlivePending = false;
    m_lastSendTick = Now();
    m_socketConnected = true;
    SetConnectionState(CS_CONNECTED);
    if (m_waitingForAnswer) Respond();
    m_sendSemaphore.Release(1);
}

void CNetClient::DropSocket()
{
    std::shared_ptr<SocketSlot> slot;
    {
        std::lock_guard lock(m_socketMutex);
        slot = std::move(m_socket);
        m_socket.reset();
    }
    if (slot == nullptr) return;
    // A socket let go reports nothing more: a writer woken by the shut-down below may notice its
    // failure only once the next socket is up, and must not tear that one down.
    slot->failed = true;
    // Shutting down wakes a writer; the descriptor closes when the last holder lets go.
    slot->socket.ShutdownBoth();
}

void CNetClient::GetSockError(bool reconnect, int code)
{
    if (code == 0) code = errno;
    NetClientTrace("Socket error %d: %s", code, code != 0 ? std::strerror(code) : "Unknown socket error.");
    // A time-out moves the next socket-level reconnection straight to the next address.
    if (code == ETIMEDOUT) m_attemptCount = 3;
    m_connecting = false;
    m_socketConnected = false;
    if (!reconnect) return;
    // The connection is gone: a sender waiting for an answer on it stops waiting, and since the
    // state is no longer logged in, its request stays queued for the next login.
    SetConnectionState(CS_DISCONNECTED);
    if (m_waitingForAnswer) Respond();
    m_reconnectEvent.Set();
}

void CNetClient::ReportSocketFailure(const std::shared_ptr<SocketSlot>& slot, int code)
{
    // Only the first failure of a socket leads to a reconnection.
    if (slot->failed.exchange(true)) return;
    GetSockError(true, code);
}
