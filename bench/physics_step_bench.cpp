// The cost of simulating shots: a break from strike to rest for 8-ball (16 balls) and 9-ball
// (10 balls), with the steps per shot, the time per step and the heap allocations per step.
#include "engine/billiard_game.h"
#include "engine/headless_host.h"
#include "engine/match_state.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// Every allocation is counted. Kept out of line so the compiler pairs the replaced new and delete
// as the program does, not as it sees them after inlining.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

void BreakToRest(benchmark::State& benchState, enGameType type)
{
    CHeadlessHost host;
    CMatchState state;
    CGameParams params;
    params.gameType = type;
    CBilliardGame game(kModeComputer, params, host, state);
    const std::vector<CBall> rack = state.balls;

    long steps = 0;
    long allocations = 0;
    for (auto _ : benchState) {
        // A fresh rack every time, copied into the same storage.
        std::copy(rack.begin(), rack.end(), state.balls.begin());
        state.railEnd = 261;
        state.gamePhase = kPhaseInPlay;
        game.ClearFrames();
        const long before = g_allocations.load(std::memory_order_relaxed);
        if (!game.StrikeCueBall(7.629f, 0.0f)) {
            benchState.SkipWithError("strike refused");
            break;
        }
        steps += game.SimulateShot();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(state.balls.data());
    }
    const double iterations = static_cast<double>(benchState.iterations());
    benchState.counters["steps_per_shot"] = static_cast<double>(steps) / iterations;
    benchState.counters["time_per_step"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchState.counters["allocs_per_step"] = steps > 0 ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
}

void BM_EightBallBreakToRest(benchmark::State& state) { BreakToRest(state, kGameEightBall); }
void BM_NineBallBreakToRest(benchmark::State& state) { BreakToRest(state, kGameNineBall); }

}  // namespace

BENCHMARK(BM_EightBallBreakToRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NineBallBreakToRest)->Unit(benchmark::kMicrosecond);
