// The data path: the stop-and-wait sender, writing in the three transport modes, receiving,
// cutting frames, dispatch by message type and the multi-part transfers.
#include "transport/client/net_client.h"

#include "transport/client/net_trace.h"
#include "transport/model/net_error.h"
#include "transport/model/net_information.h"
#include "transport/protocol/base64.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// The proxy's answer to the tunnel request: a status line "HTTP/1.x 200".
bool IsTunnelEstablishedAnswer(std::string_view block)
{
    return block.size() >= 12 && block.starts_with("HTTP/1.") && block[7] >= '0' && block[7] <= '9' &&
           block.substr(8, 4) == " 200";
}

}  // namespace

void CNetClient::SendDataThread()
{
    for (;;) {
        NetWaitItem wakeItems[2] = {{m_sendSemaphore.Fd(), EWaitFor::Read}, {m_senderStopEvent.Fd(), EWaitFor::Read}};
        const int woken = KtWaitAny(wakeItems, kWaitForever);
        if (m_state == CS_CLOSED || woken != 0) {
            if (m_state == CS_CLOSED || woken == kWaitFailed) break;
            continue;
        }
        if (!m_sendSemaphore.TryAcquire()) continue;
        if (m_state == CS_DISCONNECTED || !m_socketConnected) {
            // Past the limit, each message queued while offline buys one more connection attempt.
            if (m_reconCount >= m_reconLimit) {
                --m_reconCount;
                m_connectEvent.Set();
            }
            continue;
        }
        bool wrote = false;
        const int sent = SendData(&wrote);
        // Nothing to send (the queue was empty when the message was chosen): no answer to wait for.
        // Decided by what SendData did, not by the state now: the answer to a login just written may
        // already have made the client logged in.
        if (sent == 0 && !wrote) continue;
        // A failed write waits for no answer: the message stays queued, and the next connection
        // wakes the sender again.
        if (sent < 0) continue;

        NetWaitItem answerItems[2] = {{m_responseEvent.Fd(), EWaitFor::Read}, {m_senderStopEvent.Fd(), EWaitFor::Read}};
        if (KtWaitAny(answerItems, kWaitForever) != 0) break;
        m_responseEvent.Reset();
        m_waitingForAnswer = false;
        if (m_state == CS_LOGGEDIN) {
            if (m_inFlightQueued != nullptr) m_sendQueue.Remove(m_inFlightQueued);
            m_inFlightQueued = nullptr;
            std::lock_guard lock(m_flightMutex);
            m_requestInFlight.reset();
        }
    }
}

int CNetClient::SendData(bool* wrote)
{
    *wrote = false;
    std::unique_ptr<NetMessage> message;
    const NetMessage* queued = nullptr;
    int result = 0;
    if (m_state == CS_LOGGEDIN) {
        message = m_sendQueue.CloneFront(&queued);
        if (message == nullptr) return 0;
        result = message->GetPriority();
    } else {
        std::lock_guard lock(m_loginMutex);
        if (m_keptLogin == nullptr) return 0;
        message.reset(m_keptLogin->Clone());
    }

    bool tunnelRequest = false;
    const std::string text = WrapForTransport(BuildFrameText(*message), &tunnelRequest);
    if (tunnelRequest) {
        result = 0;
        queued = nullptr;
    }
    m_inFlightQueued = queued;
    const std::int32_t type = message->GetType();
    {
        std::lock_guard lock(m_flightMutex);
        m_requestInFlight = std::move(message);
    }
    if (text.size() > kMaxWireText) {
        // Send refuses such messages; one that still gets here is dropped rather than written as
        // nothing and sent again after every reconnection.
        NetClientTrace("SendData: a message of type %d does not fit in a frame and is dropped", type);
        if (queued != nullptr) {
            auto package = SetError(NetError::kRequestRefused);
            m_sendQueue.Remove(queued);
            m_inFlightQueued = nullptr;
            CallHandler(*package);
        }
        return 0;
    }
    // A late answer to an earlier request must not complete this one.
    m_responseEvent.Reset();
    *wrote = true;  // Attempted: a failed write is reported as -1.
    return SendSocket(text, tunnelRequest ? -1 : type) ? result : -1;
}

std::string CNetClient::WrapForTransport(const std::string& frame, bool* isTunnelRequest) const
{
    *isTunnelRequest = false;
    const int mode = m_connType;
    if (mode == CONNTYPE_HTTPPOST) {
        return "POST /qzsrv HTTP/1.1\r\nContent-Length: " + std::to_string(frame.size()) + "\r\nHost: " + CurrentHost() +
               ":" + std::to_string(m_settings.serverPort) +
               "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + frame;
    }
    if (mode == CONNTYPE_TUNNEL && !m_tunnelEstablished) {
        *isTunnelRequest = true;
        return "CONNECT " + CurrentHost() + ":" + std::to_string(m_settings.serverPort) + " HTTP/1.1\r\n\r\n";
    }
    return frame;
}

bool CNetClient::SendSocket(const std::string& text, std::int32_t messageType)
{
    std::lock_guard writeLock(m_writeMutex);
    std::shared_ptr<SocketSlot> slot;
    {
        std::lock_guard lock(m_socketMutex);
        slot = m_socket;
    }
    // Set before writing, so a connection lost while the write is under way still wakes a sender
    // that is about to wait for the answer.
    m_waitingForAnswer = true;
    int error = 0;
    const bool written =
        slot != nullptr && !slot->connecting && slot->socket.SendAll(text.data(), text.size(), m_settings.writeTimeoutMs, &error);
    if (!written) {
        if (slot != nullptr && m_socketConnected) ReportSocketFailure(slot, error != 0 ? error : ENOTCONN);
        return false;
    }
    m_bytesSent += text.size();
    m_lastSendTick = Now();
    if (messageType == MSG_SERVER_ERROR) m_disconnectSentEvent.Set();
    return true;
}

int CNetClient::ReadData()
{
    std::shared_ptr<SocketSlot> slot = m_socket;
    if (slot == nullptr) return 0;
    char block[kMaxWireText + 1] = {};
    int error = 0;
    const long count = slot->socket.Receive(block, kMaxWireText, &error);
    if (count < 0 && (error == EAGAIN || error == EWOULDBLOCK)) return 0;
    if (count <= 0) {
        m_socketConnected = false;
        ReportSocketFailure(slot, count == 0 ? ECONNRESET : error);
        DropSocket();
        return 0;
    }
    m_keepAlivePending = false;
    m_bytesReceived += static_cast<std::uint64_t>(count);
    SetToCacheBuf(block, static_cast<std::size_t>(count));

    if (m_state != CS_LOGGEDIN && m_connType == CONNTYPE_TUNNEL && !m_tunnelEstablished &&
        IsTunnelEstablishedAnswer(std::string_view(block, static_cast<std::size_t>(count)))) {
        // Frames already cut wait in the input queue for the next dispatch.
        m_tunnelEstablished = true;
        m_sendSemaphore.Release(1);
        Respond();
        return static_cast<int>(count);
    }
    m_lastReceiveTick = Now();
    DispatchInput();
    return static_cast<int>(count);
}

void CNetClient::SetToCacheBuf(const char* block, std::size_t count)
{
    m_cache.Append(block, count);
    for (const std::string& frame : m_cache.CutFrames()) {
        auto message = std::make_unique<NetMessage>();
        if (ParseFrame(*message, frame)) m_inputQueue.PushBack(message.release());
    }
}

void CNetClient::DispatchInput()
{
    for (std::unique_ptr<NetMessage>& message : m_inputQueue.TakeVector())
        Dispatch(*message);
}

void CNetClient::Dispatch(NetMessage& message)
{
    const std::int32_t type = message.GetType();
    const std::uint32_t chunks = message.ChunkCount();
    auto handOver = [this, &message] {
        NetPackage package(NetPackage::kMessage, message.Clone());
        CallHandler(package);
    };

    switch (type) {
    case MSG_SERVER_ERROR: {
        // A server error without a code still ends the client; it reports -1.
        auto package = SetError(chunks > 0 ? static_cast<std::int32_t>(message.ChunkNumber(0)) : -1);
        m_lastGoodConnType = m_connType.load();
        // Closed before the game is told, so it finds the client closed when it hears why.
        m_state = CS_CLOSED;
        CallHandler(*package);
        return;
    }
    case MSG_LOGIN:
        if (chunks < 2) {
            RefuseRequestInFlight();
            return;
        }
        OnLoginReply(message);
        return;
    case MSG_TABLE_LIST:
    case MSG_CREATE_TABLE:
        Respond();
        handOver();
        return;
    case MSG_JOIN_TABLE:
        if (chunks < 1) {
            RefuseRequestInFlight();
            return;
        }
        if (message.ChunkNumber(0) != 3) Respond();  // 3 announces someone else; it answers nothing.
        handOver();
        return;
    case MSG_TABLE_COMMAND:
    case MSG_TO_SEAT:
        handOver();
        return;
    case MSG_STATUS: {
        if (chunks < 1) {
            RefuseRequestInFlight();
            return;
        }
        auto package = message.ChunkNumber(0) == 0 ? SetError(NetError::kRequestRefused)
                                                   : SetInformation(NetInformation::kRequestAccepted, 0, 0);
        CallHandler(*package);
        Respond();
        return;
    }
    case MSG_PICTURE:
        if (chunks < 1) {
            RefuseRequestInFlight();
            return;
        }
        if (message.ChunkNumber(0) == 4) {
            UnPackageAndSetToInputQueue(message);
            return;
        }
        Respond();
        handOver();
        return;
    case MSG_UPDATE:
        if (chunks < 1) {
            RefuseRequestInFlight();
            return;
        }
        if (message.ChunkNumber(0) == 2) {
            if (chunks < 4) {
                RefuseRequestInFlight();
                return;
            }
            NetMessage update(MSG_UPDATE, 2);
            for (std::uint32_t i = 0; i < 3; ++i) {
                const NetChunk* chunk = message.GetChunks().FindIndex(i);
                update.GetChunks().Add(chunk->data, chunk->length);
            }
            const std::vector<std::uint8_t> decoded = CBase64::DecodeText(message.ChunkText(3));
            update.GetChunks().Add(decoded.data(), static_cast<std::uint32_t>(decoded.size()));
            NetPackage package(NetPackage::kMessage, update.Clone());
            CallHandler(package);
        } else {
            handOver();
        }
        Respond();
        return;
    case MSG_SEAT_DATA:
        if (chunks >= 3) UnPackageAndSetToInputQueue(message);
        return;
    case MSG_KEEP_ALIVE:
        return;
    default:
        break;
    }
    if (IsBase64PackageType(type)) {
        if (chunks < 1) return;
        NetMessage decodedMessage(type, message.GetPriority());
        std::vector<std::uint8_t> decoded = CBase64::DecodeText(message.ChunkText(0));
        decoded.push_back(0);
        decodedMessage.GetChunks().Add(decoded.data(), static_cast<std::uint32_t>(decoded.size()));
        for (std::uint32_t i = 1; i < chunks; ++i)
            decodedMessage.GetChunks().AddText(message.ChunkText(i).c_str());
        NetPackage package(NetPackage::kMessage, decodedMessage.Clone());
        CallHandler(package);
        return;
    }
    handOver();
}

void CNetClient::OnLoginReply(NetMessage& message)
{
    NetChunk* identity = message.GetChunks().FindIndex(1);
    {
        // A login with an empty password keeps the identity the server assigned, for every later
        // automatic login.
        std::lock_guard lock(m_loginMutex);
        if (m_keptLogin != nullptr && m_keptLogin->ChunkText(1).empty())
            m_keptLogin->GetChunks().SetAt(1, identity->data, identity->length);
    }
    const std::string text = message.ChunkText(1);
    Decode(reinterpret_cast<char*>(identity->data), static_cast<int>(text.size()));

    SetConnectionState(CS_LOGGEDIN);
    m_socketLoggedIn = true;
    ZeroReconCount();
    m_attemptCount = 0;
    // Kept before anyone hears of the reply, so whoever is told of the login finds the mode that
    // made it.
    m_lastGoodConnType = m_connType.load();
    Respond();
    WakeSenderForQueue();
    if (m_firstLoginReplyPending.exchange(false)) {
        NetPackage package(NetPackage::kMessage, message.Clone());
        CallHandler(package);
    }
}

void CNetClient::WakeSenderForQueue()
{
    // Every message queued while offline is owed one wake-up of the sender.
    const long pending = m_sendQueue.GetCount() - m_sendSemaphore.Count();
    if (pending > 0) m_sendSemaphore.Release(pending);
}

void CNetClient::UnPackageAndSetToInputQueue(const NetMessage& message)
{
    const std::int32_t type = message.GetType();
    const std::uint32_t first = type == MSG_PICTURE ? 1 : 0;
    if (message.ChunkCount() < first + 3) {
        if (type == MSG_PICTURE) RefuseRequestInFlight();
        return;
    }
    const std::string name = message.ChunkText(first);
    const std::string partText = message.ChunkText(first + 1);
    CPieceStore::Outcome outcome;
    {
        std::lock_guard lock(m_pieceMutex);
        outcome = m_pieceStore.Add(type, name, partText, message.ChunkText(first + 2));
    }
    if (outcome.result == CPieceStore::EResult::Rejected) {
        NetClientTrace("A piece of type %d with part text %s is dropped", type, partText.c_str());
        if (type == MSG_PICTURE) RefuseRequestInFlight();
        return;
    }
    if (outcome.result == CPieceStore::EResult::Duplicate) return;
    if (type == MSG_PICTURE && outcome.numbers.part == 1) Respond();  // The first piece answers the request.

    if (outcome.result == CPieceStore::EResult::Complete) {
        NetMessage joined(type, 2);
        if (type == MSG_PICTURE) joined.GetChunks().AddText(message.ChunkText(0).c_str());
        joined.GetChunks().AddText(name.c_str());
        const std::string last = std::to_string(outcome.numbers.count) + "/" + std::to_string(outcome.numbers.count);
        joined.GetChunks().AddText(last.c_str());
        std::vector<std::uint8_t> decoded = CBase64::DecodeText(outcome.joined);
        decoded.push_back(0);
        joined.GetChunks().Add(decoded.data(), static_cast<std::uint32_t>(decoded.size()));
        NetPackage package(NetPackage::kMessage, joined.Clone());
        CallHandler(package);
        return;
    }
    if (outcome.numbers.part < outcome.numbers.count) {
        auto package = SetInformation(NetInformation::kPartArrived, outcome.numbers.part, outcome.numbers.count);
        CallHandler(*package);
    }
}

void CNetClient::RefuseRequestInFlight()
{
    // A malformed answer still completes the request, as refused, so the queue moves on.
    NetClientTrace("A malformed answer is dropped; the request in flight counts as refused");
    auto package = SetError(NetError::kRequestRefused);
    CallHandler(*package);
    Respond();
}
