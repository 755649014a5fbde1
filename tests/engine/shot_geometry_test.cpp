#include "engine/shot_geometry.h"
#include "engine/shot_planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Balls by record: the cue ball first, then object balls of the given kinds.
struct Layout {
    std::vector<ShotBall> balls;
    bool nineBall = false;

    Layout& Add(float x, float y, std::int32_t kind, bool onTable = true)
    {
        balls.push_back({x, y, onTable, static_cast<std::int32_t>(balls.size()), kind});
        return *this;
    }
    ShotTable Table() const { return {balls, kTablePockets, nineBall}; }
};

Layout WithCue(float x, float y)
{
    Layout layout;
    layout.Add(x, y, 3);
    return layout;
}

}  // namespace

TEST(ShotGeometry, PathBlocking)
{
    // The path runs from (50, 80) to (150, 80); record 1 is the ball tested as an obstacle.
    struct Case { const char* name; float x, y; bool onTable; std::int32_t skip; bool blocked; };
    const Case cases[] = {
        {"beside the middle, 12 px off", 100, 92, true, -1, true},
        {"beside the middle, 13 px off", 100, 93, true, -1, false},
        {"near the end, projection beyond it", 160, 84, true, -1, true},
        {"behind the start", 30, 80, true, -1, false},
        {"off the table", 100, 80, false, -1, false},
        {"skipped", 100, 80, true, 1, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Layout layout = WithCue(50, 80);
        layout.Add(row.x, row.y, 0, row.onTable);
        EXPECT_EQ(IsPathToPointBlocked(layout.Table(), 50, 80, 150, 80, row.skip), row.blocked);
    }
    // The cue ball itself is never an obstacle, even lying on the path.
    Layout cueOnPath = WithCue(100, 80);
    EXPECT_FALSE(IsPathToPointBlocked(cueOnPath.Table(), 50, 80, 150, 80, -1));
    // A path of no length is blocked only by a ball at its point.
    Layout still = WithCue(50, 80);
    still.Add(200, 80, 0);
    EXPECT_FALSE(IsPathToPointBlocked(still.Table(), 50, 80, 50, 80, -1));
}

TEST(ShotGeometry, AimPointLiesBeyondTheBall)
{
    struct Case { ShotBall ball; WholePoint pocket; WholePoint aim; };
    const Case cases[] = {
        {{100.7f, 100.2f, true, 1, 0}, {100, 50}, {100, 106}},
        {{200, 80, true, 1, 0}, {299, 80}, {194, 80}},
        {{30, 29, true, 1, 0}, {22, 21}, {34, 33}},
        {{22, 21, true, 1, 0}, {22, 21}, {22, 21}},  // On the pocket point: no direction.
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.ball.x << "," << row.ball.y);
        EXPECT_EQ(GetAimPoint(row.ball, row.pocket), row.aim);
    }
}

TEST(ShotGeometry, BankPoints)
{
    Layout layout = WithCue(60, 100);
    layout.Add(200, 100, 0);
    const ShotTable table = layout.Table();
    // Copies: the layout grows below, which moves its balls.
    const ShotBall cue = layout.balls[0];
    const ShotBall target = layout.balls[1];

    // Off the top cushion (y 24): with the bank weight the point leans from the mirror point (130, 24)
    // toward the cue ball's side.
    const auto top = FindBankPoint(table, kCushionSegments[1], cue, target, 1);
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(top->y, 24);
    EXPECT_EQ(top->x, 128);  // (1.05 * 60 + 200) / 2.05, truncated.
    EXPECT_FALSE(FindBankPoint(table, kCushionSegments[2], cue, target, 1).has_value());  // x 128 is left of 175.
    // Both bottom segments lie on y 151.
    const auto bottom = FindBankPoint(table, kCushionSegments[4], cue, target, 1);
    ASSERT_TRUE(bottom.has_value());
    EXPECT_EQ(bottom->y, 151);
    // A vertical cushion.
    Layout side = WithCue(60, 50);
    side.Add(60, 120, 0);
    const auto left = FindBankPoint(side.Table(), kCushionSegments[0], side.balls[0], side.balls[1], 1);
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->x, 24);
    EXPECT_GE(left->y, 35);
    EXPECT_LE(left->y, 139);
    // A ball on the cue ball's leg blocks the bank.
    layout.Add(94, 62, 0);
    EXPECT_FALSE(FindBankPoint(layout.Table(), kCushionSegments[1], cue, target, 1).has_value());
    // Not axis-aligned.
    EXPECT_FALSE(FindBankPoint(layout.Table(), {0, 0, 10, 10}, cue, target, 1).has_value());
}

TEST(ShotGeometry, BestTargetEightBall)
{
    struct Case { const char* name; Layout layout; std::int32_t targetKind; EPathTest test; std::int32_t ball; std::int32_t pocket; };
    const Case cases[] = {
        {"own group only", WithCue(150, 90).Add(40, 40, 1).Add(60, 130, 0), 0, EPathTest::Require, 2, 5},
        {"open table takes either group", WithCue(150, 90).Add(40, 40, 1).Add(60, 130, 0), 2, EPathTest::Require, 1, 0},
        {"the 8 not before its time", WithCue(150, 90).Add(40, 40, 4).Add(200, 140, 0), 2, EPathTest::Require, 2, 3},
        {"the 8 when on it", WithCue(150, 90).Add(40, 40, 4).Add(200, 140, 0), 4, EPathTest::Require, 1, 0},
        {"farther than 280 from the cue ball", WithCue(290, 140).Add(30, 30, 0), 0, EPathTest::Require, -1, -1},
        {"blocked path", WithCue(150, 90).Add(100, 60, 0).Add(125, 75, 1), 0, EPathTest::Require, -1, -1},
        {"blocked path ignored", WithCue(150, 90).Add(100, 60, 0).Add(125, 75, 1), 0, EPathTest::Skip, 1, 1},
        {"equal distances keep the first found", WithCue(160, 90).Add(159, 40, 0).Add(161, 133, 0), 0, EPathTest::Require, 1, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto choice = FindBestTarget(row.layout.Table(), row.test, row.targetKind);
        EXPECT_EQ(choice ? choice->ball : -1, row.ball);
        EXPECT_EQ(choice ? choice->pocket.id : -1, row.pocket);
    }
}

TEST(ShotGeometry, BestTargetNineBall)
{
    Layout layout = WithCue(150, 90);
    layout.nineBall = true;
    layout.Add(0, 0, 5, false).Add(40, 40, 6).Add(250, 140, 7);  // Ball 1 is down, ball 2 lowest.
    auto choice = FindBestTarget(layout.Table(), EPathTest::Require, 6);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->ball, 2);
    EXPECT_EQ(choice->pocket.id, 0);
    EXPECT_FALSE(FindBestTarget(layout.Table(), EPathTest::Require, 5).has_value());  // Off the table.
    EXPECT_FALSE(FindBestTarget(layout.Table(), EPathTest::Require, 0).has_value());  // No such ball.
    layout.Add(95, 65, 8);  // Now in the way of ball 2.
    EXPECT_FALSE(FindBestTarget(layout.Table(), EPathTest::Require, 6).has_value());
    EXPECT_TRUE(FindBestTarget(layout.Table(), EPathTest::Skip, 6).has_value());
}

TEST(ShotPlanner, NoCandidateShootsStraightRight)
{
    Layout layout = WithCue(290, 140);
    layout.Add(30, 30, 0);  // Near pocket 0, but more than 280 px from the cue ball.
    for (EAiLevel level : {EAiLevel::Beginner, EAiLevel::Advanced}) {
        const PlannedShot shot = PlanShot(layout.Table(), 0, level);
        EXPECT_EQ(shot.ball, -1);
        EXPECT_EQ(shot.velocityX, 6.0f);
        EXPECT_EQ(shot.velocityY, 0.0f);
        EXPECT_EQ(shot.shownPower, 0.0f);
    }
}

TEST(ShotPlanner, DirectShotSpeeds)
{
    // The object ball near pocket 0 (22, 21); the aim point lies 6 px beyond it.
    struct Case { const char* name; float cueX, cueY; float speed; float power; };
    const Case cases[] = {
        {"aim point 10 px away", 40, 47, 3.0f, 44.5f},
        {"aim point 40 px away", 60, 73, 6.0f, 17.8f},
        {"aim point about 70 px away, ball near the pocket", 79, 94, 4.0f, 59.333332f},
        {"aim point beyond 100 px", 130, 140, 7.8f, 89.0f},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Layout layout = WithCue(row.cueX, row.cueY);
        layout.Add(30, 29, 0);
        const PlannedShot shot = PlanShot(layout.Table(), 0, EAiLevel::Beginner);
        ASSERT_EQ(shot.ball, 1);
        EXPECT_EQ(shot.aim, (WholePoint {34, 33}));
        EXPECT_NEAR(std::hypot(shot.velocityX, shot.velocityY), row.speed, 1e-4f);
        EXPECT_EQ(shot.shownPower, row.power);
        EXPECT_FALSE(shot.bank);
    }
}

TEST(ShotPlanner, OnlyAdvancedBanksAndOnlyWhenBlocked)
{
    // The target (0) is hidden behind a stripe; the top cushion offers a bank.
    Layout blocked = WithCue(60, 100);
    blocked.Add(200, 100, 0).Add(130, 100, 1);
    const PlannedShot beginner = PlanShot(blocked.Table(), 0, EAiLevel::Beginner);
    EXPECT_EQ(beginner.ball, 1);
    EXPECT_FALSE(beginner.bank);
    const PlannedShot advanced = PlanShot(blocked.Table(), 0, EAiLevel::Advanced);
    EXPECT_EQ(advanced.ball, 1);
    EXPECT_TRUE(advanced.bank);
    EXPECT_EQ(advanced.aim.y, 24);
    EXPECT_LT(advanced.velocityY, 0.0f);

    Layout clear = WithCue(100, 100);
    clear.Add(200, 100, 0);
    EXPECT_FALSE(PlanShot(clear.Table(), 0, EAiLevel::Advanced).bank);
}
