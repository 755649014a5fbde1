// Cuts frames out of a byte stream that arrives in arbitrary pieces. Text in front of a frame (an
// HTTP status line, junk) is dropped; after a damaged frame the cache resynchronises on the last
// "<g44>" before the next "</g44>".
#pragma once

#include "transport/protocol/message_types.h"

#include <cstddef>
#include <string>
#include <vector>

class CReceiveCache {
public:
    explicit CReceiveCache(std::size_t capacity = kReceiveCacheBytes, std::size_t maxFrame = kMaxWireText)
        : m_capacity(capacity), m_maxFrame(maxFrame)
    {
    }

    // Appends a received block (its text up to the first zero byte). When the block would push the
    // cache past its capacity, the partial frame held so far is dropped first.
    void Append(const char* block, std::size_t count);
    // A frame cut from the stream. One of maxFrame bytes or more is not kept whole: its text is
    // only its start (enough to read its type), so that its reader can still tell its sender.
    struct CutFrame {
        std::string text;
        bool tooLong = false;
    };
    // Every complete frame now held, in order, those too long included.
    std::vector<CutFrame> Cut();
    // Every complete frame now held, in order; frames of maxFrame bytes or more are dropped.
    std::vector<std::string> CutFrames();
    void Clear() { m_text.clear(); }
    const std::string& Text() const { return m_text; }
    std::size_t DroppedFrames() const { return m_droppedFrames; }

private:
    std::string m_text;
    std::size_t m_capacity;
    std::size_t m_maxFrame;
    std::size_t m_droppedFrames = 0;
};
