/*
 * Builds a match, forces its state to a known point in play and then lets a test lay out balls by
 * index.
 */
#include "tests/engine/support/match_fixture.h"

void MatchFixture::Start(enGameType type, enGameMode mode)
{
    CGameParams params;
    params.gameType = type;
    game = std::make_unique<CBilliardGame>(mode, params, host, state);
    game->ClearFrames();
    state.gamePhase = kPhaseInPlay;
    state.cueBallPlaced = false;
    state.ballInHand = false;
    GiveTurnTo(1);
    // Comes last, so calls recorded during the set-up do not count as the test's own.
    host.ClearCalls();
}

void MatchFixture::ClearTable()
{
    // Starts at 1 to leave the cue ball as it is.
    for (int i = 1; i < state.ballCount; ++i) {
        CBall& ball = Ball(i);
        ball.onTable = false;
        ball.atRest = true;
        ball.x = 0.0f;
        ball.y = 185.0f;
    }
}

void MatchFixture::Place(int index, float x, float y)
{
    CBall& ball = Ball(index);
    ball.onTable = true;
    ball.atRest = true;
    ball.x = x;
    ball.y = y;
    ball.vx = 0.0f;
    ball.vy = 0.0f;
}

void MatchFixture::GiveTurnTo(int player)
{
    Player1().myTurn = player == 1;
    Player2().myTurn = player == 2;
}
