// The string ids of the status lines the match asks its host to show, and those the table screen
// shows of its own accord.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kStatusYourTurnBallInHand = 36;
inline constexpr std::int32_t kStatusTimeOut = 37;
inline constexpr std::int32_t kStatusFoul = 38;
inline constexpr std::int32_t kStatusScratch = 39;
inline constexpr std::int32_t kStatusCallPocket = 40;
inline constexpr std::int32_t kStatusYourTurn = 41;
inline constexpr std::int32_t kStatusWaiting = 42;
inline constexpr std::int32_t kStatusGameOver = 43;
inline constexpr std::int32_t kStatusBlank = 44;
inline constexpr std::int32_t kStatusWaitingToJoin = 45;
inline constexpr std::int32_t kStatusNewGame = 46;
inline constexpr std::int32_t kStatusConnectionLost = 48;
inline constexpr std::int32_t kStatusWaitForAgreement = 50;
inline constexpr std::int32_t kStatusPressSitDown = 51;
inline constexpr std::int32_t kStatusBallInHandCallPocket = 54;
