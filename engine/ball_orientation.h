// How a ball's drawn orientation follows its motion. Purely visual: nothing here feeds back into
// the physics. The step turns every moving ball, so the common small turn is inline.
#pragma once

#include "engine/vector_math.h"

#include <cmath>

// The sine and cosine of one turn of a roll, in single precision.
struct CRollTurn {
    float sine;
    float cosine;
};

// A turn of more than 1/4 either way, or one that is not finite (fast balls; out of line).
CRollTurn WideRollTurn(float angle);

// The roll's sine and cosine in single precision. The orientation only shades the drawn ball and is
// no part of the shot's result, so a few units in the last place against the library functions are
// invisible, while the library's double-precision calls were half the cost of a step.
[[gnu::always_inline]] inline CRollTurn RollTurn(float angle)
{
    // Below 2^-12 the series' second terms are under half a unit in the last place: sine is the
    // angle and cosine 1. Taking that path also keeps the nearly still component of a slow ball's
    // roll from squaring into subnormal numbers, which cost the processor dearly.
    constexpr float kNegligible = 1.0f / 4096.0f;
    // Up to 1/4 the Taylor terms through x^5 and x^6 leave out less than 5e-8 of the value, and
    // most rolls are that small.
    constexpr float kSmall = 0.25f;
    const float magnitude = std::fabs(angle);
    if (magnitude < kNegligible) return {angle, 1.0f};
    if (!(magnitude <= kSmall)) return WideRollTurn(angle);
    const float x2 = angle * angle;
    const float sine = angle + angle * x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f));
    const float cosine = 1.0f + x2 * (-0.5f + x2 * (1.0f / 24.0f + x2 * (-1.0f / 720.0f)));
    return {sine, cosine};
}

// Turns the orientation (a direction of length `radius` plus 1.0) by a roll of (dx, dy) on a ball
// of that radius: about z by dx / radius, then about x by dy / radius.
[[gnu::always_inline]] inline void RotateByRolling(Vector4& orientation, float radius, float dx, float dy)
{
    // The roll is the product of a turn about z and a turn about x; that product has only seven
    // entries that are not 0 or 1, so it is formed directly instead of by two full matrix
    // products. Each sum keeps the order of the general routines, leaving out only terms that are
    // exactly zero.
    const CRollTurn turnZ = RollTurn(dx / radius);
    const CRollTurn turnX = RollTurn(dy / radius);
    const float sz = turnZ.sine;
    const float cz = turnZ.cosine;
    const float sx = turnX.sine;
    const float cx = turnX.cosine;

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
