// The game's side of the network: owns the transport client, carries every package the client
// delivers on its own threads over to the user-interface thread (one posted KTM_NETPACKAGE per
// package) and hands it there to the current screen's listener; offers one send operation per
// message type. The game never has two live links: the most recently made one is the one the
// client's handler reaches.
#pragma once

#include "game/app/net_listener.h"
#include "game/net/package_queue.h"
#include "platform/base/types.h"
#include "transport/client/net_client_interface.h"
#include "transport/protocol/message_codes.h"

#include <atomic>
#include <cstdint>
#include <functional>

class CKtNetLink {
public:
    // Takes ownership of the client and registers the link's handler with it.
    CKtNetLink(INetClient* client, INetListener* listener);
    virtual ~CKtNetLink();
    CKtNetLink(const CKtNetLink&) = delete;
    CKtNetLink& operator=(const CKtNetLink&) = delete;

    // Answers the closed flag: true when the client refused to open.
    virtual bool Open(NetClientParams& params);
    virtual enNETTYPE GetNetworkType();
    virtual bool Login(const char* userName, const char* password, const char* third, unsigned number, const char* fifth,
                       const char* sixth);
    virtual unsigned SendTableList(const NetChunkList& chunks);
    virtual unsigned SendCreateTable(const NetChunkList& chunks);
    virtual unsigned SendJoinTable(const char* tableText, const NetChunkList& chunks);
    virtual unsigned SendPlayNow();
    // Seat 0 addresses no particular seat (an empty first chunk).
    virtual unsigned SendToSeat(int seat, const NetChunkList& chunks, std::int32_t priority = 2);
    virtual unsigned SendTableCommand(const NetChunkList& chunks);
    virtual unsigned RequestSeat(int seat);
    virtual unsigned SendPictureCommand(const NetChunkList& chunks);
    virtual unsigned SendPictureRequest(const NetChunkList& chunks);
    virtual unsigned SendUpdateCommand(const NetChunkList& chunks);
    virtual unsigned SendDataToSeat(int seat, const std::uint8_t* bytes, std::uint32_t length, std::int32_t priority = 2);
    // With flush, the posted package messages and the queued packages are dropped first.
    virtual bool Close(bool flush);
    virtual unsigned Send(const NetMessage* message);
    virtual void SetListener(INetListener* listener);

    // The client's handler, called on the client's threads: queues a clone of the package and
    // posts KTM_NETPACKAGE unless delivery is held.
    static bool OnNetHandler(NetPackage* package);
    int QueuePackage(const NetPackage* package);
    // On the user-interface thread, for each KTM_NETPACKAGE: hands the oldest package to the
    // listener and deletes it; answers 0 when there was none (or it was of an unknown kind).
    int DispatchPackage();

    // The table screen holds delivery while a shot is simulated and replayed.
    void HoldPackages();
    void ReleasePackages();
    bool IsHolding() const { return m_holding; }
    bool IsClosed() const { return m_closed; }
    INetListener* GetListener() const { return m_listener; }
    std::size_t QueuedCount() { return m_queue.Count(); }
    // Whether a held package matches: a test can tell the one it waits for from others in flight.
    bool IsQueued(const std::function<bool(const NetPackage&)>& match) { return m_queue.Any(match); }

    // Makes the client that takes over when the server has ended the current one for good, so a
    // login again can still be answered; without it such a login is refused.
    using ClientFactory = INetClient* (*)();
    void SetClientFactory(ClientFactory factory) { m_clientFactory = factory; }

    // The window that receives KTM_NETPACKAGE: the application's main window unless set.
    void SetWindow(HWND window) { m_window = window; }
    // The live link, or null.
    static CKtNetLink* Instance() { return s_instance; }

private:
    void RemovePostedPackages();
    void PostPackageMessage();
    // Puts a new client, opened with the kept parameters, in place of the current one.
    bool RenewClient();

    INetListener* m_listener = nullptr;
    INetClient* m_client = nullptr;
    ClientFactory m_clientFactory = nullptr;
    NetClientParams m_params {};
    CKtPackageQueue m_queue;
    HANDLE m_semaphore = nullptr;
    std::atomic<bool> m_closed = true;
    std::atomic<bool> m_holding = false;
    std::atomic<HWND> m_window = nullptr;

    static std::atomic<CKtNetLink*> s_instance;
};

// A text chunk as the protocol wants it: the text and its terminating zero.
void AddTextChunk(NetChunkList& chunks, const char* text);
