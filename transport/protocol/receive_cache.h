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
    // keptBytes, when not 0: storage grown past it while a large frame or a burst was held is given
    // back once the cut leaves less than that, so that one large frame does not cost a connection
    // its whole capacity for as long as it lasts. 0 keeps the storage for the next blocks.
    explicit CReceiveCache(std::size_t capacity = kReceiveCacheBytes, std::size_t maxFrame = kMaxWireText,
                           std::size_t keptBytes = 0)
        : m_capacity(capacity), m_maxFrame(maxFrame), m_keptBytes(keptBytes)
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
    void Clear();
    // Drops what can never become part of a frame: the text in front of the last frame start, or
    // with no start at all, everything but the last few bytes (a start may be arriving). Text
    // then holds at most one partial frame.
    void DropJunk();
    const std::string& Text() const { return m_text; }
    std::size_t DroppedFrames() const { return m_droppedFrames; }

private:
    void GiveBackStorage();

    std::string m_text;
    std::size_t m_capacity;
    std::size_t m_maxFrame;
    std::size_t m_keptBytes;
    std::size_t m_droppedFrames = 0;
};
