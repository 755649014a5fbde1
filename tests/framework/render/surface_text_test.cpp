/*
 * Checks how text is drawn on a surface: the blending of glyphs, the limits of what may be
 * written, and the report of text too large for its box. Most checks avoid exact glyph shapes and
 * look at the set of colours left or at pixels on a border. The box corners passed to DrawText are
 * inclusive, so a surface 60 wide is covered by 0 to 59.
 */
#include "framework/render/surface.h"

#include "framework/fonts/font_desc.h"
#include "framework/render/text_overflow.h"
#include "platform/text.h"
#include "tests/framework/support/test_surfaces.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

std::set<COLORREF> Colours(const CSurface& surface)
{
    const auto pixels = Pixels(surface);
    return std::set<COLORREF>(pixels.begin(), pixels.end());
}

}  // namespace

TEST(SurfaceText, BlendsGlyphsByExactBackgroundColour)
{
    struct Case {
        COLORREF text;
        int textAlpha;
        std::set<COLORREF> expected;
    };
    // At alpha 50 black over white gives 255 * 50 / 100 = 127. The sets are compared whole, so a
    // smoothed glyph edge with some shade in between would fail.
    const Case cases[] = {
        {RGB(0, 0, 0), 50, {kWhite, RGB(127, 127, 127)}},
        {RGB(0, 0, 0), 100, {kWhite, RGB(0, 0, 0)}},
        {kWhite, 100, {kWhite}},  // Text in the background colour draws nothing.
    };
    CKtFontDesc desc(u"Arial", 16, 0, 700, 0, 0);
    HFONT font = desc.CreateFont();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.textAlpha);
        auto surface = MakeSurface(60, 20, 3, kWhite);
        EXPECT_EQ(surface->DrawText(0, 0, 59, 19, u"Wave", 0, row.text, kWhite, row.textAlpha, 0, font), 1);
        EXPECT_EQ(Colours(*surface), row.expected);
    }
    DeleteObject(font);
}

TEST(SurfaceText, NeverWritesOutsideTheSurfaceOrClip)
{
    auto surface = MakeSurface(20, 10, 3, kWhite);
    // A rectangle hanging off every edge: only pixels inside are touched (the sanitizers watch).
    surface->DrawText(-15, 5, 40, 30, u"Long text line", 0, RGB(0, 0, 0), RGB(9, 9, 9), 100, 100, nullptr);
    // The box begins at row 5, so row 4 lies just above it and keeps the surface's white.
    EXPECT_EQ(surface->GetPixel(0, 4), kWhite);
    EXPECT_NE(surface->GetPixel(19, 9), kWhite);  // Background or glyph reaches the corner.

    auto clipped = MakeSurface(20, 10, 3, kWhite);
    // Right and bottom of the clip count as inside: columns 5 to 9 are painted. Text and
    // background both differ from white, so each pixel in the clip must have changed.
    const RECT clip{5, 0, 9, 9};
    clipped->DrawText(0, 0, 19, 9, u"x", 0, RGB(0, 0, 0), RGB(9, 9, 9), 100, 100, nullptr, &clip);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(clipped->GetPixel(x, y) == kWhite, x < 5 || x > 9) << x << "," << y;
}

TEST(SurfaceText, TellsTheObserverOfTextThatDoesNotFitItsBox)
{
    struct Case {
        const char* name;
        int width;
        int height;
        UINT format;
        bool fits;
    };
    const Case cases[] = {
        {"one line with room", 120, 20, DT_SINGLELINE | DT_VCENTER, true},
        {"one line cut on the right", 30, 20, DT_SINGLELINE | DT_VCENTER, false},
        {"wrapped into lines that fit", 70, 60, DT_WORDBREAK, true},
        {"wrapped past the bottom", 70, 16, DT_WORDBREAK, false},
    };
    CKtFontDesc desc(u"Arial", 13, 0, 400, 0, 0);
    HFONT font = desc.CreateFont();
    std::vector<KtTextOverflow> told;
    // The observer holds a reference to told, so it has to be removed before that vector goes out
    // of scope.
    SetTextOverflowObserver([&told](const KtTextOverflow& overflow) { told.push_back(overflow); });
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        told.clear();
        auto surface = MakeSurface(row.width, row.height, 3, kWhite);
        surface->DrawText(0, 0, row.width - 1, row.height - 1, u"Choose your level", row.format, RGB(0, 0, 0), kWhite, 100,
                          0, font);
        // Text that fits is not reported, and text that does not fit is reported once per call,
        // not once per line.
        ASSERT_EQ(told.size(), row.fits ? 0u : 1u);
        if (!row.fits) {
            EXPECT_EQ(told[0].text, u"Choose your level");
        }
    }
    SetTextOverflowObserver(nullptr);
    DeleteObject(font);
}
