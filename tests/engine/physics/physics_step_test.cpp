#include "engine/ball.h"
#include "engine/physics/physics_constants.h"
#include "engine/table_outline.h"
#include "tests/engine/support/match_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

float Gap(const CBall& a, const CBall& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

class PhysicsStep : public MatchFixture {
protected:
    // Sets a ball that Place has just put down rolling.
    void Roll(int index, float vx, float vy = 0.0f)
    {
        Ball(index).vx = vx;
        Ball(index).vy = vy;
        Ball(index).atRest = false;
    }
};

}  // namespace

TEST_F(PhysicsStep, BallsCollideOnlyWithinContactDistance)
{
    struct Case {
        const char* name;
        float spacing;
        bool collide;
    };
    const Case cases[] = {
        {"rack spacing", 12.0f, false},
        {"just apart", 11.65f, false},
        {"contact distance", 11.64f, true},
        {"overlapping", 6.0f, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Start(kGameNineBall);
        ClearTable();
        Place(1, 100.0f, 80.0f);
        Place(2, 100.0f + row.spacing, 80.0f);
        game->CollideBalls(1);
        if (row.collide) {
            // Pushed apart to 14 px; resting balls gain no velocity from the impact.
            EXPECT_NEAR(Gap(Ball(1), Ball(2)), 14.0f, 1e-4f);
            EXPECT_EQ(Ball(1).y, 80.0f);
            EXPECT_FALSE(Ball(1).atRest);
        } else {
            EXPECT_EQ(Ball(1).x, 100.0f);
            EXPECT_EQ(Ball(2).x, 100.0f + row.spacing);
            EXPECT_TRUE(Ball(1).atRest);
        }
    }
}

TEST_F(PhysicsStep, BallsOnTheSameSpotSeparateWithoutNaN)
{
    Start(kGameEightBall);
    ClearTable();
    Place(3, 120.0f, 90.0f);
    Place(4, 120.0f, 90.0f);
    Roll(3, 1.0f);
    game->CollideBalls(3);
    EXPECT_TRUE(std::isfinite(Ball(3).x) && std::isfinite(Ball(3).vx));
    EXPECT_TRUE(std::isfinite(Ball(4).x) && std::isfinite(Ball(4).vx));
    EXPECT_GT(Gap(Ball(3), Ball(4)), 12.0f);
    EXPECT_EQ(Ball(3).y, Ball(4).y);

    // And the shot built on it comes to rest.
    EXPECT_LT(game->SimulateShot(), kMaxStepsPerShot);
    EXPECT_TRUE(game->AllBallsAtRest());
}

TEST_F(PhysicsStep, ImpactMovesTheObjectBallAlongTheLineOfCentres)
{
    Start(kGameEightBall);
    ClearTable();
    Place(0, 100.0f, 80.0f);
    Place(1, 111.0f, 80.0f);
    Roll(0, 4.0f);
    game->CollideBalls(0);
    // Equal masses, restitution 0.97: the cue ball keeps 1.5 % of its speed, the object ball takes
    // the rest; nothing moves sideways.
    EXPECT_NEAR(Ball(0).vx, 4.0f * 0.015f, 1e-4f);
    EXPECT_NEAR(Ball(1).vx, 4.0f * 0.985f, 1e-4f);
    EXPECT_EQ(Ball(0).vy, 0.0f);
    EXPECT_EQ(Ball(1).vy, 0.0f);
}

TEST_F(PhysicsStep, AGlancingImpactSplitsTheVelocityAtTheLineOfCentres)
{
    // The cue ball rolls along x at 4 px a step into an object ball whose centre lies 8 along and
    // 6 across (a 3-4-5 line of centres, n = (0.8, ±0.6)): 3.2 of its speed is along the line and
    // 2.4 across it. With equal masses and restitution 0.97 the object ball leaves along the line
    // with 98.5 % of the 3.2; the cue ball keeps the 2.4 across the line and 1.5 % of the 3.2.
    struct Case {
        const char* name;
        float side;  // +1: the object ball lies on the positive y side.
    };
    for (const Case& row : {Case{"object ball below", 1.0f}, Case{"object ball above", -1.0f}}) {
        SCOPED_TRACE(row.name);
        Start(kGameEightBall);
        ClearTable();
        Place(0, 100.0f, 80.0f);
        Place(3, 108.0f, 80.0f + 6.0f * row.side);
        Roll(0, 4.0f);
        game->CollideBalls(0);
        const CBall& cue = Ball(0);
        const CBall& object = Ball(3);
        EXPECT_NEAR(object.vx, 3.152f * 0.8f, 1e-4f);
        EXPECT_NEAR(object.vy, 3.152f * 0.6f * row.side, 1e-4f);
        EXPECT_NEAR(cue.vx, 2.4f * 0.6f + 0.048f * 0.8f, 1e-4f);
        EXPECT_NEAR(cue.vy, (-2.4f * 0.8f + 0.048f * 0.6f) * row.side, 1e-4f);
        // Equal masses: the momentum along x and across it is kept.
        EXPECT_NEAR(cue.vx + object.vx, 4.0f, 1e-4f);
        EXPECT_NEAR(cue.vy + object.vy, 0.0f, 1e-4f);
        // The two leave almost at right angles (exactly so were the impact perfectly elastic).
        const float cosAngle = (cue.vx * object.vx + cue.vy * object.vy) /
                               (std::hypot(cue.vx, cue.vy) * std::hypot(object.vx, object.vy));
        EXPECT_NEAR(cosAngle, 0.0f, 0.02f);
        EXPECT_GT(cosAngle, 0.0f) << "the cue ball keeps a little of its speed along the line";
        EXPECT_FALSE(object.atRest);
    }
}

TEST_F(PhysicsStep, AMovingObjectBallKeepsItsSpeedAcrossTheLineOfCentres)
{
    // The cue ball rolls along x at 4 px a step into an object ball 8 along and 6 across
    // (n = (0.8, 0.6), across it t = (-0.6, 0.8)), which is itself rolling. Each ball keeps its
    // speed along t; along n the speeds u (cue) and w (object) become, with equal masses and
    // restitution e = 0.97, (u + w)/2 - e(u - w)/2 and (u + w)/2 + e(u - w)/2. The cue ball's own
    // speeds are 3.2 along n and -2.4 along t.
    struct Case {
        const char* name;
        float objectVx, objectVy;  // The object ball's velocity before the impact.
        float cueVx, cueVy;        // Expected after it.
        float objectAfterVx, objectAfterVy;
    };
    const Case cases[] = {
        // (-1.5, 2) is 2.5 along t and nothing along n: along n the cue ball keeps 0.048, the
        // object ball gets 3.152; the object ball goes on with its 2.5 along t.
        {"object ball rolling across the line", -1.5f, 2.0f,  //
         1.44f + 0.048f * 0.8f, -1.92f + 0.048f * 0.6f,       //
         -1.5f + 3.152f * 0.8f, 2.0f + 3.152f * 0.6f},
        // (-2, 1) is -1 along n and 2 along t: along n the cue ball leaves with
        // 1.1 - 0.97 * 2.1 = -0.937, the object ball with 1.1 + 0.97 * 2.1 = 3.137.
        {"object ball rolling towards the cue ball and across", -2.0f, 1.0f,  //
         1.44f - 0.937f * 0.8f, -1.92f - 0.937f * 0.6f,                      //
         -1.2f + 3.137f * 0.8f, 1.6f + 3.137f * 0.6f},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Start(kGameEightBall);
        ClearTable();
        Place(0, 100.0f, 80.0f);
        Place(3, 108.0f, 86.0f);
        Roll(0, 4.0f);
        Roll(3, row.objectVx, row.objectVy);
        game->CollideBalls(0);
        const CBall& cue = Ball(0);
        const CBall& object = Ball(3);
        EXPECT_NEAR(cue.vx, row.cueVx, 1e-4f);
        EXPECT_NEAR(cue.vy, row.cueVy, 1e-4f);
        EXPECT_NEAR(object.vx, row.objectAfterVx, 1e-4f);
        EXPECT_NEAR(object.vy, row.objectAfterVy, 1e-4f);
        // Equal masses: the momentum is kept along both axes.
        EXPECT_NEAR(cue.vx + object.vx, 4.0f + row.objectVx, 1e-4f);
        EXPECT_NEAR(cue.vy + object.vy, row.objectVy, 1e-4f);
    }
}

TEST_F(PhysicsStep, PocketCapturesBelowThirteenPixels)
{
    struct Case {
        float distance;
        bool captured;
    };
    const Case cases[] = {{0.0f, true}, {12.99f, true}, {13.0f, false}, {20.0f, false}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.distance);
        Start(kGameNineBall);
        ClearTable();
        Place(4, 22.0f + row.distance, 21.0f);  // Pocket 0 is at (22, 21).
        EXPECT_EQ(game->CheckPockets(Ball(4)), row.captured);
        EXPECT_EQ(Ball(4).onTable, !row.captured);
        if (row.captured) {
            EXPECT_EQ(Ball(4).x, 58.0f);
            EXPECT_EQ(Ball(4).y, 185.0f);
            EXPECT_EQ(Ball(4).vx, 10.0f);
        }
    }
}

TEST_F(PhysicsStep, CapturedEightRecordsWhetherItFoundTheCalledPocket)
{
    for (int called : {0, 2}) {
        SCOPED_TRACE(called);
        Start(kGameEightBall);
        state.onEightBall = true;
        state.calledPocket = called;
        Place(5, 299.0f, 30.0f);  // Near pocket 2.
        ASSERT_TRUE(game->CheckPockets(Ball(5)));
        EXPECT_EQ(state.eightInCalledPocket, called == 2);
    }
}

TEST_F(PhysicsStep, ReturnRailStopsBallsTwelvePixelsApart)
{
    Start(kGameNineBall);
    host.soundOn = true;
    ClearTable();
    for (int index : {3, 6}) {
        CBall& ball = Ball(index);
        ball.x = 58.0f;
        ball.vx = 10.0f;
        ball.atRest = false;
        game->SimulateShot();
    }
    EXPECT_EQ(Ball(3).x, 255.0f);
    EXPECT_EQ(Ball(6).x, 243.0f);
    EXPECT_EQ(state.railEnd, 237);
    EXPECT_TRUE(Ball(3).atRest);
    bool railSound = false;
    for (const ShotFrame& frame : game->Frames()) {
        for (std::int32_t id : frame.balls[6].events) {
            railSound = railSound || id == 8;
        }
    }
    EXPECT_TRUE(railSound);
}

TEST_F(PhysicsStep, SlowBallsStopOnlyOncePlayHasStarted)
{
    struct Case {
        std::int32_t phase;
        float speed;
        bool stops;
    };
    const Case cases[] = {
        {kPhaseBeforeFirstShot, 0.1f, false},
        {kPhaseInPlay, 0.19f, true},
        {kPhaseInPlay, 0.25f, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.phase * 10 + static_cast<int>(row.speed * 100.0f));
        Start(kGameNineBall);
        state.gamePhase = row.phase;
        CBall& ball = Ball(0);
        ball.vx = row.speed;
        ball.atRest = false;
        game->StopIfSlow(ball);
        EXPECT_EQ(ball.atRest, row.stops);
    }
}

TEST_F(PhysicsStep, OutlineReflectsWithoutLosingSpeed)
{
    Start(kGameEightBall);
    host.soundOn = true;
    ClearTable();
    // The jaw edge from (145, 24) to (150, 17); the ball sits 4 px off its middle and moves at it.
    const float length = std::sqrt(74.0f);
    const float nx = 7.0f / length;
    const float ny = 5.0f / length;
    Place(1, 147.5f + 4.0f * nx, 20.5f + 4.0f * ny);
    Roll(1, -2.0f * nx, -2.0f * ny);
    state.breakCushionHits = 0;
    game->m_railTouched = false;
    game->CollideOutline(1);
    EXPECT_NEAR(std::hypot(Ball(1).vx, Ball(1).vy), 2.0f, 1e-4f);
    EXPECT_GT(Ball(1).vx * nx + Ball(1).vy * ny, 1.9f);
    EXPECT_EQ(state.breakCushionHits, 1);
    EXPECT_TRUE(game->m_railTouched);
    ASSERT_EQ(state.soundEvents.Count(), 1);
    EXPECT_EQ(state.soundEvents[0], 10);

    // A resting ball in the same place meets nothing.
    Place(2, 147.5f + 4.0f * nx, 20.5f + 4.0f * ny);
    game->CollideOutline(2);
    EXPECT_EQ(Ball(2).vx, 0.0f);
    EXPECT_EQ(Ball(2).vy, 0.0f);
}

TEST_F(PhysicsStep, StraightCushionBouncesWithRestitution)
{
    Start(kGameNineBall);
    ClearTable();
    Place(1, 100.0f, 144.0f);
    Ball(1).vy = 3.0f;
    game->BounceStraightCushions(Ball(1));
    EXPECT_FLOAT_EQ(Ball(1).vy, -2.79f);
    EXPECT_FLOAT_EQ(Ball(1).y, 141.21f);
    EXPECT_TRUE(game->m_railTouched);

    // A ball pushed through the long cushion is put back on the cushion line.
    Place(2, 100.0f, 152.0f);
    game->ClampToTable(Ball(2));
    EXPECT_FLOAT_EQ(Ball(2).y, 143.0f);
}

TEST_F(PhysicsStep, ClickSoundFollowsSignedSpeedsAgainstTheComputerOnly)
{
    struct Case {
        const char* name;
        enGameMode mode;
        float cueVx;
        int expected;  // -1: no click.
    };
    const Case cases[] = {
        {"fast toward -x is a soft click", kModeComputer, -5.0f, 6},
        {"fast toward +x is a hard click", kModeComputer, 5.0f, 9},
        {"online raises no click", kModeOnline, 5.0f, -1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Start(kGameEightBall, row.mode);
        host.soundOn = true;
        ClearTable();
        Place(0, 100.0f, 80.0f);
        Place(1, row.cueVx < 0 ? 89.0f : 111.0f, 80.0f);
        Roll(0, row.cueVx);
        state.soundEvents.Clear();
        game->CollideBalls(0);
        if (row.expected < 0) {
            EXPECT_TRUE(state.soundEvents.IsEmpty());
        } else {
            ASSERT_EQ(state.soundEvents.Count(), 1);
            EXPECT_EQ(state.soundEvents[0], row.expected);
        }
    }
}

TEST_F(PhysicsStep, FirstContactRule)
{
    struct Case {
        const char* name;
        enGameType type;
        std::int32_t target1;
        std::int32_t target2;
        int shooter;
        int hitBall;
        bool legal;
    };
    const Case cases[] = {
        {"9-ball: the lowest ball", kGameNineBall, 5, 5, 1, 1, true},
        {"9-ball: another ball", kGameNineBall, 5, 5, 1, 2, false},
        {"8-ball: open table", kGameEightBall, kKindOpenTable, kKindOpenTable, 1, 1, true},
        {"8-ball: own group", kGameEightBall, kKindSolid, kKindStripe, 1, 3, true},
        {"8-ball: other group", kGameEightBall, kKindSolid, kKindStripe, 1, 1, false},
        {"8-ball: opponent's own group", kGameEightBall, kKindSolid, kKindStripe, 2, 1, true},
        {"8-ball: on the 8, hits the 8", kGameEightBall, kKindEight, kKindStripe, 1, 5, true},
        {"8-ball: the 8 before being on it", kGameEightBall, kKindSolid, kKindStripe, 1, 5, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Start(row.type);
        ClearTable();
        GiveTurnTo(row.shooter);
        Player1().target = row.target1;
        Player2().target = row.target2;
        Player1().consecutiveFouls = 2;
        Player2().consecutiveFouls = 2;
        state.legalFirstContact = false;
        state.firstContactPending = true;
        Place(0, 100.0f, 80.0f);
        Place(row.hitBall, 111.0f, 80.0f);
        Roll(0, 3.0f);
        game->CollideBalls(0);
        EXPECT_EQ(state.legalFirstContact, row.legal);
        EXPECT_FALSE(state.firstContactPending);
        const bool resetsFouls = row.legal && row.type == kGameNineBall;
        EXPECT_EQ((row.shooter == 1 ? Player1() : Player2()).consecutiveFouls, resetsFouls ? 0 : 2);
    }
}

TEST_F(PhysicsStep, ShotWithoutFiniteVelocityIsRefused)
{
    Start(kGameEightBall);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(game->StrikeCueBall(nan, 1.0f));
    EXPECT_FALSE(game->StrikeCueBall(1.0f, -infinity));
    EXPECT_TRUE(Ball(0).atRest);
    EXPECT_EQ(Ball(0).vx, 0.0f);
    EXPECT_TRUE(game->StrikeCueBall(3.0f, -1.0f));
    EXPECT_FALSE(Ball(0).atRest);
}

TEST_F(PhysicsStep, EveryShotEndsWithinTheStepCap)
{
    // Before the first shot nothing stops a slow ball, and an absurd speed leaves the table's
    // numbers behind: both end at the cap with every ball at rest.
    for (float speed : {0.5f, 1e30f}) {
        SCOPED_TRACE(speed);
        Start(kGameNineBall);
        state.gamePhase = kPhaseBeforeFirstShot;
        ASSERT_TRUE(game->StrikeCueBall(0.0f, speed));
        EXPECT_EQ(game->SimulateShot(), kMaxStepsPerShot);
        EXPECT_TRUE(game->AllBallsAtRest());
        EXPECT_EQ(static_cast<int>(game->Frames().size()), kMaxStepsPerShot);
    }
}

TEST_F(PhysicsStep, BallsNeverOverlapAfterABreak)
{
    for (enGameType type : {kGameEightBall, kGameNineBall}) {
        Start(type);
        ASSERT_TRUE(game->StrikeCueBall(7.6f, 0.2f));
        game->SimulateShot();
        for (int a = 0; a < state.ballCount; ++a) {
            for (int b = a + 1; b < state.ballCount; ++b) {
                if (Ball(a).onTable && Ball(b).onTable) {
                    EXPECT_GT(Gap(Ball(a), Ball(b)), 11.0f) << a << " and " << b;
                }
            }
            if (Ball(a).onTable) {
                EXPECT_TRUE(Ball(a).x > 20.0f && Ball(a).x < 300.0f && Ball(a).y > 20.0f && Ball(a).y < 155.0f) << a;
            }
        }
    }
}

TEST(TableOutline, NoEdgeEntersTheFreeArea)
{
    // The outline test skips probes that stay inside the free area; that is only sound while every
    // edge keeps out of its open interior.
    for (std::size_t k = 0; k < kTableOutline.size(); ++k) {
        const CTableVertex& p = kTableOutline[k];
        const CTableVertex& q = kTableOutline[(k + 1) % kTableOutline.size()];
        const bool outside = std::max(p.x, q.x) <= kOutlineFreeArea.left || std::min(p.x, q.x) >= kOutlineFreeArea.right
            || std::max(p.y, q.y) <= kOutlineFreeArea.top || std::min(p.y, q.y) >= kOutlineFreeArea.bottom;
        EXPECT_TRUE(outside) << "edge " << k;
    }
}
