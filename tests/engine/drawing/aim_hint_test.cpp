/*
 * Checks the aiming hint in two stages. PlanAimHint chooses a target ball and an aim point, direct
 * or off a cushion, from a plain list of balls; ShowAimHint applies such a hint to a game, turning
 * the stick, calling a pocket on the 8 and resetting the spin marker.
 */
#include "engine/drawing/aim_hint.h"

#include "engine/billiard_game.h"
#include "engine/cue_stick.h"
#include "engine/drawing/english_ctrl.h"
#include "engine/headless_host.h"
#include "engine/match_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each ball's number is replaced by its index, so the cases need not count. The loop copies the
// ball because elements of an initializer list are const.
std::vector<ShotBall> Balls(std::initializer_list<ShotBall> objectBalls, float cueX, float cueY)
{
    std::vector<ShotBall> balls {{cueX, cueY, true, 0, 3}};
    for (ShotBall ball : objectBalls) {
        ball.number = static_cast<std::int32_t>(balls.size());
        balls.push_back(ball);
    }
    return balls;
}

}  // namespace

TEST(AimHint, Plans)
{
    struct Case { const char* name; std::vector<ShotBall> balls; bool found; bool bank; WholePoint aim; };
    const Case cases[] = {
        {"clear path: the aim point", Balls({{30, 29, true, 0, 0}}, 100, 90), true, false, {34, 33}},
        // Hidden behind a stripe: top left (128, 24) and bottom left (128, 151) both bank; the last wins.
        {"hidden: the last bank found", Balls({{200, 100, true, 0, 0}, {130, 100, true, 0, 1}}, 60, 100), true, true,
            {128, 151}},
        {"no ball of the group", Balls({{30, 29, true, 0, 1}}, 100, 90), false, false, {0, 0}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const AimHint hint = PlanAimHint({row.balls, kTablePockets, false}, 0);
        EXPECT_EQ(hint.target.has_value(), row.found);
        EXPECT_EQ(hint.bank, row.bank);
        // The aim is compared only when a target was found.
        if (row.found) {
            EXPECT_EQ(hint.aim, row.aim);
        }
    }
}

TEST(AimHint, TurnsTheStickAndCallsThePocketOnTheEight)
{
    CHeadlessHost host;
    CMatchState state;
    CGameParams params;
    CBilliardGame game(kModeComputer, params, host, state);
    // Only the 8 (record 5) left besides the cue ball, the local player on it.
    for (std::size_t i = 1; i < state.balls.size(); ++i)
        state.balls[i].onTable = i == 5;
    state.balls[0].x = 200;
    state.balls[0].y = 100;
    state.balls[5].x = 270;
    state.balls[5].y = 135;
    state.player1->target = 4;
    state.player1->myTurn = true;
    state.player2->myTurn = false;
    // Starts at another pocket, so the 4 expected below must come from the hint.
    state.calledPocket = 0;

    CCueStick stick;
    CEnglishCtrl pad(16, nullptr);
    // Moves the marker by pen beforehand; otherwise the check of its position would not show a
    // reset.
    pad.OnPen(90, 220, false);
    ShowAimHint(game, stick, pad);
    EXPECT_TRUE(stick.IsVisible());
    EXPECT_EQ(state.calledPocket, 4);
    EXPECT_EQ(pad.MarkerX(), 86);
    // The guide runs from the cue ball toward the 8 and stops at it.
    const WholePoint end = stick.GuideEnd();
    // The 8 lies 70 right and 35 down from the cue ball. A line to its centre passes y 125 at x
    // 250, so the bounds leave a little room for the actual aim.
    EXPECT_GT(end.x, 250);
    EXPECT_LT(end.x, 270);
    EXPECT_GT(end.y, 120);
}
