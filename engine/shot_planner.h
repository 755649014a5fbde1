// The computer opponent's choice of shot, as a pure function of the table: no waits, no drawing.
// The computer's turn (computer_turn.h) shows and plays what this returns.
#pragma once

#include "engine/shot_geometry.h"

#include <cstdint>
#include <optional>

enum class EAiLevel {
    Beginner = 0,
    Advanced = 1,
};

struct PlannedShot {
    std::int32_t ball = -1;             // The object ball aimed at, -1 when none was found.
    std::optional<ShotPocket> pocket;   // The pocket it is sent to.
    bool bank = false;                  // Off a cushion, aiming at the bank point.
    WholePoint aim;                     // Aim or bank point; meaningless without a ball.
    float velocityX = 6.0f;             // The cue ball's velocity, pixels per step.
    float velocityY = 0.0f;
    float shownPower = 0.0f;            // The power bar's level while the stick is shown; 0 shows none.
};

// A direct shot at the ball into the pocket, or straight to the right at speed 6 without a ball.
PlannedShot PlanDirectShot(const ShotTable& table, std::optional<TargetChoice> target);

// Direct at the best ball with a clear path; otherwise, at Advanced, a one-cushion bank at the best
// ball regardless of path; otherwise direct at it anyway.
PlannedShot PlanShot(const ShotTable& table, std::int32_t targetKind, EAiLevel level);
