#include "engine/ball_orientation.h"
#include "engine/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

TEST(VectorMath, SnapToIntegerOnlyDropsTinyFractions)
{
    struct Case { float in; float expected; };
    const Case cases[] = {
        {6.0f, 6.0f}, {5.0000001f, 5.0f}, {2.5f, 2.5f}, {5.9999f, 5.9999f},
        {-3.0000001f, -3.0f}, {-0.5f, -0.5f}, {0.0f, 0.0f},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(SnapToInteger(row.in), row.expected);
    }
}

TEST(VectorMath, MatrixProductAppliesLeftThenRight)
{
    // v (Z X) must equal (v Z) X: a row vector meets the left matrix first.
    Matrix4 z {};
    Matrix4 x {};
    Matrix4 zx {};
    MatrixRotationZ(z, 0.7f);
    MatrixRotationX(x, -1.1f);
    MatrixMultiply(zx, z, x);
    const Vector4 v {1.0f, 2.0f, 3.0f, 1.0f};
    Vector4 once {};
    MatrixTransformVec4(once, zx, v);
    Vector4 twice = v;
    MatrixTransformVec4(twice, z, twice);
    MatrixTransformVec4(twice, x, twice);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(once[i], twice[i], 1e-5f);
}

TEST(VectorMath, RollingKeepsTheOrientationOnTheSphere)
{
    Vector4 orientation {0.0f, 6.0f, 0.0f, 1.0f};
    for (int step = 0; step < 500; ++step)
        RotateByRolling(orientation, 6.0f, -0.37f, 0.81f);
    const float length = std::sqrt(orientation[0] * orientation[0] + orientation[1] * orientation[1]
        + orientation[2] * orientation[2]);
    EXPECT_NEAR(length, 6.0f, 1e-3f);
    EXPECT_EQ(orientation[3], 1.0f);
}

TEST(VectorMath, RollingMatchesTheGeneralMatrixProduct)
{
    // The roll is formed in closed form with its own sine and cosine for speed; it must agree with
    // the two general turns and their matrix product to well under a drawn pixel, for slow rolls,
    // fast ones that are halved, and the widest that fall back to the library.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f * 2.0f - 1.0f;
    };
    // Rolls from the fastest (halved, or left to the library) down to the nearly still.
    const float scales[] = {12.0f, 4.5f, 1.5f, 0.01f, 1e-6f, 1e-30f};
    for (int sample = 0; sample < 2400; ++sample) {
        const float scale = scales[sample % 6];
        const float dx = next() * scale;
        const float dy = next() * scales[(sample / 6) % 6];
        Vector4 orientation {next() * 6.0f, next() * 6.0f, next() * 6.0f, 1.0f};
        Matrix4 z {};
        Matrix4 x {};
        Matrix4 roll {};
        MatrixRotationZ(z, dx / 6.0f);
        MatrixRotationX(x, dy / 6.0f);
        MatrixMultiply(roll, z, x);
        Vector4 expected {};
        MatrixTransformVec4(expected, roll, orientation);
        RotateByRolling(orientation, 6.0f, dx, dy);
        for (int i = 0; i < 4; ++i)
            ASSERT_NEAR(orientation[i], expected[i], 2e-5f) << "sample " << sample << " component " << i;
    }
}

TEST(VectorMath, RollingAlongXTurnsAboutZ)
{
    // A roll by a quarter of the circumference in x turns the direction by 90 degrees in the plane.
    Vector4 orientation {6.0f, 0.0f, 0.0f, 1.0f};
    RotateByRolling(orientation, 6.0f, 6.0f * 1.5707964f, 0.0f);
    EXPECT_NEAR(orientation[0], 0.0f, 1e-4f);
    EXPECT_NEAR(orientation[1], 6.0f, 1e-4f);
}

TEST(VectorMath, LineMeetsCircle)
{
    struct Case { const char* name; Point3D p1, p2, centre; int count; float firstX; };
    const Case cases[] = {
        {"through the centre", {0, 0, 0}, {100, 0, 0}, {50, 0, 0}, 2, 61.0f},
        {"tangent", {0, 11, 0}, {100, 11, 0}, {50, 0, 0}, 1, 50.0f},
        {"miss", {0, 20, 0}, {100, 20, 0}, {50, 0, 0}, 0, 0.0f},
        {"zero-length line", {5, 5, 0}, {5, 5, 0}, {5, 5, 0}, 0, 0.0f},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const LineSphereHits hits = IntersectLineSphere(row.p1, row.p2, row.centre, 11.0f);
        ASSERT_EQ(hits.count, row.count);
        if (row.count > 0) {
            EXPECT_NEAR(hits.points[0].x, row.firstX, 1e-3f);
        }
        if (row.count == 2) {
            EXPECT_NEAR(hits.points[1].x, 39.0f, 1e-3f);
        }
    }
}

TEST(VectorMath, DistancesAndTransform)
{
    EXPECT_EQ(DistanceSquared(1, 2, 4, 6), 25.0f);
    EXPECT_EQ(Distance(1, 2, 4, 6), 5.0f);
    float s = 0.0f;
    float c = 0.0f;
    SinCos(1.5707964f, s, c);
    const Transform2D quarter {c, s, -s, c, 0.0f, 0.0f};
    const Point2D turned = TransformPoint2D({-11.0f, 0.0f}, quarter);
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    EXPECT_NEAR(turned.y, -11.0f, 1e-5f);
}
