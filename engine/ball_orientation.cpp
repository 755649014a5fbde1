#include "engine/ball_orientation.h"

void RotateByRolling(Vector4& orientation, float radius, float dx, float dy)
{
    Matrix4 z {};
    Matrix4 x {};
    Matrix4 roll {};
    MatrixRotationZ(z, dx / radius);
    MatrixRotationX(x, dy / radius);
    MatrixMultiply(roll, z, x);
    MatrixTransformVec4(orientation, roll, orientation);
}
