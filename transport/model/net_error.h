// An error reaching the game: the server's code from an error frame, 7 the request in flight was
// refused (with a copy of it), 11 the reconnect limit was reached.
#pragma once

#include "transport/model/net_message.h"
#include "transport/model/net_object.h"

#include <cstdint>

class NetError : public NetObject {
public:
    // The server's codes the game tells apart.
    static constexpr std::int32_t kWrongLogin = 0;
    static constexpr std::int32_t kConnectionLost = 2;
    static constexpr std::int32_t kSignedInElsewhere = 4;
    static constexpr std::int32_t kConnectionError = 12;
    // The transport library's own codes.
    static constexpr std::int32_t kRequestRefused = 7;
    static constexpr std::int32_t kReconnectLimit = 11;

    NetError() = default;
    ~NetError() override { delete m_request; }
    NetError(const NetError&) = delete;
    NetError& operator=(const NetError&) = delete;

    NetError* Clone() const override;

    void SetCode(std::int32_t code) { m_code = code; }
    // Stores a clone of the request.
    void SetMessage(const NetMessage* request);
    std::int32_t GetCode() const { return m_code; }
    NetMessage* GetData() const { return m_request; }

private:
    std::int32_t m_code = 0;
    NetMessage* m_request = nullptr;
};
