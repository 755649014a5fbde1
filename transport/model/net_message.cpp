/*
 * Copies messages deeply, chunks and attachment included, and reads chunks as text or numbers.
 * ChunkNumber goes through ChunkText to ReadDecimal, so a missing chunk reads as 0.
 */
#include "transport/model/net_message.h"

#include <climits>

NetMessage::NetMessage(std::int32_t type, std::int32_t priority) : m_type(type), m_priority(priority) {}

NetMessage::~NetMessage()
{
    delete m_attachment;
}

NetMessage* NetMessage::Clone() const
{
    auto* copy = new NetMessage(m_type, m_priority);
    copy->m_chunks = m_chunks;
    if (m_attachment != nullptr) copy->m_attachment = m_attachment->Clone();
    return copy;
}

void NetMessage::SetAttachment(NetObject* attachment)
{
    // Setting the same attachment again must not delete it, or the message would keep a dangling
    // pointer.
    if (attachment == m_attachment) return;
    delete m_attachment;
    m_attachment = attachment;
}

std::string NetMessage::ChunkText(std::uint32_t index) const
{
    const NetChunk* chunk = m_chunks.FindIndex(index);
    if (chunk == nullptr || chunk->data == nullptr) return {};
    std::uint32_t end = 0;
    // Stops at the first zero or at the chunk's length, so a chunk without a terminator is not
    // read past its end.
    while (end < chunk->length && chunk->data[end] != 0)
        ++end;
    return std::string(reinterpret_cast<const char*>(chunk->data), end);
}

long NetMessage::ChunkNumber(std::uint32_t index) const
{
    const std::string text = ChunkText(index);
    return ReadDecimal(text.data(), text.size());
}

long ReadDecimal(const char* text, std::size_t length)
{
    std::size_t i = 0;
    while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Saturate instead of overflowing, as the C library's conversion does.
    long value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying that value * 10 + digit still fits. Parsing ends at the first
        // non-digit: " -42x" gives -42.
        if (value > (LONG_MAX - digit) / 10) return negative ? LONG_MIN : LONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}
