/*
 * Replays fixed shot lists through the real game rules without a screen and condenses the run into
 * one hash. A spec's seed and break velocity determine the shots; the ball positions after each
 * step and the rule state after each shot are chained in order, so a difference anywhere shows in
 * the final value. The result is then formatted as one line of text for comparison.
 */
#include "engine/shot_catalog.h"

#include "engine/billiard_game.h"
#include "engine/headless_host.h"
#include "engine/match_state.h"
#include "engine/random.h"
#include "engine/shot_hash.h"

#include <cstdio>

namespace {

// A velocity component from -8.00 to 8.00 pixels per step, without any library arithmetic.
float RandomComponent(CRandom& random)
{
    // A draw of 950 gives 1.5. Whole numbers of this size are exact in a float, so just the
    // division rounds.
    return (static_cast<float>(random.Below(1601)) - 800.0f) / 100.0f;
}

}  // namespace

CShotOutcome RunShotSpec(const CShotSpec& spec, const StepObserver& observer)
{
    CHeadlessHost host;
    CMatchState state;
    state.random.Seed(spec.seed);
    CGameParams params;
    params.gameType = spec.gameType;
    CBilliardGame game(kModeComputer, params, host, state);
    game.ClearFrames();

    // A separate generator from the one in the match state, so numbers drawn by the game do not
    // shift the shot velocities.
    CRandom shotRandom(spec.seed);
    CStateHash chain;
    CShotOutcome outcome;
    // Shot 0 is the break, so randomShots of 8 allows up to nine shots.
    for (int shot = 0; shot <= spec.randomShots && state.gamePhase != kPhaseOver; ++shot) {
        float vx = spec.breakVx;
        float vy = spec.breakVy;
        if (shot > 0) {
            vx = RandomComponent(shotRandom);
            vy = RandomComponent(shotRandom);
        }
        // As the shot driver starts a shot.
        state.gamePhase = kPhaseInPlay;
        state.ballInHand = false;
        state.cueBallPlaced = false;
        state.legalFirstContact = false;
        if (!game.StrikeCueBall(vx, vy)) {
            break;
        }
        // Keeps step numbers running across shots: after a first shot of 300 steps, the next one
        // starts at 301.
        const int stepsBefore = outcome.steps;
        const int steps = game.SimulateShot([&](int step) {
            const std::uint64_t ballHash = HashBallStates(state);
            chain.AddU64(ballHash);
            if (observer) {
                observer(stepsBefore + step, ballHash);
            }
        });
        game.ClearFrames();
        outcome.steps += steps;
        ++outcome.shots;
        game.EndOfShot();
        // Hashed after EndOfShot, which may respot balls and change the turn.
        chain.AddU64(HashRuleState(state));
        chain.AddU64(HashBallStates(state));
    }
    outcome.hash = chain.Value();
    return outcome;
}

const std::vector<CShotSpec>& ShotCatalog()
{
    static const std::vector<CShotSpec> catalog = [] {
        std::vector<CShotSpec> shots = {
            {"8-ball-break", kGameEightBall, 7.629f, 0.0f, 0, 1},
            {"8-ball-break-angled", kGameEightBall, 7.5f, 0.35f, 0, 2},
            {"9-ball-break", kGameNineBall, 7.629f, 0.0f, 0, 3},
            {"9-ball-break-angled", kGameNineBall, 7.2f, -0.4f, 0, 4},
        };
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            // Seed 2 gives a spread of 0.5, so the breaks get vertical speeds of 0.6 and -0.6.
            const float spread = static_cast<float>(seed) * 0.25f;
            shots.push_back({"8-ball-seed-" + std::to_string(seed), kGameEightBall, 7.4f, 0.1f + spread, 8, seed * 7919});
            shots.push_back({"9-ball-seed-" + std::to_string(seed), kGameNineBall, 6.0f, -0.1f - spread, 8, seed * 104729});
        }
        return shots;
    }();
    return catalog;
}

std::string FormatOutcome(const CShotSpec& spec, const CShotOutcome& outcome)
{
    // Sixteen hex digits, zero-padded, and the terminator.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(outcome.hash));
    return spec.name + " shots=" + std::to_string(outcome.shots) + " steps=" + std::to_string(outcome.steps)
        + " hash=" + hash;
}
