/*
 * Provides the engine's stateless geometry: distances, 2D and 4 x 4 transforms, axis rotations and
 * a line-sphere intersection. Roots and trigonometry pass through double precision and are rounded
 * back to float, while the remaining arithmetic is written in float. Matrices act on row vectors,
 * so in a product a * b the effect of a comes first.
 */
#include "engine/vector_math.h"

#include <cmath>

namespace {

// A square root taken in double precision of the single-precision argument and rounded back.
float RootOf(float value) { return static_cast<float>(std::sqrt(static_cast<double>(value))); }

}  // namespace

Point2D TransformPoint2D(Point2D point, const Transform2D& m)
{
    return {m[0] * point.x + m[2] * point.y + m[4], m[1] * point.x + m[3] * point.y + m[5]};
}

float DistanceSquared(float x1, float y1, float x2, float y2)
{
    const float dy = y1 - y2;
    const float dx = x1 - x2;
    return dy * dy + dx * dx;
}

float Distance(float x1, float y1, float x2, float y2) { return RootOf(DistanceSquared(x1, y1, x2, y2)); }

void SinCos(float angle, float& sine, float& cosine)
{
    sine = static_cast<float>(std::sin(static_cast<double>(angle)));
    cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
}

// Snaps only towards zero, because the whole part comes from truncation: 2.0000005 becomes 2,
// while 2.9999998 stays as it is. For negative x the fraction is negative too, hence the changed
// sign in the last test.
float SnapToInteger(float x)
{
    const float whole = std::trunc(x);
    const float fraction = x - whole;
    if (x > 0.0f) return fraction < 1e-6f ? whole : x;
    return -fraction < 1e-6f ? whole : x;
}

void MatrixRotationX(Matrix4& out, float angleRad)
{
    float s = 0.0f;
    float c = 0.0f;
    SinCos(angleRad, s, c);
    // The row vector (0, 1, 0) maps to (0, c, s), so a positive angle turns the y axis towards z.
    out = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

void MatrixRotationZ(Matrix4& out, float angleRad)
{
    float s = 0.0f;
    float c = 0.0f;
    SinCos(angleRad, s, c);
    // The row vector (1, 0, 0) maps to (c, s, 0), so a positive angle turns the x axis towards y.
    out = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

void MatrixMultiply(Matrix4& out, const Matrix4& a, const Matrix4& b)
{
    Matrix4 product {};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = a[row * 4] * b[column];
            for (int k = 1; k < 4; ++k)
                sum += a[row * 4 + k] * b[k * 4 + column];
            product[row * 4 + column] = sum;
        }
    }
    out = product;  // out may alias an input.
}

void MatrixTransformVec4(Vector4& out, const Matrix4& m, const Vector4& v)
{
    // Built apart from out, so that out may be the same object as v.
    Vector4 result {};
    for (int column = 0; column < 4; ++column) {
        float sum = v[0] * m[column];
        for (int k = 1; k < 4; ++k)
            sum += v[k] * m[k * 4 + column];
        result[column] = sum;
    }
    out = result;
}

// Solves a t^2 + b t + c = 0 for the endless line; t is not limited to 0..1, so hits beyond either
// point count. From (0, 0, 0) through (1, 0, 0) with a sphere of radius 1 at (5, 0, 0): a = 1, b =
// -10, c = 24, discriminant 4, so t = 6 comes first and t = 4 second.
LineSphereHits IntersectLineSphere(Point3D p1, Point3D p2, Point3D centre, float radius)
{
    const float dx = p2.x - p1.x;
    const float dy = p2.y - p1.y;
    const float dz = p2.z - p1.z;
    const float a = dx * dx + dy * dy + dz * dz;
    const float b = 2.0f * (dx * (p1.x - centre.x) + dy * (p1.y - centre.y) + dz * (p1.z - centre.z));
    const float c = (centre.x * centre.x + centre.y * centre.y + centre.z * centre.z)
        + (p1.x * p1.x + p1.y * p1.y + p1.z * p1.z)
        - 2.0f * (centre.x * p1.x + centre.y * p1.y + centre.z * p1.z) - radius * radius;
    const float discriminant = b * b - 4.0f * a * c;
    LineSphereHits hits;
    // A zero-length line has no direction to intersect along.
    if (discriminant < 0.0f || a == 0.0f) return hits;
    auto at = [&](float t) { return Point3D {p1.x + t * dx, p1.y + t * dy, p1.z + t * dz}; };
    if (discriminant == 0.0f) {
        hits.count = 1;
        hits.points[0] = at(-b / (2.0f * a));
        return hits;
    }
    const float root = RootOf(discriminant);
    hits.count = 2;
    hits.points[0] = at((root - b) / (2.0f * a));
    hits.points[1] = at((-b - root) / (2.0f * a));
    return hits;
}
