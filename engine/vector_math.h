// The small vector and matrix routines of the engine: single precision unless a routine says
// otherwise, square roots and trigonometry in double precision rounded back to single, so every
// device evaluates them alike.
#pragma once

#include <array>

using Matrix4 = std::array<float, 16>;  // Row-major 4 x 4; vectors are rows multiplied from the left.
using Vector4 = std::array<float, 4>;
using Transform2D = std::array<float, 6>;  // (m0 ... m5): x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5.

struct Point2D {
    float x = 0.0f;
    float y = 0.0f;
};

struct Point3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// What IntersectLineSphere found: 0, 1 (tangent) or 2 points, the second farther along the line
// direction's reverse (see the routine).
struct LineSphereHits {
    int count = 0;
    std::array<Point3D, 2> points {};
};

Point2D TransformPoint2D(Point2D point, const Transform2D& transform);
float DistanceSquared(float x1, float y1, float x2, float y2);
float Distance(float x1, float y1, float x2, float y2);
void SinCos(float angle, float& sine, float& cosine);
float SnapToInteger(float x);
inline float Square(float value) { return value * value; }

void MatrixRotationX(Matrix4& out, float angleRad);
void MatrixRotationZ(Matrix4& out, float angleRad);
// out := left * right.
void MatrixMultiply(Matrix4& out, const Matrix4& left, const Matrix4& right);
// out := v * m, v a row vector.
void MatrixTransformVec4(Vector4& out, const Matrix4& m, const Vector4& v);

// The line p1 + t (p2 - p1) against the sphere; with two hits, the point at t = (sqrt(D) - b) / 2a
// comes first and the one at t = (-b - sqrt(D)) / 2a second.
LineSphereHits IntersectLineSphere(Point3D p1, Point3D p2, Point3D centre, float radius);
