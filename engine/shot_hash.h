// A fingerprint of the simulated state, compared between builds and devices: two runs of the same
// shot agree only if every ball's position, velocity and flags agree to the bit.
#pragma once

#include <cstdint>

struct CMatchState;

class CStateHash {
public:
    static constexpr std::uint64_t kOffsetBasis = 0xCBF29CE484222325ull;

    void AddByte(std::uint8_t value)
    {
        m_value ^= value;
        m_value *= 0x100000001B3ull;  // FNV-1a, 64 bits.
    }
    void AddU32(std::uint32_t value);
    void AddU64(std::uint64_t value);
    void AddFloat(float value);
    std::uint64_t Value() const { return m_value; }

private:
    std::uint64_t m_value = kOffsetBasis;
};

// Position, velocity, at-rest and on-table of every ball, and the return rail's end. The drawn
// orientation is left out: it only shades the pictures and is computed with library trigonometry.
std::uint64_t HashBallStates(const CMatchState& state);
// The rule state after a shot: phase, turn, targets, fouls and the rule flags.
std::uint64_t HashRuleState(const CMatchState& state);
