// The computer opponent's turn: plan the shot from the table (shot_planner.h), show the stick and
// the power it plays with, wait, and strike the cue ball. The caller then arms the shot timer.
#pragma once

#include "engine/shot_geometry.h"
#include "engine/shot_planner.h"

#include <array>
#include <span>

class CBall;
class CBilliardGame;
class CCueStick;

// What the table screen shows of the computer's shot.
class IComputerShotView {
public:
    virtual ~IComputerShotView() = default;
    // Between the canvas's begin and end of painting: the stick without the guide and, when the
    // power is not negative, the power bar at that level.
    virtual void ShowStick(const CCueStick& stick, int power) = 0;
    virtual void ResetSpinMarker() = 0;
};

// The match's balls as the shot geometry sees them.
class CShotTableView {
public:
    CShotTableView(std::span<const CBall> balls, bool nineBall);
    ShotTable Table() const { return {std::span(m_balls.data(), m_count), kTablePockets, m_nineBall}; }
    std::span<const ShotBall> Balls() const { return {m_balls.data(), m_count}; }

private:
    std::array<ShotBall, 16> m_balls {};
    std::size_t m_count = 0;
    bool m_nineBall = false;
};

// Plans for player 2's target at the given level, shows the shot and strikes the cue ball.
void PlayComputerShot(CBilliardGame& game, CCueStick& stick, EAiLevel level, IComputerShotView& view);
