/*
 * Works out a suggested shot for player 1 and turns the stick to it. Planning only reads the table
 * and returns a target with an aim point; showing it then changes the stick, the called pocket,
 * the power level and the spin marker. A direct shot with a clear path is preferred, then a bank
 * off a cushion.
 */
#include "engine/drawing/aim_hint.h"

#include "engine/ball_kind.h"
#include "engine/billiard_game.h"
#include "engine/billiard_host.h"
#include "engine/computer_turn.h"
#include "engine/cue_stick.h"
#include "engine/drawing/english_ctrl.h"
#include "engine/match_state.h"

#include <algorithm>

namespace {

constexpr float kPi = 3.1415927f;
constexpr std::int32_t kHintPower = 55;

}  // namespace

AimHint PlanAimHint(const ShotTable& table, std::int32_t targetKind)
{
    AimHint hint;
    if (table.balls.empty()) return hint;
    hint.target = FindBestTarget(table, EPathTest::Require, targetKind);
    if (!hint.target) {
        // The second search drops the path test, so its ball may be blocked; it supplies the ball
        // and pocket for the bank search.
        hint.target = FindBestTarget(table, EPathTest::Skip, targetKind);
        if (hint.target) {
            const ShotBall& ball = table.balls[static_cast<std::size_t>(hint.target->ball)];
            for (const CushionSegment& segment : kCushionSegments) {
                if (const auto point = FindBankPoint(table, segment, table.balls[0], ball, hint.target->ball)) {
                    hint.bank = true;
                    hint.aim = *point;
                }
            }
        }
    }
    // Also reached when no cushion gave a bank point: the hint then aims directly at the blocked
    // ball.
    if (hint.target && !hint.bank) {
        const ShotBall& ball = table.balls[static_cast<std::size_t>(hint.target->ball)];
        hint.aim = GetAimPoint(ball, {static_cast<std::int32_t>(hint.target->pocket.x),
                                         static_cast<std::int32_t>(hint.target->pocket.y)});
    }
    return hint;
}

void ShowAimHint(CBilliardGame& game, CCueStick& stick, CEnglishCtrl& spinPad)
{
    CMatchState& state = game.State();
    const std::size_t count = static_cast<std::size_t>(std::clamp<std::int32_t>(state.ballCount, 0, 16));
    if (count > 0 && state.balls.size() >= count && state.player1) {
        const CShotTableView view(std::span<const CBall>(state.balls.data(), count), !game.IsEightBall());
        const AimHint hint = PlanAimHint(view.Table(), state.player1->target);
        const CPlayer* active = game.GetActivePlayer();
        if (hint.target && active != nullptr && active->target == kKindEight) state.calledPocket = hint.target->pocket.id;
        if (hint.target) {
            const ShotBall& cue = view.Balls()[0];
            stick.SetCueBallCentre(cue.x, cue.y);
            // AngleTo measures from the tip, so the stick must lie unturned first. A point
            // straight above gives pi/2, and adding pi turns the tip to below the ball.
            stick.PlaceAtCueBall();
            stick.SetVisible(true);
            const float angle = stick.AngleTo(hint.aim) + kPi;
            stick.PlaceAtCueBall();
            stick.SetAngle(angle, view.Balls());
        }
    }
    // Power and spin are reset even when no target was found.
    game.Host().SetPowerLevel(kHintPower);
    spinPad.ResetMarker();
}
