// A loopback game server and a client pointed at it with fast settings, and a thread-safe log of
// the packages the client hands to its net handler.
#pragma once

#include "tools/kuvo-server/game_server.h"
#include "transport/client/net_client.h"
#include "transport/model/net_package.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// How long a test waits for something that must happen. Waits end as soon as it does; the bound only
// ends a test whose client is stuck, and is generous because the suite runs in parallel, under
// sanitizers, on a loaded machine.
constexpr int kWaitMs = 30000;

class CPackageLog {
public:
    struct Entry {
        std::int32_t kind = 0;  // NetPackage type.
        std::int32_t code = 0;  // Message type, information or error code.
        std::int32_t first = 0;
        std::int32_t second = 0;
        std::vector<std::string> chunks;  // Message chunks, or the attached request's chunks.
        std::int32_t requestType = -1;
        std::string lastChunkBytes;  // The last chunk's bytes, zeros included.
    };

    bool Handle(NetPackage* package);
    std::vector<Entry> Entries() const;
    std::size_t Count(std::int32_t kind, std::int32_t code) const;
    bool WaitForCount(std::int32_t kind, std::int32_t code, std::size_t count, int timeoutMs = kWaitMs) const;

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// A connection manager a test scripts: refuse requests, report waiting and connect later, or lose
// the link.
class CScriptedConnectionManager : public IConnectionManager {
public:
    class CConnection : public IConnMgrConnection {
    public:
        explicit CConnection(DWORD status) : m_status(status) { m_event.Set(); }
        CNetEvent& StatusEvent() override { return m_event; }
        DWORD Status() override { return m_status; }
        void Release() override { m_released = true; }
        void SetStatus(DWORD status)
        {
            m_status = status;
            m_event.Set();
        }
        bool IsReleased() const { return m_released; }
        // Signals a status change (the status unchanged) and waits until the client takes it: it
        // resets the event before it serves the status, one change after another.
        bool NudgeAndWaitUntilTaken(int timeoutMs)
        {
            m_event.Set();
            return CGameServer::WaitUntil([this] { return !m_event.IsSet(); }, timeoutMs);
        }

    private:
        CNetEvent m_event;
        std::atomic<DWORD> m_status;
        std::atomic<bool> m_released = false;
    };

    bool WaitReady(int) override { return true; }
    std::shared_ptr<IConnMgrConnection> RequestConnection() override;

    std::atomic<bool> refuse = false;
    std::atomic<DWORD> initialStatus = CONNMGR_STATUS_CONNECTED;
    std::shared_ptr<CConnection> Latest() const;
    int Requests() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<CConnection>> m_connections;
    int m_requests = 0;
};

class CClientHarness {
public:
    explicit CClientHarness(const ServerScript& script = {});
    ~CClientHarness();

    // A client with the harness's fast settings pointed at the server (all four entries set to
    // the loopback address unless told otherwise).
    std::unique_ptr<CNetClient> MakeClient(CPackageLog& log) const;
    static NetClientParams Params(int reconnectLimit = 5);
    // Starts the server again with the options and points the settings at it; false when it did not
    // start.
    bool RestartServer(const GameServerOptions& options);

    CGameServer server;
    NetClientSettings settings;
    NetClientParams params = Params();
};

// Waits until the log shows the first login reply of the client.
bool LogInAsGuest(CNetClient& client, const CPackageLog& log, NetClientParams& params);

// The frames of the type the server has received so far, in the order they came.
std::vector<ReceivedFrame> FramesOfType(const CGameServer& server, std::int32_t type);
