// A fixed set of shots whose per-step state hashes must come out the same with every compiler,
// optimisation level and device. The golden-hash test and the kuvo-shot tool both run it.
#pragma once

#include "engine/game_params.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CShotSpec {
    std::string name;
    enGameType gameType = kGameEightBall;
    float breakVx = 0.0f;  // The first shot from the rack.
    float breakVy = 0.0f;
    int randomShots = 0;     // Further shots with velocities drawn from the seed.
    std::uint64_t seed = 0;
};

struct CShotOutcome {
    int shots = 0;          // Shots played (fewer than asked when the game ended).
    int steps = 0;          // Steps over all shots.
    std::uint64_t hash = 0; // Chained over every step's ball hash and every shot's rule hash.
};

// Called after every step with the running step number (from 1) and that step's ball hash.
using StepObserver = std::function<void(int step, std::uint64_t ballHash)>;

// Racks the game (against the computer, whose planning is left out), then plays the break and the
// random shots, applying the end-of-shot rules after each.
CShotOutcome RunShotSpec(const CShotSpec& spec, const StepObserver& observer = {});

const std::vector<CShotSpec>& ShotCatalog();

// "name steps=N hash=XXXXXXXXXXXXXXXX", the line format of the golden file.
std::string FormatOutcome(const CShotSpec& spec, const CShotOutcome& outcome);
