/*
 * Builds a frame's text through a message object and picks a percentile by rank, keeping no state
 * between calls.
 */
#include "bench/server_figures.h"

#include "transport/model/net_message.h"
#include "transport/protocol/net_frame.h"

#include <algorithm>

std::string Frame(std::int32_t type, std::initializer_list<std::string> chunks)
{
    NetMessage message(type, 2);
    for (const std::string& chunk : chunks)
        message.GetChunks().AddText(chunk.c_str());
    return BuildFrameText(message);
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) return 0;
    // Rounds down, so four values at 0.5 give index 2, the upper middle one; the cap keeps
    // fraction 1 inside the array.
    const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}
