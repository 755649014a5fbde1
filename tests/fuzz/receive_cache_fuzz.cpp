// Feeds an arbitrary byte stream, cut into blocks where the input says, to the receive cache: every
// frame it cuts must be one whole frame below the size limit, and the cache never outgrows itself.
#include "transport/protocol/message_types.h"
#include "transport/protocol/receive_cache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CReceiveCache cache;
    std::size_t position = 0;
    while (position < size) {
        // The first byte of each block gives its length, so the fuzzer explores every split.
        const std::size_t length = std::min<std::size_t>(size - position - 1, static_cast<std::size_t>(data[position]) * 11 + 1);
        cache.Append(reinterpret_cast<const char*>(data + position + 1), length);
        position += 1 + length;
        for (const std::string& frame : cache.CutFrames()) {
            if (frame.size() >= kMaxWireText || !frame.starts_with("<g44>") || !frame.ends_with("</g44>")) std::abort();
            if (frame.find("<g44>", 1) != std::string::npos) std::abort();  // Resynchronised on the last open.
        }
        if (cache.Text().size() > kReceiveCacheBytes) std::abort();
    }
    return 0;
}
