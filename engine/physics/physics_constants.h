// Tuning numbers of the simulation. Both devices of an online table must compute every shot to
// the same bits, so each value keeps the precision the formulas use it in.
#pragma once

#include <cstdint>

inline constexpr float kBallRadius = 6.0f;
inline constexpr float kFriction = 0.99f;          // Velocity factor per step.
inline constexpr float kStopSpeed = 0.2f;          // A ball this slow stops (from phase 1 on).
inline constexpr float kBallRestitution = 0.97f;
inline constexpr float kCushionRestitution = 0.93f;
inline constexpr double kContactDistance = 11.64;  // Compared with the distance widened to double.
inline constexpr double kOutlineProbeLength = 7.5;
inline constexpr std::int32_t kPocketCaptureMargin = 3;  // Captured below pocket radius + 3.
inline constexpr double kSoftClickSpeed = 2.0;

// The ball-return rail below the table.
inline constexpr float kRailStartX = 58.0f;
inline constexpr float kRailStartY = 185.0f;
inline constexpr float kRailStartSpeed = 10.0f;
inline constexpr std::int32_t kRailEmptyEnd = 261;  // A ball's centre stops 6 px short of the end.
inline constexpr std::int32_t kRailSlot = 12;

// Positions of the racks and re-spots.
inline constexpr float kHeadSpotX = 85.0f;
inline constexpr float kHeadSpotY = 82.0f;
inline constexpr float kNineSpotX = 241.0f;
inline constexpr float kNineSpotY = 82.0f;

// Every shot ends after this many steps on every device, whatever the balls do.
inline constexpr int kMaxStepsPerShot = 4000;
