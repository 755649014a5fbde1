/*
 * Plays one complete turn for the computer. The balls are copied into a small table view, a shot
 * is planned on that copy, the stick is shown for at least the set wait, and the cue ball is
 * struck. Stick placement has a fixed order: centre, unturned position, then angle, because the
 * turn starts from wherever the stick lies.
 */
#include "engine/computer_turn.h"

#include "engine/ball.h"
#include "engine/ball_kind.h"
#include "engine/billiard_game.h"
#include "engine/billiard_host.h"
#include "engine/cue_stick.h"
#include "engine/match_state.h"

#include <algorithm>

namespace {

constexpr float kPi = 3.1415927f;
constexpr DWORD kShowMs = 800;

void PlaceStick(CCueStick& stick, const CShotTableView& view, float angle)
{
    const ShotBall& cue = view.Balls()[0];
    stick.SetCueBallCentre(cue.x, cue.y);
    stick.PlaceAtCueBall();
    stick.SetVisible(true);
    stick.SetAngle(angle, view.Balls());
}

void Strike(CBilliardGame& game, float vx, float vy)
{
    // The planner's velocities are always finite; a refusal would leave the ball at rest.
    (void)game.StrikeCueBall(vx, vy);
    game.State().cueBallPlaced = false;
    game.State().legalFirstContact = false;
}

}  // namespace

CShotTableView::CShotTableView(std::span<const CBall> balls, bool nineBall)
    : m_count(std::min(balls.size(), m_balls.size())), m_nineBall(nineBall)
{
    for (std::size_t i = 0; i < m_count; ++i) {
        // The record index is stored with each ball. Record 0 is the cue ball, so the order must
        // stay that of the match.
        const CBall& ball = balls[i];
        m_balls[i] = {ball.x, ball.y, ball.onTable, static_cast<std::int32_t>(i), ball.kind};
    }
}

void PlayComputerShot(CBilliardGame& game, CCueStick& stick, EAiLevel level, IComputerShotView& view)
{
    CMatchState& state = game.State();
    const std::size_t count = static_cast<std::size_t>(std::clamp<std::int32_t>(state.ballCount, 0, 16));
    // Returns without a strike when there are no balls, too few records or no second player.
    if (count == 0 || state.balls.size() < count || !state.player2) return;
    const CShotTableView table(std::span<const CBall>(state.balls.data(), count), !game.IsEightBall());
    const PlannedShot shot = PlanShot(table.Table(), state.player2->target, level);

    // A bank shot's wait counts from the stamp taken before planning; a direct one starts anew.
    if (!shot.bank) game.StampTick();
    // With no ball to aim at, the stick points left (angle pi), and power -1 leaves out the power
    // bar.
    if (shot.ball < 0) {
        PlaceStick(stick, table, kPi);
        view.ShowStick(stick, -1);
        stick.SetVisible(false);
        game.WaitSinceStamp(kShowMs);
        Strike(game, shot.velocityX, shot.velocityY);
        return;
    }
    // The angle is measured on a fresh stick, since the passed one may still be turned. A point
    // straight to the right gives pi, and adding pi makes a full turn: tip on the left, aiming
    // right.
    CCueStick placed;
    placed.SetCueBallCentre(table.Balls()[0].x, table.Balls()[0].y);
    placed.PlaceAtCueBall();
    PlaceStick(stick, table, placed.AngleTo(shot.aim) + kPi);
    const CPlayer* active = game.GetActivePlayer();
    if (game.IsEightBall() && state.onEightBall && active != nullptr && active->target == kKindEight && shot.pocket) {
        state.calledPocket = shot.pocket->id;
        game.Host().RedrawTable();
    }
    view.ShowStick(stick, static_cast<int>(shot.shownPower));
    stick.SetVisible(false);
    game.WaitSinceStamp(kShowMs);
    Strike(game, shot.velocityX, shot.velocityY);
    view.ResetSpinMarker();
}
