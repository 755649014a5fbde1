/*
 * Checks the cue stick's geometry in pixels and then the routines that clip and draw it. A stick
 * gets the cue ball's centre, is placed beside it, and is then turned, drawn back or shifted; the
 * guide end follows from the angle and the balls passed to SetAngle. The drawing tests paint into
 * small pictures and look at single bytes, and several fill a margin around the picture to catch
 * writes outside it. Angles are in radians for the stick but in degrees for DrawRotatedImage, and
 * y grows downward.
 */
#include "engine/cue_stick.h"

#include "engine/line_clip.h"
#include "tests/engine/support/test_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.1415927f;

// Puts the cue ball first, as record 0 with kind 3, and numbers the others by their index: the
// size is read before each push, so the first object ball gets 1.
std::vector<ShotBall> Balls(std::initializer_list<std::pair<float, float>> objectBalls, float cueX = 85, float cueY = 82)
{
    std::vector<ShotBall> balls {{cueX, cueY, true, 0, 3}};
    for (const auto& [x, y] : objectBalls)
        balls.push_back({x, y, true, static_cast<std::int32_t>(balls.size()), 0});
    return balls;
}

// The centre has to be set before placing, because the stick is laid out from it.
CCueStick PlacedAt(float x, float y)
{
    CCueStick stick;
    stick.SetCueBallCentre(x, y);
    stick.PlaceAtCueBall();
    return stick;
}

}  // namespace

// At angle 0 the stick lies to the left and aims right. The tip keeps 11 px from the centre, 85 -
// 11 = 74, and the butt is 50 px further back at 24.
TEST(CueStick, PlacedLeftOfTheCueBall)
{
    const CCueStick stick = PlacedAt(85, 82);
    EXPECT_EQ(stick.TipX(), 74.0f);
    EXPECT_EQ(stick.TipY(), 82.0f);
    EXPECT_EQ(stick.ButtX(), 24.0f);
    EXPECT_EQ(stick.ButtY(), 82.0f);
}

// The guide ends at the clip edge or where it meets a circle of 11 px around a ball. For (200, 82)
// that is 200 - 11 = 189; (150, 90) lies 8 px below the line, so 150 - sqrt(121 - 64) = 142.45,
// cut to 142. The tied balls are both 25 px away, as 24 * 24 + 7 * 7 = 625.
TEST(CueStick, GuideEnds)
{
    struct Case { const char* name; std::vector<ShotBall> balls; float angle; WholePoint end; };
    std::vector<ShotBall> downOnTheRail = Balls({{150, 82}});
    // The ball lies right on the line, so only its flag can keep it from stopping the guide.
    downOnTheRail[1].onTable = false;
    const Case cases[] = {
        {"open table: the clip edge", Balls({}), 0.0f, {289, 82}},
        {"straight down", Balls({}), kPi / 2, {85, 143}},
        {"first ball crossed, not the farther one nearer the line", Balls({{150, 90}, {200, 82}}), 0.0f, {142, 82}},
        {"a ball behind the cue ball is no obstacle", Balls({{60, 82}, {200, 82}}), 0.0f, {189, 82}},
        {"a ball off the table is no obstacle", downOnTheRail, 0.0f, {289, 82}},
        // Equally far from the cue ball: record order decides, although the second circle is met first.
        {"equal distances keep record order", Balls({{109, 89}, {110, 82}}), 0.0f, {100, 82}},
        {"equal distances, records swapped", Balls({{110, 82}, {109, 89}}), 0.0f, {99, 82}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CCueStick stick = PlacedAt(85, 82);
        stick.SetAngle(row.angle, row.balls);
        EXPECT_EQ(stick.GuideStart(), (WholePoint {85, 82}));
        EXPECT_EQ(stick.GuideEnd(), row.end);
    }
}

TEST(CueStick, TurningMovesTheStickAroundTheBall)
{
    CCueStick stick = PlacedAt(100, 80);
    stick.SetAngle(kPi / 2, {});  // Aiming down: the stick lies above the ball.
    EXPECT_EQ(stick.TipX(), 100.0f);
    EXPECT_EQ(stick.TipY(), 69.0f);
    EXPECT_EQ(stick.ButtY(), 19.0f);
}

// AngleTo gives the angle at which the stick itself lies toward the point. A point on the left
// yields 0, since that is where a stick at angle 0 lies; aiming at a point therefore needs pi
// added.
TEST(CueStick, AngleToAimsTheStickAtThePoint)
{
    struct Case { WholePoint point; float angle; };
    const Case cases[] = {
        {{150, 80}, kPi},           // Right of the ball.
        {{100, 30}, kPi / 2},       // Above: positive.
        {{100, 130}, -kPi / 2},     // Below: negative.
        {{50, 80}, 0.0f},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.point.x << "," << row.point.y);
        CCueStick stick = PlacedAt(100, 80);
        EXPECT_NEAR(stick.AngleTo(row.point), row.angle, 1e-6f);
    }
    // Turning a placed stick to AngleTo + pi sends the guide through the point.
    for (const WholePoint target : {WholePoint {200, 130}, WholePoint {40, 40}, WholePoint {250, 60}}) {
        CCueStick stick = PlacedAt(100, 80);
        const float angle = stick.AngleTo(target) + kPi;
        stick.SetAngle(angle, {});
        const WholePoint end = stick.GuideEnd();
        // The cross product divided by the guide's length is the target's distance from the guide
        // line. The 1.5 px allowed cover the guide end being a whole pixel.
        const float cross = static_cast<float>((end.x - 100) * (target.y - 80) - (end.y - 80) * (target.x - 100));
        EXPECT_LT(std::fabs(cross) / std::hypot(static_cast<float>(end.x - 100), static_cast<float>(end.y - 80)), 1.5f);
        // A guide pointing the opposite way would also have a small cross product; the positive
        // dot product rules it out.
        EXPECT_GT((end.x - 100) * (target.x - 100) + (end.y - 80) * (target.y - 80), 0);
    }
}

// The centre itself has no direction, so the stored angle comes back unchanged. A stick that was
// never placed likewise returns its stored angle.
TEST(CueStick, AngleToTheCentreKeepsTheAngle)
{
    CCueStick stick = PlacedAt(100, 80);
    stick.SetAngle(0.75f, {});
    const float angle = stick.AngleTo({100, 80});
    EXPECT_EQ(angle, 0.75f);
    CCueStick unplaced;
    unplaced.StoreAngle(2.0f);
    EXPECT_EQ(unplaced.AngleTo({10, 10}), 2.0f);
}

// The draw is not proportional: step 1 moves the tip 3 px and step 3 moves it 11, with the butt
// always 50 px behind. Sideways, a spin of 1 is too small to move the tip, while 4 moves it 3 px.
// Each row starts from a new stick so that motions do not add up.
TEST(CueStick, StrokeMotions)
{
    struct Case { int back; float tipX; };
    for (const Case& row : {Case {0, 74}, Case {1, 71}, Case {3, 63}}) {
        CCueStick stick = PlacedAt(85, 82);
        stick.DrawBack(row.back);
        EXPECT_EQ(stick.TipX(), row.tipX);
        EXPECT_EQ(stick.ButtX(), row.tipX - 50.0f);
    }
    struct Side { int spin; float tipY; };
    for (const Side& row : {Side {0, 82}, Side {1, 82}, Side {4, 85}, Side {-4, 79}}) {
        CCueStick stick = PlacedAt(85, 82);
        stick.SetAngle(0.0f, {});
        stick.ShiftSideways(row.spin);
        EXPECT_FLOAT_EQ(stick.TipY(), row.tipY);
        // At angle 0 sideways means vertical, so x must not change.
        EXPECT_FLOAT_EQ(stick.TipX(), 74.0f);
    }
}

// The rectangle's edges are inclusive. In the slanted row the bottom edge at y 143 cuts the line
// before the right edge at x 289 is reached, and a line that misses the area comes back unchanged
// with false.
TEST(LineClip, ClipsToTheGuideArea)
{
    struct Case { WholePoint a, b; bool inside; WholePoint ca, cb; };
    const Case cases[] = {
        {{85, 82}, {525, 82}, true, {85, 82}, {289, 82}},
        {{85, 82}, {85, -400}, true, {85, 82}, {85, 31}},
        {{100, 100}, {300, 150}, true, {100, 100}, {272, 143}},  // 100 + 200 * 43 / 50.
        {{0, 0}, {20, 200}, false, {0, 0}, {20, 200}},
    };
    for (const Case& row : cases) {
        // Copies, because the clipping writes the new ends into its arguments.
        WholePoint a = row.a;
        WholePoint b = row.b;
        EXPECT_EQ(ClipLineToRect(a, b, {31, 31, 289, 143}), row.inside);
        EXPECT_EQ(a, row.ca);
        EXPECT_EQ(b, row.cb);
    }
}

// The first dot comes one full step after the start, so a line shorter than the step has none.
TEST(CueDrawing, DottedLines)
{
    struct Case { const char* name; int x1, y1, x2, y2; std::vector<std::pair<int, int>> dots; };
    const Case cases[] = {
        {"across", 0, 5, 35, 5, {{10, 5}, {20, 5}, {30, 5}}},
        {"down", 5, 0, 5, 35, {{5, 10}, {5, 20}, {5, 30}}},
        {"up stops short of the end", 5, 35, 5, 0, {{5, 25}, {5, 15}, {5, 5}}},
        {"up, the last gap too small", 5, 32, 5, 0, {{5, 22}, {5, 12}}},
        {"shorter than a step", 0, 0, 9, 0, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CTestPicture canvas(40, 40);
        DrawDottedLine(row.x1, row.y1, row.x2, row.y2, 10, canvas.Rows());
        std::vector<std::pair<int, int>> found;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (canvas.At(x, y)[1] == 200) found.push_back({x, y});
        std::vector<std::pair<int, int>> expected = row.dots;
        // The canvas is scanned row by row, whereas upward lines list their dots in drawing order;
        // sorting by y and then x makes the two comparable.
        std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        EXPECT_EQ(found, expected);
    }
    // A line leaving the canvas writes only inside it.
    CTestPicture small(20, 20, 8);
    // The margin is filled too, so a write beyond the 20 x 20 picture changes a 7.
    small.FillAll(7);
    DrawDottedLine(-50, -50, 100, 100, 3, small.Rows());
    EXPECT_TRUE(small.MarginHolds(7));
}

TEST(CueDrawing, RotatedImage)
{
    // A 3 x 1 picture of three colours turned by 90 degrees about its left pixel stands upward.
    CTestPicture source(3, 1);
    for (int x = 0; x < 3; ++x)
        source.At(x, 0)[0] = static_cast<std::uint8_t>(100 + 50 * x);
    CTestPicture canvas(20, 20, 4);
    canvas.FillAll(0);
    // The picture's pixel (0, 0) is pinned to canvas (10, 10), and 90 degrees turn its right end
    // upward.
    DrawRotatedImage(canvas.Rows(), source.Rows(), 90, 10, 10, 0, 0);
    // Fully covered pixels keep 255/256 of their colour.
    EXPECT_EQ(canvas.At(10, 10)[0], 100 * 255 / 256);
    // Integer division: 150 * 255 / 256 gives 149.
    EXPECT_EQ(canvas.At(10, 9)[0], 150 * 255 / 256);
    EXPECT_EQ(canvas.At(10, 8)[0], 200 * 255 / 256);
    EXPECT_EQ(canvas.At(11, 10)[0], 0);
    EXPECT_TRUE(canvas.MarginHolds(0));

    // Turned at a canvas corner it is clipped.
    CTestPicture stick(40, 5);
    stick.Fill(9, 9, 9);
    for (int degrees : {0, 33, 145, 270, 359}) {
        CTestPicture corner(20, 20, 16);
        corner.FillAll(0);
        // The pivot lies near the picture's right end, so at several of these angles much of the
        // picture falls outside the canvas.
        DrawRotatedImage(corner.Rows(), stick.Rows(), degrees, 2, 2, 38, 2);
        EXPECT_TRUE(corner.MarginHolds(0));
    }
}

TEST(CueDrawing, StickStaysAboveThePanelAndGuideShowsTheGhostBall)
{
    CTestPicture texture(1, 16);
    texture.Fill(250, 250, 250);
    CTestPicture lighting(12, 12);
    lighting.Fill(255, 0, 128);
    // The art holds pointers to the pictures' row tables, so texture and lighting must outlive it.
    const BallArt cueBall {texture.RowTable(), 16, lighting.RowTable()};
    CTestPicture stickPicture(50, 4);
    stickPicture.Fill(20, 40, 60);

    CTestPicture canvas(320, 240);
    canvas.Fill(0, 0, 0);
    CCueStick stick = PlacedAt(150, 140);
    // The tip is at 140 + 11 = 151 and the butt at 201, so the stick would reach past row 193
    // unless it were cut there.
    stick.SetAngle(-kPi / 2, Balls({}, 150, 140));  // Aiming up: the stick hangs down toward the panel.
    stick.Draw(canvas.Rows(), stickPicture.Rows(), EGuide::Shown, cueBall);
    EXPECT_FALSE(stick.IsVisible());
    EXPECT_EQ(canvas.At(150, 170)[2], 0);  // Hidden: nothing drawn.

    stick.SetVisible(true);
    stick.Draw(canvas.Rows(), stickPicture.Rows(), EGuide::Shown, cueBall);
    EXPECT_GT(canvas.At(150, 170)[2], 0);
    for (int y = 193; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(canvas.At(x, y)[2], 0) << x << "," << y;
    // The guide runs up to y 31; the ghost ball is centred there, 60 % over the black table.
    EXPECT_EQ(stick.GuideEnd(), (WholePoint {150, 31}));
    // Evaluated from left to right in integers: 250 becomes 249 after lighting, and 60 % of that
    // is 149.
    EXPECT_EQ(canvas.At(150, 31)[0], 250 * 255 / 256 * 60 / 100);
    EXPECT_EQ(canvas.At(150, 120)[1], 200);  // A dot of the guide.
    // The ghost's key-coloured corners are not drawn.
    EXPECT_EQ(canvas.At(144, 25)[0], 0);

    // Without the guide (online) only the stick is drawn.
    CTestPicture plain(320, 240);
    plain.Fill(0, 0, 0);
    stick.Draw(plain.Rows(), stickPicture.Rows(), EGuide::Hidden, cueBall);
    EXPECT_EQ(plain.At(150, 31)[0], 0);
    EXPECT_EQ(plain.At(150, 120)[1], 0);
    EXPECT_GT(plain.At(150, 170)[2], 0);
}
