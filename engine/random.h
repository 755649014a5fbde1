// The engine's own seeded random generator, so that a seed gives the same numbers on every device
// and with every standard library.
#pragma once

#include <cstdint>

class CRandom {
public:
    CRandom() = default;
    explicit CRandom(std::uint64_t seed) { Seed(seed); }

    void Seed(std::uint64_t seed) { m_state = seed; }

    // SplitMix64.
    std::uint32_t Next()
    {
        m_state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }

    // 0 to bound - 1 (bound > 0).
    std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

private:
    std::uint64_t m_state = 1;
};
