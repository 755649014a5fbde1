// What the client hands to the game's net handler: a received message (type 0), an information
// record (1) or an error record (2).
#pragma once

#include "transport/model/net_object.h"

#include <cstdint>

class NetPackage : public NetObject {
public:
    static constexpr std::int32_t kMessage = 0;
    static constexpr std::int32_t kInformation = 1;
    static constexpr std::int32_t kError = 2;

    NetPackage() = default;
    // Takes ownership of data without copying it.
    NetPackage(std::int32_t type, NetObject* data) : m_type(type), m_data(data) {}
    ~NetPackage() override { delete m_data; }
    NetPackage(const NetPackage&) = delete;
    NetPackage& operator=(const NetPackage&) = delete;

    NetPackage* Clone() const override;

    void SetType(std::int32_t type) { m_type = type; }
    // Stores a clone: the caller keeps its own object.
    void SetData(const NetObject* data);
    std::int32_t GetType() const { return m_type; }
    NetObject* GetData() const { return m_data; }

private:
    std::int32_t m_type = kMessage;
    NetObject* m_data = nullptr;
};
