/*
 * Checks CBilliardGame by building matches through Make and reading the outcome from the state and
 * host inherited from MatchFixture. Construction alone racks the balls and sets up players and
 * turns, so several tests make no further call on the game. Host fields such as lastWinner,
 * ownSeat and hasTableScreen therefore have to be set before Make. Successive games in a test
 * share one state, which makes the order of creating and destroying them matter.
 */
#include "engine/ball.h"
#include "engine/billiard_game.h"
#include "engine/match_state.h"
#include "tests/engine/support/match_fixture.h"
#include "tests/engine/support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

class BilliardGame : public MatchFixture {
protected:
    // Only the game type is set; the other parameters keep the defaults of CGameParams.
    std::unique_ptr<CBilliardGame> Make(enGameType type, enGameMode mode)
    {
        CGameParams params;
        params.gameType = type;
        return std::make_unique<CBilliardGame>(mode, params, host, state);
    }
};

}  // namespace

TEST_F(BilliardGame, RacksBothGames)
{
    auto eight = Make(kGameEightBall, kModeComputer);
    ASSERT_EQ(state.ballCount, 16);
    EXPECT_EQ(state.balls[0].kind, kKindCue);
    EXPECT_EQ(state.balls[5].kind, kKindEight);
    EXPECT_EQ(state.balls[0].x, 85.0f);
    EXPECT_EQ(state.balls[15].y, 106.0f);
    EXPECT_EQ(state.balls[3].mass, 0.3f);
    EXPECT_EQ(state.player1->target, kKindOpenTable);
    EXPECT_EQ(state.player2->target, kKindOpenTable);
    EXPECT_EQ(state.railEnd, 261);
    EXPECT_EQ(state.tableOutline.vertices.size(), 28u);
    EXPECT_EQ(state.pockets[3].x, 161.0f);
    for (int i = 0; i < state.ballCount; ++i) {
        const CBall& ball = state.balls[static_cast<std::size_t>(i)];
        EXPECT_TRUE(ball.onTable && ball.atRest);
        EXPECT_EQ(ball.number, i);
        const auto& o = ball.orientation;
        EXPECT_NEAR(std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]), 6.0f, 1e-4f);
        EXPECT_EQ(o[3], 1.0f);
    }
    // The first match is destroyed before the second is made, so the two never share the state
    // here.
    eight.reset();

    auto nine = Make(kGameNineBall, kModeComputer);
    ASSERT_EQ(state.ballCount, 10);
    EXPECT_EQ(state.balls[9].kind, kKindNine);
    EXPECT_EQ(state.balls[9].x, 253.0f);
    EXPECT_EQ(state.balls[1].mass, 3.0f);
    // Kind 5 is ball 1, the lowest on a full nine-ball table.
    EXPECT_EQ(state.player1->target, 5);
    EXPECT_EQ(state.player2->target, 5);
    EXPECT_FALSE(state.nineBallWon);
}

TEST_F(BilliardGame, BreakerFollowsTheLastWinner)
{
    struct Case {
        enGameMode mode;
        std::int32_t lastWinner;
        bool player1Turn;
        bool player2Turn;
        const char* status;
    };
    // A last winner of -1 or 1 gives player 1 the break and 0 gives it to player 2. Any other
    // value, here 7, leaves neither with the turn, and that row does not check the status.
    const Case cases[] = {
        {kModeComputer, -1, true, false, "status 36 44"},
        {kModeComputer, 1, true, false, "status 36 44"},
        {kModeComputer, 0, false, true, "status 44 42"},
        {kModeComputer, 7, false, false, nullptr},
        {kModeOnline, 0, false, true, "status 44 42"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.lastWinner);
        // Two rows in succession expect the same status, so without clearing, the earlier row's
        // call could satisfy the later one.
        host.ClearCalls();
        host.lastWinner = row.lastWinner;
        auto game = Make(kGameEightBall, row.mode);
        EXPECT_EQ(state.player1->myTurn, row.player1Turn);
        EXPECT_EQ(state.player2->myTurn, row.player2Turn);
        if (row.status != nullptr) {
            EXPECT_TRUE(host.Saw(row.status));
        }
    }
}

TEST_F(BilliardGame, WithoutATableScreenTheSeatPicksTheBreaker)
{
    host.hasTableScreen = false;
    struct Case {
        std::int32_t seat;
        bool player1Turn;
        bool player2Turn;
    };
    for (const Case& row : {Case{1, true, false}, Case{2, false, true}, Case{-1, false, false}}) {
        SCOPED_TRACE(row.seat);
        host.ownSeat = row.seat;
        auto game = Make(kGameNineBall, kModeOnline);
        EXPECT_EQ(state.player1->myTurn, row.player1Turn);
        EXPECT_EQ(state.player2->myTurn, row.player2Turn);
        EXPECT_TRUE(game->Frames().empty()) << "nothing is recorded without a table screen";
    }
    // The seat is still -1 from the last row, yet against the computer player 1 gets the turn: the
    // seat counts only online.
    auto computerGame = Make(kGameNineBall, kModeComputer);
    EXPECT_TRUE(state.player1->myTurn);
}

TEST_F(BilliardGame, OnlineNames)
{
    host.displayName = u"Local Hero";
    host.opponentName = u"Rival";
    host.ownSeat = 1;
    auto game = Make(kGameEightBall, kModeOnline);
    EXPECT_EQ(std::u16string(state.player1->GetName()), u"Local Hero");
    EXPECT_EQ(std::u16string(state.player2->GetName()), u"Rival");
    game.reset();

    host.ownSeat = -1;  // Watching: the opponent's name is not taken over.
    game = Make(kGameEightBall, kModeOnline);
    EXPECT_EQ(std::u16string(state.player2->GetName()), u"");

    // The assignment destroys the watched match only after the new one has been built on the same
    // state, so the name must survive the old game's destructor.
    game = Make(kGameEightBall, kModeComputer);
    EXPECT_EQ(std::u16string(state.player2->GetName()), u"Computer");
}

TEST_F(BilliardGame, InitRecordsOneFrameWithATableScreen)
{
    auto game = Make(kGameEightBall, kModeComputer);
    EXPECT_EQ(game->Frames().size(), 1u);
    // Drops the frame recorded by the constructor, so the single frame counted below can only come
    // from Init.
    game->ClearFrames();
    game->FreeObjects();
    game->Init(kModeComputer, game->Params());
    EXPECT_EQ(game->Frames().size(), 1u);
    EXPECT_EQ(state.ballCount, 16);
}

TEST_F(BilliardGame, LowestBallKind)
{
    auto game = Make(kGameNineBall, kModeComputer);
    EXPECT_EQ(game->LowestBallKind(), 5);
    state.balls[1].onTable = false;
    state.balls[2].onTable = false;
    // With balls 1 and 2 gone the lowest is ball 3, of kind 7: a numbered ball's kind here is its
    // number plus 4.
    EXPECT_EQ(game->LowestBallKind(), 7);
    for (int i = 1; i < state.ballCount; ++i) {
        state.balls[static_cast<std::size_t>(i)].onTable = false;
    }
    // The loop starts at 1, so the cue ball is still on the table and must not count as the lowest
    // ball.
    EXPECT_EQ(game->LowestBallKind(), 0);
}

TEST_F(BilliardGame, NewMatchForgetsTheCalledPocket)
{
    auto game = Make(kGameEightBall, kModeComputer);
    // The called pocket lives in the shared state and outlasts the game, so a new match has to put
    // it back to 1 itself.
    state.calledPocket = 4;
    game.reset();
    game = Make(kGameEightBall, kModeComputer);
    EXPECT_EQ(state.calledPocket, 1);
}

TEST_F(BilliardGame, FreeingLeavesNoDanglingPointers)
{
    auto game = Make(kGameEightBall, kModeComputer);
    // Set by hand, so that the last check can show the destructor clearing it.
    state.currentGame = game.get();
    state.lastPotted = &state.balls[3];
    game->FreeObjects();
    EXPECT_EQ(state.lastPotted, nullptr);
    EXPECT_EQ(state.player1, nullptr);
    EXPECT_EQ(state.player2, nullptr);
    EXPECT_EQ(state.ballCount, 0);
    // An empty table does not count as settled, although no ball is moving.
    EXPECT_FALSE(game->AllBallsAtRest());
    game->Step();  // Nothing to step, nothing to crash.
    game.reset();
    EXPECT_EQ(state.currentGame, nullptr);
}

TEST_F(BilliardGame, DeletingAReplacedMatchKeepsItsSuccessor)
{
    auto old = Make(kGameEightBall, kModeComputer);
    auto successor = Make(kGameNineBall, kModeComputer);
    // The state now holds the successor's balls and players. The old game's destructor must leave
    // them alone: 10 balls is the nine-ball rack, where the first match had 16.
    old.reset();
    EXPECT_EQ(state.ballCount, 10);
    ASSERT_NE(state.player1, nullptr);
    EXPECT_TRUE(successor->StrikeCueBall(5.0f, 0.0f));
}

TEST_F(BilliardGame, ComputerOpponentTakesTheBallInHand)
{
    auto game = Make(kGameNineBall, kModeComputer);
    // Sets up a ball in hand for the computer: its turn, a scratch, and the cue ball off the
    // table.
    state.player1->myTurn = false;
    state.player2->myTurn = true;
    state.scratch = true;
    state.balls[0].onTable = false;
    host.ClearCalls();
    game->OpponentTurn();
    EXPECT_FALSE(state.scratch);
    EXPECT_TRUE(state.balls[0].onTable);
    // Not at rest means the turn went beyond placing the cue ball and set it moving.
    EXPECT_FALSE(state.balls[0].atRest);
    EXPECT_TRUE(host.Saw("plan computer shot"));
    EXPECT_TRUE(host.Saw("start timer"));
}

TEST_F(BilliardGame, WaitSinceStampWaitsOnTheHostClock)
{
    auto game = Make(kGameNineBall, kModeComputer);
    host.tick = 0xFFFFFF00u;  // The wait holds across the tick count's wrap.
    game->StampTick();
    game->WaitSinceStamp(300);
    // From 0xFFFFFF00 the count wraps after 256 ticks, so a wait of 300 ends at 44 or later. The
    // unsigned difference still gives the time elapsed, where comparing the two ticks directly
    // would not. The upper bound allows less than 100 ticks of oversleep.
    EXPECT_GE(static_cast<DWORD>(host.tick - state.tickStamp), 300u);
    EXPECT_LT(static_cast<DWORD>(host.tick - state.tickStamp), 400u);
    // It sleeps for what is left instead of reading the clock over and over.
    EXPECT_LE(host.sleeps, 2);
}
