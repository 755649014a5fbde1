// Small scalar, vector and matrix routines shared by the physics, the racks and the geometry.
// Floats are single precision unless a routine says otherwise.
#pragma once

#include <array>

using Matrix4 = std::array<float, 16>;  // Row-major.
using Vector4 = std::array<float, 4>;

inline float Square(float value) { return value * value; }

// (y1 - y2)^2 + (x1 - x2)^2.
float DistanceSquared(float x1, float y1, float x2, float y2);
// The square root taken in double and rounded to single.
float Distance(float x1, float y1, float x2, float y2);
// Sine and cosine computed in double and rounded to single.
void SinCos(float angleRad, float& sine, float& cosine);
// Drops a fractional part that is within 1e-6 of zero; any other value is returned as it is.
float SnapToInteger(float value);

void MatrixRotationX(Matrix4& out, float angleRad);
void MatrixRotationZ(Matrix4& out, float angleRad);
void MatrixMultiply(Matrix4& out, const Matrix4& left, const Matrix4& right);
// out := v * m, v a row vector.
void MatrixTransformVec4(Vector4& out, const Matrix4& m, const Vector4& v);
