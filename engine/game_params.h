// The parameters of a match: which game and how long a turn may last.
#pragma once

#include <cstdint>

enum enGameType : std::int32_t {
    kGameEightBall = 0,
    kGameNineBall = 1,
};

class CGameParams {
public:
    virtual ~CGameParams() = default;

    std::int32_t gameType = kGameEightBall;
    std::int32_t reserved = 0;       // Always 0.
    std::int32_t turnTimeLimit = 0;  // Seconds; 0 means no limit.
};
