// The string ids of the status lines the match asks its host to show.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kStatusYourTurnBallInHand = 36;
inline constexpr std::int32_t kStatusFoul = 38;
inline constexpr std::int32_t kStatusScratch = 39;
inline constexpr std::int32_t kStatusYourTurn = 41;
inline constexpr std::int32_t kStatusWaiting = 42;
inline constexpr std::int32_t kStatusBlank = 44;
