#include "engine/ball_orientation.h"

#include <cmath>

void RotateByRolling(Vector4& orientation, float radius, float dx, float dy)
{
    // The roll is the product of a turn about z and a turn about x; that product has only seven
    // entries that are not 0 or 1, so it is formed directly instead of by two full matrix
    // products. Each sum keeps the order of the general routines, leaving out only terms that are
    // exactly zero: the result is the same, and the step runs this for every moving ball.
    // Sine and cosine exactly as SinCos forms them (double precision of the single-precision
    // angle, rounded back), written out here so the step makes no call per angle for them.
    const double angleZ = static_cast<double>(dx / radius);
    const double angleX = static_cast<double>(dy / radius);
    const float sz = static_cast<float>(std::sin(angleZ));
    const float cz = static_cast<float>(std::cos(angleZ));
    const float sx = static_cast<float>(std::sin(angleX));
    const float cx = static_cast<float>(std::cos(angleX));

    const float row0y = sz * cx;
    const float row0z = sz * sx;
    const float row1y = cz * cx;
    const float row1z = cz * sx;

    const float v0 = orientation[0];
    const float v1 = orientation[1];
    const float v2 = orientation[2];
    orientation[0] = v0 * cz + v1 * (-sz);
    orientation[1] = v0 * row0y + v1 * row1y + v2 * (-sx);
    orientation[2] = v0 * row0z + v1 * row1z + v2 * cx;
    // orientation[3] is carried through unchanged: its row of the roll is (0, 0, 0, 1).
}
