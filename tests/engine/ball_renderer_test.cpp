#include "engine/ball_renderer.h"

#include "tests/engine/support/test_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kTextureRows = 64;
constexpr std::uint8_t kUntouched = 0xEE;

// A one-column texture whose row i is coloured (blue i, green 255 - i, red 3): a drawn pixel
// names the texture row it came from.
CTestPicture IndexTexture()
{
    CTestPicture texture(1, kTextureRows);
    for (int i = 0; i < kTextureRows; ++i) {
        texture.At(0, i)[0] = static_cast<std::uint8_t>(i);
        texture.At(0, i)[1] = static_cast<std::uint8_t>(255 - i);
        texture.At(0, i)[2] = 3;
    }
    return texture;
}

// The texture row of every pixel of a 12 x 12 box, as text: two digits per row index, ".." where
// the pixel was not drawn.
std::vector<std::string> RowMap(CTestPicture& picture)
{
    std::vector<std::string> lines;
    for (int y = 0; y < 12; ++y) {
        std::string line;
        for (int x = 0; x < 12; ++x) {
            const std::uint8_t* p = picture.At(x, y);
            if (p[2] == kUntouched) {
                line += "..";
                continue;
            }
            EXPECT_EQ(p[1], 255 - p[0]) << "pixel " << x << "," << y << " is no texel";
            const char digits[3] = {static_cast<char>('0' + p[0] / 10), static_cast<char>('0' + p[0] % 10), 0};
            line += digits;
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

TEST(BallRenderer, Tables)
{
    struct Case { int degrees; int sine; };
    const Case sines[] = {{0, 0}, {30, 512}, {90, 1024}, {180, 0}, {210, -512}, {270, -1024}, {360, 0}, {449, 1023}};
    for (const Case& row : sines) {
        SCOPED_TRACE(row.degrees);
        EXPECT_EQ(SineTable(row.degrees), row.sine);
    }
    EXPECT_EQ(ArcSineTable(0), 0);
    EXPECT_EQ(ArcSineTable(512), 30);
    EXPECT_EQ(ArcSineTable(1024), 90);
    EXPECT_EQ(ArcSineTable(-1024), -90);
    EXPECT_EQ(ArcSineTable(-600), -35);
}

TEST(BallRenderer, OrientationToAngles)
{
    struct Case { int p, q, r; int first, second; };
    const Case cases[] = {
        {0, 6, 0, 270, 0},    // Straight up the screen.
        {0, -6, 0, 270, 180},
        {6, 0, 0, 270, 90},
        {-6, 0, 0, 270, 270},
        {0, 0, 6, 360, 0},    // Facing the viewer.
        {0, 0, -6, 180, 0},
        {0, 0, 0, 270, 0},    // Degenerate: must not divide by zero.
        {3, 3, 0, 270, 44},   // asin(724 / 1024) is just below 45 degrees.
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.p << "," << row.q << "," << row.r);
        const SphereAngles angles = OrientationToAngles(row.p, row.q, row.r);
        EXPECT_EQ(angles.first, row.first);
        EXPECT_EQ(angles.second, row.second);
    }
}

TEST(BallRenderer, GoldenRowMapping)
{
    CTestPicture texture = IndexTexture();
    struct Case { const char* name; int p, q, r; std::vector<std::string> golden; };
    const Case cases[] = {
        // Upright, the texture strip runs down the ball: rows fall with the screen row. The drawn
        // disc is the 12 x 12 box minus the pixels farther than 6 from the centre.
        {"upright", 0, 6, 0, {
            "............63..........",
            "......58585858585858....",
            "....535353535353535353..",
            "..4747474747474747474747",
            "..4242424242424242424242",
            "..3737373737373737373737",
            "313131313131313131313131",
            "..2626262626262626262626",
            "..2121212121212121212121",
            "..1515151515151515151515",
            "....101010101010101010..",
            "......05050505050505....",
        }},
        {"ghost ball", 1, 1, 1, {
            "............50..........",
            "......52454037343334....",
            "....504338343028262526..",
            "..5243373228252220191921",
            "..4538322824201815141314",
            "..4033282420161412100910",
            "493630252016131008060606",
            "..3427221714100705040304",
            "..3225201511080503010102",
            "..3324181309060301000003",
            "....251813090503010001..",
            "......21140906030202....",
        }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CTestPicture canvas(12, 12);
        canvas.Fill(kUntouched, kUntouched, kUntouched);
        RenderBall(canvas.Rows(), texture.RowTable(), kTextureRows, 6, 0, 0, row.p, row.q, row.r, nullptr);
        EXPECT_EQ(RowMap(canvas), row.golden);
    }
}

TEST(BallRenderer, LightingAndRim)
{
    // A single-colour texture, a lighting picture of brightness 128 with the rim mask, and a
    // background the rim must blend with.
    CTestPicture texture(1, 8);
    texture.Fill(200, 100, 40);
    CTestPicture lighting(12, 12);
    lighting.Fill(128, 0, 0);
    BuildRimMask(lighting.RowTable(), 6);
    CTestPicture canvas(12, 12);
    canvas.Fill(10, 20, 30);
    RenderBall(canvas.Rows(), texture.RowTable(), 8, 6, 0, 0, 0, 6, 0, lighting.RowTable());

    struct Case { const char* name; int x, y; int alpha; };  // alpha -1: inside, fully lit colour.
    const Case cases[] = {
        {"centre", 6, 6, -1},
        {"distance 5 is still inside", 11, 6, -1},
        {"rim at distance sqrt 26", 11, 7, 115},
        {"rim at distance sqrt 29", 11, 8, 78},
        {"rim at distance 6", 0, 6, 0},
        {"beyond 6 untouched", 0, 0, 0},
        {"beyond 6 untouched", 11, 11, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::uint8_t* pixel = canvas.At(row.x, row.y);
        const int lit[3] = {200 * 128 / 256, 100 * 128 / 256, 40 * 128 / 256};
        const int background[3] = {10, 20, 30};
        for (int c = 0; c < 3; ++c) {
            const int expected = row.alpha < 0 ? lit[c] : (lit[c] * row.alpha + background[c] * (128 - row.alpha)) / 128;
            EXPECT_EQ(pixel[c], expected) << "channel " << c;
        }
    }
    EXPECT_EQ(lighting.At(11, 7)[2], 115);
    EXPECT_EQ(lighting.At(0, 0)[2], 0);
    EXPECT_EQ(lighting.At(6, 6)[2], 128);
}

TEST(BallRenderer, BallsAtTheCanvasEdgeDrawOnlyInsideIt)
{
    CTestPicture texture = IndexTexture();
    CTestPicture lighting(12, 12);
    lighting.Fill(255, 0, 0);
    BuildRimMask(lighting.RowTable(), 6);
    struct Case { const char* name; int left, top; int drawnPixels; };
    const Case cases[] = {
        {"top-left corner", -6, -6, 1},
        {"bottom-right corner", 14, 14, 1},
        {"half off the left edge", -6, 4, 1},
        {"far off the canvas", -100, 500, 0},
        {"wholly inside", 4, 4, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CTestPicture canvas(20, 20, 16);
        canvas.FillAll(kUntouched);
        RenderBall(canvas.Rows(), texture.RowTable(), kTextureRows, 6, row.left, row.top, 0, 6, 0, lighting.RowTable());
        RenderBall(canvas.Rows(), texture.RowTable(), kTextureRows, 6, row.left, row.top, 2, 3, 4, nullptr);
        EXPECT_TRUE(canvas.MarginHolds(kUntouched));
        bool drawn = false;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                drawn = drawn || canvas.At(x, y)[2] != kUntouched;
        EXPECT_EQ(drawn, row.drawnPixels == 1);
    }
}

TEST(BallRenderer, SoftKeyBlit)
{
    // A 16 x 16 icon of one colour whose first column is the key, onto a grey destination of 20 x 20
    // (rows padded to 20 pixels, a multiple of 4).
    constexpr std::uint32_t kKey = 0x00FC00;  // Red 0, green 252, blue 0.
    std::vector<std::uint8_t> icon(16 * 16 * 3);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = &icon[static_cast<std::size_t>(3 * (y * 16 + x))];
            p[0] = x == 0 ? 0 : 90;
            p[1] = x == 0 ? 252 : 60;
            p[2] = x == 0 ? 0 : 30;
        }
    auto blit = [&](int x, int y) {
        std::vector<std::uint8_t> screen(20 * 20 * 3, 200);
        SoftKeyBlit(screen.data(), 20, 20, icon.data(), 16, 16, x, y, kKey, 3);
        return screen;
    };
    auto pixel = [](const std::vector<std::uint8_t>& screen, int x, int y) { return &screen[static_cast<std::size_t>(3 * (y * 20 + x))]; };

    const std::vector<std::uint8_t> screen = blit(2, 2);
    // Far from the key and the icon's edges: copied unchanged.
    EXPECT_EQ(pixel(screen, 2 + 8, 2 + 8)[0], 90);
    EXPECT_EQ(pixel(screen, 2 + 8, 2 + 8)[2], 30);
    // The key column is skipped.
    EXPECT_EQ(pixel(screen, 2, 8)[1], 200);
    // Next to the key: 21 of the 49 neighbours are outside or key, so 21/24 of the background stays.
    EXPECT_EQ(pixel(screen, 3, 10)[0], (200 * 21 + 90 * 3) / 24);
    EXPECT_EQ(pixel(screen, 3, 10)[2], (200 * 21 + 30 * 3) / 24);

    // Placed partly off the destination it is clipped, not wrapped into the next row.
    const std::vector<std::uint8_t> clipped = blit(-10, 12);
    EXPECT_EQ(pixel(clipped, 19, 13)[0], 200);
    EXPECT_EQ(pixel(clipped, 2, 19)[0], 90);
    const std::vector<std::uint8_t> untouched = blit(-100, -100);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(20 * 20 * 3, 200));
}
