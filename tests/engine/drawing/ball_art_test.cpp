/*
 * Builds small skins in memory and checks which pictures a ball receives from them. The container
 * is written and loaded into a skin, the cache is made on that skin, and LoadTextures then fills a
 * ball's row pointers according to its colour and kind. The lighting picture is shared between
 * balls and also carries the rim mask.
 */
#include "engine/drawing/ball_art.h"

#include "engine/ball_kind.h"
#include "framework/skins/skin_data.h"
#include "tests/framework/support/skin_container_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 24-bit picture whose pixel (x, y) is (blue y, green x, red tag).
SkinFixtureImage TaggedImage(std::uint32_t width, std::uint32_t height, std::uint8_t tag)
{
    SkinFixtureImage image;
    image.width = width;
    image.height = height;
    image.format = ESkinImageFormat::Rgb24;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            image.data.push_back(static_cast<std::uint8_t>(y));
            image.data.push_back(static_cast<std::uint8_t>(x));
            image.data.push_back(tag);
        }
    return image;
}

// Sets only what the choice of texture depends on; the pictures stay empty until the cache fills
// them.
CBall BallOf(std::int32_t colour, std::int32_t kind)
{
    CBall ball;
    ball.colour = colour;
    ball.kind = kind;
    return ball;
}

}  // namespace

TEST(BallArt, LoadsTexturesAndTheRimMask)
{
    CSkinContainerWriter writer;
    // The two yellow textures differ only in their third byte, 1 or 2, which tells later which
    // item was used.
    writer.AddItem("SolidTextureY", writer.AddImage(TaggedImage(2, 20, 1)));
    writer.AddItem("TextureY", writer.AddImage(TaggedImage(2, 20, 2)));
    // With a tag of 0, any other value found in the third byte must have been written by the mask.
    writer.AddItem("Lighting", writer.AddImage(TaggedImage(12, 12, 0)));
    CKtSkinData skin;
    ASSERT_TRUE(skin.LoadFromMemory(writer.Build()));
    CBallArtCache cache(skin);

    CBall nine = BallOf(2, kKindNine);
    ASSERT_TRUE(cache.LoadTextures(nine));
    EXPECT_EQ(nine.pictures.textureHeight, 20);
    for (int row : {0, 7, 19}) {
        EXPECT_EQ(nine.pictures.textureRows[row][0], row);  // Row i of the picture, first pixel.
        EXPECT_EQ(nine.pictures.textureRows[row][2], 2);    // The striped item.
    }
    CBall one = BallOf(2, kKindNineBallOne);
    ASSERT_TRUE(cache.LoadTextures(one));
    EXPECT_EQ(one.pictures.textureRows[3][2], 1);
    // The rim mask lives in the lighting picture's third byte; its first byte (brightness) stays.
    EXPECT_EQ(one.pictures.lightingRows, nine.pictures.lightingRows);
    // A pixel takes three bytes, so 3 * x + 2 is its mask. Distances run from pixel (6, 6): (11,
    // 7) gives 25 + 1 = 26, and the corner (0, 0), at 72, is outside.
    EXPECT_EQ(one.pictures.lightingRows[6][3 * 6 + 2], 128);
    EXPECT_EQ(one.pictures.lightingRows[0][2], 0);
    EXPECT_EQ(one.pictures.lightingRows[6][3 * 11 + 2], 128);  // Distance 5: inside.
    EXPECT_EQ(one.pictures.lightingRows[7][3 * 11 + 2], 115);  // Distance sqrt 26: the rim.
    EXPECT_EQ(one.pictures.lightingRows[9][0], 9);

    CBall red = BallOf(4, kKindSolid);  // No such item in this container.
    // Given old rows on purpose, to prove that a failed load clears them.
    red.pictures = one.pictures;
    EXPECT_FALSE(cache.LoadTextures(red));
    EXPECT_EQ(red.pictures.textureRows, nullptr);
}

// The cue texture exists, so the refusal can only come from the lighting picture, 8 px wide where
// a ball needs 12.
TEST(BallArt, RefusesALightingPictureSmallerThanABall)
{
    CSkinContainerWriter writer;
    writer.AddItem("SolidTextureCue", writer.AddImage(TaggedImage(1, 8, 0)));
    writer.AddItem("Lighting", writer.AddImage(TaggedImage(8, 8, 0)));
    CKtSkinData skin;
    ASSERT_TRUE(skin.LoadFromMemory(writer.Build()));
    CBallArtCache cache(skin);
    CBall cue = BallOf(0, kKindCue);
    EXPECT_FALSE(cache.LoadTextures(cue));
}
