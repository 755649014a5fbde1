// Feeds an arbitrary byte stream, cut into blocks where the input says, to the receive cache: every
// frame it cuts must be one whole frame below the size limit, and the cache never outgrows itself.
// A cache rid of its junk after every cut (as the server keeps it) cuts the same frames as one that
// keeps everything, holds at most one partial frame, and keeps no more storage than it is told.
#include "transport/protocol/message_types.h"
#include "transport/protocol/receive_cache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CReceiveCache cache;
    // Large enough for any input, so that neither ever drops a partial frame for want of room.
    constexpr std::size_t kRoomy = 1 << 20;
    constexpr std::size_t kKept = 1024;
    CReceiveCache keeping(kRoomy, kMaxWireText);
    CReceiveCache dropping(kRoomy, kMaxWireText, kKept);
    std::size_t position = 0;
    while (position < size) {
        // The first byte of each block gives its length, so the fuzzer explores every split.
        const std::size_t length = std::min<std::size_t>(size - position - 1, static_cast<std::size_t>(data[position]) * 11 + 1);
        const char* block = reinterpret_cast<const char*>(data + position + 1);
        cache.Append(block, length);
        keeping.Append(block, length);
        dropping.Append(block, length);
        position += 1 + length;
        for (const std::string& frame : cache.CutFrames()) {
            if (frame.size() >= kMaxWireText || !frame.starts_with("<g44>") || !frame.ends_with("</g44>")) std::abort();
            if (frame.find("<g44>", 1) != std::string::npos) std::abort();  // Resynchronised on the last open.
        }
        if (cache.Text().size() > kReceiveCacheBytes) std::abort();

        const std::vector<CReceiveCache::CutFrame> kept = keeping.Cut();
        const std::vector<CReceiveCache::CutFrame> cut = dropping.Cut();
        dropping.DropJunk();
        if (kept.size() != cut.size()) std::abort();
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (kept[i].text != cut[i].text || kept[i].tooLong != cut[i].tooLong) std::abort();
        const std::string& left = dropping.Text();
        if (left.find("<g44>", 1) != std::string::npos) std::abort();  // At most one partial frame.
        if (!left.starts_with("<g44>") && left.size() > 4) std::abort();
        if (left.size() < kKept && left.capacity() > kKept) std::abort();
    }
    return 0;
}
