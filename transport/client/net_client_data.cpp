// The data path: the stop-and-wait sender, writing in the three transport modes, receiving,
// cutting frames, dispatch by message type and the multi-part transfers.
#include "transport/client/net_client.h"

#include "transport/client/net_trace.h"
#include "transport/model/net_error.h"
#include "transport/model/net_information.h"
#include "transport/protocol/base64.h"
#include "transport/protocol/message_codes.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// Stands in the input queue for a frame that cannot be used (too long or damaged): chunk 0 tells
// why, chunk 1, when there is one, is the type the frame claims. Never reaches the game.
constexpr std::int32_t kUnusableFrame = std::numeric_limits<std::int32_t>::min();

std::unique_ptr<NetMessage> UnusableFrame(const std::string& text, const char* why)
{
    auto message = std::make_unique<NetMessage>(kUnusableFrame, 2);
    message->GetChunks().AddText(why);
    if (const std::optional<std::int32_t> type = ReadFrameType(text)) message->GetChunks().AddText(std::to_string(*type).c_str());
    return message;
}

// Types a server answers a request with (type 4 also announces, type 8 also brings further pieces).
bool IsAnswerType(std::int32_t type)
{
    return type == MSG_SERVER_ERROR || type == MSG_LOGIN || type == MSG_TABLE_LIST || type == MSG_CREATE_TABLE ||
           type == MSG_JOIN_TABLE || type == MSG_STATUS || type == MSG_PICTURE || type == MSG_UPDATE;
}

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
        if (m_senderWakeObserver) m_senderWakeObserver();
        if (m_state == CS_DISCONNECTED || !m_socketConnected) {
            // Past the limit, each message queued while offline buys one more connection attempt.
            // Every wake-up taken offline uses up what is owed to one message, so a message's
            // wake-up that finds an attempt already bought buys nothing more; the wake-up of a
            // connection, which is no message, buys nothing at all.
            const bool owed = TakeOwedAttempt();
            if (owed && m_reconCount >= m_reconLimit) {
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
        m_inFlightAnswered = false;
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
    for (const CReceiveCache::CutFrame& frame : m_cache.Cut()) {
        auto message = std::make_unique<NetMessage>();
        if (frame.tooLong)
            message = UnusableFrame(frame.text, "too long");
        else if (!IsWellFormedFrame(frame.text))
            message = UnusableFrame(frame.text, "damaged");
        else if (!ParseFrame(*message, frame.text))
            continue;
        m_inputQueue.PushBack(message.release());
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
    // An answer the request in flight cannot take completes it as refused and goes no further.
    auto answerFits = [this, type] {
        if (AnswersRequestInFlight(type)) return true;
        RefuseRequestInFlight("an answer of another type");
        return false;
    };

    switch (type) {
    case kUnusableFrame:
        // Only a frame that may be the answer completes the request in flight; others are lost.
        if (chunks > 1 && !IsAnswerType(static_cast<std::int32_t>(message.ChunkNumber(1)))) {
            NetClientTrace("A %s frame of type %s is dropped", message.ChunkText(0).c_str(), message.ChunkText(1).c_str());
            return;
        }
        RefuseRequestInFlight(chunks > 0 && message.ChunkText(0) == "too long" ? "an answer too long" : "a damaged answer");
        return;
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
            RefuseRequestInFlight("a login reply without its chunks");
            return;
        }
        OnLoginReply(message);
        return;
    case MSG_TABLE_LIST:
    case MSG_CREATE_TABLE:
        if (!answerFits()) return;
        Respond();
        handOver();
        return;
    case MSG_JOIN_TABLE:
        if (chunks < 1) {
            RefuseRequestInFlight("a join reply without its chunk");
            return;
        }
        if (message.ChunkNumber(0) != kJoinSomeoneJoined) {  // An announcement answers nothing.
            if (!answerFits()) return;
            Respond();
        }
        handOver();
        return;
    case MSG_TABLE_COMMAND:
    case MSG_TO_SEAT:
        handOver();
        return;
    case MSG_STATUS: {
        if (chunks < 1) {
            RefuseRequestInFlight("a status without its chunk");
            return;
        }
        auto package = message.ChunkNumber(0) == kStatusRefused ? SetError(NetError::kRequestRefused)
                                                                : SetInformation(NetInformation::kRequestAccepted, 0, 0);
        CallHandler(*package);
        Respond();
        return;
    }
    case MSG_PICTURE:
        if (chunks < 1) {
            RefuseRequestInFlight("a picture reply without its chunk");
            return;
        }
        // A picture reply alone is the answer that there is no picture to give: it ends the wait
        // like any other.
        if (message.ChunkNumber(0) == kPictureReply && chunks > 1) {
            UnPackageAndSetToInputQueue(message);
            return;
        }
        if (!answerFits()) return;
        Respond();
        handOver();
        return;
    case MSG_UPDATE:
        if (chunks < 1) {
            RefuseRequestInFlight("an update reply without its chunk");
            return;
        }
        if (!answerFits()) return;
        if (message.ChunkNumber(0) == kUpdateChunkData) {
            if (chunks < 4 || !CBase64::IsEncodedText(message.ChunkText(3))) {
                RefuseRequestInFlight("a damaged update chunk");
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

bool CNetClient::AnswersRequestInFlight(std::int32_t answerType) const
{
    std::lock_guard lock(m_flightMutex);
    // Nothing waits for an answer, or the login does (whatever comes before its reply is not
    // checked against it).
    if (m_requestInFlight == nullptr || m_inFlightAnswered || m_requestInFlight->GetType() == MSG_LOGIN) return true;
    const std::int32_t request = m_requestInFlight->GetType();
    return answerType == request || (answerType == MSG_JOIN_TABLE && request == MSG_PLAY_NOW);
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
    m_attemptsOwed = 0;  // What waited goes out now.
    m_attemptCount = 0;
    // Kept before anyone hears of the reply, so whoever is told of the login finds the mode that
    // made it.
    m_lastGoodConnType = m_connType.load();
    Respond();
    WakeSenderForQueue();
    if (m_firstLoginReplyPending.exchange(false)) {
        NetPackage package(NetPackage::kMessage, message.Clone());
        CallHandler(package);
        return;
    }
    // The reply of an automatic login stays here; the game hears only that it logged in again.
    auto package = SetInformation(NetInformation::kLoggedInAgain, 0, 0);
    CallHandler(*package);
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
    const bool picture = type == MSG_PICTURE;
    const std::uint32_t first = picture ? 1 : 0;
    if (message.ChunkCount() < first + 3) {
        if (picture) RefuseRequestInFlight("a picture piece without its chunks");
        return;
    }
    const std::string name = message.ChunkText(first);
    const std::string partText = message.ChunkText(first + 1);
    // The first piece of a picture answers the picture request, so it must be what that request
    // can take; later pieces answer nothing.
    const std::optional<PartNumbers> numbers = ReadPartText(partText);
    if (picture && (!numbers || numbers->part == 1) && !AnswersRequestInFlight(type)) {
        RefuseRequestInFlight("an answer of another type");
        return;
    }
    CPieceStore::Outcome outcome;
    {
        std::lock_guard lock(m_pieceMutex);
        outcome = m_pieceStore.Add(type, name, partText, message.ChunkText(first + 2));
    }
    switch (outcome.result) {
    case CPieceStore::EResult::Rejected:
        NetClientTrace("A piece of type %d with part text %s is dropped", type, partText.c_str());
        if (picture) RefuseRequestInFlight("a damaged picture piece");
        return;
    case CPieceStore::EResult::TooManyPieces:
        // Told once per transfer; its other pieces are ignored by the store.
        NetClientTrace("A transfer of type %d with part text %s has too many pieces and is dropped", type, partText.c_str());
        if (picture) RefuseRequestInFlight("a picture of too many pieces");
        return;
    case CPieceStore::EResult::Duplicate:
        return;
    case CPieceStore::EResult::Stored:
    case CPieceStore::EResult::Complete:
        break;
    }
    if (picture && outcome.numbers.part == 1) Respond();  // The first piece answers the request.

    if (outcome.result == CPieceStore::EResult::Complete) {
        NetMessage joined(type, 2);
        if (picture) joined.GetChunks().AddText(message.ChunkText(0).c_str());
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

void CNetClient::RefuseRequestInFlight(const char* why)
{
    // An answer that cannot be used still completes the request, as refused, so the queue moves
    // on; with nothing waiting for an answer it is only dropped.
    std::unique_ptr<NetPackage> package;
    {
        std::lock_guard lock(m_flightMutex);
        if (m_requestInFlight == nullptr || m_inFlightAnswered) {
            NetClientTrace("Dropped: %s, with no request waiting for it", why);
            return;
        }
        NetClientTrace("The request in flight of type %d counts as refused: %s", m_requestInFlight->GetType(), why);
        auto* error = new NetError();
        error->SetCode(NetError::kRequestRefused);
        // The login (a credential) is never handed out again.
        if (m_requestInFlight->GetType() != MSG_LOGIN) error->SetMessage(m_requestInFlight.get());
        package = std::make_unique<NetPackage>(NetPackage::kError, error);
    }
    CallHandler(*package);
    Respond();
}
