/*
 * Answers a bot-turn packet with a shot. Positions and on-table bytes become ShotBall records,
 * KindOf supplies each kind from the record's index, PlanShot chooses the shot, and its velocity,
 * pocket and aim point fill the answer.
 */
#include "engine/bot_shot.h"

#include "engine/shot_geometry.h"

#include <array>

namespace {

constexpr int kEightBallCount = 16;
constexpr int kNineBallCount = 10;

// The kinds of the ball records as the racks lay them out; a packet carries only positions.
constexpr std::array<std::int32_t, kEightBallCount> kEightBallKinds {3, 1, 1, 0, 0, 4, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0};

std::int32_t KindOf(int record, bool nineBall)
{
    // Record 0 is the cue ball. In nine-ball, record 9 gives kind 13, the same number + 4 that
    // LowestBallKind uses for targets.
    if (record == 0) return 3;
    return nineBall ? record + 4 : kEightBallKinds[static_cast<std::size_t>(record)];
}

}  // namespace

std::optional<GamePacket> AnswerBotTurn(const GamePacket& botTurn, bool nineBall, EAiLevel level)
{
    if (botTurn.Event() != EGamePacketEvent::BotTurn || !botTurn.onTable[0]) return std::nullopt;
    const int count = nineBall ? kNineBallCount : kEightBallCount;
    std::array<ShotBall, kEightBallCount> balls {};
    for (int i = 0; i < count; ++i) {
        const std::size_t record = static_cast<std::size_t>(i);
        balls[record] = {botTurn.balls[record].x, botTurn.balls[record].y, botTurn.onTable[record], i, KindOf(i, nineBall)};
    }
    // The span covers only the filled records, 10 of the 16 in nine-ball, so the planner sees no
    // blank balls.
    const ShotTable table {std::span<const ShotBall>(balls.data(), static_cast<std::size_t>(count)), kTablePockets, nineBall};
    const PlannedShot shot = PlanShot(table, botTurn.otherTarget, level);

    GamePacket answer;
    answer.shot = true;
    answer.cueVelocityX = shot.velocityX;
    answer.cueVelocityY = shot.velocityY;
    answer.cueBallX = balls[0].x;
    answer.cueBallY = balls[0].y;
    // With no pocket planned, calledPocket keeps the packet's default.
    if (shot.pocket) answer.calledPocket = shot.pocket->id;
    // The receiving devices turn their stick toward the aim point; without a ball, straight right.
    const WholePoint aim = shot.ball >= 0
        ? shot.aim
        : WholePoint {static_cast<std::int32_t>(balls[0].x) + 50, static_cast<std::int32_t>(balls[0].y)};
    answer.aimPointX = aim.x;
    answer.aimPointY = aim.y;
    return answer;
}
