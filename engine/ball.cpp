#include "engine/ball.h"

#include "engine/geometry/engine_math.h"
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

void CBall::RotateByRolling(std::array<float, 4>& v, float radius, float dx, float dy)
{
    Matrix4 z{};
    Matrix4 x{};
    Matrix4 m{};
    MatrixRotationZ(z, dx / radius);
    MatrixRotationX(x, dy / radius);
    MatrixMultiply(m, z, x);
    MatrixTransformVec4(v, m, v);
}
