/*
 * Checks which pixels the outline and frame drawing touches. Shapes are drawn in one ink colour on
 * a black 24-bit surface, and the inked points are collected into a set and compared with the
 * expected set. Frames with a fill are compared pixel by pixel instead.
 */
#include "framework/render/surface.h"

#include "tests/framework/support/test_surfaces.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

constexpr COLORREF kInk = RGB(255, 0, 0);

// Matches kInk exactly, so the drawing calls must pass 255, 0, 0. Being a set, the result hides
// the order of drawing and points painted twice.
std::set<std::pair<int, int>> Inked(const CSurface& surface)
{
    std::set<std::pair<int, int>> points;
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x)
            if (surface.GetPixel(x, y) == kInk)
                points.insert({x, y});
    return points;
}

}  // namespace

TEST(Lines, StepEveryPointFromStartToEnd)
{
    struct Case {
        POINT from;
        POINT to;
        std::set<std::pair<int, int>> points;
    };
    // Both end points are included, and drawing backwards gives the same points. From (0, 0) to
    // (3, 1) the height is a third of x, so 0.33 rounds to row 0 and 0.67 to row 1.
    const Case cases[] = {
        {{0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {{3, 0}, {0, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {{0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{2, 3}, {2, 1}, {{2, 1}, {2, 2}, {2, 3}}},
        {{-5, 1}, {1, 1}, {{0, 1}, {1, 1}}},  // Off-surface points are dropped.
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(::testing::Message() << row.from.x << "," << row.from.y << " to " << row.to.x << "," << row.to.y);
        auto surface = MakeSurface(6, 6, 3, 0);
        DrawLine24(surface.get(), row.from.x, row.from.y, row.to.x, row.to.y, 255, 0, 0);
        EXPECT_EQ(Inked(*surface), row.points);
    }
}

TEST(Lines, ThickPenPaintsSquaresStoppingAtTheEdges)
{
    auto surface = MakeSurface(10, 10, 3, 0);
    // Each point is the top left corner of a 3 x 3 square, so points 0 to 2 cover columns 0 to 4
    // and rows 0 to 2.
    surface->DrawThickLine(3, 0, 0, 2, 0, 255, 0, 0);
    std::set<std::pair<int, int>> block;
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 4; ++x)
            block.insert({x, y});
    EXPECT_EQ(Inked(*surface), block);

    auto edge = MakeSurface(5, 5, 3, 0);
    // The squares would reach column and row 5; the surface ends at 4.
    edge->DrawThickLine(3, 3, 3, 4, 4, 255, 0, 0);
    std::set<std::pair<int, int>> corner;
    for (int y = 3; y <= 4; ++y)
        for (int x = 3; x <= 4; ++x)
            corner.insert({x, y});
    EXPECT_EQ(Inked(*edge), corner);

    auto none = MakeSurface(3, 3, 3, 0);
    none->DrawThickLine(0, 0, 0, 2, 2, 255, 0, 0);
    EXPECT_TRUE(Inked(*none).empty());
}

TEST(Lines, EllipseTouchesItsRectangleAndStaysInside)
{
    // The surface is larger than the 11 x 7 rectangle, so ink past its right or bottom edge would
    // show.
    auto surface = MakeSurface(14, 10, 3, 0);
    surface->DrawEllipse(0, 0, 10, 6, 255, 0, 0);
    const auto points = Inked(*surface);
    // An empty set would let the loops below pass without checking anything.
    ASSERT_FALSE(points.empty());
    for (const auto& [x, y] : points) {
        EXPECT_LE(x, 10);
        EXPECT_LE(y, 6);
    }
    EXPECT_TRUE(points.count({5, 0}));
    EXPECT_TRUE(points.count({5, 6}));
    EXPECT_TRUE(points.count({0, 3}));
    EXPECT_TRUE(points.count({10, 3}));
    for (const auto& [x, y] : points)  // Symmetric about the centre (5, 3).
        EXPECT_TRUE(points.count({10 - x, 6 - y})) << x << "," << y;
}

TEST(Lines, FramedFillAndFrameEdges)
{
    auto surface = MakeSurface(5, 4, 3, 0);
    surface->FillFramedRect(0, 0, 4, 3, kInk, RGB(0, 0, 255));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool edge = x == 0 || y == 0 || x == 4 || y == 3;
            EXPECT_EQ(surface->GetPixel(x, y), edge ? kInk : RGB(0, 0, 255)) << x << "," << y;
        }
    // A one-row frame paints just that row.
    auto flat = MakeSurface(5, 4, 3, 0);
    // Top and bottom edges fall on the same row, 2.
    flat->DrawFrame(1, 2, 3, 2, 255, 0, 0);
    EXPECT_EQ(Inked(*flat), (std::set<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 2}}));
}
