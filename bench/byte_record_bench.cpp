#include "platform/base/bytes.h"

#include <benchmark/benchmark.h>

// Writing and reading back a 240-byte record of floats and counters, the shape of a game packet.
static void BM_RecordRoundTrip(benchmark::State& state)
{
    for (auto _ : state) {
        CByteWriter writer;
        for (int i = 0; i < 60; ++i)
            writer.F32(static_cast<float>(i) * 0.5f);
        CByteReader reader(writer.Data());
        float sum = 0.0f;
        for (int i = 0; i < 60; ++i)
            sum += reader.F32();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RecordRoundTrip);
