// A message: a type number, a priority (1 is sent first) and an ordered list of byte chunks.
#pragma once

#include "transport/model/net_chunk_list.h"
#include "transport/model/net_object.h"

#include <cstdint>
#include <string>

class NetMessage : public NetObject {
public:
    NetMessage() = default;
    NetMessage(std::int32_t type, std::int32_t priority);
    ~NetMessage() override;
    NetMessage(const NetMessage&) = delete;
    NetMessage& operator=(const NetMessage&) = delete;

    NetMessage* Clone() const override;

    std::int32_t GetType() const { return m_type; }
    void SetType(std::int32_t type) { m_type = type; }
    std::int32_t GetPriority() const { return m_priority; }
    void SetPriority(std::int32_t priority) { m_priority = priority; }
    NetChunkList& GetChunks() { return m_chunks; }
    const NetChunkList& GetChunks() const { return m_chunks; }
    void SetChunks(const NetChunkList& chunks) { m_chunks = chunks; }
    NetObject* GetAttachment() const { return m_attachment; }
    // Takes ownership.
    void SetAttachment(NetObject* attachment);

    // Conveniences for readers of received messages; a missing chunk reads as an empty text.
    std::uint32_t ChunkCount() const { return m_chunks.GetCount(); }
    std::string ChunkText(std::uint32_t index) const;
    // The chunk read with decimal string-to-integer rules: leading blanks, an optional sign, digits;
    // no digits gives 0, as the protocol's readers expect.
    long ChunkNumber(std::uint32_t index) const;

private:
    std::int32_t m_type = 0;
    std::int32_t m_priority = 2;
    NetChunkList m_chunks;
    NetObject* m_attachment = nullptr;
};

// Decimal string-to-integer rules shared by every reader of the protocol's numbers.
long ReadDecimal(const char* text, std::size_t length);
