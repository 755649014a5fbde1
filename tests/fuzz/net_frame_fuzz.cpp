// Feeds arbitrary text to the frame parser: it must accept or refuse without reading outside the
// text, and a frame it accepts must come back the same after building and parsing again. The
// damage check reads any text safely, and every frame built counts as whole.
#include "transport/protocol/net_frame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)IsWellFormedFrame(text);
    (void)ReadFrameType(text);
    NetMessage message;
    if (!ParseFrame(message, std::string_view(text))) return 0;
    const std::string rebuilt = BuildFrameText(message);
    if (rebuilt.size() > GetFrameLength(message)) std::abort();
    if (!IsWellFormedFrame(rebuilt) || ReadFrameType(rebuilt) != message.GetType()) std::abort();
    NetMessage again;
    if (!ParseFrame(again, rebuilt)) std::abort();
    if (again.GetType() != message.GetType() || again.ChunkCount() != message.ChunkCount()) std::abort();
    for (std::uint32_t i = 0; i < message.ChunkCount(); ++i)
        if (again.ChunkText(i) != message.ChunkText(i)) std::abort();
    return 0;
}
