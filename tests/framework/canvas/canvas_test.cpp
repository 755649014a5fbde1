#include "framework/canvas/canvas.h"

#include "framework/fonts/strip_font.h"
#include "framework/render/surface.h"
#include "framework/render/text_overflow.h"
#include "tests/framework/support/test_surfaces.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

void Clear(CKtCanvas& canvas, COLORREF colour)
{
    for (int y = 0; y < canvas.GetHeight(); ++y)
        for (int x = 0; x < canvas.GetWidth(); ++x)
            canvas.GetSurface()->SetPixel(x, y, colour);
}

int CountColour(const CKtCanvas& canvas, COLORREF colour)
{
    int count = 0;
    for (COLORREF pixel : Pixels(*canvas.GetSurface()))
        count += pixel == colour ? 1 : 0;
    return count;
}

}  // namespace

TEST(Canvas, FillCoversOneMorePixelEachWayAndFramesOnlyInAnotherColour)
{
    CKtCanvas canvas(20, 20);
    Clear(canvas, kWhite);
    canvas.FillRect(2, 3, 10, 10, kRed, kRed, 100);
    EXPECT_EQ(CountColour(canvas, kRed), 11 * 11);
    EXPECT_EQ(canvas.GetSurface()->GetPixel(12, 13), kRed);

    Clear(canvas, kWhite);
    canvas.FillRect(0, 0, 4, 4, kRed, kBlue, 50);
    EXPECT_EQ(canvas.GetSurface()->GetPixel(0, 0), kBlue);  // The outline is opaque.
    EXPECT_EQ(canvas.GetSurface()->GetPixel(4, 2), kBlue);
    EXPECT_EQ(canvas.GetSurface()->GetPixel(2, 2), RGB(255, 127, 127));
}

TEST(Canvas, EveryOperationKeepsToTheClip)
{
    CKtCanvas canvas(20, 20);
    const RECT clip{5, 5, 9, 9};
    auto source = MakeSurface(30, 30, 3, kBlue);
    struct Case {
        const char* name;
        void (*draw)(CKtCanvas&, CSurface*);
    };
    const Case cases[] = {
        {"fill", [](CKtCanvas& c, CSurface*) { c.FillRect(-10, -10, 40, 40, kRed, kBlue, 100); }},
        {"frame", [](CKtCanvas& c, CSurface*) { c.FrameRect(0, 0, 19, 19, kRed); }},
        {"add", [](CKtCanvas& c, CSurface*) { c.AddColor(-50, -50, 100, 100, -255, 0, 0); }},
        {"line", [](CKtCanvas& c, CSurface*) { c.DrawLine(-30, 7, 40, 7, 3, kRed); }},
        {"ellipse", [](CKtCanvas& c, CSurface*) { c.DrawEllipse(-5, -5, 30, 30, kRed); }},
        {"bitmap", [](CKtCanvas& c, CSurface* s) { c.DrawBitmap(-3, -3, 30, 30, s, 0, 0, 0xFFFFFFFF, 100, 1); }},
        {"text", [](CKtCanvas& c, CSurface*) { c.DrawTextDefaultFont(u"Wwwwww Wwwwwwww", nullptr, 0, 0, 100, 0, 100); }},
        {"text below", [](CKtCanvas& c, CSurface*) {
             const RECT rect{-4, 8, 60, 80};
             c.DrawTextDefaultFont(u"WWWW WWWW", &rect, 0, 0, 100, kBlue, 100);
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Clear(canvas, kWhite);
        canvas.SetClipRect(&clip);
        row.draw(canvas, source.get());
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                if (x < 5 || x > 9 || y < 5 || y > 9) {
                    ASSERT_EQ(canvas.GetSurface()->GetPixel(x, y), kWhite) << x << "," << y;
                }
            }
        }
    }
    // A clip reaching outside the surface is cut to it.
    const RECT wide{-100, -100, 100, 100};
    canvas.SetClipRect(&wide);
    EXPECT_EQ(canvas.GetClipRect().left, 0);
    EXPECT_EQ(canvas.GetClipRect().right, 19);
}

TEST(Canvas, DrawBitmapCopiesOrBlendsAroundTheKey)
{
    auto source = MakeSurface(2, 1, 3, RGB(200, 100, 0));
    source->SetPixel(1, 0, RGB(0, 252, 0));
    CKtCanvas canvas(2, 1);
    Clear(canvas, RGB(100, 0, 0));
    canvas.DrawBitmap(0, 0, 2, 1, source.get(), 0, 0, 0xFFFFFFFF, 100, 0);
    EXPECT_EQ(canvas.GetSurface()->GetPixel(1, 0), RGB(0, 252, 0));

    Clear(canvas, RGB(100, 0, 0));
    canvas.DrawBitmap(0, 0, 2, 1, source.get(), 0, 0, 0x00FC00, 50, 0);
    EXPECT_EQ(canvas.GetSurface()->GetPixel(0, 0), RGB(150, 50, 0));
    EXPECT_EQ(canvas.GetSurface()->GetPixel(1, 0), RGB(100, 0, 0));
    EXPECT_EQ(source->GetColorKey(), 0xFF000000u);  // Restored.
    EXPECT_EQ(source->GetAlpha(), 100);
}

TEST(Canvas, DrawMaskedCopiesValuesUnchangedAndStaysInsideItsMask)
{
    auto mask = MakeSurface(4, 4, 3, 0);
    mask->SetPixel(3, 3, kWhite);
    mask->SetPixel(1, 2, kWhite);
    auto source = MakeSurface(4, 4, 3, RGB(208, 252, 160));
    CKtCanvas canvas(4, 4);
    Clear(canvas, 0);
    canvas.DrawMasked(0, 0, 4, 4, source.get(), 0, 0, mask.get(), kWhite);  // One wider than the mask.
    EXPECT_EQ(canvas.GetSurface()->GetPixel(3, 3), RGB(208, 252, 160));
    EXPECT_EQ(canvas.GetSurface()->GetPixel(1, 2), RGB(208, 252, 160));
    EXPECT_EQ(CountColour(canvas, RGB(208, 252, 160)), 2);
}

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kSeparator = 0x00FC00;
constexpr COLORREF kGlyph = RGB(0, 0, 0);

// A strip font: "a" to "e" 3 pixels wide, the blank 2 wide, 4 rows high; glyphs solid black.
class CTinyFont {
public:
    CTinyFont()
    {
        const char* cells = "abcde ";
        m_picture = MakeSurface(5 * 3 + 2 + 5, 4, 3, kKey);
        int x = 0;
        for (int i = 0; cells[i] != 0; ++i) {
            const int width = cells[i] == ' ' ? 2 : 3;
            for (int column = 0; column < width; ++column)
                for (int row = cells[i] == ' ' ? 4 : 1; row < 4; ++row)
                    m_picture->SetPixel(x + column, row, kGlyph);
            x += width;
            if (cells[i + 1] != 0)
                m_picture->SetPixel(x++, 0, kSeparator);
        }
        m_font = std::make_unique<CKtStripFont>(m_picture.get(), cells, kSeparator, kKey);
    }
    CKtStripFont* Font() { return m_font.get(); }

private:
    std::unique_ptr<CSurface> m_picture;
    std::unique_ptr<CKtStripFont> m_font;
};

// The columns of a row of the canvas that hold glyph pixels.
std::set<int> InkedColumns(const CKtCanvas& canvas, int row)
{
    std::set<int> columns;
    for (int x = 0; x < canvas.GetWidth(); ++x)
        if (canvas.GetSurface()->GetPixel(x, row) == kGlyph)
            columns.insert(x);
    return columns;
}

}  // namespace

TEST(CanvasWrappedText, WrapsWordsOntoLinesAndBreaksLongWords)
{
    CTinyFont tiny;
    CKtCanvas canvas(20, 12);
    // Words "ab" (6 wide) plus a blank (2): two words need 14 columns of 15.
    Clear(canvas, kWhite);
    const RECT rect{0, 0, 15, 12};
    canvas.DrawTextWrapped(u"ab cd ea", &rect, 16, tiny.Font(), 100, 0xFFFFFF);
    EXPECT_EQ(InkedColumns(canvas, 2).size(), 12u);  // Two words of two glyphs on line 1.
    EXPECT_EQ(InkedColumns(canvas, 6), (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(InkedColumns(canvas, 10).empty());
    EXPECT_EQ(canvas.GetSurface()->GetPixel(14, 0), kWhite);  // No background: untouched.

    Clear(canvas, kWhite);
    const RECT narrow{0, 0, 10, 12};
    canvas.DrawTextWrapped(u"abcde", &narrow, 16, tiny.Font(), 100, 0xFFFFFF);
    EXPECT_EQ(InkedColumns(canvas, 2), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(InkedColumns(canvas, 6), (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST(CanvasWrappedText, TellsTheOverflowObserverOfTextThatDoesNotFit)
{
    CTinyFont tiny;
    CKtCanvas canvas(20, 12);
    struct Case {
        const char16_t* text;
        RECT box;
        bool fits;
    };
    const Case cases[] = {
        {u"ab cd ea", {0, 0, 15, 12}, true},   // Two lines, each whole.
        {u"ab cd ea", {0, 0, 15, 4}, false},   // The second line has no room.
        {u"abcde", {0, 0, 10, 12}, false},     // A word broken across lines.
    };
    std::vector<KtTextOverflow> told;
    SetTextOverflowObserver([&told](const KtTextOverflow& overflow) { told.push_back(overflow); });
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
        told.clear();
        canvas.DrawTextWrapped(row.text, &row.box, 16, tiny.Font(), 100, 0xFFFFFF);
        EXPECT_EQ(told.size(), row.fits ? 0u : 1u);
    }
    SetTextOverflowObserver(nullptr);
}

TEST(CanvasWrappedText, BackgroundAndDegenerateAreas)
{
    CTinyFont tiny;
    CKtCanvas canvas(20, 12);
    Clear(canvas, kWhite);
    const RECT rect{2, 2, 12, 10};
    canvas.DrawTextWrapped(u"", &rect, 1, tiny.Font(), 100, kBlue);
    EXPECT_EQ(CountColour(canvas, kBlue), 10 * 8);  // Right and bottom edges are not part of it.

    const RECT degenerate[] = {{5, 5, 5, 10}, {5, 5, 10, 5}, {5, 5, 2, 10}, {5, 5, 10, -3}};
    for (const RECT& area : degenerate) {
        Clear(canvas, kWhite);
        canvas.DrawTextWrapped(u"abc", &area, 16, tiny.Font(), 100, kBlue);
        EXPECT_EQ(CountColour(canvas, kWhite), 20 * 12);
    }
    // A font whose picture has no rows draws nothing.
    auto empty = MakeSurface(4, 0, 3, 0);
    CKtStripFont flat(empty.get(), "a", kSeparator, kKey);
    Clear(canvas, kWhite);
    canvas.DrawTextWrapped(u"aaa", &rect, 16, &flat, 100, kBlue);
    EXPECT_EQ(CountColour(canvas, kWhite), 20 * 12);
}

TEST(CanvasWrappedText, AlignsLinesByFormat)
{
    CTinyFont tiny;
    struct Case {
        UINT format;
        int firstInkColumn;
        int inkRow;  // A row of the glyphs' solid part.
    };
    // Area 20 x 12, line height 4, one line "ab" 6 wide (+2 blank advance recorded only with room).
    const Case cases[] = {
        {16, 0, 2},
        {1, 7, 2},    // (20 - 6) / 2.
        {2, 14, 2},
        {32, 0, 2},
        {40, 0, 10},  // At the bottom edge.
        {8, 0, 10},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.format);
        CKtCanvas canvas(20, 12);
        Clear(canvas, kWhite);
        const RECT rect{0, 0, 20, 12};
        canvas.DrawTextWrapped(u"ab", &rect, row.format, tiny.Font(), 100, 0xFFFFFF);
        const auto columns = InkedColumns(canvas, row.inkRow);
        ASSERT_FALSE(columns.empty());
        EXPECT_EQ(*columns.begin(), row.firstInkColumn);
    }
}

namespace {

// The rows of a picture (pixels row by row) that hold glyph pixels.
std::set<int> InkedRows(const std::vector<COLORREF>& pixels, int width)
{
    std::set<int> rows;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] == kGlyph)
            rows.insert(static_cast<int>(i) / width);
    return rows;
}

}  // namespace

// "abc" and a blank fill 11 of the 12 columns, so the next word wraps. A line break at the start
// of that word falls where the wrap already broke the line: it adds no empty line, and every
// format lays the text out as if the break were a blank (an empty line would end the centred
// formats there and lose the second line).
TEST(CanvasWrappedText, ALineBreakWhereTheTextWrapsAnywayAddsNoEmptyLine)
{
    CTinyFont tiny;
    const RECT rect{0, 0, 12, 12};
    auto draw = [&](const char16_t* text, UINT format) {
        CKtCanvas canvas(12, 12);
        Clear(canvas, kWhite);
        canvas.DrawTextWrapped(text, &rect, format, tiny.Font(), 100, 0xFFFFFF);
        return Pixels(*canvas.GetSurface());
    };
    for (UINT format : {16u, 1u, 2u, 5u, 6u, 9u}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(draw(u"abc \nde", format), draw(u"abc de", format));
    }
    // Centred both ways: the two lines of 4 stand together, the 4 spare rows half above, half below.
    EXPECT_EQ(InkedRows(draw(u"abc \nde", 5), 12), (std::set<int>{3, 4, 5, 7, 8, 9}));

    // Where the line has room, the break still starts a new line.
    EXPECT_EQ(InkedRows(draw(u"a \nb", 16), 12), (std::set<int>{1, 2, 3, 5, 6, 7}));
}
