/*
 * Answers every connection request with a new object that counts as connected until Release is
 * called; no link is opened or checked.
 */
#include "platform/conn_manager.h"

#include <atomic>

namespace {

class CLocalConnection final : public IConnMgrConnection {
public:
    // Signalled from the start, because the connection is already up and a client waiting for the
    // first status change must wake.
    CLocalConnection() { m_event.Set(); }
    CNetEvent& StatusEvent() override { return m_event; }
    DWORD Status() override { return m_released ? CONNMGR_STATUS_DISCONNECTED : CONNMGR_STATUS_CONNECTED; }
    void Release() override { m_released = true; }

private:
    CNetEvent m_event;
    std::atomic<bool> m_released = false;
};

class CLocalConnectionManager final : public IConnectionManager {
public:
    bool WaitReady(int) override { return true; }
    std::shared_ptr<IConnMgrConnection> RequestConnection() override { return std::make_shared<CLocalConnection>(); }
};

}  // namespace

std::shared_ptr<IConnectionManager> KtDefaultConnectionManager()
{
    return std::make_shared<CLocalConnectionManager>();
}
