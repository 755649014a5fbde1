// A match on its own state and a recording host, set up for a test: a rack of either game in
// play, with helpers to lay out the balls.
#pragma once

#include "engine/billiard_game.h"
#include "engine/match_state.h"
#include "tests/engine/support/recording_host.h"

#include <gtest/gtest.h>

#include <memory>

class MatchFixture : public ::testing::Test {
protected:
    // Racks a new game against the computer (or in the given mode), local player to break, phase 1.
    void Start(enGameType type, enGameMode mode = kModeComputer);
    // Takes every object ball off the table onto the rail, at rest.
    void ClearTable();
    CBall& Ball(int index) { return state.balls[static_cast<std::size_t>(index)]; }
    void Place(int index, float x, float y);
    CPlayer& Player1() { return *state.player1; }
    CPlayer& Player2() { return *state.player2; }
    void GiveTurnTo(int player);

    CRecordingHost host;
    CMatchState state;
    std::unique_ptr<CBilliardGame> game;
};
