/*
 * Checks the 16-bit scalers on tiny pictures whose result can be worked out by hand. Each
 * destination starts filled with a marker colour, so a pixel the scaler leaves alone can be told
 * from one it writes. The scalers are handed row tables, so the picture type keeps its pixels and
 * the pointers to its rows together.
 */
#include "framework/render/scalers.h"

#include "framework/render/pixel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kt_pixel;

namespace {

// A 16-bit picture with its row table.
struct CPicture16 {
    CPicture16(int w, int h, WORD fill) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill)
    {
        // The row pointers aim into pixels, so that vector must keep its size from here on; a
        // reallocation would leave them dangling.
        for (int y = 0; y < h; ++y)
            rows.push_back(reinterpret_cast<BYTE*>(pixels.data() + y * w));
    }
    WORD& At(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    int width;
    int height;
    std::vector<WORD> pixels;
    std::vector<BYTE*> rows;
};

}  // namespace

TEST(Scalers, DoublingMakesTwoByTwoBlocksWithinBothPictures)
{
    CPicture16 source(3, 2, 0);
    source.At(2, 1) = 0xF800;
    source.At(0, 0) = 0x001F;
    CPicture16 destination(5, 4, 0x1111);  // One column short of twice the source.
    // The last four numbers are inclusive source corners. Source (2, 1) doubles to columns 4 and 5
    // of rows 2 and 3, and column 5 is cut off by the width of 5.
    Double16To16(destination.rows.data(), 5, 4, source.rows.data(), 3, 2, 0, 0, 2, 1);
    EXPECT_EQ(destination.At(0, 0), 0x001F);
    EXPECT_EQ(destination.At(1, 1), 0x001F);
    EXPECT_EQ(destination.At(4, 2), 0xF800);
    EXPECT_EQ(destination.At(4, 3), 0xF800);
    EXPECT_EQ(destination.At(2, 0), 0x0000);

    CPicture16 part(6, 4, 0x1111);
    Double16To16(part.rows.data(), 6, 4, source.rows.data(), 3, 2, 1, 1, 1, 1);  // Only source (1, 1).
    int written = 0;
    for (WORD pixel : part.pixels)
        written += pixel != 0x1111 ? 1 : 0;
    EXPECT_EQ(written, 4);
}

TEST(Scalers, BilinearKeepsFlatColourAndLeavesTheLastSourceCellUnwritten)
{
    CPicture16 source(4, 4, To565(RGB(200, 100, 40)));
    CPicture16 destination(10, 10, 0x1234);
    // One destination pixel is 4 / 10 of a source pixel: (6, 3) maps to (2.4, 1.2), which has
    // neighbours to blend with, while (9, 9) maps to (3.6, 3.6).
    ScaleBilinear16To16(destination.rows.data(), 10, 10, source.rows.data(), 4, 4, 0, 0, 4, 4, 1);
    EXPECT_EQ(destination.At(0, 0), To565(RGB(200, 100, 40)));
    EXPECT_EQ(destination.At(6, 3), To565(RGB(200, 100, 40)));
    EXPECT_EQ(destination.At(9, 9), 0x1234);  // Its source cell lies on the last row and column.

    // Nearest (sharpness -1) takes the upper-left source pixel alone.
    CPicture16 edge(2, 2, 0);
    edge.At(1, 0) = 0xFFFF;
    CPicture16 out(4, 4, 0x1234);
    ScaleBilinear16To16(out.rows.data(), 4, 4, edge.rows.data(), 2, 2, 0, 0, 2, 2, -1);
    EXPECT_EQ(out.At(1, 0), 0x0000);
    ScaleBilinear16To16(out.rows.data(), 4, 4, edge.rows.data(), 2, 2, 0, 0, 2, 2, 0);
    EXPECT_NE(out.At(1, 0), 0x0000);  // Plain bilinear mixes in the right neighbour.
}
