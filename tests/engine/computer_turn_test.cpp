/*
 * Plays single computer turns on prepared tables and checks what the shot leaves in the match
 * state, on the stick and in the view. CComputerTable arranges a state that its game also works
 * on, PlayComputerShot strikes, and SimulateShot then rolls the balls so that first contact and
 * pots can be read from the same state. The strike has to come before the simulation. CNullView
 * records what was shown during the strike. The last test plays seeded layouts at both levels and
 * compares the totals, so its counts repeat from run to run.
 */
#include "engine/computer_turn.h"

#include "engine/billiard_game.h"
#include "engine/cue_stick.h"
#include "engine/headless_host.h"
#include "engine/match_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The record indexes the state's balls, so it fixes the ball's group as well as its place in the
// list. Record 0 is the cue ball, which is positioned separately; listing it here would overwrite
// that position.
struct PlacedBall {
    float x;
    float y;
    std::int32_t record;  // 8-ball: record 5 is the 8; records 1-4, 8-9, 12, 14-15 alternate groups (rack).
};

class CNullView : public IComputerShotView {
public:
    void ShowStick(const CCueStick& stick, int power) override
    {
        ++shows;
        lastPower = power;
        // Sampled during the call, because the stick is expected to be hidden again once
        // PlayComputerShot has returned.
        stickVisible = stick.IsVisible();
    }
    void ResetSpinMarker() override { ++resets; }

    int shows = 0;
    int lastPower = 0;
    int resets = 0;
    bool stickVisible = false;
};

// Pots are counted here even after a foul contact; a caller that wants only legal pots must
// combine ownPotted with legalFirstContact.
struct ShotOutcome {
    bool contacted = false;
    bool legalFirstContact = false;
    int ownPotted = 0;
};

// A match against the computer with only the given balls on the table (the others on the return
// rail), the computer to shoot at `target`.
class CComputerTable {
public:
    // The game is constructed on m_state first, and the body then rearranges that state in place.
    // Balls not listed go to the rail, so the shot can meet only the listed ones.
    CComputerTable(bool nineBall, float cueX, float cueY, const std::vector<PlacedBall>& balls, std::int32_t target)
        : m_game(kModeComputer, Params(nineBall), m_host, m_state)
    {
        m_state.gamePhase = 1;
        m_state.groupsDecided = !nineBall;
        m_state.player1->myTurn = false;
        m_state.player2->myTurn = true;
        m_state.player2->target = target;
        // In 9-ball both players are after the same ball; in 8-ball the groups 0 and 1 swap, so a
        // computer on 0 leaves 1 to its opponent.
        m_state.player1->target = nineBall ? target : 1 - target;
        std::vector<bool> used(static_cast<std::size_t>(m_state.ballCount), false);
        // The cue ball is marked as placed so that it can never be sent to the rail with the
        // unlisted balls.
        used[0] = true;
        m_state.balls[0].x = cueX;
        m_state.balls[0].y = cueY;
        for (const PlacedBall& placed : balls) {
            CBall& ball = m_state.balls[static_cast<std::size_t>(placed.record)];
            ball.x = placed.x;
            ball.y = placed.y;
            used[static_cast<std::size_t>(placed.record)] = true;
        }
        m_state.railEnd = 261;
        for (std::size_t i = 1; i < used.size(); ++i) {
            if (used[i]) continue;
            CBall& ball = m_state.balls[i];
            ball.onTable = false;
            ball.atRest = true;
            // Rail balls line up from the right, 12 px apart: the first lies at 261 - 6 = 255, the
            // next at 243, then 231. railEnd moves along with them and ends up to the left of the
            // last one.
            ball.x = static_cast<float>(m_state.railEnd - 6);
            ball.y = 185.0f;
            m_state.railEnd -= 12;
        }
        m_target = target;
        m_nineBall = nineBall;
    }

    // Strikes once, rolls the balls to the end and sums up the result. It consumes the layout, so
    // every shot to be compared needs a table of its own.
    ShotOutcome Play(EAiLevel level)
    {
        CCueStick stick;
        CNullView view;
        PlayComputerShot(m_game, stick, level, view);
        EXPECT_EQ(view.shows, 1);
        EXPECT_TRUE(view.stickVisible);
        EXPECT_FALSE(stick.IsVisible());
        // Taken before the balls roll: rail balls are off the table from the start and must not be
        // counted as potted.
        std::vector<bool> wasOn;
        for (const CBall& ball : m_state.balls)
            wasOn.push_back(ball.onTable);
        ShotOutcome outcome;
        m_game.SimulateShot([&](int) {
            // Latches the verdict at the first callback after the contact, so later changes of the
            // flag during the same shot cannot alter the outcome.
            if (!outcome.contacted && !m_state.firstContactPending) {
                outcome.contacted = true;
                outcome.legalFirstContact = m_state.legalFirstContact;
            }
        });
        for (std::size_t i = 1; i < m_state.balls.size(); ++i) {
            const CBall& ball = m_state.balls[i];
            // On an 8-ball table only balls of the computer's kind count; in 9-ball any object
            // ball does. The loop starts at 1, which keeps a potted cue ball out.
            const bool own = m_nineBall ? true : ball.kind == m_target;
            if (wasOn[i] && !ball.onTable && own) ++outcome.ownPotted;
        }
        return outcome;
    }

    CMatchState& State() { return m_state; }
    CBilliardGame& Game() { return m_game; }

private:
    // Static because it runs in the initialiser list, before m_game exists.
    static CGameParams Params(bool nineBall)
    {
        CGameParams params;
        params.gameType = nineBall ? kGameNineBall : kGameEightBall;
        return params;
    }

    // Host and state must stay declared ahead of m_game: members are built in this order, and the
    // game's constructor is handed both.
    CHeadlessHost m_host;
    CMatchState m_state;
    CBilliardGame m_game;
    std::int32_t m_target = 0;
    bool m_nineBall = false;
};

// A small deterministic generator for the fixed set of layouts.
class CLayoutGenerator {
public:
    explicit CLayoutGenerator(std::uint32_t seed) : m_state(seed) {}
    float Between(float low, float high)
    {
        // Unsigned arithmetic wraps at 32 bits, which is well defined, so a seed gives the same
        // sequence everywhere.
        m_state = m_state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and are scaled by 2^24. A state of 0x80000000 gives
        // one half, so Between(40, 280) returns 160.
        return low + (high - low) * static_cast<float>(m_state >> 8) / 16777216.0f;
    }

private:
    std::uint32_t m_state;
};

}  // namespace

TEST(ComputerTurn, ChoosesALegalShotAtBothLevels)
{
    struct Case { const char* name; bool nineBall; float cueX, cueY; std::vector<PlacedBall> balls; std::int32_t target; };
    const Case cases[] = {
        // 8-ball, the computer on solids (records 3, 4, 8, 9 are solids; 1, 2, 6, 7 stripes).
        {"solid near a corner, stripes elsewhere", false, 150, 90, {{50, 45, 3}, {200, 120, 1}, {260, 60, 2}}, 0},
        {"stripes nearer the pockets than the solid", false, 120, 100, {{40, 40, 1}, {280, 140, 2}, {200, 50, 4}}, 0},
        {"on stripes", false, 160, 80, {{100, 130, 6}, {230, 40, 8}, {60, 60, 9}}, 1},
        {"on the 8", false, 200, 100, {{270, 135, 5}, {100, 50, 1}}, 4},
        // 9-ball: the lowest ball (record 3 here) must be met first.
        {"lowest ball near a side pocket", true, 100, 90, {{150, 130, 3}, {60, 40, 5}, {250, 90, 9}}, 7},
        {"lowest ball mid-table", true, 250, 110, {{160, 80, 4}, {60, 130, 6}, {120, 40, 9}}, 8},
    };
    for (const Case& row : cases) {
        for (EAiLevel level : {EAiLevel::Beginner, EAiLevel::Advanced}) {
            SCOPED_TRACE(testing::Message() << row.name << (level == EAiLevel::Advanced ? " (advanced)" : " (beginner)"));
            // A fresh table for each level, since the previous shot has moved the balls.
            CComputerTable table(row.nineBall, row.cueX, row.cueY, row.balls, row.target);
            const ShotOutcome outcome = table.Play(level);
            EXPECT_TRUE(outcome.contacted);
            EXPECT_TRUE(outcome.legalFirstContact);
            EXPECT_FALSE(table.State().cueBallPlaced);
        }
    }
}

// Looks at the strike alone, without simulating, so the velocities are those the cue ball starts
// with. In the gentle row the aim lies (-6, -8) from the cue ball, which is the direction (-0.6,
// -0.8) times a speed of 3.
TEST(ComputerTurn, StrikesWhatItShows)
{
    struct Case { const char* name; float cueX, cueY; std::vector<PlacedBall> balls; std::int32_t target; bool onEight;
        int power; float vx, vy; std::int32_t calledPocket; };
    const Case cases[] = {
        // More than 280 px from the cue ball: no candidate, straight right, no power shown.
        {"no candidate", 290, 140, {{30, 30, 3}}, 0, false, -1, 6.0f, 0.0f, 1},
        // The aim point (34, 33) lies 10 px from the cue ball: half speed, power 44.
        {"gentle direct shot", 40, 41, {{30, 29, 3}}, 0, false, 44, -3.0f * 0.6f, -3.0f * 0.8f, 1},
        // On the 8, the pocket it plays at is called.
        {"calls the pocket on the 8", 200, 100, {{270, 135, 5}}, 4, true, 17, 0.0f, 0.0f, 4},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CComputerTable table(false, row.cueX, row.cueY, row.balls, row.target);
        CMatchState& state = table.State();
        state.onEightBall = row.onEight;
        // Both flags are raised beforehand so that the checks below prove the strike clears them.
        state.legalFirstContact = true;
        state.cueBallPlaced = true;
        CCueStick stick;
        CNullView view;
        PlayComputerShot(table.Game(), stick, EAiLevel::Advanced, view);
        EXPECT_EQ(view.lastPower, row.power);
        EXPECT_EQ(view.resets, row.power < 0 ? 0 : 1);
        // A row with both velocities zero, the one on the 8, leaves the velocity unchecked.
        if (row.vx != 0.0f || row.vy != 0.0f) {
            EXPECT_NEAR(state.balls[0].vx, row.vx, 1e-5f);
            EXPECT_NEAR(state.balls[0].vy, row.vy, 1e-5f);
        }
        EXPECT_FALSE(state.balls[0].atRest);
        EXPECT_FALSE(state.legalFirstContact);
        EXPECT_FALSE(state.cueBallPlaced);
        EXPECT_EQ(state.calledPocket, row.calledPocket);
    }
}

TEST(ComputerTurn, AdvancedPotsAtLeastAsOftenAsBeginner)
{
    // A fixed set of 8-ball layouts: the computer on solids, a few balls of each group.
    int potted[2] = {0, 0};
    int legal[2] = {0, 0};
    constexpr int kLayouts = 80;
    for (int layout = 0; layout < kLayouts; ++layout) {
        // The seed depends on the layout number only, so both levels face identical tables.
        CLayoutGenerator random(static_cast<std::uint32_t>(layout) * 7919u + 17u);
        std::vector<std::pair<float, float>> spots;
        auto spot = [&]() {
            for (;;) {
                const float x = random.Between(40, 280);
                const float y = random.Between(40, 135);
                bool free = true;
                // Spots keep more than 16 px between centres, the cue ball's included; a candidate
                // that is too close is drawn again.
                for (const auto& [ox, oy] : spots)
                    free = free && (x - ox) * (x - ox) + (y - oy) * (y - oy) > 16.0f * 16.0f;
                if (free) {
                    spots.push_back({x, y});
                    return spots.back();
                }
            }
        };
        const auto cue = spot();
        std::vector<PlacedBall> balls;
        // Three solids, then four stripes. Record 5, the 8, is left out and so lies on the rail.
        for (std::int32_t record : {3, 4, 8, 1, 2, 6, 7}) {
            const auto [x, y] = spot();
            balls.push_back({x, y, record});
        }
        for (EAiLevel level : {EAiLevel::Beginner, EAiLevel::Advanced}) {
            CComputerTable table(false, cue.first, cue.second, balls, 0);
            const ShotOutcome outcome = table.Play(level);
            // The level's value is the index, so Beginner must stay 0 and Advanced 1.
            potted[static_cast<int>(level)] += outcome.legalFirstContact ? outcome.ownPotted : 0;
            legal[static_cast<int>(level)] += outcome.legalFirstContact ? 1 : 0;
        }
    }
    std::printf("legal pots: beginner %d, advanced %d; legal contacts: %d, %d of %d\n", potted[0], potted[1], legal[0],
        legal[1], kLayouts);
    EXPECT_GE(potted[1], potted[0]);
    EXPECT_GE(legal[1], legal[0]);
    // Without a pot by the beginner the comparison of pots above would pass even if neither level
    // potted anything.
    EXPECT_GT(potted[0], 0);
}
