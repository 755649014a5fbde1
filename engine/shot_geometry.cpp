/*
 * Picks shots by plain plane geometry on a read-only view of the table. The search for a target
 * tries balls against pockets and keeps the nearest pair, if asked discarding balls that the cue
 * ball cannot reach in a straight line. Bank points are computed from the cushion line first and
 * then put through the same clear-path test on both legs. Nothing is stored between calls, and a
 * missing result is an empty optional.
 */
#include "engine/shot_geometry.h"

#include "engine/vector_math.h"

#include <cmath>

namespace {

constexpr float kCandidatePocketDistance = 190.0f;
constexpr float kMaxCueDistance = 280.0f;
constexpr float kAimBeyondCentre = 6.0f;
constexpr double kBankWeight = 1.05;
constexpr std::int32_t kKindOpenTable = 2;
constexpr std::int32_t kKindEight = 4;
constexpr std::int32_t kKindFirstNineBall = 5;

// A double that fits an int once truncated; anything else (a degenerate bank) is no point.
std::optional<std::int32_t> Truncated(double value)
{
    // Casting a double outside the int range is undefined, and a zero divisor in BankCrossing
    // yields infinity or NaN, so both are stopped here.
    if (!std::isfinite(value) || value <= -2147483648.0 || value >= 2147483648.0) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Where a bank shot meets a straight cushion lying on `line`, measured along the cushion: the
// "across" coordinates run towards the cushion, the "along" ones run with it. No point when the
// division degenerates or the crossing lies beyond the cushion's ends `from` and `to`.
std::optional<std::int32_t> BankCrossing(float line, float cueAlong, float cueAcross, float targetAlong,
    float targetAcross, float from, float to)
{
    // A weighted mean of the two "along" positions. With the line at 24, the cue ball at (60, 84)
    // and the target at (160, 84), it is -13380 / -123 = 108.78, cut to 108; without the weight it
    // would be 110.
    const double numerator = static_cast<double>((line - targetAcross) * cueAlong) * kBankWeight
        + static_cast<double>((line - cueAcross) * targetAlong);
    const double denominator = (static_cast<double>(line - targetAcross) * kBankWeight + static_cast<double>(line))
        - static_cast<double>(cueAcross);
    const std::optional<std::int32_t> along = Truncated(numerator / denominator);
    if (!along) return std::nullopt;
    if (static_cast<float>(*along) < from || static_cast<float>(*along) > to) return std::nullopt;
    return along;
}

bool Qualifies(const ShotTable& table, const ShotBall& ball, const ShotPocket& pocket, float best)
{
    const ShotBall& cue = table.balls[0];
    // The strict comparison keeps the earlier find on equal distances; the cue distance limit is
    // inclusive.
    return Distance(ball.x, ball.y, pocket.x, pocket.y) < best
        && Distance(cue.x, cue.y, ball.x, ball.y) <= kMaxCueDistance;
}

std::optional<TargetChoice> BestNineBall(const ShotTable& table, EPathTest pathTest, std::int32_t targetKind)
{
    // Kind 5 is record 1 and kind 13 is record 9. The range check below keeps out the cue ball's
    // record 0 and records the table does not hold.
    const std::int32_t number = targetKind - (kKindFirstNineBall - 1);
    if (number < 1 || static_cast<std::size_t>(number) >= table.balls.size()) return std::nullopt;
    const ShotBall& ball = table.balls[static_cast<std::size_t>(number)];
    if (pathTest == EPathTest::Require && IsPathBlocked(table, table.balls[0], ball, number)) return std::nullopt;
    std::optional<TargetChoice> choice;
    float best = kCandidatePocketDistance;
    for (const ShotPocket& pocket : table.pockets) {
        if (!ball.onTable || !Qualifies(table, ball, pocket, best)) continue;
        choice = TargetChoice {number, pocket};
        best = Distance(ball.x, ball.y, pocket.x, pocket.y);
    }
    return choice;
}

std::optional<TargetChoice> BestEightBall(const ShotTable& table, EPathTest pathTest, std::int32_t targetKind)
{
    std::optional<TargetChoice> choice;
    float best = kCandidatePocketDistance;
    for (const ShotPocket& pocket : table.pockets) {
        for (std::size_t i = 1; i < table.balls.size(); ++i) {
            const ShotBall& ball = table.balls[i];
            if (!ball.onTable) continue;
            if (pathTest == EPathTest::Require
                && IsPathBlocked(table, table.balls[0], ball, static_cast<std::int32_t>(i)))
                continue;
            // An open table accepts either group, but the 8 counts just when it is the target
            // itself.
            if (ball.kind != targetKind && targetKind != kKindOpenTable) continue;
            if (ball.kind == kKindEight && targetKind != kKindEight) continue;
            if (!Qualifies(table, ball, pocket, best)) continue;
            choice = TargetChoice {static_cast<std::int32_t>(i), pocket};
            best = Distance(ball.x, ball.y, pocket.x, pocket.y);
        }
    }
    return choice;
}

}  // namespace

bool IsPathToPointBlocked(const ShotTable& table, float ax, float ay, float bx, float by, std::int32_t skip)
{
    const float length2 = DistanceSquared(ax, ay, bx, by);
    for (std::size_t i = 1; i < table.balls.size(); ++i) {
        const ShotBall& ball = table.balls[i];
        if (!ball.onTable || static_cast<std::int32_t>(i) == skip) continue;
        const float toEnd = DistanceSquared(bx, by, ball.x, ball.y);
        // A ball near the end point blocks even if it lies beyond it, since the rolling ball would
        // touch it on arrival.
        if (static_cast<double>(toEnd) <= kPathClearanceSquared) return true;
        // A path of no length has no side a ball could lie beside.
        if (length2 == 0.0f) continue;
        const float toStart = DistanceSquared(ax, ay, ball.x, ball.y);
        // The squared distances of the ball's projection onto the line from the start and the end.
        const float fromStart2 = Square((toStart - toEnd) + length2) / (4.0f * length2);
        const float fromEnd2 = Square(length2 - (toStart - toEnd)) / (4.0f * length2);
        // Squaring loses the sign, so both distances are needed to tell that the projection falls
        // between the ends. For a path from (0, 0) to (100, 0), a ball at (50, 12) has 2644 - 2500
        // = 144 and blocks; at (50, 13) it has 169 and does not. A ball at (-10, 0) has 12100 from
        // the end, more than 10000, and is ignored.
        if (fromStart2 <= length2 && fromEnd2 <= length2
            && static_cast<double>(toStart - fromStart2) <= kPathClearanceSquared)
            return true;
    }
    return false;
}

bool IsPathBlocked(const ShotTable& table, const ShotBall& from, const ShotBall& to, std::int32_t skip)
{
    return IsPathToPointBlocked(table, from.x, from.y, to.x, to.y, skip);
}

// Works from whole pixels and truncates the result: a ball at (100, 100) and a pocket at (100, 40)
// give (100, 106).
WholePoint GetAimPoint(const ShotBall& ball, WholePoint pocket)
{
    const float bx = static_cast<float>(static_cast<std::int32_t>(ball.x));
    const float by = static_cast<float>(static_cast<std::int32_t>(ball.y));
    const float px = static_cast<float>(pocket.x);
    const float py = static_cast<float>(pocket.y);
    const float distance = Distance(bx, by, px, py);
    // A ball on the pocket point itself gives no direction: aim at its centre.
    if (distance == 0.0f) return {static_cast<std::int32_t>(bx), static_cast<std::int32_t>(by)};
    const float k = 1.0f / distance;
    return {static_cast<std::int32_t>((bx - px) * kAimBeyondCentre * k + bx),
        static_cast<std::int32_t>((by - py) * kAimBeyondCentre * k + by)};
}

std::optional<WholePoint> FindBankPoint(const ShotTable& table, const CushionSegment& segment, const ShotBall& cue,
    const ShotBall& target, std::int32_t skip)
{
    WholePoint point;
    // A horizontal cushion is measured along x; a vertical one swaps the coordinates.
    if (segment.y1 == segment.y2) {
        const std::optional<std::int32_t> x =
            BankCrossing(segment.y1, cue.x, cue.y, target.x, target.y, segment.x1, segment.x2);
        if (!x) return std::nullopt;
        point = {*x, static_cast<std::int32_t>(segment.y1)};
    } else if (segment.x1 == segment.x2) {
        const std::optional<std::int32_t> y =
            BankCrossing(segment.x1, cue.y, cue.x, target.y, target.x, segment.y1, segment.y2);
        if (!y) return std::nullopt;
        point = {static_cast<std::int32_t>(segment.x1), *y};
    } else {
        return std::nullopt;
    }
    const float px = static_cast<float>(point.x);
    const float py = static_cast<float>(point.y);
    // Pass the target's record as skip, or the target blocks the leg that starts at its own
    // centre.
    if (IsPathToPointBlocked(table, cue.x, cue.y, px, py, skip)) return std::nullopt;
    if (IsPathToPointBlocked(table, target.x, target.y, px, py, skip)) return std::nullopt;
    return point;
}

std::optional<TargetChoice> FindBestTarget(const ShotTable& table, EPathTest pathTest, std::int32_t targetKind)
{
    // Both searches read record 0 as the cue ball, so an empty table must stop here.
    if (table.balls.empty()) return std::nullopt;
    return table.nineBall ? BestNineBall(table, pathTest, targetKind) : BestEightBall(table, pathTest, targetKind);
}
