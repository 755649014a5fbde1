// One ball: position and velocity in table pixels per simulation step, flags and orientation.
#pragma once

#include "engine/ball_kind.h"
#include "engine/ball_pictures.h"

#include <array>
#include <cstdint>

class CBall {
public:
    CBall() = default;
    virtual ~CBall() = default;

    // Motion of one step: friction, move, and turn the orientation by the distance rolled (defined
    // with the simulation step in engine/physics/physics_step.cpp).
    void Roll();
    void Stop();

    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float mass = 0.0f;
    bool atRest = false;
    bool onTable = false;
    std::int32_t number = 0;
    std::int32_t kind = kKindSolid;
    std::int32_t colour = 0;
    std::array<float, 4> orientation{0.0f, 0.0f, 0.0f, 0.0f};  // Length-6 direction, then 1.0.
    CBallPictures pictures;
};
