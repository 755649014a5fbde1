// The device's connection manager, which brings the data link up before the game opens a socket.
// On Linux the link is whatever the machine already has, so the stand-in reports a connection at
// once; tests replace it with a double that refuses, connects late or loses the link.
#pragma once

#include "platform/base/types.h"
#include "platform/net.h"

#include <memory>

// Connection status values: connected, the disconnected family (bit 0x20), waiting (bit 0x40).
inline constexpr DWORD CONNMGR_STATUS_CONNECTED = 0x10;
inline constexpr DWORD CONNMGR_STATUS_DISCONNECTED = 0x20;
inline constexpr DWORD CONNMGR_STATUS_WAITINGCONNECTION = 0x40;
inline constexpr DWORD CONNMGR_STATUS_DISCONNECTED_BIT = 0x20;
inline constexpr DWORD CONNMGR_STATUS_WAITING_BIT = 0x40;

// One requested connection: its event is signalled on every status change (the client resets it
// before reading the status).
class IConnMgrConnection {
public:
    virtual ~IConnMgrConnection() = default;
    virtual CNetEvent& StatusEvent() = 0;
    virtual DWORD Status() = 0;
    virtual void Release() = 0;
};

class IConnectionManager {
public:
    virtual ~IConnectionManager() = default;
    // Waits for the manager to be ready to take requests.
    virtual bool WaitReady(int timeoutMs) = 0;
    // Starts an asynchronous request for a data connection; null when it is refused.
    virtual std::shared_ptr<IConnMgrConnection> RequestConnection() = 0;
};

// The stand-in used by the game: always ready, and every connection is up at once.
std::shared_ptr<IConnectionManager> KtDefaultConnectionManager();
