/*
 * Tests how a strip font finds its characters in one wide picture, along with the font description
 * and the text measuring function. MakeStrip paints cells of chosen widths divided by separator
 * columns, a CKtStripFont is built over the strip, and the Rect helper asks it for a character's
 * rectangle. Because the widths are known, the expected rectangles can be worked out by hand.
 */
#include "framework/fonts/strip_font.h"

#include "framework/fonts/font_desc.h"
#include "framework/fonts/measure_text_gdi.h"
#include "framework/render/surface.h"
#include "tests/framework/support/test_surfaces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kSeparator = 0x00FC00;
constexpr COLORREF kKey = RGB(255, 0, 255);

// A strip of cells of the given widths, each followed by one separator column.
std::unique_ptr<CSurface> MakeStrip(const std::vector<int>& cellWidths, bool lastSeparator = true)
{
    // Each cell takes its width plus one separator column: {3, 0, 2} gives 4 + 1 + 3 = 8, or 7
    // without the last separator.
    int width = 0;
    for (int cell : cellWidths)
        width += cell + 1;
    if (!lastSeparator)
        --width;
    auto strip = MakeSurface(width, 5, 3, kKey);
    int x = 0;
    for (int cell : cellWidths) {
        x += cell;
        // Without the last separator, x ends exactly at the picture's width, one column outside
        // it. Only the top row is marked, which is enough for the font to find its cells.
        if (x < width)
            strip->SetPixel(x, 0, kSeparator);
        ++x;
    }
    return strip;
}

// Starts from -1 so that a rectangle the font did not fill in cannot pass for a real one. The cast
// to BYTE keeps characters above 127 from turning negative.
RECT Rect(const CKtBitmapFont& font, char c)
{
    RECT rect{-1, -1, -1, -1};
    font.GetCharRect(static_cast<BYTE>(c), &rect);
    return rect;
}

bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// The strip is 7 columns wide with separators at 3 and 4. That puts 'a' at 0 to 3, an empty 'b' at
// 4, and 'c' at 5 to 7, closed by the picture's edge. The font lists five characters for three
// cells, so 'd' and 'e' exist but are empty.
TEST(StripFont, FindsCellsBetweenSeparators)
{
    auto strip = MakeStrip({3, 0, 2}, false);  // "a" 3 wide, "b" zero wide, "c" ends at the edge.
    CKtStripFont font(strip.get(), "abcde", kSeparator, kKey);
    EXPECT_TRUE(Rect(font, 'a') == (RECT{0, 0, 3, 5}));
    EXPECT_TRUE(Rect(font, 'b') == (RECT{4, 0, 4, 5}));
    EXPECT_TRUE(Rect(font, 'c') == (RECT{5, 0, 7, 5}));
    // Beyond the picture: empty rectangles, one column further right each.
    EXPECT_TRUE(Rect(font, 'd') == (RECT{8, 0, 8, 5}));
    EXPECT_TRUE(Rect(font, 'e') == (RECT{9, 0, 9, 5}));
    EXPECT_TRUE(font.HasChar('e'));
    // No blank: a missing character gets nothing.
    RECT missing{1, 1, 1, 1};
    EXPECT_FALSE(font.GetCharRect('z', &missing));
    EXPECT_TRUE(missing == (RECT{0, 0, 0, 0}));
}

// The cells start at columns 0, 2, 5 and 9. The third and fourth characters repeat the first, and
// their cells at 5 and 9 must not replace the one at 0.
TEST(StripFont, RepeatedCharactersKeepTheirFirstCell)
{
    auto strip = MakeStrip({1, 2, 3, 4});
    CKtStripFont font(strip.get(), "`x``", kSeparator, kKey);
    EXPECT_TRUE(Rect(font, '`') == (RECT{0, 0, 1, 5}));
    EXPECT_TRUE(Rect(font, 'x') == (RECT{2, 0, 4, 5}));
}

// The strip has 90 cells but the small set only 76 characters, so counting cells by position in
// the set would pick wrong ones. The last constructor argument names the characters in the strip's
// own order, and both fonts must find the same cell for the same character.
TEST(StripFont, BothCharacterSetsMapOntoTheStripsRealCells)
{
    const std::string cells = kKtAbcStripCells;
    ASSERT_EQ(cells.size(), 90u);
    std::vector<int> widths;
    for (std::size_t i = 0; i < cells.size(); ++i)
        widths.push_back(2 + static_cast<int>(i % 3));
    auto strip = MakeStrip(widths);
    const char* small = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890,'?()!-/;:+=. ";
    ASSERT_EQ(std::strlen(small), 76u);
    CKtStripFont smallFont(strip.get(), small, kSeparator, kKey, kKtAbcStripCells);
    CKtStripFont largeFont(strip.get(), kKtAbcStripCells, kSeparator, kKey, kKtAbcStripCells);
    const RECT blank = Rect(largeFont, ' ');
    EXPECT_TRUE(Rect(smallFont, ' ') == blank);
    // When the set contains a blank, a missing character gets the blank's cell instead of an empty
    // rectangle.
    EXPECT_TRUE(Rect(smallFont, '@') == blank);  // Not in the small set: the blank.
    EXPECT_FALSE(Rect(largeFont, '@') == blank);
    EXPECT_TRUE(Rect(smallFont, '.') == Rect(largeFont, '.'));
    EXPECT_TRUE(Rect(smallFont, '~') == blank);
}

TEST(FontDesc, ComparesFacesCaseSensitivelyAndCutsLongNames)
{
    CKtFontDesc arial(u"Arial", 12, 0, 700, 0, 0);
    CKtFontDesc lower(u"arial", 12, 0, 700, 0, 0);
    CKtFontDesc copy;
    copy = arial;
    EXPECT_TRUE(copy == arial);
    EXPECT_TRUE(arial != lower);
    // A single differing field is enough to make two descriptions unequal.
    copy.SetItalic(1);
    EXPECT_TRUE(copy != arial);
    CKtFontDesc defaults;
    EXPECT_EQ(defaults.GetHeight(), 12);
    EXPECT_EQ(defaults.GetWeight(), 400);
    EXPECT_EQ(defaults.GetFaceName()[0], 0);
    CKtFontDesc longName(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 10, 0, 400, 0, 0);
    // The name has 36 characters; a LOGFONTW face name holds 32 with its terminating zero, so 31
    // remain.
    EXPECT_EQ(std::u16string(longName.GetFaceName()).size(), 31u);
    LOGFONTW logFont;
    arial.FillLogFont(&logFont);
    EXPECT_EQ(logFont.lfHeight, 12);
    EXPECT_EQ(logFont.lfWeight, 700);
    EXPECT_EQ(logFont.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(std::u16string(logFont.lfFaceName), u"Arial");
}

TEST(MeasureText, MeasuresAndZeroesItsOutputsOnFailure)
{
    CKtFontDesc desc(u"Arial", 16, 0, 400, 0, 0);
    HFONT font = desc.CreateFont();
    int width = -1;
    int height = -1;
    EXPECT_TRUE(MeasureTextGdi(font, u"Kuvo", 4, &width, &height));
    EXPECT_GT(width, 10);
    EXPECT_EQ(height, 16);
    int shorter = 0;
    // The count limits the measuring to "Ku", which must be narrower than the whole word.
    EXPECT_TRUE(MeasureTextGdi(font, u"Kuvo", 2, &shorter, &height));
    EXPECT_LT(shorter, width);
    // Filled with a value that no failure should leave behind, so the zeros below must have been
    // written by the call.
    width = height = 77;
    EXPECT_FALSE(MeasureTextGdi(font, u"Kuvo", -3, &width, &height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // The font made by CreateFont belongs to the caller.
    DeleteObject(font);
}
