/*
 * Does plain float arithmetic for distances, rotations and 4 x 4 products. Roots and sines are
 * taken in double and rounded to float at the end. The rotations are laid out for row vectors, so
 * in a product the left matrix acts first.
 */
#include "engine/geometry/engine_math.h"

#include <cmath>

float DistanceSquared(float x1, float y1, float x2, float y2)
{
    return Square(y1 - y2) + Square(x1 - x2);
}

float Distance(float x1, float y1, float x2, float y2)
{
    return static_cast<float>(std::sqrt(static_cast<double>(DistanceSquared(x1, y1, x2, y2))));
}

void SinCos(float angleRad, float& sine, float& cosine)
{
    const double angle = static_cast<double>(angleRad);
    sine = static_cast<float>(std::sin(angle));
    cosine = static_cast<float>(std::cos(angle));
}

float SnapToInteger(float value)
{
    const float whole = std::trunc(value);
    // The fraction has the value's sign, hence the two branches. Only an excess over the truncated
    // value is dropped: 3.0000005 gives 3, but 2.9999998 stays.
    const float fraction = value - whole;
    if (value > 0.0f) {
        return fraction < 1e-6f ? whole : value;
    }
    return -fraction < 1e-6f ? whole : value;
}

void MatrixRotationX(Matrix4& out, float angleRad)
{
    float s = 0.0f;
    float c = 0.0f;
    SinCos(angleRad, s, c);
    // Each row is the image of an axis: a quarter turn takes +y to +z.
    out = {1.0f, 0.0f, 0.0f, 0.0f,
           0.0f, c, s, 0.0f,
           0.0f, -s, c, 0.0f,
           0.0f, 0.0f, 0.0f, 1.0f};
}

void MatrixRotationZ(Matrix4& out, float angleRad)
{
    float s = 0.0f;
    float c = 0.0f;
    SinCos(angleRad, s, c);
    // Here a quarter turn takes +x to +y.
    out = {c, s, 0.0f, 0.0f,
           -s, c, 0.0f, 0.0f,
           0.0f, 0.0f, 1.0f, 0.0f,
           0.0f, 0.0f, 0.0f, 1.0f};
}

void MatrixMultiply(Matrix4& out, const Matrix4& left, const Matrix4& right)
{
    // Built aside, so `out` may be the same matrix as `left` or `right`.
    Matrix4 result{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += left[row * 4 + k] * right[k * 4 + column];
            }
            result[row * 4 + column] = sum;
        }
    }
    out = result;
}

void MatrixTransformVec4(Vector4& out, const Matrix4& m, const Vector4& v)
{
    // Built aside, so `out` may be `v` itself.
    Vector4 result{};
    for (int column = 0; column < 4; ++column) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) {
            sum += v[k] * m[k * 4 + column];
        }
        result[column] = sum;
    }
    out = result;
}
