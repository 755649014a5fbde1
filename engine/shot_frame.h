// The recording of a shot: one snapshot of every ball per simulation step.
#pragma once

#include "engine/ball_pictures.h"

#include <array>
#include <cstdint>

inline constexpr int kMaxBalls = 16;

// The sound events raised while one ball was processed in one step. Kept inline so that recording
// a step never allocates; a ball raises at most a few per step (rail, clicks, cushions), and any
// beyond the capacity are dropped.
class CSoundEventList {
public:
    static constexpr int kCapacity = 8;

    void Add(std::int32_t id)
    {
        if (m_count < kCapacity) {
            m_ids[static_cast<std::size_t>(m_count++)] = id;
        }
    }
    void Clear() { m_count = 0; }
    bool IsEmpty() const { return m_count == 0; }
    int Count() const { return m_count; }
    std::int32_t operator[](int index) const { return m_ids[static_cast<std::size_t>(index)]; }
    const std::int32_t* begin() const { return m_ids.data(); }
    const std::int32_t* end() const { return m_ids.data() + m_count; }

private:
    std::array<std::int32_t, kCapacity> m_ids{};
    int m_count = 0;
};

struct BallSnapshot {
    float x = 0.0f;
    float y = 0.0f;
    std::array<float, 4> orientation{};
    CBallPictures pictures;
    CSoundEventList events;
};

// Only the first ball-count snapshots are filled.
struct ShotFrame {
    std::array<BallSnapshot, kMaxBalls> balls{};
};
