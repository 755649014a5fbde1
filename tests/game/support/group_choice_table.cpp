/*
 * Builds a full table state and the shot to play on it, both placing the cue ball by the same two
 * constants, so that the shot starts where the state left the ball.
 */
#include "tests/game/support/group_choice_table.h"

#include "engine/ball_kind.h"
#include "engine/match_state.h"

#include <cstddef>

namespace {

// Ball 1 at (40, 39) lies 60 left and 60 up from this point, so equal x and y speeds lead straight
// to it.
constexpr float kCueX = 100.0f;
constexpr float kCueY = 99.0f;

}  // namespace

GamePacket TableBeforeTwoGroupsDrop(bool senderHasTurn)
{
    GamePacket state;
    state.fullState = true;
    state.phase = kPhaseInPlay;
    // put() overrides these rail places below; the records it skips stay off the table.
    float railX = 255.0f;
    for (std::size_t i = 0; i < state.balls.size(); ++i) {
        state.onTable[i] = false;
        state.balls[i] = {railX, 185.0f};
        railX -= 12.0f;
    }
    const auto put = [&state](std::size_t record, float x, float y) {
        state.onTable[record] = true;
        state.balls[record] = {x, y};
    };
    put(0, kCueX, kCueY);
    put(1, 40.0f, 39.0f);    // Stripe, in front of the top left pocket.
    put(3, 290.0f, 146.0f);  // Solid, in the bottom right pocket's reach.
    put(5, 160.0f, 130.0f);  // The 8.
    put(2, 200.0f, 60.0f);   // A stripe and a solid stay on the table.
    put(4, 240.0f, 100.0f);
    // The tip sits 12 right and 12 down, on the side away from the aim.
    state.stickTipX = kCueX + 12.0f;
    state.stickTipY = kCueY + 12.0f;
    state.aimAngleRad = kBothGroupsShotAngle;
    state.senderHasTurn = senderHasTurn;
    state.senderTarget = kKindOpenTable;
    state.otherTarget = kKindOpenTable;
    return state;
}

GamePacket ShotDroppingBothGroups()
{
    GamePacket shot;
    shot.shot = true;
    shot.cueBallX = kCueX;
    shot.cueBallY = kCueY;
    shot.cueVelocityX = -4.0f;
    shot.cueVelocityY = -4.0f;
    return shot;
}
