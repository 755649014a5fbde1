// Loading the game's skin containers: the main container unpacks every picture at start-up, and
// the first request for each picture makes its surface.
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"

#include <benchmark/benchmark.h>

namespace {

void LoadContainer(benchmark::State& state)
{
    const UINT id = static_cast<UINT>(state.range(0));
    for (auto _ : state) {
        CKtSkinData skin;
        benchmark::DoNotOptimize(skin.Load(nullptr, id));
        benchmark::DoNotOptimize(skin.GetCount());
    }
}
BENCHMARK(LoadContainer)->Arg(101)->Arg(102)->Arg(105)->Arg(165)->Unit(benchmark::kMillisecond);

void FirstBitmapRequest(benchmark::State& state)
{
    if (CKtSkinData probe; !probe.Load(nullptr, 102)) {
        state.SkipWithError("container 102 is not linked in");
        return;
    }
    int width = 0;
    int height = 0;
    for (auto _ : state) {
        // Only the first request makes the surface: reload outside the timing every round.
        state.PauseTiming();
        CKtSkinData fresh;
        fresh.Load(nullptr, 102);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh.GetPixels("wndBackground", &width, &height));
        benchmark::DoNotOptimize(fresh.GetBitmap("wndBackground"));
    }
}
BENCHMARK(FirstBitmapRequest)->Unit(benchmark::kMicrosecond);

}  // namespace
