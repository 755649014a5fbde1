// Ball kinds (also a player's target), game phases and match modes.
#pragma once

#include <cstdint>

enum enBallKind : std::int32_t {
    kKindSolid = 0,
    kKindStripe = 1,
    kKindOpenTable = 2,  // Targets only: the groups are not decided yet.
    kKindCue = 3,
    kKindEight = 4,      // Also the target of a player who is on the 8.
    kKindNineBallOne = 5,  // 9-ball balls 1 to 9 are kinds 5 to 13 (number + 4).
    kKindNine = 13,
};

enum enGamePhase : std::int32_t {
    kPhaseBeforeFirstShot = 0,
    kPhaseInPlay = 1,
    kPhaseOver = 2,
};

enum enGameMode : std::int32_t {
    kModeTwoPlayers = 0,  // Set up by Init, but nothing creates such a match.
    kModeComputer = 1,
    kModeOnline = 2,
};
