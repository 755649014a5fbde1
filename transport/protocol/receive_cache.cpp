#include "transport/protocol/receive_cache.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kFrameOpen = "<g44>";
constexpr std::string_view kFrameClose = "</g44>";
// What is kept of a frame too long to use: its marker and type with room to spare.
constexpr std::size_t kTooLongHead = 32;

}  // namespace

void CReceiveCache::Append(const char* block, std::size_t count)
{
    if (block == nullptr) return;
    const auto* zero = static_cast<const char*>(std::memchr(block, 0, count));
    std::size_t length = zero != nullptr ? static_cast<std::size_t>(zero - block) : count;
    if (m_text.size() + length > m_capacity) m_text.clear();
    // A block larger than the whole cache keeps only its end, where the next frame would start.
    if (length > m_capacity) {
        block += length - m_capacity;
        length = m_capacity;
    }
    m_text.append(block, length);
}

std::vector<std::string> CReceiveCache::CutFrames()
{
    std::vector<std::string> frames;
    for (CutFrame& frame : Cut())
        if (!frame.tooLong) frames.push_back(std::move(frame.text));
    return frames;
}

std::vector<CReceiveCache::CutFrame> CReceiveCache::Cut()
{
    std::vector<CutFrame> frames;
    // The cut text goes in one erase at the end: erasing frame by frame moves the rest of a block
    // of many small frames once per frame.
    std::size_t cut = 0;
    for (;;) {
        const std::size_t open = m_text.find(kFrameOpen, cut);
        if (open == std::string::npos) break;
        const std::size_t close = m_text.find(kFrameClose, open + kFrameOpen.size());
        if (close == std::string::npos) break;
        // Resynchronise: a later "<g44>" in front of the close starts the frame.
        std::size_t start = open;
        const std::size_t last = m_text.rfind(kFrameOpen, close);
        if (last != std::string::npos && last > start) start = last;
        const std::size_t end = close + kFrameClose.size();
        if (end - start < m_maxFrame) {
            frames.push_back({m_text.substr(start, end - start), false});
        } else {
            ++m_droppedFrames;
            frames.push_back({m_text.substr(start, kTooLongHead), true});
        }
        cut = end;
    }
    m_text.erase(0, cut);
    GiveBackStorage();
    return frames;
}

void CReceiveCache::DropJunk()
{
    // Cut starts a frame at the last start in front of its close, so nothing before the last start
    // is ever cut.
    const std::size_t start = m_text.rfind(kFrameOpen);
    const std::size_t keep = kFrameOpen.size() - 1;
    const std::size_t junk = start != std::string::npos ? start : (m_text.size() > keep ? m_text.size() - keep : 0);
    if (junk == 0) return;
    m_text.erase(0, junk);
    GiveBackStorage();
}

void CReceiveCache::Clear()
{
    m_text.clear();
    GiveBackStorage();
}

void CReceiveCache::GiveBackStorage()
{
    if (m_keptBytes != 0 && m_text.capacity() > m_keptBytes && m_text.size() < m_keptBytes) m_text.shrink_to_fit();
}
