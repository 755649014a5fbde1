/*
 * Moves packages from the client's threads to the user-interface thread and wraps outgoing chunks
 * into messages. Incoming packages reach the static OnNetHandler, which finds the link through
 * s_instance, queues a clone and posts a window message; DispatchPackage later takes the oldest
 * clone and calls the listener method for its kind. Holding stops the posts while the queue goes
 * on growing, and releasing posts one message per queued package to catch up. The typed send
 * methods all end in the virtual Send.
 */
#include "game/net/net_link.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "platform/handle.h"
#include "platform/messages.h"
#include "platform/sync.h"
#include "transport/model/net_error.h"
#include "transport/model/net_information.h"
#include "transport/protocol/message_types.h"

#include <memory>
#include <string>

// Atomic because the handler reads it on the client's threads while links are made and destroyed
// elsewhere.
std::atomic<CKtNetLink*> CKtNetLink::s_instance = nullptr;

namespace {

constexpr LONG kSemaphoreMaximum = 65536;

// Seat 0 becomes an empty text and seat 3 becomes "3", so the seat chunk is present in both cases.
std::string SeatText(int seat)
{
    return seat == 0 ? std::string() : std::to_string(seat);
}

}  // namespace

void AddTextChunk(NetChunkList& chunks, const char* text)
{
    chunks.AddText(text != nullptr ? text : "");
}

CKtNetLink::CKtNetLink(INetClient* client, INetListener* listener)
{
    // Set before the handler is registered, because the handler can reach the link only through
    // this pointer.
    s_instance = this;
    m_client = client;
    if (m_client != nullptr) m_client->SetNetHandler(&CKtNetLink::OnNetHandler);
    m_listener = listener;
    m_window = GetAppWindow();
    m_semaphore = CreateSemaphoreW(nullptr, 0, kSemaphoreMaximum, nullptr);
}

CKtNetLink::~CKtNetLink()
{
    // Closing the client ends its threads, so nothing reaches the handler afterwards.
    if (m_client != nullptr && !m_closed) m_client->Close(true);
    delete m_client;
    m_client = nullptr;
    RemovePostedPackages();
    m_listener = nullptr;
    // Emptied after the client is gone, so its threads can no longer append behind it.
    m_queue.DeleteAll();
    if (m_semaphore != nullptr) CloseHandle(m_semaphore);
    CKtNetLink* self = this;
    // Clears the pointer only if it still names this link; when a newer link has taken over, its
    // registration stays.
    s_instance.compare_exchange_strong(self, nullptr);
}

// The parameters are kept even if opening fails, since RenewClient opens a replacement client with
// them. A null client counts as closed.
bool CKtNetLink::Open(NetClientParams& params)
{
    m_params = params;
    m_closed = m_client == nullptr || !m_client->Open(params);
    return m_closed;
}

enNETTYPE CKtNetLink::GetNetworkType()
{
    return m_client != nullptr ? m_client->GetNetworkType() : enNETTYPE {};
}

bool CKtNetLink::Login(const char* userName, const char* password, const char* third, unsigned number, const char* fifth,
                       const char* sixth)
{
    // Any failed login on an open link leads to the second attempt below, not just one on an ended
    // client. That attempt needs no null check, as RenewClient answers true only with a client in
    // place.
    if (m_client != nullptr && m_client->Login(userName, password, third, number, fifth, sixth)) return true;
    // A client the server's error frame has ended never connects again: a new one logs in.
    return !m_closed && RenewClient() && m_client->Login(userName, password, third, number, fifth, sixth);
}

// Without a factory the current client is left alone. Otherwise the old one is deleted before the
// new one is made, so if the factory answers null the link has no client and Send answers 0. The
// handler is set before opening, so that early packages are not missed.
bool CKtNetLink::RenewClient()
{
    if (m_clientFactory == nullptr) return false;
    if (m_client != nullptr) m_client->Close(false);
    delete m_client;
    m_client = m_clientFactory();
    if (m_client == nullptr) return false;
    m_client->SetNetHandler(&CKtNetLink::OnNetHandler);
    return m_client->Open(m_params);
}

// Without flush, packages already queued stay and can still be dispatched. The client object
// itself is kept until the destructor or RenewClient deletes it.
bool CKtNetLink::Close(bool flush)
{
    if (flush) {
        RemovePostedPackages();
        m_queue.DeleteAll();
    }
    if (m_client != nullptr) m_client->Close(flush);
    m_closed = true;
    return true;
}

unsigned CKtNetLink::Send(const NetMessage* message)
{
    return m_client != nullptr ? m_client->Send(message) : 0u;
}

void CKtNetLink::SetListener(INetListener* listener)
{
    m_listener = listener;
}

namespace {

// The leading texts go in before the caller's chunks: SendToSeat to seat 3 with a sub-command and
// a text yields "3", sub-command, text. The receiver reads chunks by position, so this order
// matters.
unsigned SendBuilt(CKtNetLink& link, std::int32_t type, std::int32_t priority, const NetChunkList* chunks,
                   std::initializer_list<std::string> leading)
{
    NetMessage message(type, priority);
    for (const std::string& text : leading)
        message.GetChunks().AddText(text.c_str());
    if (chunks != nullptr) message.GetChunks().AppendList(*chunks);
    return link.Send(&message);
}

}  // namespace

unsigned CKtNetLink::SendTableList(const NetChunkList& chunks)
{
    return SendBuilt(*this, MSG_TABLE_LIST, 2, &chunks, {});
}

unsigned CKtNetLink::SendCreateTable(const NetChunkList& chunks)
{
    return SendBuilt(*this, MSG_CREATE_TABLE, 2, &chunks, {});
}

unsigned CKtNetLink::SendJoinTable(const char* tableText, const NetChunkList& chunks)
{
    return SendBuilt(*this, MSG_JOIN_TABLE, 2, &chunks, {tableText != nullptr ? tableText : ""});
}

unsigned CKtNetLink::SendPlayNow()
{
    return SendBuilt(*this, MSG_PLAY_NOW, 2, nullptr, {std::to_string(kPlayNowRequest)});
}

unsigned CKtNetLink::SendToSeat(int seat, const NetChunkList& chunks, std::int32_t priority)
{
    return SendBuilt(*this, MSG_TO_SEAT, priority, &chunks, {SeatText(seat)});
}

unsigned CKtNetLink::SendTableCommand(const NetChunkList& chunks)
{
    return SendBuilt(*this, MSG_TABLE_COMMAND, 2, &chunks, {});
}

unsigned CKtNetLink::RequestSeat(int seat)
{
    return SendBuilt(*this, MSG_TABLE_COMMAND, 2, nullptr, {std::to_string(kTableSeat), std::to_string(seat)});
}

unsigned CKtNetLink::SendPictureCommand(const NetChunkList& chunks)
{
    return SendBuilt(*this, MSG_PICTURE, 2, &chunks, {});
}

unsigned CKtNetLink::SendPictureRequest(const NetChunkList& chunks)
{
    return SendBuilt(*this, MSG_PICTURE, 2, &chunks, {});
}

unsigned CKtNetLink::SendUpdateCommand(const NetChunkList& chunks)
{
    return SendBuilt(*this, MSG_UPDATE, 2, &chunks, {});
}

unsigned CKtNetLink::SendDataToSeat(int seat, const std::uint8_t* bytes, std::uint32_t length, std::int32_t priority)
{
    NetMessage message(MSG_SEAT_DATA, priority);
    message.GetChunks().AddText(SeatText(seat).c_str());
    // Added with an explicit length because the bytes may contain zeros, which would end a text
    // chunk early.
    message.GetChunks().Add(bytes, length);
    return Send(&message);
}

bool CKtNetLink::OnNetHandler(NetPackage* package)
{
    CKtNetLink* link = s_instance;
    if (link == nullptr || package == nullptr) return true;
    // Queued before the message is posted, so the user-interface thread finds the package when the
    // message arrives. With no live link the package is dropped and the answer is still true.
    link->QueuePackage(package);
    if (!link->m_holding) link->PostPackageMessage();
    return true;
}

int CKtNetLink::QueuePackage(const NetPackage* package)
{
    m_queue.Append(package->Clone());
    return 1;
}

// The package is taken off the queue first and freed on every return path, even when its kind is
// unknown or no listener is set. Without a listener a known kind still answers 1. The static casts
// rely on the kind matching the data's real type.
int CKtNetLink::DispatchPackage()
{
    std::unique_ptr<NetPackage> package(m_queue.TakeOldest());
    if (!package) return 0;
    INetListener* listener = m_listener;
    NetObject* data = package->GetData();
    switch (package->GetType()) {
    case NetPackage::kMessage:
        if (listener != nullptr) listener->OnNetPackage(this, static_cast<NetMessage*>(data));
        return 1;
    case NetPackage::kInformation:
        if (listener != nullptr) listener->OnNetReply(this, static_cast<NetInformation*>(data));
        return 1;
    case NetPackage::kError:
        if (listener != nullptr) listener->OnNetError(this, static_cast<NetError*>(data));
        return 1;
    default:
        return 0;
    }
}

void CKtNetLink::HoldPackages()
{
    // The flag goes up before the posted messages are removed; the other way round, a package
    // arriving in between would leave a message behind.
    m_holding = true;
    RemovePostedPackages();
}

void CKtNetLink::ReleasePackages()
{
    // Cleared before counting: a package arriving in between may get two messages, and the extra
    // one just makes DispatchPackage answer 0. Counting first could leave a package queued with no
    // message to fetch it.
    m_holding = false;
    for (std::size_t i = m_queue.Count(); i > 0; --i)
        PostPackageMessage();
}

// Removes the notifications only; the packages stay in the queue, which is what lets HoldPackages
// keep them for later.
void CKtNetLink::RemovePostedPackages()
{
    const HWND window = m_window;
    if (window == nullptr) return;
    RemoveQueuedMessages(window, KTM_NETPACKAGE, KTM_NETPACKAGE);
}

void CKtNetLink::PostPackageMessage()
{
    // Read once into a local, so the test and the post use the same window even if SetWindow
    // changes it meanwhile. The message carries no pointer, so removing it leaks nothing.
    const HWND window = m_window;
    if (window != nullptr) PostMessageW(window, KTM_NETPACKAGE, 0, 0);
}
