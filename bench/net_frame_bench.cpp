#include "transport/protocol/net_frame.h"
#include "transport/protocol/receive_cache.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string TypicalFrame()
{
    NetMessage message(6, 2);
    message.GetChunks().AddText("2");
    message.GetChunks().AddText("1");
    message.GetChunks().AddText("Nice shot! Your turn now, good luck with the eight ball.");
    return BuildFrameText(message);
}

}  // namespace

// Parsing one received chat frame into a message.
static void BM_ParseFrame(benchmark::State& state)
{
    const std::string frame = TypicalFrame();
    for (auto _ : state) {
        NetMessage message;
        benchmark::DoNotOptimize(ParseFrame(message, frame));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseFrame);

// Cutting frames out of a stream block that holds ten of them, then parsing each.
static void BM_CutAndParseBlock(benchmark::State& state)
{
    std::string block;
    for (int i = 0; i < 10; ++i)
        block += TypicalFrame();
    for (auto _ : state) {
        CReceiveCache cache;
        cache.Append(block.data(), block.size());
        for (const std::string& frame : cache.CutFrames()) {
            NetMessage message;
            benchmark::DoNotOptimize(ParseFrame(message, frame));
        }
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_CutAndParseBlock);
