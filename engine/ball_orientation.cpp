#include "engine/ball_orientation.h"

#include <cmath>

namespace {

// Taylor series of sine and cosine: up to a quarter of pi the terms through x^9 and x^10 leave
// out less than 2e-9, far under a float's resolution.
CRollTurn QuarterTurn(float x)
{
    const float x2 = x * x;
    const float sine = x + x * x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f))));
    const float cosine =
        1.0f + x2 * (-0.5f + x2 * (1.0f / 24.0f + x2 * (-1.0f / 720.0f + x2 * (1.0f / 40320.0f + x2 * (-1.0f / 3628800.0f)))));
    return {sine, cosine};
}

}  // namespace

CRollTurn WideRollTurn(float angle)
{
    // Rolls of more than a quarter turn in one step are halved once; anything larger still goes
    // to the library.
    constexpr float kQuarterPi = 0.78539816f;
    const float magnitude = std::fabs(angle);
    if (magnitude <= kQuarterPi) return QuarterTurn(angle);
    if (magnitude <= 2.0f * kQuarterPi) {
        const CRollTurn half = QuarterTurn(angle * 0.5f);
        return {2.0f * half.sine * half.cosine, 1.0f - 2.0f * half.sine * half.sine};
    }
    const double wide = static_cast<double>(angle);
    return {static_cast<float>(std::sin(wide)), static_cast<float>(std::cos(wide))};
}
