#include "engine/ball_orientation.h"

#include <cmath>

namespace {

struct SineCosine {
    float sine;
    float cosine;
};

// Taylor series of sine and cosine. Up to a quarter of pi the terms through x^9 and x^10 leave
// out less than 2e-9, far under a float's resolution; up to 1/4 the terms through x^5 and x^6 leave
// out less than 5e-8 of the value, and most rolls are that small.
SineCosine SmallSineCosine(float x)
{
    const float x2 = x * x;
    const float sine = x + x * x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f));
    const float cosine = 1.0f + x2 * (-0.5f + x2 * (1.0f / 24.0f + x2 * (-1.0f / 720.0f)));
    return {sine, cosine};
}

SineCosine QuarterTurnSineCosine(float x)
{
    const float x2 = x * x;
    const float sine = x + x * x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f))));
    const float cosine =
        1.0f + x2 * (-0.5f + x2 * (1.0f / 24.0f + x2 * (-1.0f / 720.0f + x2 * (1.0f / 40320.0f + x2 * (-1.0f / 3628800.0f)))));
    return {sine, cosine};
}

// The roll's sine and cosine in single precision. The orientation only shades the drawn ball and is
// no part of the shot's result, so a few units in the last place against the library functions are
// invisible, while the library's double-precision calls were half the cost of a step. Rolls of more
// than a quarter turn in one step (fast balls) are halved once; anything larger still goes to the
// library.
inline SineCosine RollSineCosine(float angle)
{
    constexpr float kQuarterPi = 0.78539816f;
    // Below 2^-12 the series' second terms are under half a unit in the last place: sine is the
    // angle and cosine 1. Taking that path also keeps the nearly still component of a slow ball's
    // roll from squaring into subnormal numbers, which cost the processor dearly.
    constexpr float kNegligible = 1.0f / 4096.0f;
    constexpr float kSmall = 0.25f;
    const float magnitude = std::fabs(angle);
    if (magnitude < kNegligible) return {angle, 1.0f};
    if (magnitude <= kSmall) return SmallSineCosine(angle);
    if (magnitude <= kQuarterPi) return QuarterTurnSineCosine(angle);
    if (magnitude <= 2.0f * kQuarterPi) {
        const SineCosine half = QuarterTurnSineCosine(angle * 0.5f);
        return {2.0f * half.sine * half.cosine, 1.0f - 2.0f * half.sine * half.sine};
    }
    const double wide = static_cast<double>(angle);
    return {static_cast<float>(std::sin(wide)), static_cast<float>(std::cos(wide))};
}

}  // namespace

void RotateByRolling(Vector4& orientation, float radius, float dx, float dy)
{
    // The roll is the product of a turn about z and a turn about x; that product has only seven
    // entries that are not 0 or 1, so it is formed directly instead of by two full matrix
    // products. Each sum keeps the order of the general routines, leaving out only terms that are
    // exactly zero; the step runs this for every moving ball.
    const SineCosine turnZ = RollSineCosine(dx / radius);
    const SineCosine turnX = RollSineCosine(dy / radius);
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
