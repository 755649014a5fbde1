// Step leaves out work that cannot change a result: it finds contact pairs from packed positions,
// tests pockets only near the pocket rows and calls the stop, outline and cushion operations only
// where they can act. The golden shot hashes see positions and rule state but neither the sound
// events of each ball nor the calls to the host, so here a step made of the per-ball operations
// themselves, in Step's order, runs beside Step on a second match and must agree to the bit.
#include "engine/ball.h"
#include "engine/billiard_game.h"
#include "engine/match_state.h"
#include "engine/physics/physics_constants.h"
#include "engine/random.h"
#include "engine/shot_hash.h"
#include "tests/engine/support/recording_host.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using BallEvents = std::vector<std::vector<std::int32_t>>;

// One step from the per-ball operations, returning each ball's sound events.
BallEvents StepOneByOne(CBilliardGame& game, CMatchState& state, IBilliardHost& host)
{
    BallEvents events;
    for (int i = 0; i < state.ballCount; ++i) {
        CBall& ball = state.balls[static_cast<std::size_t>(i)];
        if (!ball.onTable && !ball.atRest
            && static_cast<double>(ball.x) + 9.0 >= static_cast<double>(state.railEnd)) {
            ball.Stop();
            ball.x = static_cast<float>(state.railEnd - 6);
            state.railEnd -= kRailSlot;
            if (host.IsSoundOn()) {
                state.soundEvents.Add(ball.kind == kKindCue ? 5 : 8);
            }
        }
        ball.Roll();
        game.StopIfSlow(ball);
        game.CollideBalls(i);
        if (game.CheckPockets(ball)) {
            if (game.IsEightBall()) {
                game.OnPocketed8Ball(ball);
            } else {
                game.OnPocketed9Ball(ball);
            }
        }
        game.CollideOutline(i);
        game.ClampToTable(ball);
        game.BounceStraightCushions(ball);
        events.emplace_back(state.soundEvents.begin(), state.soundEvents.end());
        state.soundEvents.Clear();
    }
    return events;
}

// Every field the step writes, as bits, so that -0 and NaN compare as the values they are.
std::vector<std::uint32_t> BallBits(const CMatchState& state)
{
    std::vector<std::uint32_t> bits;
    for (int i = 0; i < state.ballCount; ++i) {
        const CBall& ball = state.balls[static_cast<std::size_t>(i)];
        for (float value : {ball.x, ball.y, ball.vx, ball.vy, ball.orientation[0], ball.orientation[1],
                            ball.orientation[2], ball.orientation[3]}) {
            bits.push_back(std::bit_cast<std::uint32_t>(value));
        }
        bits.push_back((ball.atRest ? 1u : 0u) | (ball.onTable ? 2u : 0u));
    }
    bits.push_back(static_cast<std::uint32_t>(state.railEnd));
    return bits;
}

struct CSide {
    CRecordingHost host;
    CMatchState state;
    std::unique_ptr<CBilliardGame> game;
};

void StartMatch(CSide& side, enGameType type, enGameMode mode, bool soundOn)
{
    side.host.soundOn = soundOn;
    side.state.random.Seed(7);
    CGameParams params;
    params.gameType = type;
    side.game = std::make_unique<CBilliardGame>(mode, params, side.host, side.state);
    side.game->ClearFrames();
    side.host.ClearCalls();
}

void Strike(CSide& side, float vx, float vy)
{
    side.state.gamePhase = kPhaseInPlay;
    side.state.ballInHand = false;
    side.state.cueBallPlaced = false;
    side.state.legalFirstContact = false;
    ASSERT_TRUE(side.game->StrikeCueBall(vx, vy));
}

}  // namespace

TEST(StepShortcuts, StepAgreesWithThePerBallOperationsIncludingSoundsAndHostCalls)
{
    struct Case {
        const char* name;
        enGameType type;
        enGameMode mode;
        bool soundOn;
        float vx;
        float vy;
        int shots;  // The break, then shots with velocities drawn from the case's seed.
        std::uint64_t seed;
    };
    const Case cases[] = {
        {"8-ball break, computer, sound", kGameEightBall, kModeComputer, true, 7.629f, 0.0f, 6, 11},
        {"9-ball break, computer, sound", kGameNineBall, kModeComputer, true, 7.2f, -0.4f, 6, 12},
        {"8-ball break, online, sound", kGameEightBall, kModeOnline, true, 7.5f, 0.35f, 4, 13},
        {"8-ball hard shots, sound off", kGameEightBall, kModeComputer, false, 9.0f, 2.5f, 6, 14},
        {"cue ball into the top left pocket", kGameNineBall, kModeComputer, true, -6.0f, -5.5f, 3, 15},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CSide fast;
        CSide plain;
        StartMatch(fast, row.type, row.mode, row.soundOn);
        StartMatch(plain, row.type, row.mode, row.soundOn);
        CRandom random(row.seed);
        bool sawClick = false;
        bool sawRail = false;
        for (int shot = 0; shot < row.shots && fast.state.gamePhase != kPhaseOver; ++shot) {
            float vx = row.vx;
            float vy = row.vy;
            if (shot > 0) {
                vx = (static_cast<float>(random.Below(2001)) - 1000.0f) / 100.0f;
                vy = (static_cast<float>(random.Below(2001)) - 1000.0f) / 100.0f;
            }
            Strike(fast, vx, vy);
            Strike(plain, vx, vy);
            for (int step = 0; step < kMaxStepsPerShot && !fast.game->AllBallsAtRest(); ++step) {
                fast.game->Step();
                const BallEvents plainEvents = StepOneByOne(*plain.game, plain.state, plain.host);
                const ShotFrame& frame = fast.game->Frames().back();
                for (int i = 0; i < fast.state.ballCount; ++i) {
                    const CSoundEventList& events = frame.balls[static_cast<std::size_t>(i)].events;
                    const std::vector<std::int32_t> fastEvents(events.begin(), events.end());
                    ASSERT_EQ(fastEvents, plainEvents[static_cast<std::size_t>(i)])
                        << "shot " << shot << " step " << step << " ball " << i;
                    for (std::int32_t id : fastEvents) {
                        sawClick = sawClick || id == 6 || id == 9;
                        sawRail = sawRail || id == 5 || id == 8;
                    }
                }
                ASSERT_EQ(BallBits(fast.state), BallBits(plain.state)) << "shot " << shot << " step " << step;
                ASSERT_EQ(HashRuleState(fast.state), HashRuleState(plain.state)) << "shot " << shot << " step " << step;
                ASSERT_EQ(fast.game->m_railTouched, plain.game->m_railTouched);
                ASSERT_EQ(fast.host.calls, plain.host.calls) << "shot " << shot << " step " << step;
            }
            ASSERT_TRUE(plain.game->AllBallsAtRest());
            fast.game->ClearFrames();
            fast.game->EndOfShot();
            plain.game->EndOfShot();
            ASSERT_EQ(fast.host.calls, plain.host.calls);
        }
        // The cases reach what they are there for: clicks against the computer, balls on the rail.
        EXPECT_EQ(sawClick, row.soundOn && row.mode == kModeComputer);
        if (row.soundOn) {
            EXPECT_TRUE(sawRail);
        }
    }
}
