/*
 * Checks how surfaces copy, blend, combine, stretch and fill pixels, in 24-bit and 16-bit form and
 * at the angles 1, 90, -90 and 180, where 1 means unturned. The tests paint small surfaces with
 * known colours, run an operation and read pixels back. A 24-bit result is read with GetPixel, a
 * 16-bit one as a raw 5-6-5 value, sometimes widened again. Rectangles include their last column
 * and row, so (0, 0, 0, 0) is one pixel.
 */
#include "framework/render/surface.h"

#include "framework/render/pixel.h"
#include "platform/display.h"
#include "tests/framework/support/test_surfaces.h"

#include <gtest/gtest.h>

#include <set>

using namespace kt_pixel;

namespace {

constexpr COLORREF kP = RGB(200, 10, 10);
constexpr COLORREF kQ = RGB(10, 200, 10);
constexpr COLORREF kBlank = RGB(0, 0, 0);

// A source whose pixel (x, y) is RGB(x, y, 77): every pixel distinct.
std::unique_ptr<CSurface> NumberedSource(int width, int height)
{
    // The coordinates become red and green, so both must stay below 256. The fixed blue of 77
    // keeps even pixel (0, 0) different from kBlank.
    auto source = MakeSurface(width, height, 3, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            source->SetPixel(x, y, RGB(x, y, 77));
    return source;
}

}  // namespace

TEST(Blit, LaysATwoPixelSourceAtEachAngle)
{
    struct Case {
        int angle;
        RECT rect;
        POINT whereP;
        POINT whereQ;
    };
    // The two-pixel row turned by 90 or -90 fills a column, so the rectangle is 1 wide and 2 high.
    // At 180 the two colours just swap places.
    const Case cases[] = {
        {1, {0, 0, 1, 0}, {0, 0}, {1, 0}},
        {180, {0, 0, 1, 0}, {1, 0}, {0, 0}},
        {90, {0, 0, 0, 1}, {0, 0}, {0, 1}},   // Top row becomes the right column, top down.
        {-90, {0, 0, 0, 1}, {0, 1}, {0, 0}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.angle);
        auto source = MakeSurface(2, 1, 3, 0);
        source->SetPixel(0, 0, kP);
        source->SetPixel(1, 0, kQ);
        for (int bytes : {3, 2}) {
            SCOPED_TRACE(bytes);
            auto destination = MakeSurface(2, 2, bytes, kBlank);
            ASSERT_NE(destination->Blt(row.rect.left, row.rect.top, row.rect.right, row.rect.bottom, source.get(), 0, 0,
                                       row.angle),
                      nullptr);
            if (bytes == 3) {
                EXPECT_EQ(destination->GetPixel(row.whereP.x, row.whereP.y), kP);
                EXPECT_EQ(destination->GetPixel(row.whereQ.x, row.whereQ.y), kQ);
            } else {
                EXPECT_EQ(Raw16(*destination, row.whereP.x, row.whereP.y), To565(kP));
                EXPECT_EQ(Raw16(*destination, row.whereQ.x, row.whereQ.y), To565(kQ));
            }
        }
    }
}

TEST(Blit, ShortensTheRectangleToTheSource)
{
    auto source = MakeSurface(8, 8, 3, RGB(1, 1, 1));
    auto destination = MakeSurface(8, 8, 3, kBlank);
    // The copy starts at source column 6 of 8, so two columns are left. Destination columns 0 and
    // 1 are written and the rest of the rectangle stays blank.
    destination->Blt(0, 0, 7, 7, source.get(), 6, 0, 1);
    for (int x = 0; x < 8; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(destination->GetPixel(x, 3), x < 2 ? RGB(1, 1, 1) : kBlank);
    }
}

// A blit that crosses the destination's edges writes exactly what the same blit writes into a
// larger surface, cut to the smaller one: nothing outside, nothing shifted.
TEST(Blit, ClipsToTheDestinationAtEveryAngle)
{
    // These cross the top left corner, the bottom right corner, both sides, and both top and
    // bottom. The last is inverted, with right less than left, and must give the same result on
    // both surfaces.
    const RECT rects[] = {{-3, -2, 2, 3}, {7, 6, 12, 11}, {-4, 4, 13, 5}, {2, -5, 3, 14}, {5, 5, 4, 4}};
    const POINT origins[] = {{0, 0}, {2, 1}, {-2, -1}};
    for (int angle : {1, 90, -90, 180}) {
        for (const RECT& rect : rects) {
            for (const POINT& origin : origins) {
                SCOPED_TRACE(::testing::Message() << "angle " << angle << " rect " << rect.left << "," << rect.top
                                                  << " origin " << origin.x << "," << origin.y);
                auto source = NumberedSource(6, 4);
                auto small = MakeSurface(10, 10, 3, kBlank);
                auto large = MakeSurface(30, 30, 3, kBlank);
                // With 10 added the coordinates run from 5 to 24, so the 30 x 30 surface never has
                // to clip. Its pixels 10 to 19 are the window that the small surface shows.
                constexpr int kOffset = 10;
                // The larger surface can take negative source origins only by moving the rectangle.
                small->Blt(rect.left, rect.top, rect.right, rect.bottom, source.get(), origin.x, origin.y, angle);
                large->Blt(rect.left + kOffset, rect.top + kOffset, rect.right + kOffset, rect.bottom + kOffset,
                           source.get(), origin.x, origin.y, angle);
                for (int y = 0; y < 10; ++y)
                    for (int x = 0; x < 10; ++x)
                        ASSERT_EQ(small->GetPixel(x, y), large->GetPixel(x + kOffset, y + kOffset)) << x << "," << y;
            }
        }
    }
}

TEST(Blit, AlphaUsesSevenBitWeightPlainAndPercentKeyed)
{
    struct Case {
        int alpha;
        int plain;
        int keyed;
    };
    // The plain blend turns percent into a weight out of 128: 33 becomes 42, and (200 * 42 + 100 *
    // 86) / 128 = 132. The keyed blend stays in percent: (200 * 33 + 100 * 67) / 100 = 133. At 0,
    // 50 and 100 the two agree.
    const Case cases[] = {{50, 150, 150}, {33, 132, 133}, {100, 200, 200}, {0, 100, 100}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.alpha);
        auto source = MakeSurface(1, 1, 3, RGB(200, 0, 0));
        source->SetAlpha(row.alpha);
        // The key differs from the source pixel, so the keyed blit blends that pixel instead of
        // skipping it.
        source->SetColorKey(RGB(1, 2, 3));
        auto plain = MakeSurface(1, 1, 3, RGB(100, 0, 0));
        plain->BltRop(0, 0, 0, 0, source.get(), 0, 0, KT_ROP_ALPHA, 1);
        EXPECT_EQ(GetRValue(plain->GetPixel(0, 0)), row.plain);
        auto keyed = MakeSurface(1, 1, 3, RGB(100, 0, 0));
        keyed->BltRopKeyed(0, 0, 0, 0, source.get(), KT_ROP_ALPHA, 0, 0, 0, 0, 0);
        EXPECT_EQ(GetRValue(keyed->GetPixel(0, 0)), row.keyed);
    }
}

TEST(Blit, RasterOperationsCombineRawValues)
{
    const COLORREF source = 0x00F0F0F0;
    const COLORREF destination = 0x00CC33AA;
    struct Case {
        int mode;
        COLORREF expected;
    };
    // Worked on the top byte, source F0 and destination CC: NOT inverts the source to 0F, AND
    // gives C0, OR gives FC and XOR gives 3C. ANDNOT keeps source bits that are clear in the
    // destination, F0 & 33 = 30.
    const Case cases[] = {
        {KT_ROP_NOT, 0x000F0F0F},
        {KT_ROP_AND, 0x00C030A0},
        {KT_ROP_OR, 0x00FCF3FA},
        {KT_ROP_ANDNOT, 0x0030C050},
        {KT_ROP_XOR, 0x003CC35A},
        {0x300, destination},  // Unknown modes leave the destination.
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.mode);
        auto from = MakeSurface(1, 1, 3, source);
        auto to = MakeSurface(1, 1, 3, destination);
        to->BltRop(0, 0, 0, 0, from.get(), 0, 0, row.mode, 1);
        EXPECT_EQ(to->GetPixel(0, 0), row.expected);
    }
}

TEST(Blit, KeyedBlitsSkipTheKeyInBothSourceFormats)
{
    for (int sourceBytes : {3, 2}) {
        SCOPED_TRACE(sourceBytes);
        // Green 0xFC and red 248 fit 5-6-5 exactly, so the key still matches after the source is
        // stored in 16 bits.
        auto source = MakeSurface(2, 1, sourceBytes, 0x00FC00);
        source->SetPixel(1, 0, RGB(248, 0, 0));
        source->SetColorKey(0x00FC00);
        auto destination = MakeSurface(2, 1, 3, RGB(5, 5, 5));
        EXPECT_NE(destination->BltKeyed(0, 0, 1, 0, source.get(), 0, 0, 1), nullptr);
        EXPECT_EQ(destination->GetPixel(0, 0), RGB(5, 5, 5));
        EXPECT_EQ(destination->GetPixel(1, 0), RGB(248, 0, 0));
    }
}

TEST(Blit, KeyedAddModeOffsetsTheSourceAndSaturates)
{
    auto source = MakeSurface(2, 1, 3, RGB(100, 100, 100));
    source->SetPixel(1, 0, RGB(1, 2, 3));
    source->SetColorKey(RGB(1, 2, 3));
    auto destination = MakeSurface(2, 1, 3, RGB(7, 7, 7));
    // The last three arguments are offsets for red, green and blue: 100 + 200 is held at 255, 100
    // - 150 at 0, and 100 + 10 gives 110. The second pixel matches the key before offsets are
    // added, so the destination keeps its 7s.
    destination->BltRopKeyed(0, 0, 1, 0, source.get(), KT_ROP_ADD, 0, 0, 200, -150, 10);
    EXPECT_EQ(destination->GetPixel(0, 0), RGB(255, 0, 110));
    EXPECT_EQ(destination->GetPixel(1, 0), RGB(7, 7, 7));
}

TEST(Blit, ConvertsBetweenFormats)
{
    auto wide = MakeSurface(1, 1, 3, RGB(255, 255, 255));
    auto narrow = MakeSurface(1, 1, 2, 0);
    narrow->Blt(0, 0, 0, 0, wide.get(), 0, 0, 1);
    EXPECT_EQ(Raw16(*narrow, 0, 0), 0xFFFF);
    auto back = MakeSurface(1, 1, 3, 0);
    back->Blt(0, 0, 0, 0, narrow.get(), 0, 0, 1);
    // Widening leaves the low bits at zero, so white comes back as 31 * 8 = 248 and 63 * 4 = 252
    // instead of 255.
    EXPECT_EQ(back->GetPixel(0, 0), RGB(248, 252, 248));
}

TEST(Blit, StretchSamplesNearestWithoutTheLastColumn)
{
    auto source = NumberedSource(68, 50);
    auto destination = MakeSurface(39, 29, 3, 0);
    destination->BltStretch(0, 0, 38, 28, source.get(), 0, 0, 67, 49);
    // In the numbered source red tells which column was sampled and green which row.
    std::vector<int> columns;
    std::set<int> rows;
    for (int x = 0; x < 39; ++x)
        columns.push_back(GetRValue(destination->GetPixel(x, 0)));
    for (int y = 0; y < 29; ++y)
        rows.insert(GetGValue(destination->GetPixel(0, y)));
    // The step is about 1.7 source columns, and 1.7, 3.4 and 5.1 go to the nearest columns 2, 3
    // and 5. Source column 67 and row 49 are never reached.
    EXPECT_EQ(std::vector<int>(columns.begin(), columns.begin() + 4), (std::vector<int>{0, 2, 3, 5}));
    EXPECT_LT(columns.back(), 67);
    EXPECT_LT(*rows.rbegin(), 49);
    EXPECT_EQ(*rows.begin(), 0);
}

TEST(Fill, BlendsAndAddsInBothFormats)
{
    struct Case {
        int bytes;
        int alpha;
        COLORREF expected;
    };
    // Filling red 200 over white at 50 %: (200 * 50 + 255 * 50) / 100 = 227; green and blue 127.
    // On 16 bits the white pixel widens to 248/252/248 first.
    const Case cases[] = {
        {3, 50, RGB(227, 127, 127)},
        {3, 100, RGB(200, 0, 0)},
        {2, 50, From565(To565(RGB((200 * 50 + 248 * 50) / 100, 126, 124)))},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.bytes * 1000 + row.alpha);
        auto surface = MakeSurface(3, 3, row.bytes, RGB(255, 255, 255));
        // Fills the centre pixel alone, so the corner can show that nothing spilled over. In 16
        // bits red becomes (200 * 50 + 248 * 50) / 100 = 224.
        surface->FillRectAlpha(1, 1, 1, 1, 200, 0, 0, row.alpha);
        if (row.bytes == 3) {
            EXPECT_EQ(surface->GetPixel(1, 1), row.expected);
            EXPECT_EQ(surface->GetPixel(0, 0), RGB(255, 255, 255));
        } else {
            EXPECT_EQ(From565(Raw16(*surface, 1, 1)), row.expected);
        }
    }
    for (int bytes : {3, 2}) {
        SCOPED_TRACE(bytes);
        auto surface = MakeSurface(2, 2, bytes, RGB(120, 130, 140));
        surface->AddColorRect(-5, -5, 50, 50, -300, 0, 300);  // Reaches far outside: clipped.
        const COLORREF pixel = bytes == 3 ? surface->GetPixel(1, 1) : From565(Raw16(*surface, 1, 1));
        EXPECT_EQ(GetRValue(pixel), 0);
        // 140 + 300 is held at the maximum, which is 255 in 24 bits but reads 248 once blue is cut
        // to 5 bits. Red, 120 - 300, stops at 0.
        EXPECT_EQ(GetBValue(pixel), bytes == 3 ? 255 : 248);
    }
}

TEST(Fill, MapsLogicalRectanglesThroughTheAngle)
{
    // A 2 x 3 buffer turned -90 is 3 x 2 logically; logical column 2 is buffer row 0.
    auto surface = MakeSurface(2, 3, 3, 0, -90);
    // Covers logical column 2, rows 0 and 1: two pixels that lie side by side in the buffer.
    FillRect24(surface.get(), 2, 0, 2, 1, 9, 9, 9);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(surface->GetPixel(x, y), x == 2 ? RGB(9, 9, 9) : 0u) << x << "," << y;
    // GetPixel goes through the same angle as the fill, so a matching mistake in both would cancel
    // out. Reading the buffer row directly pins down where the pixels really lie.
    EXPECT_EQ(Load24(surface->GetRows()[0]), RGB(9, 9, 9));
}

TEST(Blit, SixteenBitDestinationsBlendOnWidenedChannels)
{
    struct Case {
        int sourceBytes;
        bool keyed;
        int alpha;
        COLORREF expected;  // Widened result over destination red 96 (0x60).
    };
    // Source red 200 reads 200 (24-bit) or 200 & 0xF8 = 200 (16-bit); destination red 96.
    // Plain: 7-bit weight 64 -> (200 * 64 + 96 * 64) / 128 = 148 -> packed 144.
    // Keyed: percent -> (200 * 50 + 96 * 50) / 100 = 148 -> packed 144.
    const Case cases[] = {
        {3, false, 50, RGB(144, 0, 0)},
        {2, false, 50, RGB(144, 0, 0)},
        {3, true, 50, RGB(144, 0, 0)},
        {2, true, 50, RGB(144, 0, 0)},
        {2, true, 100, RGB(200, 0, 0)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(::testing::Message() << row.sourceBytes << (row.keyed ? " keyed " : " plain ") << row.alpha);
        auto source = MakeSurface(2, 1, row.sourceBytes, RGB(200, 0, 0));
        // The second pixel holds the key colour. The keyed blit covers it and must skip it, while
        // the plain blit's rectangle stops before it.
        source->SetPixel(1, 0, 0x00FC00);
        source->SetColorKey(0x00FC00);
        source->SetAlpha(row.alpha);
        // Red 96 is a multiple of 8 and survives 5-bit storage unchanged. The blended 148 does
        // not: 148 & 0xF8 = 144.
        auto destination = MakeSurface(2, 1, 2, RGB(96, 0, 0));
        if (row.keyed)
            destination->BltRopKeyed(0, 0, 1, 0, source.get(), KT_ROP_ALPHA, 0, 0, 0, 0, 0);
        else
            destination->BltRop(0, 0, 0, 0, source.get(), 0, 0, KT_ROP_ALPHA, 1);
        EXPECT_EQ(From565(Raw16(*destination, 0, 0)), row.expected);
        EXPECT_EQ(From565(Raw16(*destination, 1, 0)), RGB(96, 0, 0));  // Keyed, or outside the rectangle.
    }
}

TEST(Blit, DisplaySurfacesDrawOnlyWhileTheFrameBufferIsThere)
{
    // Without GAPI open and without a raw frame buffer, a display surface has no pixels to draw on.
    KtConfigureFrameBuffer(KtFrameBufferConfig{4, 4, false});
    // Created without pixels of its own. Blt answers null while none can be had, so a caller can
    // tell that nothing was drawn.
    CSurface display(nullptr, CSurface::KIND_DISPLAY, 4, 4, 2, 1);
    auto source = MakeSurface(4, 4, 3, RGB(255, 0, 0));
    EXPECT_EQ(display.Blt(0, 0, 3, 3, source.get(), 0, 0, 1), nullptr);
    KtConfigureFrameBuffer(KtFrameBufferConfig{4, 4, true});
    EXPECT_NE(display.Blt(0, 0, 3, 3, source.get(), 0, 0, 1), nullptr);
    // Index 15 is the last pixel of the 4 x 4 frame, 3 * 4 + 3, so the copy reached the far
    // corner. 0xF800 is full red in 5-6-5 form.
    EXPECT_EQ(KtFrameBufferPixels()[15], 0xF800);
    EXPECT_EQ(display.GetPixels(), nullptr);  // Given back after the operation.
    // The configuration outlives this test, so it is put back to its default for those that
    // follow.
    KtConfigureFrameBuffer(KtFrameBufferConfig{});
}
