// Loading the game's skin containers: as written (every picture of the main container unpacked and
// widened at start-up) and as the game loads them on a 16-bit display (pictures kept 16-bit and
// unpacked when first shown), with the memory the pictures then hold; and the first request for a
// picture, which makes its surface.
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

void LoadContainerAsTheGame(benchmark::State& state)
{
    const UINT id = static_cast<UINT>(state.range(0));
    std::size_t held = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        CKtSkinData skin;
        skin.SetKeepRgb565(true);
        skin.SetUnpackWhenUsed(true);
        benchmark::DoNotOptimize(skin.Load(nullptr, id));
        held = skin.HeldBytes();
        state.PauseTiming();
        CKtSkinData all;
        all.SetKeepRgb565(true);
        all.Load(nullptr, id);
        shown = all.HeldBytes();
        state.ResumeTiming();
    }
    state.counters["bytes_held_at_load"] = static_cast<double>(held);
    state.counters["bytes_all_unpacked_16bit"] = static_cast<double>(shown);
    CKtSkinData wide;
    wide.Load(nullptr, id);
    state.counters["bytes_all_unpacked_24bit"] = static_cast<double>(wide.HeldBytes());
}
BENCHMARK(LoadContainerAsTheGame)->Arg(102)->Unit(benchmark::kMillisecond);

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
