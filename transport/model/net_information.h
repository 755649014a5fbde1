// A report that is neither a message nor an error: 1 the request in flight was accepted (with a
// copy of it), 2 the client logged in again by itself after a reconnection, 3 part i of n of a
// multi-part transfer arrived.
#pragma once

#include "transport/model/net_message.h"
#include "transport/model/net_object.h"

#include <cstdint>

class NetInformation : public NetObject {
public:
    static constexpr std::int32_t kRequestAccepted = 1;
    // The server that took the new connection may know nothing of what the game had set up on the
    // old one (a table, a seat): the game is told, so it can ask.
    static constexpr std::int32_t kLoggedInAgain = 2;
    static constexpr std::int32_t kPartArrived = 3;

    NetInformation() = default;
    ~NetInformation() override { delete m_request; }
    NetInformation(const NetInformation&) = delete;
    NetInformation& operator=(const NetInformation&) = delete;

    NetInformation* Clone() const override;

    void SetCode(std::int32_t code) { m_code = code; }
    void SetParams(std::int32_t first, std::int32_t second)
    {
        m_first = first;
        m_second = second;
    }
    // Stores a clone of the request.
    void SetMessage(const NetMessage* request);
    std::int32_t GetCode() const { return m_code; }
    std::int32_t GetFirstParam() const { return m_first; }
    std::int32_t GetSecondParam() const { return m_second; }
    NetMessage* GetData() const { return m_request; }

private:
    std::int32_t m_code = 0;
    std::int32_t m_first = 0;
    std::int32_t m_second = 0;
    NetMessage* m_request = nullptr;
};
