/*
 * Checks the pixel conversions and the surface class that stores pixels behind a row table.
 * Colours go in and come out as COLORREF with red in the low byte, while the buffer holds three
 * bytes or one RGB565 word a pixel. Several tests write through the logical coordinates and then
 * look at the raw buffer, so an error made the same way in reading and writing still shows.
 */
#include "framework/render/surface.h"

#include "framework/render/pixel.h"
#include "tests/framework/support/test_surfaces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace kt_pixel;

TEST(PixelConventions, WidensAndNarrowsRgb565)
{
    struct Case {
        WORD raw;
        COLORREF wide;
    };
    const Case cases[] = {
        {0xFFFF, RGB(248, 252, 248)},  // Not white: the low bits stay 0.
        {0x07E0, 0x00FC00},            // The skins' green key.
        {0xF800, RGB(248, 0, 0)},
        {0x001F, RGB(0, 0, 248)},
        {0x0000, 0x000000},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(From565(row.raw), row.wide);
        EXPECT_EQ(To565(row.wide), row.raw);
    }
    // Narrowing drops the low bits: 255 >> 3 is 31 and 255 >> 2 is 63, so white fills all 16 bits
    // even though 0xFFFF widens to less than white.
    EXPECT_EQ(To565(RGB(255, 255, 255)), 0xFFFF);
}

TEST(Surface, KeysAboveTwentyFourBitsMeanNoKey)
{
    auto source = MakeSurface(2, 2, 3, RGB(1, 2, 3));
    auto destination = MakeSurface(2, 2, 3, RGB(9, 9, 9));
    // 0x01000000 is the smallest value above 24 bits. The keyed blits report the lack of a key
    // with nullptr and must leave the destination as it was.
    const COLORREF noKeys[] = {0xFFFFFFFF, 0x01000000, 0xFF000000};
    for (COLORREF key : noKeys) {
        SCOPED_TRACE(key);
        source->SetColorKey(key);
        EXPECT_EQ(destination->BltKeyed(0, 0, 1, 1, source.get(), 0, 0, 1), nullptr);
        EXPECT_EQ(destination->BltRopKeyed(0, 0, 1, 1, source.get(), KT_ROP_ALPHA, 0, 0, 0, 0, 0), nullptr);
        EXPECT_EQ(destination->GetPixel(0, 0), RGB(9, 9, 9));
    }
    CSurface fresh(nullptr, CSurface::KIND_MEMORY, 1, 1, 3, 0);
    EXPECT_EQ(fresh.GetColorKey(), 0xFF000000u);
    EXPECT_EQ(fresh.GetAlpha(), 100);
    // The angle was given as 0 and reads back as 1, the value for an unrotated surface.
    EXPECT_EQ(fresh.GetAngle(), 1);
}

TEST(Surface, PacksPaddedRowsOnlyWhenTheyArePadded)
{
    struct Case {
        int width;
        int paddedPitch;
        int packedPitch;
    };
    const Case cases[] = {{7, 24, 21}, {8, 24, 24}, {1, 4, 3}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.width);
        const int height = 3;
        BYTE* block = static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(row.paddedPitch * height)));
        // Pixel bytes reach at most 2 * 50 + 23 = 123, so a padding byte of 0xEE that slips into a
        // packed row cannot pass for one.
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < row.paddedPitch; ++i)
                block[y * row.paddedPitch + i] = static_cast<BYTE>(i < row.width * 3 ? y * 50 + i : 0xEE);
        // The surface is built over the malloc'd block, and the test does not free it itself.
        CSurface surface(block, CSurface::KIND_MEMORY, row.width, height, 3, 1);
        // For width 7 a row has 21 bytes of pixels in 24, so row 1 moves from offset 24 to 21 and
        // row 2 from 48 to 42. Width 8 fills its 24 bytes and nothing has to move.
        EXPECT_EQ(surface.PackRows(), row.packedPitch);
        EXPECT_EQ(surface.GetSize(), row.packedPitch * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < row.width; ++x) {
                const BYTE* pixel = surface.GetRows()[y] + x * 3;
                EXPECT_EQ(pixel[0], static_cast<BYTE>(y * 50 + x * 3));
                EXPECT_EQ(pixel[2], static_cast<BYTE>(y * 50 + x * 3 + 2));
            }
    }
}

TEST(Surface, LogicalPixelsFollowTheAngle)
{
    struct Case {
        int angle;
        int logicalWidth;
        int bufferX;  // Where logical (1, 0) of a 3 x 2 buffer lands.
        int bufferY;
    };
    // Buffer 3 wide, 2 high.
    const Case cases[] = {
        {1, 3, 1, 0},
        {-90, 2, 0, 0},   // (y, LW - 1 - x) with LW = 2.
        {90, 2, 2, 1},    // (LH - 1 - y, x) with LH = 3.
        {180, 3, 1, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.angle);
        // The constructor takes the size of the buffer, not the logical size. At 180 degrees
        // logical (1, 0) lands at (3 - 1 - 1, 2 - 1 - 0) = (1, 1).
        CSurface surface(nullptr, CSurface::KIND_MEMORY, 3, 2, 3, row.angle);
        surface.AllocPixels();
        std::memset(surface.GetPixels(), 0, static_cast<std::size_t>(surface.GetSize()));
        EXPECT_EQ(surface.GetWidth(), row.logicalWidth);
        surface.SetPixel(1, 0, RGB(10, 20, 30));
        EXPECT_EQ(Load24(surface.GetRows()[row.bufferY] + row.bufferX * 3), RGB(10, 20, 30));
        EXPECT_EQ(surface.GetPixel(1, 0), RGB(10, 20, 30));
    }
    CSurface portrait(nullptr, CSurface::KIND_MEMORY, 240, 320, 2, -90);
    EXPECT_EQ(portrait.GetWidth(), 320);
    EXPECT_EQ(portrait.GetHeight(), 240);
}

TEST(Surface, FlipsRowsLeavingTheMiddleRow)
{
    auto surface = MakeSurface(2, 3, 3, 0);
    for (int y = 0; y < 3; ++y)
        surface->SetPixel(0, y, RGB(y, 0, 0));
    // Rows 0 and 2 change places; with an odd height row 1 is its own mirror image.
    surface->FlipVertical();
    EXPECT_EQ(surface->GetPixel(0, 0), RGB(2, 0, 0));
    EXPECT_EQ(surface->GetPixel(0, 1), RGB(1, 0, 0));
    EXPECT_EQ(surface->GetPixel(0, 2), RGB(0, 0, 0));
}

TEST(Surface, SixteenBitPixelsAreStoredAsRgb565)
{
    auto surface = MakeSurface(2, 1, 2, 0);
    surface->SetPixel(0, 0, RGB(255, 255, 255));
    // SetPixel narrows a COLORREF, while SetPixel16 takes the RGB565 word as it is to be stored.
    surface->SetPixel16(1, 0, 0x07E0);
    EXPECT_EQ(Raw16(*surface, 0, 0), 0xFFFF);
    EXPECT_EQ(Raw16(*surface, 1, 0), 0x07E0);
}
