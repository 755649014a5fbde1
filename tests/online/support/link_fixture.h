// Fixtures for the network link: a headless main window whose procedure hands each posted package
// message to the live link, a client that only records what it is given, and a listener that
// records what reaches it.
#pragma once

#include "game/net/game_link.h"
#include "platform/headless/harness.h"

#include <functional>
#include <string>
#include <vector>

class CLinkWindow {
public:
    CLinkWindow();
    ~CLinkWindow();
    HWND Handle() const { return m_window; }
    // Dispatches every package message waiting now; answers how many there were.
    int PumpAndCount();
    // Dispatches package messages until the condition holds or the time (real, generous) runs out.
    bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

private:
    CHeadlessHarness m_harness;
    HWND m_window = nullptr;
};

class CRecordingClient : public INetClient {
public:
    struct Sent {
        std::int32_t type = 0;
        std::int32_t priority = 0;
        std::vector<std::string> chunks;
        std::vector<std::uint32_t> lengths;
        std::vector<std::uint8_t> payload;  // Chunk 1 of seat data, as given.
    };
    bool Open(NetClientParams&) override { return true; }
    enNETTYPE GetNetworkType() override { return enNETTYPE {}; }
    bool Login(const char*, const char*, const char*, unsigned, const char*, const char*) override { return true; }
    unsigned Send(const NetMessage* message) override;
    bool Close(bool flush) override
    {
        closes.push_back(flush);
        return true;
    }
    void SetNetHandler(NetHandler) override {}

    std::vector<Sent> sent;
    std::vector<bool> closes;
};

class CRecordingListener : public INetListener {
public:
    LRESULT OnNetPackage(CKtNetLink*, NetMessage* message) override;
    LRESULT OnNetError(CKtNetLink*, NetError* error) override;
    LRESULT OnNetReply(CKtNetLink*, NetInformation* information) override;

    struct Message {
        std::int32_t type = 0;
        std::vector<std::string> chunks;
        std::vector<std::uint8_t> payload;  // Seat data without the joiner's trailing zero.
    };
    // The last message of a type, if any.
    const Message* Last(std::int32_t type) const;
    std::size_t CountOf(std::int32_t type) const;

    std::vector<std::string> seen;  // "message <chunk 0>", "error <code>", "reply <code>".
    std::vector<Message> messages;
    std::function<void(NetMessage&)> onMessage;
};
