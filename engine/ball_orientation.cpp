#include "engine/ball_orientation.h"

void RotateByRolling(Vector4& orientation, float radius, float dx, float dy)
{
    const Matrix4 roll = MatrixMultiply(MatrixRotationZ(dx / radius), MatrixRotationX(dy / radius));
    orientation = MatrixTransformVec4(roll, orientation);
}
