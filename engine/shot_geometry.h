// The table geometry the aim hint and the computer opponent share: clear-path tests, the aim point
// on an object ball, one-cushion bank points and the choice of object ball and pocket. Everything
// here reads a plain view of the table, so it runs and is tested without a match.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

struct ShotBall {
    float x = 0.0f;
    float y = 0.0f;
    bool onTable = true;
    std::int32_t number = 0;  // The ball's record index.
    std::int32_t kind = 0;    // enBallKind.
};

struct ShotPocket {
    std::int32_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
};

struct ShotTable {
    std::span<const ShotBall> balls;      // Record 0 is the cue ball.
    std::span<const ShotPocket> pockets;  // In id order.
    bool nineBall = false;
};

struct WholePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const WholePoint&) const = default;
};

struct CushionSegment {
    float x1, y1, x2, y2;
};

// The straight cushions in their fixed order: left, top left, top right, right, bottom left,
// bottom right.
inline constexpr std::array<CushionSegment, 6> kCushionSegments {{
    {24, 35, 24, 139},
    {36, 24, 145, 24},
    {175, 24, 283, 24},
    {296, 35, 296, 139},
    {36, 151, 145, 151},
    {175, 151, 283, 151},
}};

// The six table pockets (ids 0 to 5).
inline constexpr std::array<ShotPocket, 6> kTablePockets {{
    {0, 22, 21}, {1, 159, 15}, {2, 299, 22}, {3, 161, 158}, {4, 299, 155}, {5, 22, 155},
}};

// A ball blocks a path when its squared distance from it is at most 12^2 * 1.1.
inline constexpr double kPathClearanceSquared = 158.4;

// Whether an object ball on the table (never the cue ball, never record `skip`) lies in the way of
// a ball rolling from (ax, ay) to (bx, by).
bool IsPathToPointBlocked(const ShotTable& table, float ax, float ay, float bx, float by, std::int32_t skip);
bool IsPathBlocked(const ShotTable& table, const ShotBall& from, const ShotBall& to, std::int32_t skip);

// The point 6 px beyond the ball's centre on the line from the pocket point through the ball: where
// the cue ball's centre must go to send the ball to the pocket.
WholePoint GetAimPoint(const ShotBall& ball, WholePoint pocket);

// The point on an axis-aligned cushion segment off which the cue ball, banked once, meets the
// target; none when the point falls outside the segment, the segment is not axis-aligned, or a
// ball blocks either leg.
std::optional<WholePoint> FindBankPoint(const ShotTable& table, const CushionSegment& segment, const ShotBall& cue,
    const ShotBall& target, std::int32_t skip);

struct TargetChoice {
    std::int32_t ball = -1;  // Record index of the object ball.
    ShotPocket pocket;
};

enum class EPathTest {
    Skip,
    Require,  // Only balls with a clear path from the cue ball count.
};

// The object ball of the target kind nearest to a pocket (under 190 px, and at most 280 px from
// the cue ball); on equal distances the first found in pocket, then ball order.
std::optional<TargetChoice> FindBestTarget(const ShotTable& table, EPathTest pathTest, std::int32_t targetKind);
