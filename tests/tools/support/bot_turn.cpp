/*
 * Fills one BOT_TURN packet and serializes it; the loop parks every ball off the table first, so
 * the lines placing balls 0 and 3 must come after it.
 */
#include "tests/tools/support/bot_turn.h"

#include "engine/game_packet.h"

std::vector<std::uint8_t> BotTurnBytes(float cueX)
{
    GamePacket turn;
    turn.botTurn = true;
    for (std::size_t i = 0; i < turn.balls.size(); ++i) {
        turn.balls[i] = {static_cast<float>(255 - 12 * static_cast<int>(i)), 185.0f};  // The rail.
        turn.onTable[i] = false;
    }
    turn.balls[0] = {cueX, 90.0f};
    turn.onTable[0] = true;
    turn.balls[3] = {30.0f, 29.0f};
    turn.onTable[3] = true;
    turn.senderTarget = 1;
    turn.otherTarget = 0;
    return GamePacketBytes(turn);
}
