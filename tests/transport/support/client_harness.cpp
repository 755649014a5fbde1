/*
 * Supplies what client tests share: a log of received packages, a scripted connection manager, and
 * a harness that runs a loopback server and makes clients for it. A client made by the harness
 * passes each package to CPackageLog::Handle, which flattens it into an entry, and a test waits on
 * the log until the expected entry is there. The log and the connection manager guard their state
 * with a mutex, so a test can read them while the client works.
 */
#include "tests/transport/support/client_harness.h"

#include "transport/model/net_error.h"
#include "transport/model/net_information.h"

#include <gtest/gtest.h>

#include <cstring>

// Copies what tests need out of the package, so entries do not depend on its lifetime. The data's
// dynamic type decides which fields are filled; the rest keep their defaults.
bool CPackageLog::Handle(NetPackage* package)
{
    Entry entry;
    entry.kind = package->GetType();
    const NetMessage* message = nullptr;
    if (auto* received = dynamic_cast<NetMessage*>(package->GetData())) {
        entry.code = received->GetType();
        message = received;
    } else if (auto* information = dynamic_cast<NetInformation*>(package->GetData())) {
        entry.code = information->GetCode();
        entry.first = information->GetFirstParam();
        entry.second = information->GetSecondParam();
        message = information->GetData();
    } else if (auto* error = dynamic_cast<NetError*>(package->GetData())) {
        entry.code = error->GetCode();
        message = error->GetData();
    }
    // Information and errors may come without a request; requestType then stays -1 and the chunks
    // stay empty.
    if (message != nullptr) {
        entry.requestType = message->GetType();
        for (std::uint32_t i = 0; i < message->ChunkCount(); ++i)
            entry.chunks.push_back(message->ChunkText(i));
        // The tail is null for a message without chunks. The raw bytes are kept beside the text so
        // that a test can see the zeros.
        if (const NetChunk* last = message->GetChunks().GetTail())
            entry.lastChunkBytes.assign(reinterpret_cast<const char*>(last->data), last->length);
    }
    // The entry is built before locking, so the mutex is held just for the append.
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
    return true;
}

std::vector<CPackageLog::Entry> CPackageLog::Entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::size_t CPackageLog::Count(std::int32_t kind, std::int32_t code) const
{
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (const Entry& entry : m_entries)
        if (entry.kind == kind && entry.code == code) ++count;
    return count;
}

bool CPackageLog::WaitForCount(std::int32_t kind, std::int32_t code, std::size_t count, int timeoutMs) const
{
    // Count takes the mutex at each poll, so this method must not hold it: std::mutex cannot be
    // locked twice by one thread. More entries than asked for also satisfy the wait.
    return CGameServer::WaitUntil([&] { return Count(kind, code) >= count; }, timeoutMs);
}

std::shared_ptr<IConnMgrConnection> CScriptedConnectionManager::RequestConnection()
{
    std::lock_guard lock(m_mutex);
    // Counted before the refusal, so Requests includes the refused ones.
    ++m_requests;
    if (refuse) return nullptr;
    m_connections.push_back(std::make_shared<CConnection>(initialStatus));
    return m_connections.back();
}

std::shared_ptr<CScriptedConnectionManager::CConnection> CScriptedConnectionManager::Latest() const
{
    std::lock_guard lock(m_mutex);
    return m_connections.empty() ? nullptr : m_connections.back();
}

int CScriptedConnectionManager::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

CClientHarness::CClientHarness(const ServerScript& script)
{
    server.SetScript(script);
    GameServerOptions options;
    options.recordTraffic = true;
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor. After a failed start construction goes on.
    EXPECT_TRUE(server.Start(options));
    settings.serverPort = server.Port();
    settings.tunnelPort = server.TunnelPort();
    settings.tickMs = 20;
    // Time-outs stay long unless a test is about them, so a slow sanitizer run never trips them.
    settings.responseTimeoutMs = 600000;
    settings.idleKeepAliveMs = 600000;
    settings.socketReconnectDelayMs = 1;
    settings.disconnectWaitMs = 2000;
}

CClientHarness::~CClientHarness()
{
    server.Stop();
}

bool CClientHarness::RestartServer(const GameServerOptions& options)
{
    server.Stop();
    // On failure the settings keep the old ports and the server stays stopped.
    if (!server.Start(options)) return false;
    settings.serverPort = server.Port();
    settings.tunnelPort = server.TunnelPort();
    return true;
}

std::unique_ptr<CNetClient> CClientHarness::MakeClient(CPackageLog& log) const
{
    auto client = std::make_unique<CNetClient>();
    client->SetSettings(settings);
    // The handler holds a reference to the log, so the log must outlive the client.
    client->SetNetHandlerFunction([&log](NetPackage* package) { return log.Handle(package); });
    return client;
}

NetClientParams CClientHarness::Params(int reconnectLimit)
{
    NetClientParams params;
    // Both hosts and both addresses lead to loopback, so the choice of entry does not matter.
    for (char* entry : {params.hostName1, params.address1, params.hostName2, params.address2})
        std::strcpy(entry, "127.0.0.1");
    params.reconnectLimit = reconnectLimit;
    params.reconnectDelayMs = 1;
    return params;
}

bool LogInAsGuest(CNetClient& client, const CPackageLog& log, NetClientParams& params)
{
    if (!client.Open(params)) return false;
    if (!client.Login("", "", nullptr, 8, "1", "PPC")) return false;
    // Waits for at least one message of type 1, so a log that already holds one from an earlier
    // login ends the wait at once.
    return log.WaitForCount(NetPackage::kMessage, 1, 1);
}

std::vector<ReceivedFrame> FramesOfType(const CGameServer& server, std::int32_t type)
{
    std::vector<ReceivedFrame> frames;
    for (const ReceivedFrame& frame : server.Received())
        if (frame.type == type) frames.push_back(frame);
    return frames;
}
