#include "engine/bot_shot.h"

#include <gtest/gtest.h>

namespace {

// A BOT_TURN packet with the cue ball at (150, 90), the other records on the rail except those given.
GamePacket BotTurn(std::initializer_list<std::pair<int, GamePacketBall>> onTable, std::int32_t botTarget)
{
    GamePacket packet;
    packet.botTurn = true;
    for (int i = 0; i < kGamePacketBalls; ++i) {
        packet.balls[static_cast<std::size_t>(i)] = {static_cast<float>(255 - 12 * i), 185.0f};
        packet.onTable[static_cast<std::size_t>(i)] = false;
    }
    packet.balls[0] = {150.0f, 90.0f};
    packet.onTable[0] = true;
    for (const auto& [record, ball] : onTable) {
        packet.balls[static_cast<std::size_t>(record)] = ball;
        packet.onTable[static_cast<std::size_t>(record)] = true;
    }
    packet.senderTarget = botTarget >= 2 ? botTarget : 1 - botTarget;  // 9-ball: both on the lowest ball.
    packet.otherTarget = botTarget;
    return packet;
}

}  // namespace

TEST(BotShot, AnswersABotTurnWithAValidShot)
{
    struct Case { const char* name; GamePacket turn; bool nineBall; std::int32_t pocket; WholePoint aim; };
    const Case cases[] = {
        // 8-ball, the bot on solids: record 3 is a solid near pocket 0, record 1 a stripe nearer still.
        {"own group", BotTurn({{3, {30, 29}}, {1, {40, 100}}}, 0), false, 0, {34, 33}},
        // 9-ball: the lowest ball on the table (record 2, kind 6) is the target.
        {"lowest ball", BotTurn({{2, {30, 29}}, {4, {280, 30}}}, 6), true, 0, {34, 33}},
        {"nothing to aim at: straight right", BotTurn({{1, {40, 100}}}, 0), false, 0, {200, 90}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        GamePacket checked;
        ASSERT_EQ(ReadGamePacket(GamePacketBytes(row.turn), checked, row.nineBall ? 10 : 16), EGamePacketError::None);
        const auto answer = AnswerBotTurn(checked, row.nineBall, EAiLevel::Advanced);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->Event(), EGamePacketEvent::Shot);
        EXPECT_EQ(answer->calledPocket, row.pocket);
        EXPECT_EQ(answer->aimPointX, row.aim.x);
        EXPECT_EQ(answer->aimPointY, row.aim.y);
        EXPECT_EQ(answer->cueBallX, 150.0f);
        GamePacket received;
        EXPECT_EQ(ReadGamePacket(GamePacketBytes(*answer), received), EGamePacketError::None);
    }
    GamePacket notATurn = BotTurn({}, 0);
    notATurn.botTurn = false;
    notATurn.fullState = true;
    EXPECT_FALSE(AnswerBotTurn(notATurn, false, EAiLevel::Beginner).has_value());
}
