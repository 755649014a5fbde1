/*
 * Turns a table and a wanted kind of ball into a cue-ball velocity, an aim point and a power level
 * to display. PlanShot picks the target and the kind of shot, then hands over to the direct or the
 * bank planner. Both planners start from the same base speed along the aim direction and then
 * adjust it by distance. The displayed power is set by separate assignments and is not computed
 * from the velocity. Ball 0 is the cue ball throughout.
 */
#include "engine/shot_planner.h"

#include "engine/vector_math.h"

namespace {

constexpr float kShotSpeed = 6.0f;
constexpr float kPowerNormal = 17.8f;
constexpr float kPowerFull = 89.0f;
constexpr float kPowerGentle = 44.5f;
constexpr float kPowerMedium = 59.333332f;

WholePoint PocketPoint(const ShotPocket& pocket)
{
    // The casts drop the fraction, so a pocket at 12.9 counts as 12; distances to the pocket are
    // measured from this whole point.
    return {static_cast<std::int32_t>(pocket.x), static_cast<std::int32_t>(pocket.y)};
}

// The unit direction from the cue ball to (x, y) times the shot speed; false when the point is the
// cue ball's centre itself.
bool AimVelocity(const ShotBall& cue, float x, float y, float& distance, PlannedShot& shot)
{
    distance = Distance(x, y, cue.x, cue.y);
    // Guards the divisions below. On false the distance has been written but the velocity is left
    // as it was.
    if (distance == 0.0f) return false;
    shot.velocityX = (x - cue.x) / distance * kShotSpeed;
    shot.velocityY = (y - cue.y) / distance * kShotSpeed;
    return true;
}

void Scale(PlannedShot& shot, float factor)
{
    shot.velocityX = shot.velocityX * factor;
    shot.velocityY = shot.velocityY * factor;
}

void ScaleTwoThirds(PlannedShot& shot)
{
    shot.velocityX = shot.velocityX * 2.0f / 3.0f;
    shot.velocityY = shot.velocityY * 2.0f / 3.0f;
}

// Reads ball 0 unchecked, so the table must not be empty; PlanShot has tested that before it
// calls.
PlannedShot PlanBankShot(const ShotTable& table, const TargetChoice& target, WholePoint bankPoint)
{
    const ShotBall& cue = table.balls[0];
    const ShotBall& ball = table.balls[static_cast<std::size_t>(target.ball)];
    const float bx = static_cast<float>(bankPoint.x);
    const float by = static_cast<float>(bankPoint.y);
    PlannedShot shot;
    shot.ball = target.ball;
    shot.pocket = target.pocket;
    shot.bank = true;
    shot.aim = bankPoint;
    shot.shownPower = kPowerNormal;
    float toBank = 0.0f;
    // With the cue ball exactly on the bank point there is no direction to shoot in, so the bank
    // plan is dropped and a direct one built from scratch.
    if (!AimVelocity(cue, bx, by, toBank, shot)) return PlanDirectShot(table, target);
    const float bankToBall = Distance(ball.x, ball.y, bx, by);
    const WholePoint pocket = PocketPoint(target.pocket);
    const float ballToPocket = Distance(static_cast<float>(pocket.x), static_cast<float>(pocket.y), ball.x, ball.y);
    // The speed depends on the leg from cushion to ball, not on the cue ball's own way to the
    // cushion: at 100 or more, 6 becomes 7.8; at 20 or less, 6 becomes 4.
    if (bankToBall >= 100.0f) {
        Scale(shot, 1.3f);
        shot.shownPower = kPowerFull;
    }
    if (bankToBall <= 20.0f) ScaleTwoThirds(shot);
    // Changes the displayed level alone; the velocity stays as set above.
    if (bankToBall >= 50.0f && toBank <= 100.0f && ballToPocket < 30.0f) shot.shownPower = kPowerFull;
    return shot;
}

}  // namespace

PlannedShot PlanDirectShot(const ShotTable& table, std::optional<TargetChoice> target)
{
    PlannedShot shot;
    // Without a target the defaults of PlannedShot stand: ball -1, velocity (6, 0) and no power
    // shown.
    if (!target || table.balls.empty()) return shot;
    const ShotBall& cue = table.balls[0];
    const ShotBall& ball = table.balls[static_cast<std::size_t>(target->ball)];
    shot.ball = target->ball;
    shot.pocket = target->pocket;
    const WholePoint pocket = PocketPoint(target->pocket);
    const float ballToPocket = Distance(static_cast<float>(pocket.x), static_cast<float>(pocket.y), ball.x, ball.y);
    shot.aim = GetAimPoint(ball, pocket);
    shot.shownPower = kPowerNormal;
    float toAim = 0.0f;
    if (!AimVelocity(cue, static_cast<float>(shot.aim.x), static_cast<float>(shot.aim.y), toAim, shot)) {
        // The cue ball already sits on the aim point: play at the object ball's centre instead.
        shot.aim = {static_cast<std::int32_t>(ball.x), static_cast<std::int32_t>(ball.y)};
        // Overwrites toAim with the distance to the ball's centre, which the limits below then
        // use. If that is zero too, the shot goes right at base speed and skips the adjustments.
        if (!AimVelocity(cue, ball.x, ball.y, toAim, shot)) {
            shot.velocityX = kShotSpeed;
            shot.velocityY = 0.0f;
            return shot;
        }
    }
    if (toAim >= 100.0f) {
        Scale(shot, 1.3f);
        shot.shownPower = kPowerFull;
    }
    if (toAim <= 20.0f) {
        Scale(shot, 0.5f);
        shot.shownPower = kPowerGentle;
    }
    // At exactly 100 this joins the first case: 6 * 1.3 * 2 / 3 gives 5.2, and the medium level
    // replaces the full one.
    if (toAim >= 50.0f && toAim <= 100.0f && ballToPocket < 30.0f) {
        ScaleTwoThirds(shot);
        shot.shownPower = kPowerMedium;
    }
    return shot;
}

PlannedShot PlanShot(const ShotTable& table, std::int32_t targetKind, EAiLevel level)
{
    if (table.balls.empty()) return PlannedShot {};
    if (const auto clear = FindBestTarget(table, EPathTest::Require, targetKind)) return PlanDirectShot(table, clear);
    const std::optional<TargetChoice> target = FindBestTarget(table, EPathTest::Skip, targetKind);
    if (level == EAiLevel::Beginner || !target) return PlanDirectShot(table, target);
    const ShotBall& ball = table.balls[static_cast<std::size_t>(target->ball)];
    // The first cushion in array order that yields a bank point wins; later ones are not compared
    // with it.
    for (const CushionSegment& segment : kCushionSegments) {
        if (const auto bankPoint = FindBankPoint(table, segment, table.balls[0], ball, target->ball))
            return PlanBankShot(table, *target, *bankPoint);
    }
    return PlanDirectShot(table, target);
}
