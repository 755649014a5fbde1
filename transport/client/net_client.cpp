/*
 * Carries the game's calls over to the client's three threads. Open copies the parameters, picks
 * the first host and starts the threads; Login keeps a login message and wakes the control thread;
 * Send checks messages for size and queues them for the sender. The two sides share the queues,
 * events, atomics and a few members that each have their own mutex. CS_CLOSED is final: after
 * Close neither Open nor Login succeeds on the same object.
 */
#include "transport/client/net_client.h"

#include "transport/client/net_trace.h"
#include "transport/model/net_error.h"
#include "transport/model/net_information.h"
#include "transport/protocol/base64.h"
#include "transport/protocol/login_scrambler.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int PortFromEnvironment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 65535: "80x", "0" and "65536" all give the
    // fallback. A value too large for long is clamped by strtol and fails the range check as well.
    return (*end == '\0' && port > 0 && port <= 65535) ? static_cast<int>(port) : fallback;
}

std::string FieldText(const char* field, std::size_t size)
{
    // The bound matters for a field that fills its array without a terminator: the result is then
    // size characters long and nothing past the array is read.
    return std::string(field, strnlen(field, size));
}

}  // namespace

NetClientSettings NetClientSettings::FromEnvironment()
{
    NetClientSettings settings;
    // The current value is passed as the fallback, so an unset or unusable variable leaves the
    // default port in place.
    settings.serverPort = PortFromEnvironment("KUVO_SERVER_PORT", settings.serverPort);
    settings.tunnelPort = PortFromEnvironment("KUVO_TUNNEL_PORT", settings.tunnelPort);
    return settings;
}

// The environment is read once, here. A later SetSettings replaces these ports, so it wins over
// the variables.
CNetClient::CNetClient()
    : m_settings(NetClientSettings::FromEnvironment()), m_connectionManager(KtDefaultConnectionManager())
{
    NetClientTrace("VERSION CVS 1.74");
}

CNetClient::~CNetClient()
{
    // The owner closes first; a client destroyed while open still stops and joins its threads.
    if (m_controlThread.joinable() || m_socketThread.joinable() || m_senderThread.joinable()) Close(false);
    // Cleared only after the threads are joined, since they work on these queues too.
    m_sendQueue.ClearLists();
    m_inputQueue.ClearVector();
}

bool CNetClient::Open(NetClientParams& params)
{
    if (m_state == CS_CLOSED) return false;
    // A second Open succeeds without looking at its parameters; those of the first stay in force.
    if (m_opened) return true;
    m_params = params;
    // The copies are terminated by force because FitsOnWire runs strlen over the host fields.
    m_params.hostName1[sizeof m_params.hostName1 - 1] = '\0';
    m_params.address1[sizeof m_params.address1 - 1] = '\0';
    m_params.hostName2[sizeof m_params.hostName2 - 1] = '\0';
    m_params.address2[sizeof m_params.address2 - 1] = '\0';
    m_params.browseAddress[sizeof m_params.browseAddress - 1] = '\0';
    m_reconLimit = m_params.reconnectLimit;

    // The first non-empty entry; the host index walks from it.
    m_hostIndex = -1;
    {
        std::lock_guard lock(m_hostMutex);
        m_currentHost.clear();
    }
    // CurrentHost locks m_hostMutex itself, so the lock in the body has to end with each pass;
    // held across the condition it would deadlock. With hostName1 empty and address1 set, the loop
    // ends with m_hostIndex at 1.
    for (int i = 0; i < 4 && CurrentHost().empty(); ++i) {
        m_hostIndex = i;
        const char* entries[] = {m_params.hostName1, m_params.address1, m_params.hostName2, m_params.address2};
        const std::size_t sizes[] = {sizeof m_params.hostName1, sizeof m_params.address1, sizeof m_params.hostName2,
                                     sizeof m_params.address2};
        std::lock_guard lock(m_hostMutex);
        m_currentHost = FieldText(entries[i], sizes[i]);
    }
    if (CurrentHost().empty()) {
        NetClientTrace("Open: no server address configured");
        return false;
    }
    if (!CreateWorkers()) return false;
    m_opened = true;
    return true;
}

bool CNetClient::CreateWorkers()
{
    const bool eventsValid = m_connectEvent.IsValid() && m_reconnectEvent.IsValid() && m_exitEvent.IsValid() &&
                             m_autoConnectEvent.IsValid() && m_disconnectSentEvent.IsValid() &&
                             m_responseEvent.IsValid() && m_senderStopEvent.IsValid() && m_killEvent.IsValid() &&
                             m_socketCommandEvent.IsValid() && m_sendSemaphore.IsValid();
    // Checked before a thread is started, so this failure leaves nothing to stop.
    if (!eventsValid) {
        NetClientTrace("Open: could not create the client's events");
        return false;
    }
    {
        std::lock_guard lock(m_commandMutex);
        // Set before the threads start, so the control thread cannot read false just because the
        // socket thread has not run yet.
        m_socketThreadRunning = true;
    }
    try {
        m_socketThread = std::thread(&CNetClient::NetEventThread, this);
        m_senderThread = std::thread(&CNetClient::SendDataThread, this);
        m_controlThread = std::thread(&CNetClient::MainThread, this);
    } catch (const std::system_error& error) {
        NetClientTrace("Open: could not start the client's threads: %s", error.what());
        // Threads started before the failing one are running and must be joined, since destroying
        // or assigning over a joinable std::thread ends the program. Those not started are skipped
        // as not joinable.
        StopWorkers();
        return false;
    }
    return true;
}

void CNetClient::StopWorkers()
{
    // All the wake-ups go out before the first join; a thread still blocked on its event would
    // keep the join waiting forever.
    m_sendSemaphore.Release(1);
    m_senderStopEvent.Set();
    m_killEvent.Set();
    m_exitEvent.Set();
    const std::thread::id self = std::this_thread::get_id();
    for (std::thread* thread : {&m_socketThread, &m_senderThread, &m_controlThread}) {
        // A joined thread is no longer joinable, which makes a repeated Close harmless here and
        // covers threads that were never started.
        if (!thread->joinable()) continue;
        if (thread->get_id() == self) {
            // Close called from the client's own thread: it cannot wait for itself. The thread ends
            // on its own; the destructor, called from the game's thread, joins it.
            continue;
        }
        thread->join();
    }
}

enNETTYPE CNetClient::GetNetworkType()
{
    return m_networkTypeSource ? m_networkTypeSource() : KtActiveNetworkType();
}

bool CNetClient::Login(const char* userName, const char* password, const char* third, unsigned number,
                       const char* fifth, const char* sixth)
{
    // A client ended by the server's error frame never connects again.
    if (!m_opened || m_state == CS_CLOSED) return false;
    const std::string user = userName != nullptr ? userName : "";
    const std::string secret = password != nullptr ? password : "";
    if (!IsSendableLogin(user) || !IsSendableLogin(secret)) {
        // The scrambled form would be cut short or break the frame: the server would see another
        // credential than the one typed.
        NetClientTrace("Login refused: the user name or password holds a character that cannot be sent");
        return false;
    }

    auto login = std::make_unique<NetMessage>(MSG_LOGIN, 2);
    NetChunkList& chunks = login->GetChunks();
    // The six chunks have fixed positions, so a null argument is sent as an empty text and not
    // left out.
    chunks.AddText(ScrambledLogin(user).c_str());
    chunks.AddText(ScrambledLogin(secret).c_str());
    chunks.AddText(third != nullptr ? third : "");
    char digits[16];
    // Only the last three decimal digits are sent, without padding: 12345 becomes "345" and 1007
    // becomes "7".
    std::snprintf(digits, sizeof digits, "%u", number % 1000);
    chunks.AddText(digits);
    chunks.AddText(fifth != nullptr ? fifth : "");
    chunks.AddText(sixth != nullptr ? sixth : "");
    {
        std::lock_guard lock(m_loginMutex);
        // Replaces an earlier login under the lock, so a reader holding m_loginMutex sees either
        // the old or the new message. The login bypasses the send queue, so a flush of the queue
        // does not remove it.
        m_keptLogin = std::move(login);
    }
    // The counter and both flags are written before the event is set, so the control thread finds
    // them in place when it wakes.
    ZeroReconCount();
    m_firstLoginReplyPending = true;
    // A connection still up already carried an earlier login and will not carry this one: the
    // control thread lets it go and opens a new one, which starts with this login like every other.
    m_newConnectionWanted = true;
    m_autoConnectEvent.Set();
    return true;
}

// Returns 0 for a null message or one refused for its size, otherwise a running call number. A
// seat message split into several pieces still counts as one call.
unsigned CNetClient::Send(const NetMessage* message)
{
    if (message == nullptr) return 0;
    const std::int32_t type = message->GetType();
    if (type == MSG_SEAT_DATA || IsBase64PackageType(type)) {
        if (!PackageAndSetToOutputQueue(*message)) return 0;
    } else {
        if (!FitsOnWire(*message)) {
            NetClientTrace("Send: message of type %d is too long for a frame and is refused", type);
            return 0;
        }
        QueueForSending(message->Clone());
    }
    return ++m_callCounter;
}

void CNetClient::QueueForSending(NetMessage* message)
{
    if (!m_sendQueue.Push(message)) {
        NetClientTrace("Send: priority outside 1 to 4, message dropped");
        return;
    }
    // With a limit of 5, a message queued at count 5 while not logged in adds one owed attempt; at
    // count 4 it adds none, as ordinary reconnection still has a try left. The count is raised
    // before the semaphore is released, so the sender finds it on waking.
    if (m_reconCount >= m_reconLimit && m_state != CS_LOGGEDIN) ++m_attemptsOwed;
    m_sendSemaphore.Release(1);
}

bool CNetClient::TakeOwedAttempt()
{
    int owed = m_attemptsOwed.load();
    // A failed exchange reloads owed, so two callers cannot take the same attempt and the count
    // never drops below zero. With one attempt owed, one caller moves it from 1 to 0 and returns
    // true; the other reloads 0 and returns false.
    while (owed > 0 && !m_attemptsOwed.compare_exchange_weak(owed, owed - 1)) {
    }
    return owed > 0;
}

bool CNetClient::FitsOnWire(const NetMessage& message) const
{
    // The longest wrapper is the POST request naming the longest configured host.
    std::size_t longestHost = 0;
    for (const char* entry : {m_params.hostName1, m_params.address1, m_params.hostName2, m_params.address2})
        longestHost = std::max(longestHost, std::strlen(entry));
    const std::string frame = BuildFrameText(message);
    // The request is built at full length, with a run of 'h' standing for the longest host. The
    // verdict therefore does not depend on which host is current when the message is finally sent.
    const std::string wrapped = "POST /qzsrv HTTP/1.1\r\nContent-Length: " + std::to_string(frame.size()) + "\r\nHost: " +
                                std::string(longestHost, 'h') + ":" + std::to_string(m_settings.serverPort) +
                                "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + frame;
    return wrapped.size() <= kMaxWireText;
}

bool CNetClient::PackageAndSetToOutputQueue(const NetMessage& message)
{
    const NetChunkList& chunks = message.GetChunks();
    // Every piece is built and checked before the first is queued, so a message is queued whole or
    // refused whole. The receiver could not complete a transfer that lacks a piece.
    std::vector<std::unique_ptr<NetMessage>> pieces;
    if (message.GetType() == MSG_SEAT_DATA) {
        const NetChunk* seat = chunks.FindIndex(0);
        const NetChunk* payload = chunks.FindIndex(1);
        const std::vector<std::string> texts =
            payload != nullptr ? SplitIntoPieces(payload->data, payload->length) : SplitIntoPieces(nullptr, 0);
        if (texts.size() > static_cast<std::size_t>(kMaxPieces)) {
            NetClientTrace("Send: payload of %zu pieces is refused", texts.size());
            return false;
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Each piece repeats the seat chunk, then carries its part label and its text. A
            // missing seat becomes an empty text so that the label stays the second chunk.
            auto piece = std::make_unique<NetMessage>(MSG_SEAT_DATA, message.GetPriority());
            if (seat != nullptr)
                piece->GetChunks().Add(seat->data, seat->length);
            else
                piece->GetChunks().AddText("");
            // Parts are numbered from 1: a payload split in three is labelled "1/3", "2/3" and
            // "3/3".
            const std::string part = std::to_string(i + 1) + "/" + std::to_string(texts.size());
            piece->GetChunks().AddText(part.c_str());
            piece->GetChunks().AddText(texts[i].c_str());
            pieces.push_back(std::move(piece));
        }
    } else {
        auto package = std::make_unique<NetMessage>(message.GetType(), message.GetPriority());
        const NetChunk* first = chunks.GetHead();
        // Only the first chunk is encoded as base64; a message without chunks gets one empty chunk
        // in its place.
        const std::string encoded = first != nullptr ? CBase64::EncodeText(first->data, first->length) : std::string();
        package->GetChunks().AddText(encoded.c_str());
        // The remaining chunks travel as plain text. Each passes through a temporary message so
        // that ChunkText turns its data and length into a string.
        for (const NetChunk* chunk = first != nullptr ? first->next : nullptr; chunk != nullptr; chunk = chunk->next) {
            NetMessage text;
            text.GetChunks().Add(chunk->data, chunk->length);
            package->GetChunks().AddText(text.ChunkText(0).c_str());
        }
        pieces.push_back(std::move(package));
    }
    for (const auto& piece : pieces)
        if (!FitsOnWire(*piece)) {
            NetClientTrace("Send: message of type %d is too long for a frame and is refused", message.GetType());
            return false;
        }
    // release hands each piece over to the queue, so the vector does not delete it on return.
    for (auto& piece : pieces)
        QueueForSending(piece.release());
    return true;
}

bool CNetClient::Close(bool flush)
{
    // The exchange lets just one Close after an Open see true, so a repeated call, such as the
    // destructor's, sends no second goodbye.
    const bool wasOpened = m_opened.exchange(false);
    // A flush drops messages still waiting in both directions. Without it they stay in the queues
    // until the destructor clears them.
    if (flush) {
        m_sendQueue.ClearLists();
        m_inputQueue.ClearVector();
        std::lock_guard lock(m_pieceMutex);
        m_pieceStore.Clear();
    }
    // The goodbye needs a working connection, so it comes before the state changes and the threads
    // are stopped.
    if (wasOpened && m_state == CS_LOGGEDIN) SendDisconnect();
    // From here SetConnectionState has no effect, so a thread that is just finishing a connect
    // cannot bring the client back to life.
    m_state = CS_CLOSED;
    StopWorkers();
    {
        // Pieces of a transfer never finished are stale for any later use of the client.
        std::lock_guard lock(m_pieceMutex);
        m_pieceStore.Clear();
    }
    // The connection belongs to the control thread until that has ended. When Close runs on the
    // control thread itself, the thread is still joinable and the connection is left for the
    // destructor's Close to release.
    if (m_connection != nullptr && !m_controlThread.joinable()) {
        m_connection->Release();
        m_connection.reset();
    }
    NetClientTrace("Close: %llu bytes sent, %llu bytes received", static_cast<unsigned long long>(m_bytesSent.load()),
                   static_cast<unsigned long long>(m_bytesReceived.load()));
    return true;
}

void CNetClient::SetNetHandler(NetHandler handler)
{
    // Wrapped in the lambda, a null pointer would give a non-empty std::function, and CallHandler
    // would then call through null.
    if (handler == nullptr) {
        SetNetHandlerFunction(nullptr);
        return;
    }
    SetNetHandlerFunction([handler](NetPackage* package) { return handler(package); });
}

void CNetClient::SetNetHandlerFunction(std::function<bool(NetPackage*)> handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_handler = std::move(handler);
}

void CNetClient::Encode(char* text, int length)
{
    // A negative length would become a huge size_t in the cast, so it is stopped here; Decode does
    // the same.
    if (text != nullptr && length > 0) ScrambleLogin(text, static_cast<std::size_t>(length));
}

void CNetClient::Decode(char* text, int length)
{
    if (text != nullptr && length > 0) UnscrambleLogin(text, static_cast<std::size_t>(length));
}

void CNetClient::SetConnectionState(enConnectionState state)
{
    // Nothing leads out of the closed state.
    int current = m_state.load();
    // A failed exchange reloads current. If Close stores CS_CLOSED between the load and the
    // exchange, the exchange fails, the loop sees the closed state and ends without overwriting
    // it.
    while (current != CS_CLOSED && !m_state.compare_exchange_weak(current, state)) {
    }
}

void CNetClient::CallHandler(NetPackage& package)
{
    std::function<bool(NetPackage*)> handler;
    {
        std::lock_guard lock(m_handlerMutex);
        // The handler is copied under the lock and called outside it, so it may call SetNetHandler
        // itself without deadlock. A handler replaced meanwhile can still receive this one
        // package.
        handler = m_handler;
    }
    if (handler) handler(&package);
}

std::unique_ptr<NetPackage> CNetClient::SetError(std::int32_t code)
{
    auto* error = new NetError();
    error->SetCode(code);
    if (code == NetError::kRequestRefused) {
        // The login (a credential) is never handed out again.
        std::lock_guard lock(m_flightMutex);
        // The lock keeps the request from being replaced while it is read. With nothing in flight,
        // or with a login in flight, the error goes out without a message.
        if (m_requestInFlight != nullptr && m_requestInFlight->GetType() != MSG_LOGIN) error->SetMessage(m_requestInFlight.get());
    }
    return std::make_unique<NetPackage>(NetPackage::kError, error);
}

std::unique_ptr<NetPackage> CNetClient::SetInformation(std::int32_t code, std::int32_t first, std::int32_t second)
{
    auto* information = new NetInformation();
    information->SetCode(code);
    information->SetParams(first, second);
    if (code == NetInformation::kRequestAccepted) {
        std::lock_guard lock(m_flightMutex);
        information->SetMessage(m_requestInFlight.get());
    }
    return std::make_unique<NetPackage>(NetPackage::kInformation, information);
}

std::uint64_t CNetClient::Now() const
{
    // The steady clock does not jump when the system time is changed, so intervals between two
    // ticks stay valid. The value is no time of day.
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

std::string CNetClient::CurrentHost() const
{
    // Returns a copy made under the lock, so the caller can go on using it while another thread
    // moves to the next host.
    std::lock_guard lock(m_hostMutex);
    return m_currentHost;
}

bool CNetClient::CheckConnManagerStatus(unsigned long status, bool trace)
{
    struct StatusText {
        unsigned long status;
        const char* text;
    };
    static const StatusText kTexts[] = {
        {0x00, "ConnMngrStatus: The status is unknown."},
        {0x10, "ConnMngrStatus: Successfully connected with Connection Manager."},
        {0x11, "ConnMngrStatus: The connection has been suspended."},
        {0x20, "ConnMngrStatus: The connection has been disconnected."},
        {0x21, "ConnMngrStatus: The attempt to connect has failed."},
        {0x22, "ConnMngrStatus: The connection attempt was cancelled."},
        {0x24, "ConnMngrStatus: There is no path to the destination."},
        {0x40, "ConnMngrStatus: Waiting for a connection."},
        {0x41, "ConnMngrStatus: Waiting for a path to the destination."},
        {0x81, "ConnMngrStatus: Exclusive conflict: the connection is in use."},
    };
    if (trace) {
        // Stays in place for a status that has no row in the table, such as 0x12.
        const char* text = "ConnMngrStatus: The status is unknown.";
        for (const StatusText& row : kTexts)
            if (row.status == status) text = row.text;
        NetClientTrace("%s", text);
    }
    // The result does not depend on trace. 0x81 counts as connected although its text speaks of a
    // conflict, because the connection is up and in use.
    return status == 0x10 || status == 0x81;
}
