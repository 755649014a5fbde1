// The computer opponent's planning (no waits, no drawing) at both levels, and one frame of 16
// balls drawn into a 320 x 240 back buffer.
#include "engine/ball_renderer.h"
#include "engine/shot_planner.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// The 8-ball rack with the cue ball behind the head string; solids are kind 0, stripes 1.
std::vector<ShotBall> RackedTable()
{
    // The index is the ball's number: 0 stands apart at (85, 82), and 1 to 15 form columns of one
    // to five, 12 pixels apart, which is one diameter at the radius of 6 drawn below.
    const float spots[16][2] = {{85, 82}, {229, 82}, {241, 88}, {241, 76}, {253, 94}, {253, 82}, {253, 70},
        {265, 64}, {265, 76}, {265, 88}, {265, 100}, {277, 58}, {277, 70}, {277, 82}, {277, 94}, {277, 106}};
    // Runs parallel to spots, so reordering one means reordering the other; balls 0 and 5 have
    // kinds of their own, leaving seven of each of the others.
    const std::int32_t kinds[16] = {3, 1, 1, 0, 0, 4, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0};
    std::vector<ShotBall> balls;
    for (int i = 0; i < 16; ++i)
        balls.push_back({spots[i][0], spots[i][1], true, i, kinds[i]});
    return balls;
}

// A spread table where every solid is hidden behind a stripe, so the planner searches its banks.
std::vector<ShotBall> HiddenTargets()
{
    // The cue ball goes in first because the loops below number each ball by the vector's size:
    // solids get 1 to 3, stripes 4 to 6.
    std::vector<ShotBall> balls {{60, 90, true, 0, 3}};
    const float solids[3][2] = {{250, 50}, {250, 90}, {250, 130}};
    // Each stripe sits near the line from the cue ball to a solid: towards (250, 50) that line
    // passes x = 150 at y of about 71, and the stripe is at 68, well within a ball's width.
    const float stripes[3][2] = {{150, 68}, {150, 90}, {150, 112}};
    for (const auto& spot : solids)
        balls.push_back({spot[0], spot[1], true, static_cast<std::int32_t>(balls.size()), 0});
    for (const auto& spot : stripes)
        balls.push_back({spot[0], spot[1], true, static_cast<std::int32_t>(balls.size()), 1});
    return balls;
}

void PlanShotBench(benchmark::State& state, std::vector<ShotBall> balls, EAiLevel level)
{
    // Built once outside the timed loop and const, so each iteration plans from the same position.
    const ShotTable table {balls, kTablePockets, false};
    for (auto _ : state) {
        PlannedShot shot = PlanShot(table, 0, level);
        benchmark::DoNotOptimize(shot);
    }
}

void DrawSixteenBalls(benchmark::State& state)
{
    // Three bytes a pixel without padding, so row y starts at byte 960 * y; the vector must keep
    // its size, since rows points into it.
    std::vector<std::uint8_t> backBuffer(320 * 240 * 3, 30);
    std::array<std::uint8_t*, 240> rows {};
    for (int y = 0; y < 240; ++y)
        rows[static_cast<std::size_t>(y)] = backBuffer.data() + 320 * 3 * y;
    std::vector<std::uint8_t> texturePixels(64 * 3);
    std::array<std::uint8_t*, 64> textureRows {};
    for (int i = 0; i < 64; ++i) {
        // Each texture row is one pixel wide and only its first byte varies, from 0 to 252; the
        // other two stay zero.
        texturePixels[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(4 * i);
        textureRows[static_cast<std::size_t>(i)] = texturePixels.data() + 3 * i;
    }
    std::vector<std::uint8_t> lightingPixels(12 * 12 * 3, 200);
    std::array<std::uint8_t*, 12> lightingRows {};
    for (int y = 0; y < 12; ++y)
        lightingRows[static_cast<std::size_t>(y)] = lightingPixels.data() + 12 * 3 * y;
    // Needs the row pointers filled in above, and runs before the loop so that its cost is not
    // timed.
    BuildRimMask(lightingRows.data(), 6);
    const PixelRows canvas {rows.data(), 320, 240};
    const std::vector<ShotBall> balls = RackedTable();
    int turn = 0;
    for (auto _ : state) {
        ++turn;
        // The changing arguments stay within -3 to 3 and -2 to 2: on turn 1, ball 5 gets 3 and 1.
        // Subtracting 6 turns a centre into a top left corner.
        for (const ShotBall& ball : balls)
            RenderBall(canvas, textureRows.data(), 64, 6, static_cast<int>(ball.x) - 6, static_cast<int>(ball.y) - 6,
                (turn + ball.number) % 7 - 3, 5, (turn * 3 + ball.number) % 5 - 2, lightingRows.data());
        benchmark::DoNotOptimize(backBuffer.data());
    }
}

}  // namespace

BENCHMARK_CAPTURE(PlanShotBench, BeginnerRack, RackedTable(), EAiLevel::Beginner);
BENCHMARK_CAPTURE(PlanShotBench, AdvancedRack, RackedTable(), EAiLevel::Advanced);
BENCHMARK_CAPTURE(PlanShotBench, BeginnerHiddenTargets, HiddenTargets(), EAiLevel::Beginner);
BENCHMARK_CAPTURE(PlanShotBench, AdvancedHiddenTargets, HiddenTargets(), EAiLevel::Advanced);
BENCHMARK(DrawSixteenBalls);
