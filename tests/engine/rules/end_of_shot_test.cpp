/*
 * Checks how the rules settle a shot once the balls have come to rest: fouls, turn changes, group
 * assignment, re-spotting and the end of the game. No ball rolls here; a test writes the outcome
 * of a shot by hand into the match state, calls EndOfShot and reads the result from the state, the
 * balls and the calls the host recorded. The usual order is Start, LegalShotBy, then the changes
 * that make the case, then the pocket calls, then EndOfShot. Changes must follow LegalShotBy,
 * because it sets the contact and cushion flags itself.
 */
#include "engine/ball.h"
#include "tests/engine/support/match_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds to the match fixture the steps a shot consists of for the rules. A pot takes two of them:
// Pocketed or a direct OnPocketed call informs the rules, and Pot changes the ball.
class EndOfShot : public MatchFixture {
protected:
    // A shot in play by the given player in which the cue ball met its target and a cushion.
    void LegalShotBy(int shooter)
    {
        GiveTurnTo(shooter);
        state.legalFirstContact = true;
        game->m_railTouched = true;
        // Marks the break as already judged, so that the number of cushion hits plays no part. The
        // break tests set this back to false afterwards.
        state.breakChecked = true;
    }
    void Pot(int index)
    {
        // Changes only the ball and tells the rules nothing. Tests that need the pot counted call
        // OnPocketed8Ball or OnPocketed9Ball as well; tests that only need a ball gone from the
        // table use this alone.
        Ball(index).onTable = false;
        Ball(index).y = 185.0f;
    }
    bool Saw(const std::string& line) const { return host.Saw(line); }
    // The ball drops as the rules of the game being played hear of it.
    void Pocketed(enGameType type, int index)
    {
        type == kGameEightBall ? game->OnPocketed8Ball(Ball(index)) : game->OnPocketed9Ball(Ball(index));
    }
};

std::string GameName(enGameType type) { return type == kGameEightBall ? "8-ball" : "9-ball"; }

}  // namespace

// The break is a foul below two cushion hits: 0 and 1 fail, 2 and 5 pass. The shot is otherwise
// legal, so the foul can come only from the count.
TEST_F(EndOfShot, EightBallBreakNeedsTwoCushionContacts)
{
    struct Case {
        std::int32_t hits;
        bool foul;
    };
    for (const Case& row : {Case{0, true}, Case{1, true}, Case{2, false}, Case{5, false}}) {
        SCOPED_TRACE(row.hits);
        Start(kGameEightBall, kModeOnline);
        LegalShotBy(1);
        state.breakChecked = false;
        state.breakCushionHits = row.hits;
        // Puts the cue ball away from the head spot at 85, 82, so that its position afterwards
        // tells whether it was re-spotted.
        Place(0, 150.0f, 100.0f);
        game->EndOfShot();
        EXPECT_TRUE(state.breakChecked);
        EXPECT_EQ(Saw("status 38 42"), row.foul);
        // A foul on the break puts the cue ball back on the head spot; without one it stays at
        // 150, 100.
        EXPECT_EQ(Ball(0).x == 85.0f && Ball(0).y == 82.0f, row.foul);
        // The turn passes in each row, since even a good break pots nothing here.
        EXPECT_TRUE(Player2().myTurn);
    }
}

// A client that receives a match already in play has not seen its break, so the break rule must
// not be applied to the next shot.
TEST_F(EndOfShot, ReceivedStateInPlaySkipsTheBreakRule)
{
    Start(kGameEightBall, kModeOnline);
    game->OnFullStateReceived(kPhaseInPlay);
    LegalShotBy(1);
    state.breakChecked = false;
    // The received phase has to settle the break check that was just reopened. With zero cushion
    // hits the shot would otherwise be a foul, as in the break test above.
    game->OnFullStateReceived(kPhaseInPlay);
    state.breakCushionHits = 0;
    Place(0, 150.0f, 100.0f);
    game->EndOfShot();
    EXPECT_FALSE(Saw("status 38 42"));
    // No foul also means no re-spot: the cue ball stays where it was placed.
    EXPECT_EQ(Ball(0).x, 150.0f);
}

// A shot is legal when it has both a correct first contact and a cushion contact, or when the cue
// ball counts as placed by hand. The targets are fixed beforehand so that the group rules do not
// interfere.
TEST_F(EndOfShot, EightBallFouls)
{
    struct Case {
        const char* name;
        bool legalContact;
        bool railTouched;
        bool cueBallPlaced;
        bool scratch;
        bool foul;
    };
    const Case cases[] = {
        {"legal shot", true, true, false, false, false},
        {"wrong first contact", false, true, false, false, true},
        {"no contact", false, false, false, false, true},
        {"no rail after contact", true, false, false, false, true},
        {"cue ball placed by hand counts as legal", false, false, true, false, false},
        {"scratch", false, true, false, true, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Start(kGameEightBall, kModeOnline);
        LegalShotBy(1);
        state.groupsDecided = true;
        Player1().target = kKindSolid;
        Player2().target = kKindStripe;
        state.legalFirstContact = row.legalContact;
        game->m_railTouched = row.railTouched;
        state.cueBallPlaced = row.cueBallPlaced;
        // The cue ball is reported as pocketed but not taken off with Pot; EndOfShot must leave it
        // on the table at the head spot.
        if (row.scratch) {
            game->OnPocketed8Ball(Ball(0));
        }
        game->EndOfShot();
        EXPECT_TRUE(Player2().myTurn);
        EXPECT_FALSE(Player1().myTurn);
        // A scratch reports itself; any other foul says "Foul."; a legal miss just passes the turn.
        EXPECT_EQ(Saw("status 39 42"), row.scratch);
        // The scratch row also has a wrong first contact, yet only the scratch line may appear.
        // Two messages for one shot would mean that both foul paths ran.
        EXPECT_EQ(Saw("status 38 42"), row.foul && !row.scratch);
        EXPECT_EQ(Saw("status 44 42"), !row.foul);
        if (row.scratch) {
            EXPECT_TRUE(Ball(0).onTable);
            EXPECT_EQ(Ball(0).x, 85.0f);
            EXPECT_EQ(Ball(0).y, 82.0f);
        }
    }
}

// When the computer receives the ball in hand, nobody places the ball on screen: the handover
// shows as a request to plan a shot and a started timer.
TEST_F(EndOfShot, FoulAgainstTheComputerGivesItTheBallInHand)
{
    Start(kGameEightBall, kModeComputer);
    LegalShotBy(1);
    state.legalFirstContact = false;
    game->EndOfShot();
    EXPECT_TRUE(Player2().myTurn);
    EXPECT_TRUE(Saw("plan computer shot"));
    EXPECT_TRUE(Saw("start timer"));
    // The scratch flag must be down before the next shot, or that shot would be judged by this
    // one.
    EXPECT_FALSE(state.scratch);
    EXPECT_TRUE(Ball(0).onTable);
}

// Pots on the open table decide the groups. If the potted balls belong to one group, the shooter
// gets it. If both groups fell, a local shooter is asked, the computer takes the group of the last
// potted ball, and a remote shooter chooses on its own device.
TEST_F(EndOfShot, GroupAssignment)
{
    struct Case {
        const char* name;
        enGameMode mode;
        int shooter;
        std::vector<int> potted;  // The last one is the last potted ball.
        std::int32_t groupAnswer;
        std::int32_t target1;
        std::int32_t target2;
        bool asks;
        bool awaitsChoice;  // The remote shooter's player chooses, on its own device.
    };
    // Balls 1, 2 and 6 are stripes; 3, 4 and 8 solids.
    const Case cases[] = {
        {"one solid", kModeComputer, 1, {3}, 0, kKindSolid, kKindStripe, false, false},
        {"one stripe", kModeComputer, 1, {2}, 0, kKindStripe, kKindSolid, false, false},
        {"two solids against the computer", kModeComputer, 1, {3, 4}, 0, kKindSolid, kKindStripe, false, false},
        {"three solids online", kModeOnline, 1, {3, 4, 8}, 0, kKindSolid, kKindStripe, false, false},
        {"one stripe by the remote player", kModeOnline, 2, {2}, 0, kKindSolid, kKindStripe, false, false},
        {"both groups, local picks stripes", kModeOnline, 1, {1, 3}, 6, kKindStripe, kKindSolid, true, false},
        {"both groups, local picks solids", kModeComputer, 1, {1, 3}, 0, kKindSolid, kKindStripe, true, false},
        {"both groups, the computer shot", kModeComputer, 2, {3, 1}, 0, kKindSolid, kKindStripe, false, false},
        {"both groups, the remote player shot", kModeOnline, 2, {1, 3}, 0, kKindOpenTable, kKindOpenTable, false, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Start(kGameEightBall, row.mode);
        // The scripted reply to the question about the group: 6 picks stripes and 0 picks solids.
        // In the row that picks stripes the last potted ball is a solid, so the answer, not the
        // order of the pots, decides there.
        host.groupAnswer = row.groupAnswer;
        LegalShotBy(row.shooter);
        // The order of the list matters, since the last ball reported is the one EndOfShot finds
        // as last potted.
        for (int index : row.potted) {
            game->OnPocketed8Ball(Ball(index));
            Pot(index);
        }
        // A legal pot on the open table raises the flag during the shot. Without it the group
        // assignment below would not be tested under the right conditions.
        ASSERT_TRUE(state.keepTurn);
        game->EndOfShot();
        // True even while the remote player's choice is awaited; in that row the targets stay open
        // until the answer arrives.
        EXPECT_TRUE(state.groupsDecided);
        // The pointer must be cleared, so that a ball of this shot cannot decide anything in a
        // later one.
        EXPECT_EQ(state.lastPotted, nullptr);
        EXPECT_EQ(Player1().target, row.target1);
        EXPECT_EQ(Player2().target, row.target2);
        EXPECT_EQ(Saw("ask group"), row.asks);
        // The packet carries the local player's target and is sent only after a local choice
        // online. Against the computer there is nobody to tell, and a group that follows from the
        // pots is not sent.
        EXPECT_EQ(Saw("group packet " + std::to_string(row.target1)), row.asks && row.mode == kModeOnline);
        EXPECT_EQ(Saw("await group choice"), row.awaitsChoice);
        EXPECT_EQ(row.shooter == 1 ? Player1().myTurn : Player2().myTurn, true) << "the shooter keeps the turn";
    }
}

// A scratch cancels the benefit of the pot: the groups stay undecided, the potted count returns to
// zero and the turn passes, although ball 3 was potted legally before the cue ball dropped.
TEST_F(EndOfShot, ScratchWithALegalPotLeavesTheTableOpen)
{
    Start(kGameEightBall, kModeOnline);
    LegalShotBy(1);
    game->OnPocketed8Ball(Ball(3));
    Pot(3);
    game->OnPocketed8Ball(Ball(0));
    game->EndOfShot();
    EXPECT_FALSE(state.groupsDecided);
    EXPECT_EQ(state.pottedCount, 0);
    EXPECT_FALSE(state.keepTurn);
    EXPECT_TRUE(Player2().myTurn);
}

// Potting the 8 ends the game at once. The shooter wins only when on the 8 themselves, with the
// ball in the called pocket and no scratch; otherwise the other player wins. Being on the 8 is
// decided by the shooter's own target, not by the shared flag, which is also set when only the
// opponent has got that far.
TEST_F(EndOfShot, EightBallGameOver)
{
    struct Case {
        const char* name;
        bool onEight;
        int shooter;
        std::int32_t target1;
        std::int32_t target2;
        bool called;
        bool scratch;
        bool localWins;
    };
    const Case cases[] = {
        {"local pots the 8 early", false, 1, kKindSolid, kKindStripe, true, false, false},
        {"opponent pots the 8 early", false, 2, kKindSolid, kKindStripe, true, false, true},
        {"local on the 8, called pocket", true, 1, kKindEight, kKindStripe, true, false, true},
        {"local on the 8, called pocket, scratch", true, 1, kKindEight, kKindStripe, true, true, false},
        {"local on the 8, other pocket", true, 1, kKindEight, kKindStripe, false, false, false},
        {"local pots the 8 while the opponent is on it", true, 1, kKindSolid, kKindEight, true, false, false},
        {"opponent on the 8 scratches", true, 2, kKindSolid, kKindEight, true, true, true},
        {"opponent on the 8, called pocket", true, 2, kKindSolid, kKindEight, true, false, false},
        {"opponent on the 8, other pocket", true, 2, kKindSolid, kKindEight, false, false, true},
        {"opponent pots the 8 while local is on it", true, 2, kKindEight, kKindStripe, true, false, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Start(kGameEightBall, kModeComputer);
        LegalShotBy(row.shooter);
        state.groupsDecided = true;
        state.onEightBall = row.onEight;
        Player1().target = row.target1;
        Player2().target = row.target2;
        // The pocket and scratch results are written straight into the state, without the pocket
        // calls, so each row controls exactly what EndOfShot sees.
        state.eightInCalledPocket = row.called;
        state.scratch = row.scratch;
        // Ball 5 is the 8. Its absence from the table is what makes EndOfShot decide the game.
        Pot(5);
        game->EndOfShot();
        EXPECT_EQ(state.gamePhase, kPhaseOver);
        // The host receives 1 when the local player wins and 0 when the opponent does, whoever
        // took the shot.
        EXPECT_EQ(host.lastWinner, row.localWins ? 1 : 0);
        EXPECT_TRUE(Saw(row.localWins ? "won" : "lost"));
        EXPECT_TRUE(Saw(row.localWins ? "sound 1" : "sound 2"));
        EXPECT_TRUE(Saw("opponent ready 0"));
        EXPECT_EQ(Saw("stick hidden"), !row.onEight && row.shooter == 1) << "only after the local player's early 8";

        // Game over: a further end of shot does nothing.
        host.ClearCalls();
        game->EndOfShot();
        EXPECT_TRUE(host.calls.empty());
    }
}

// Clearing a group moves only that player on to the 8. The other player keeps their target,
// because stripes are still on the table.
TEST_F(EndOfShot, OnTheEightWhenOneGroupIsCleared)
{
    Start(kGameEightBall, kModeOnline);
    LegalShotBy(1);
    state.groupsDecided = true;
    Player1().target = kKindSolid;
    Player2().target = kKindStripe;
    for (int index : {3, 4, 8, 9, 12, 14, 15}) {  // Every solid.
        Pot(index);
    }
    game->EndOfShot();
    EXPECT_TRUE(state.onEightBall);
    EXPECT_EQ(Player1().target, kKindEight);
    EXPECT_EQ(Player2().target, kKindStripe);
}

// The 9 wins after a legal first contact even while lower balls are still on the table. The result
// is reported from the local player's side, so the same pot by player 2 reads as a loss.
TEST_F(EndOfShot, NineBallPottedLegallyWins)
{
    for (int shooter : {1, 2}) {
        SCOPED_TRACE(shooter);
        Start(kGameNineBall, kModeOnline);
        LegalShotBy(shooter);
        game->OnPocketed9Ball(Ball(9));
        Pot(9);
        ASSERT_TRUE(state.nineBallWon);
        game->EndOfShot();
        EXPECT_EQ(state.gamePhase, kPhaseOver);
        EXPECT_TRUE(Saw(shooter == 1 ? "won" : "lost"));
        EXPECT_EQ(host.lastWinner, shooter == 1 ? 1 : 0);
    }
}

// A 9 potted together with a scratch comes back to the table and must leave no trace of a win. The
// test also follows the rail, since taking the 9 off it leaves a gap, and then lets the computer
// pot the 9 illegally.
TEST_F(EndOfShot, NineWithScratchIsRespottedAndEarnsNothingLater)
{
    Start(kGameNineBall, kModeComputer);
    ClearTable();
    Place(1, 200.0f, 60.0f);
    Place(9, 120.0f, 100.0f);
    LegalShotBy(1);
    // The 9 drops first, then ball 1 (off the table earlier) lies ahead of it on the rail.
    game->OnPocketed9Ball(Ball(9));
    Pot(9);
    // Gives the 9 the first place on the rail and ball 2 the second. A ball stops 6 before the
    // rail end, which then moves back by 12: from 261 the 9 lies at 255, and from 249 ball 2 lies
    // at 243, which leaves 237.
    Ball(9).x = 255.0f;
    Ball(2).x = 243.0f;
    state.railEnd = 237;
    // The cue ball drops after the 9, so the win was already recorded when the scratch arrives and
    // EndOfShot has to withdraw it.
    game->OnPocketed9Ball(Ball(0));
    game->EndOfShot();

    EXPECT_FALSE(Saw("won"));
    EXPECT_TRUE(Ball(9).onTable);
    EXPECT_EQ(Ball(9).x, 241.0f);
    EXPECT_EQ(Ball(9).y, 82.0f);
    EXPECT_FALSE(state.nineBallWon) << "a later illegal 9 must not win";
    EXPECT_EQ(Ball(0).x, 85.0f);
    EXPECT_TRUE(Player2().myTurn);
    EXPECT_TRUE(Saw("plan computer shot")) << "the computer gets the ball in hand";

    // The rail closes up: the balls still on it move to the front, the next stops right behind.
    EXPECT_EQ(Ball(2).x, 255.0f);
    // 261 - 84 is 177, so the next potted ball would stop at 171, directly behind the last of the
    // seven.
    EXPECT_EQ(state.railEnd, 261 - 12 * 7);  // Balls 2 to 8 are on the rail.

    // The opponent now pots the 9 without a legal contact: re-spotted again, no result.
    host.ClearCalls();
    GiveTurnTo(2);
    state.scratch = false;
    state.legalFirstContact = false;
    // Reported while the first contact is wrong, so the pot must not set the win again. A flag
    // left over from the first shot would show here as a lost game.
    game->OnPocketed9Ball(Ball(9));
    Pot(9);
    game->EndOfShot();
    EXPECT_FALSE(Saw("won"));
    EXPECT_FALSE(Saw("lost"));
    EXPECT_TRUE(Ball(9).onTable);
}

// In 9-ball the third foul in a row loses the game. The second one brings a warning, but only to a
// local player who has a seat in the match; a seat of -1 stands for a watcher.
TEST_F(EndOfShot, NineBallFoulsCountUpToThree)
{
    struct Case {
        const char* name;
        int shooter;
        std::int32_t foulsBefore;
        std::int32_t ownSeat;
        bool warning;
        const char* result;  // nullptr: the game goes on.
    };
    const Case cases[] = {
        {"first foul", 1, 0, 1, false, nullptr},
        {"second local foul warns", 1, 1, 1, true, nullptr},
        {"a watcher is not warned", 1, 1, -1, false, nullptr},
        {"the opponent is not warned", 2, 1, 1, false, nullptr},
        {"third local foul loses", 1, 2, 1, false, "lost"},
        {"third opponent foul wins", 2, 2, 1, false, "won"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Start(kGameNineBall, kModeOnline);
        host.ownSeat = row.ownSeat;
        LegalShotBy(row.shooter);
        state.legalFirstContact = false;
        CPlayer& shooter = row.shooter == 1 ? Player1() : Player2();
        // Starts the count just below the case: with 1 before, this foul is the second and may
        // warn; with 2 before, it is the third and ends the game.
        shooter.consecutiveFouls = row.foulsBefore;
        game->EndOfShot();
        // The count includes the foul that ends the game, so it reads 3 in the last two rows.
        EXPECT_EQ(shooter.consecutiveFouls, row.foulsBefore + 1);
        EXPECT_EQ(Saw("second foul warning"), row.warning);
        if (row.result != nullptr) {
            EXPECT_TRUE(Saw(row.result));
            EXPECT_TRUE(Saw(std::string(row.result) == "won" ? "sound 1" : "sound 2"));
            EXPECT_EQ(state.gamePhase, kPhaseOver);
        } else {
            EXPECT_EQ(state.gamePhase, kPhaseInPlay);
            EXPECT_EQ(Player1().myTurn, row.shooter == 2) << "the turn passes";
        }
    }
}

// A legal pot keeps the turn and moves both players on to the next lowest ball.
TEST_F(EndOfShot, NineBallLegalPotKeepsTheTurn)
{
    Start(kGameNineBall, kModeOnline);
    LegalShotBy(1);
    game->OnPocketed9Ball(Ball(1));
    Pot(1);
    // The counting and the status line come from the pocket call itself, before the shot has
    // ended.
    EXPECT_TRUE(Saw("pocketed local"));
    EXPECT_TRUE(Saw("status 41 44"));
    game->EndOfShot();
    EXPECT_TRUE(Player1().myTurn);
    // EndOfShot uses the flag up. If it stayed set, a miss in the next shot would keep the turn as
    // well.
    EXPECT_FALSE(state.keepTurn);
    EXPECT_EQ(Player1().target, 6) << "the lowest ball is now ball 2";
    EXPECT_EQ(Player2().target, 6);

    // After a scratch in the same shot as a legal pot, the keep-turn flag does not survive.
    host.ClearCalls();
    LegalShotBy(1);
    game->OnPocketed9Ball(Ball(2));
    Pot(2);
    game->OnPocketed9Ball(Ball(0));
    game->EndOfShot();
    EXPECT_FALSE(state.keepTurn);
    EXPECT_TRUE(Player2().myTurn);
}

// The search tries the head spot first, then the column through it from the top down, and finally
// the row through it from the left. A spot is taken when an object ball lies less than 12 away.
TEST_F(EndOfShot, CueBallRespotSearchOrder)
{
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> blockers;
        float x;
        float y;
    };
    // The ball at 85, 85 is 3 from the head spot, so the search goes to the top of the column at y
    // 31. With another ball at y 34 that spot is 3 away from it and blocked too, while the next
    // one, y 49, is 15 away and free.
    const Case cases[] = {
        {"head spot free", {}, 85.0f, 82.0f},
        {"head spot blocked", {{85.0f, 85.0f}}, 85.0f, 31.0f},
        {"head spot and the top blocked", {{85.0f, 85.0f}, {85.0f, 34.0f}}, 85.0f, 49.0f},
        {"whole column blocked",
         {{85.0f, 37.0f}, {85.0f, 55.0f}, {85.0f, 73.0f}, {85.0f, 91.0f}, {85.0f, 109.0f}, {85.0f, 127.0f}},
         37.0f, 82.0f},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Start(kGameEightBall, kModeOnline);
        ClearTable();
        int index = 1;
        for (const auto& [x, y] : row.blockers) {
            // Object balls are numbered from 1 here, because 0 is the cue ball and does not block
            // a spot.
            Place(index++, x, y);
        }
        LegalShotBy(1);
        game->OnPocketed8Ball(Ball(0));
        game->EndOfShot();
        EXPECT_EQ(Ball(0).x, row.x);
        EXPECT_EQ(Ball(0).y, row.y);
        EXPECT_TRUE(Ball(0).onTable);
    }
}

// The aim hint replaces the stick only against the computer and only when the setting is on.
// Online the stick is shown even with the setting on.
TEST_F(EndOfShot, LocalTurnShowsTheStickOrTheHint)
{
    struct Case {
        enGameType type;
        enGameMode mode;
        bool hint;
        const char* expected;
        const char* absent;
    };
    const Case cases[] = {
        {kGameEightBall, kModeComputer, true, "aim hint", "stick shown"},
        {kGameEightBall, kModeComputer, false, "stick shown", "aim hint"},
        {kGameEightBall, kModeOnline, true, "stick shown", "aim hint"},
        {kGameNineBall, kModeOnline, true, nullptr, "aim hint"},
    };
    for (const Case& row : cases) {
        Start(row.type, row.mode);
        host.aimHintOn = row.hint;
        LegalShotBy(2);  // The opponent misses: the local player shoots next.
        game->EndOfShot();
        ASSERT_TRUE(Player1().myTurn);
        // The 9-ball row has no expected call, so it checks only that the hint is absent.
        if (row.expected != nullptr) {
            EXPECT_TRUE(Saw(row.expected));
        }
        EXPECT_FALSE(Saw(row.absent));
        EXPECT_EQ(Saw("turn timer"), false) << "no turn limit set";
    }
}

// A server bot cannot see the table, so it is told of its turn by a packet. The opponent's name
// alone decides this, and only as a prefix: "MyBot_Fan" is treated as a person.
TEST_F(EndOfShot, ServerBotGetsItsTurnAsAPacket)
{
    Start(kGameEightBall, kModeOnline);
    Player2().SetName(u"Bot_Strong");
    LegalShotBy(1);
    game->EndOfShot();
    EXPECT_TRUE(Player2().myTurn);
    EXPECT_TRUE(Saw("bot turn packet"));

    Start(kGameEightBall, kModeOnline);
    Player2().SetName(u"MyBot_Fan");
    LegalShotBy(1);
    game->EndOfShot();
    EXPECT_FALSE(Saw("bot turn packet"));
}

// The timer needs four things together: an online match, a limit above zero, a ready opponent and
// a seat of one's own. Each row after the first takes away one of them.
TEST_F(EndOfShot, TurnTimerRestartsOnlyOnlineWithALimitAndAReadyOpponent)
{
    struct Case {
        const char* name;
        enGameMode mode;
        std::int32_t limit;
        std::int32_t ready;
        std::int32_t seat;
        bool restarts;
    };
    const Case cases[] = {
        {"online, limit, ready", kModeOnline, 30, 1, 1, true},
        {"no limit", kModeOnline, 0, 1, 1, false},
        {"opponent not ready", kModeOnline, 30, 0, 1, false},
        {"watching", kModeOnline, 30, 1, -1, false},
        {"against the computer", kModeComputer, 30, 1, 1, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Builds the match here instead of through Start, because the turn limit has to be in the
        // parameters when the game is constructed.
        CGameParams params;
        params.gameType = kGameNineBall;
        params.turnTimeLimit = row.limit;
        game = std::make_unique<CBilliardGame>(row.mode, params, host, state);
        // Puts the new match in play by hand, since no first shot is struck.
        state.gamePhase = kPhaseInPlay;
        host.opponentReady = row.ready;
        host.ownSeat = row.seat;
        host.ClearCalls();
        // The opponent misses, so the turn comes to the local player and the timer has a reason to
        // restart.
        LegalShotBy(2);
        game->EndOfShot();
        ASSERT_TRUE(Player1().myTurn);
        EXPECT_EQ(Saw("turn timer"), row.restarts);
    }
}

// Balls 1, 2, 6, 7, 10, 11 and 13 are stripes; 3, 4, 8, 9, 12, 14 and 15 solids; 5 is the 8.
TEST_F(EndOfShot, EightBallPotKeepsTheTurnOnlyWithABallOfTheShootersGroup)
{
    struct Case {
        const char* name;
        int shooter;
        bool groupsDecided;
        std::vector<int> potted;  // In the order they drop; 0 is the cue ball.
        bool legalContact;
        bool keeps;
    };
    // The shooter has solids once the groups are decided.
    const Case cases[] = {
        {"own ball", 1, true, {3}, true, true},
        {"only an opponent's ball", 1, true, {1}, true, false},
        {"only two opponent's balls", 1, true, {1, 2}, true, false},
        {"an opponent's ball, then an own one", 1, true, {1, 3}, true, true},
        {"an own ball, then an opponent's", 1, true, {3, 1}, true, true},
        {"open table: either group", 1, false, {1}, true, true},
        {"own ball after a wrong first contact", 1, true, {3}, false, false},
        {"own ball, then the cue ball", 1, true, {3, 0}, true, false},
        {"the remote player pots only the local player's ball", 2, true, {1}, true, false},
        {"the remote player pots its own ball", 2, true, {3}, true, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Start(kGameEightBall, kModeOnline);
        LegalShotBy(row.shooter);
        state.legalFirstContact = row.legalContact;
        state.groupsDecided = row.groupsDecided;
        CPlayer& shooter = row.shooter == 1 ? Player1() : Player2();
        CPlayer& other = row.shooter == 1 ? Player2() : Player1();
        // On the open table neither player has a group, so a ball of either one counts as the
        // shooter's.
        shooter.target = row.groupsDecided ? kKindSolid : kKindOpenTable;
        other.target = row.groupsDecided ? kKindStripe : kKindOpenTable;
        for (int index : row.potted) {
            game->OnPocketed8Ball(Ball(index));
            // The cue ball is reported but stays as it is, because EndOfShot puts it back on a
            // spot itself.
            if (index != 0) Pot(index);
        }
        game->EndOfShot();
        EXPECT_EQ(shooter.myTurn, row.keeps);
        EXPECT_EQ(other.myTurn, !row.keeps);
        // The flag is down in both outcomes; only the turn still shows that it was set.
        EXPECT_FALSE(state.keepTurn);
        if (row.keeps) {
            EXPECT_TRUE(Saw(row.shooter == 1 ? "status 41 44" : "status 44 42"));
        }
    }
}

// In 9-ball the potted ball is counted for the shooter even on a foul, but the turn is kept only
// after a correct first contact without a scratch.
TEST_F(EndOfShot, NineBallPotKeepsTheTurnAfterALegalContactWithoutAScratch)
{
    struct Case {
        const char* name;
        int shooter;
        bool legalContact;
        bool cueBallFirst;  // The cue ball drops before the object ball.
        const char* counted;
        bool keeps;
    };
    const Case cases[] = {
        {"local, legal", 1, true, false, "pocketed local", true},
        {"remote, legal", 2, true, false, "pocketed opponent", true},
        {"local, wrong first contact", 1, false, false, "pocketed local", false},
        {"remote, wrong first contact", 2, false, false, "pocketed opponent", false},
        {"local, after the cue ball dropped", 1, true, true, "pocketed local", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Start(kGameNineBall, kModeOnline);
        LegalShotBy(row.shooter);
        state.legalFirstContact = row.legalContact;
        // Here the scratch comes before the pot, so the pocket call for ball 4 must notice it and
        // leave the flag down. The 9-ball test further up covers the opposite order.
        if (row.cueBallFirst) game->OnPocketed9Ball(Ball(0));
        // Ball 4 is not the lowest ball. That is no foul, since only the first contact has to be
        // the lowest one.
        game->OnPocketed9Ball(Ball(4));
        Pot(4);
        EXPECT_TRUE(Saw(row.counted));
        EXPECT_EQ(state.pottedCount, 1);
        // Read before EndOfShot, which clears the flag.
        EXPECT_EQ(state.keepTurn, row.keeps);
        EXPECT_EQ(Saw(row.shooter == 1 ? "status 41 44" : "status 44 42"), row.keeps);
        game->EndOfShot();
        CPlayer& shooter = row.shooter == 1 ? Player1() : Player2();
        EXPECT_EQ(shooter.myTurn, row.keeps);
    }
}

// The cushion rule asks for a ball that reaches a cushion or a pocket. With the cushion flag down,
// a pot alone must keep the shot legal.
TEST_F(EndOfShot, APotCountsAsACushionContact)
{
    for (enGameType type : {kGameEightBall, kGameNineBall}) {
        for (bool pot : {true, false}) {
            SCOPED_TRACE(GameName(type) + (pot ? ", pot" : ", no pot"));
            Start(type, kModeOnline);
            LegalShotBy(1);
            game->m_railTouched = false;
            if (pot) {
                // Ball 1 is on the open table in 8-ball and the lowest ball in 9-ball.
                Pocketed(type, 1);
                Pot(1);
            }
            game->EndOfShot();
            EXPECT_EQ(Saw("status 38 42"), !pot) << "no cushion and no pot is a foul";
            EXPECT_EQ(Player1().myTurn, pot);
        }
    }
}

// After the opponent's scratch the local player may place the cue ball. It is already back on the
// head spot, so the player can also shoot from there.
TEST_F(EndOfShot, TheRemotePlayersScratchGivesTheLocalPlayerTheBallInHand)
{
    for (enGameType type : {kGameEightBall, kGameNineBall}) {
        SCOPED_TRACE(GameName(type));
        Start(type, kModeOnline);
        LegalShotBy(2);
        // Moves the cue ball off the head spot, so that x 85 at the end proves the re-spot.
        Ball(0).x = 200.0f;
        Pocketed(type, 0);
        game->EndOfShot();
        EXPECT_TRUE(Saw("power 0"));
        EXPECT_TRUE(Saw("status 36 44"));
        EXPECT_FALSE(Saw("status 39 42")) << "the shooter's own scratch line is not the local player's";
        EXPECT_TRUE(Player1().myTurn);
        EXPECT_FALSE(Player2().myTurn);
        EXPECT_TRUE(state.ballInHand);
        // This flag makes the coming shot count as legal, as the row with the hand-placed cue ball
        // in the foul test shows; the scratch flag must be down at the same time.
        EXPECT_TRUE(state.cueBallPlaced);
        EXPECT_FALSE(state.scratch);
        EXPECT_TRUE(Ball(0).onTable);
        EXPECT_EQ(Ball(0).x, 85.0f);
    }
}

// With just the 8 left, neither group has a ball on the table, so both players move on to it. The
// result must be the same whether or not somebody was already on the 8 before the shot.
TEST_F(EndOfShot, WithOnlyTheCueBallAndTheEightLeftBothAreOnTheEight)
{
    for (bool onEightBefore : {false, true}) {
        SCOPED_TRACE(onEightBefore);
        Start(kGameEightBall, kModeOnline);
        LegalShotBy(1);
        state.groupsDecided = true;
        state.onEightBall = onEightBefore;
        Player1().target = onEightBefore ? kKindEight : kKindSolid;
        Player2().target = kKindStripe;
        ClearTable();
        Place(5, 200.0f, 82.0f);
        game->EndOfShot();
        EXPECT_EQ(Player1().target, kKindEight);
        EXPECT_EQ(Player2().target, kKindEight);
    }
}

// If the head spot, the column and the row are all blocked, the search gives up and only puts the
// cue ball back on the table at its old coordinates.
TEST_F(EndOfShot, CueBallStaysWhereItLiesWhenNoSpotIsFree)
{
    Start(kGameEightBall, kModeOnline);
    ClearTable();
    // Six balls block the column through the head spot and seven the row through it: each ball
    // lies less than 12 from every searched spot near it.
    int index = 1;
    for (float y : {37.0f, 55.0f, 73.0f, 91.0f, 109.0f, 127.0f}) Place(index++, 85.0f, y);
    for (float x : {40.0f, 64.0f, 88.0f, 112.0f, 136.0f, 160.0f, 184.0f}) Place(index++, x, 82.0f);
    LegalShotBy(1);
    // This place is on neither the searched column nor the searched row, so unchanged coordinates
    // show that no spot was chosen.
    Ball(0).x = 230.0f;
    Ball(0).y = 150.0f;
    game->OnPocketed8Ball(Ball(0));
    game->EndOfShot();
    EXPECT_TRUE(Ball(0).onTable);
    EXPECT_EQ(Ball(0).x, 230.0f);
    EXPECT_EQ(Ball(0).y, 150.0f);
}

// The limit itself is free: a ball at x 112 is exactly 12 from the spot at 100, while 111.9 is too
// near. The cue ball and balls off the table do not block a spot even when they lie right on it.
TEST_F(EndOfShot, ASpotIsFreeTwelveFromEveryObjectBall)
{
    struct Case {
        const char* name;
        int index;
        float x;
        bool onTable;
        bool free;
    };
    const Case cases[] = {
        {"an object ball 12 away", 3, 112.0f, true, true},
        {"an object ball just under 12 away", 3, 111.9f, true, false},
        {"the cue ball on the spot", 0, 100.0f, true, true},
        {"an object ball off the table on the spot", 3, 100.0f, false, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Start(kGameEightBall, kModeOnline);
        ClearTable();
        Place(row.index, row.x, 82.0f);
        Ball(row.index).onTable = row.onTable;
        EXPECT_EQ(game->IsSpotFree(100.0f, 82.0f), row.free);
    }
}

// An opponent's foul without a scratch gives the local player the ball in hand too, in both games.
TEST_F(EndOfShot, TheRemotePlayersFoulGivesTheLocalPlayerTheBallInHand)
{
    for (enGameType type : {kGameEightBall, kGameNineBall}) {
        SCOPED_TRACE(GameName(type));
        Start(type, kModeOnline);
        LegalShotBy(2);
        state.groupsDecided = true;
        state.legalFirstContact = false;
        game->EndOfShot();
        // The local player sees only that the turn is theirs with the ball in hand.
        EXPECT_TRUE(Saw("status 36 44"));
        // Looks at each status call, not just for the expected one, so that a foul line shown in
        // addition would fail the test.
        for (const std::string& call : host.calls) {
            if (call.rfind("status", 0) == 0) {
                EXPECT_EQ(call, "status 36 44");
            }
        }
        EXPECT_TRUE(Player1().myTurn);
        EXPECT_TRUE(state.ballInHand);
        EXPECT_TRUE(Ball(0).onTable);
    }
}

// Before the first shot, missing contacts mean only that nothing has been played. In play, the
// same flags would be a foul, would give ball in hand and would pass the turn.
TEST_F(EndOfShot, NoShotIsAFoulBeforeTheFirstShot)
{
    for (enGameType type : {kGameEightBall, kGameNineBall}) {
        SCOPED_TRACE(GameName(type));
        Start(type, kModeOnline);
        LegalShotBy(1);
        // Set after LegalShotBy, because the phase is the one thing that keeps these flags from
        // counting as a foul.
        state.gamePhase = kPhaseBeforeFirstShot;
        state.breakCushionHits = 2;
        state.legalFirstContact = false;
        game->m_railTouched = false;
        game->EndOfShot();
        EXPECT_FALSE(Saw("status 38 42"));
        EXPECT_FALSE(state.ballInHand);
        EXPECT_TRUE(Player1().myTurn) << "nothing passes the turn";
    }
}

// Player 1 shoots in both rows, so in the second the remote player gets on to the 8 without having
// taken the shot. What counts is which group is gone from the table, not who cleared it.
TEST_F(EndOfShot, WhoeverClearsTheirGroupFirstIsOnTheEight)
{
    struct Case {
        const char* name;
        std::vector<int> left;  // Object balls still on the table besides the 8.
        std::int32_t target1;
        std::int32_t target2;
    };
    const Case cases[] = {
        {"the local player's solids are gone", {1, 2}, kKindEight, kKindStripe},
        {"the remote player's stripes are gone", {3, 4}, kKindSolid, kKindEight},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Start(kGameEightBall, kModeOnline);
        LegalShotBy(1);
        state.groupsDecided = true;
        Player1().target = kKindSolid;
        Player2().target = kKindStripe;
        ClearTable();
        Place(5, 200.0f, 82.0f);
        float x = 150.0f;
        // Places the remaining balls at x 164 and 178, which keeps them apart from each other and
        // from the 8.
        for (int index : row.left) Place(index, x += 14.0f, 60.0f);
        game->EndOfShot();
        EXPECT_TRUE(state.onEightBall);
        EXPECT_EQ(Player1().target, row.target1);
        EXPECT_EQ(Player2().target, row.target2);
    }
}

// The flags of one shot must not leak into the next: the first contact has to be awaited again and
// the cushion contact forgotten, whoever shot and in both games.
TEST_F(EndOfShot, EveryShotEndsReadyForTheNextFirstContact)
{
    for (enGameType type : {kGameEightBall, kGameNineBall}) {
        for (int shooter : {1, 2}) {
            SCOPED_TRACE(GameName(type) + " by player " + std::to_string(shooter));
            Start(type, kModeOnline);
            LegalShotBy(shooter);
            // Set to the value it has after a contact, so that the check below fails if EndOfShot
            // does not reset it. LegalShotBy has already raised the cushion flag for the same
            // purpose.
            state.firstContactPending = false;
            game->EndOfShot();
            EXPECT_TRUE(state.firstContactPending);
            EXPECT_FALSE(game->m_railTouched);
        }
    }
}
