/*
 * Advances or halts one ball; friction comes before the move, so a step covers the already reduced
 * speed.
 */
#include "engine/ball.h"

#include "engine/ball_orientation.h"
#include "engine/physics/physics_constants.h"

void CBall::Roll()
{
    if (atRest) {
        return;
    }
    vx = vx * kFriction;
    vy = vy * kFriction;
    x = vx + x;
    y = vy + y;
    RotateByRolling(orientation, kBallRadius, -vx, vy);
}

void CBall::Stop()
{
    vx = 0.0f;
    vy = 0.0f;
    atRest = true;
}
