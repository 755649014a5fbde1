/*
 * Boils a match state down to one 64-bit number by feeding its fields, byte by byte, through
 * AddByte. The wider Add methods only cut their value into bytes, low end first. Both hash
 * functions start from a fresh CStateHash, and the result depends on the order and width of what
 * they add, so a moved or added field gives the same state a different number.
 */
#include "engine/shot_hash.h"

#include "engine/match_state.h"

#include <bit>

void CStateHash::AddU32(std::uint32_t value)
{
    // Shifts take the bytes from the value, not from memory, so host byte order has no effect:
    // 0x01020304 goes in as 04, 03, 02, 01.
    for (int shift = 0; shift < 32; shift += 8) {
        AddByte(static_cast<std::uint8_t>(value >> shift));
    }
}

void CStateHash::AddU64(std::uint64_t value)
{
    AddU32(static_cast<std::uint32_t>(value));
    AddU32(static_cast<std::uint32_t>(value >> 32));
}

void CStateHash::AddFloat(float value)
{
    // The bit pattern is hashed, so 0.0f and -0.0f give different results although they compare
    // equal.
    AddU32(std::bit_cast<std::uint32_t>(value));
}

std::uint64_t HashBallStates(const CMatchState& state)
{
    CStateHash hash;
    for (int i = 0; i < state.ballCount; ++i) {
        const CBall& ball = state.balls[static_cast<std::size_t>(i)];
        hash.AddFloat(ball.x);
        hash.AddFloat(ball.y);
        hash.AddFloat(ball.vx);
        hash.AddFloat(ball.vy);
        hash.AddByte(ball.atRest ? 1 : 0);
        hash.AddByte(ball.onTable ? 1 : 0);
    }
    hash.AddU32(static_cast<std::uint32_t>(state.railEnd));
    return hash.Value();
}

std::uint64_t HashRuleState(const CMatchState& state)
{
    CStateHash hash;
    hash.AddU32(static_cast<std::uint32_t>(state.gamePhase));
    for (const CPlayer* player : {state.player1.get(), state.player2.get()}) {
        // A null player adds no placeholder: the hashed stream is simply nine bytes shorter.
        if (player != nullptr) {
            hash.AddU32(static_cast<std::uint32_t>(player->target));
            hash.AddByte(player->myTurn ? 1 : 0);
            hash.AddU32(static_cast<std::uint32_t>(player->consecutiveFouls));
        }
    }
    for (bool flag : {state.scratch, state.groupsDecided, state.onEightBall, state.keepTurn, state.nineBallWon,
                      state.breakChecked, state.cueBallPlaced, state.ballInHand, state.legalFirstContact}) {
        hash.AddByte(flag ? 1 : 0);
    }
    hash.AddU32(static_cast<std::uint32_t>(state.pottedCount));
    hash.AddU32(static_cast<std::uint32_t>(state.breakCushionHits));
    return hash.Value();
}
