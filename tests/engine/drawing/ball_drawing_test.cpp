/*
 * Covers the way from a ball's colour and kind to pixels on a canvas. The name table comes first,
 * then the drawing of live balls and of a recorded frame, both reading textures through row
 * pointers, and last the conditions under which a surface can be drawn on by rows.
 */
#include "engine/drawing/ball_art.h"
#include "engine/drawing/ball_drawing.h"

#include "framework/render/surface.h"
#include "tests/engine/support/test_picture.h"

#include <gtest/gtest.h>

#include <vector>

// Colour and kind decide together: kind 13 means striped for colour 2 but solid for colour 7.
// Pairs without a texture give an empty name.
TEST(BallArt, TextureItems)
{
    struct Case { std::int32_t colour, kind; std::string_view item; };
    const Case cases[] = {
        {0, 3, "SolidTextureCue"},
        {0, 0, ""},                  // A white ball that is not the cue ball has no texture.
        {1, 4, "SolidTextureBlack"},
        {2, 0, "SolidTextureY"},
        {2, 1, "TextureY"},
        {2, 5, "SolidTextureY"},     // 9-ball: ball 1 is the solid yellow...
        {2, 13, "TextureY"},         // ...and the 9 the striped one.
        {4, 1, "TextureR"},
        {8, 0, "SolidTextureDR"},
        {7, 13, "SolidTextureGreen"},
        {9, 0, ""},
        {-1, 0, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.colour << "/" << row.kind);
        EXPECT_EQ(TextureItemFor(row.colour, row.kind), row.item);
    }
}

TEST(BallDrawing, BallsCoverTheirBoxesAndFramesOnlyTheirBalls)
{
    CTestPicture texture(1, 8);
    // One colour throughout, so the result does not depend on how a ball is turned.
    texture.Fill(50, 60, 70);
    CBallPictures pictures;
    // Copies the row pointers, not the pixels; the texture has to outlive the balls that use them.
    std::vector<std::uint8_t*> textureRows(texture.RowTable(), texture.RowTable() + 8);
    pictures.textureRows = textureRows.data();
    pictures.textureHeight = 8;

    std::vector<CBall> balls(2);
    // Coordinates are truncated before the radius of 6 is taken off: 20.7 gives 20 - 6 = 14, where
    // rounding would give 15, and 30.2 gives 24.
    balls[0].x = 20.7f;
    balls[0].y = 30.2f;
    balls[0].orientation = {0, 6, 0, 1};
    balls[0].pictures = pictures;
    balls[1].x = 60.0f;
    balls[1].y = 185.0f;  // On the return rail below the table: drawn too.
    balls[1].onTable = false;
    balls[1].orientation = {6, 0, 0, 1};
    balls[1].pictures = pictures;

    CTestPicture canvas(320, 240);
    canvas.Fill(0, 0, 0);
    DrawBalls(canvas.Rows(), balls);
    EXPECT_EQ(canvas.At(20, 24)[0], 50);  // Top of the box from (14, 24).
    EXPECT_EQ(canvas.At(14, 30)[0], 50);  // Its left edge.
    EXPECT_EQ(canvas.At(13, 30)[0], 0);
    EXPECT_EQ(canvas.At(20, 36)[0], 0);   // The box is 12 high: rows 24 to 35.
    EXPECT_EQ(canvas.At(60, 185)[0], 50);

    ShotFrame frame;
    frame.balls[0] = {100.0f, 100.0f, {0, 6, 0, 1}, pictures, {}};
    frame.balls[1] = {150.0f, 100.0f, {0, 6, 0, 1}, pictures, {}};
    CTestPicture replay(320, 240);
    replay.Fill(0, 0, 0);
    // The count of 1 limits drawing to the first record, although the second is filled in as well.
    DrawFrame(replay.Rows(), frame, 1);
    EXPECT_EQ(replay.At(100, 100)[0], 50);
    EXPECT_EQ(replay.At(150, 100)[0], 0);
}

// Rows are offered only for three bytes per pixel and an angle of 0 or 1; otherwise the row
// pointer is null, which callers must check before using it.
TEST(BallDrawing, RowsOfSurfaces)
{
    struct Case { const char* name; int bytesPerPixel; int angle; bool drawable; };
    const Case cases[] = {
        {"upright 24-bit", 3, 1, true},
        {"made with angle 0", 3, 0, true},
        {"turned", 3, 90, false},
        {"16-bit", 2, 1, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CSurface surface(nullptr, CSurface::KIND_MEMORY, 40, 30, row.bytesPerPixel, row.angle);
        // The pixels must exist before RowsOf is asked for their rows.
        surface.AllocPixels();
        const PixelRows rows = RowsOf(surface);
        EXPECT_EQ(rows.rows != nullptr, row.drawable);
        if (row.drawable) {
            EXPECT_EQ(rows.width, 40);
            EXPECT_EQ(rows.height, 30);
            // Equal addresses show that the rows refer to the surface's own memory, so drawing
            // through them changes the surface.
            EXPECT_EQ(rows.At(2, 5), surface.PixelAddress(2, 5));
        }
    }
}
