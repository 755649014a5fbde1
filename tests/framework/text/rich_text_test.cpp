/*
 * Checks the linked list under the rich text, then the text's editing, copying and measuring, and
 * finally its drawing on a small canvas. Expected texts are written as strings in which # stands
 * for a picture. The drawing tests mostly use solid red pictures, because their exact columns and
 * rows can be computed, while glyph tests rely on counts and inequalities that do not depend on
 * the font's shapes. Surfaces stay owned by the test and must outlive the texts that point to
 * them.
 */
#include "framework/text/rich_text.h"

#include "framework/canvas/canvas.h"
#include "framework/lists/list.h"
#include "framework/render/surface.h"
#include "framework/text/text_element.h"
#include "tests/framework/support/rich_text_shape.h"
#include "tests/framework/support/test_surfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const CKtFontDesc kFont(u"Arial", 12, 0, 400, 0, 0);
constexpr COLORREF kBlack = 0x000000;
// COLORREF keeps red in the low byte.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kPaper = 0xC0C0C0;

CKtRichText TextOf(const char16_t* characters)
{
    CKtRichText text;
    text.AppendText(characters, kBlack, kFont);
    return text;
}

// Walks the list forward after the inserts and backward after the removals, so a link broken in
// either direction shows up.
TEST(KtList, KeepsBothEndsLinkedThroughInsertsAndRemovals)
{
    CKtList<int> list;
    auto middle = list.AddTail(2);
    list.AddHead(1);
    auto last = list.InsertAfter(middle, 3);
    EXPECT_EQ(list.GetTailPosition(), last);
    list.InsertAfter(nullptr, 0);  // No position: a new head, the rest stays linked.
    std::vector<int> forward;
    for (auto p = list.GetHeadPosition(); p != nullptr; p = list.GetNext(p))
        forward.push_back(list.GetAt(p));
    EXPECT_EQ(forward, (std::vector<int>{0, 1, 2, 3}));

    list.RemoveAt(list.GetTailPosition());
    list.RemoveAt(list.GetHeadPosition());
    std::vector<int> backward;
    for (auto p = list.GetTailPosition(); p != nullptr; p = list.GetPrev(p))
        backward.push_back(list.GetAt(p));
    EXPECT_EQ(backward, (std::vector<int>{2, 1}));
    EXPECT_EQ(list.GetCount(), 2);

    // The target already holds an element, so the assignment has to drop the 9 first. Emptying the
    // source afterwards shows that the copy has nodes of its own.
    CKtList<int> copy;
    copy.AddTail(9);
    copy = list;
    list.RemoveAll();
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetAt(copy.GetHeadPosition()), 1);
}

TEST(RichText, GlyphsOfOneColourAndFontShareOneCountedStyle)
{
    CKtRichText text;
    text.AppendText(u"ab", kBlack, kFont);
    text.AppendText(u"cd", kBlack, kFont);
    EXPECT_EQ(text.GetCount(), 4);
    EXPECT_EQ(text.GetStyleCount(), 1);
    EXPECT_EQ(text.GetStyleUseCount(kFont, kBlack), 4);

    // Three of the four glyphs go, leaving one use. Removing the last one has to drop the style
    // entry itself, not leave it at zero uses.
    text.Remove(0, 3);
    EXPECT_EQ(text.GetStyleUseCount(kFont, kBlack), 1);
    text.Remove(0, 1);
    EXPECT_EQ(text.GetStyleCount(), 0);

    // Restyling moves the glyph's use from one entry to the other and drops the empty one.
    text.AppendText(u"xy", kBlack, kFont);
    text.SetGlyphStyle(text.GetHeadPosition(), kRed, kFont);
    EXPECT_EQ(text.GetStyleUseCount(kFont, kBlack), 1);
    EXPECT_EQ(text.GetStyleUseCount(kFont, kRed), 1);
    // This was the last black glyph, so the black entry goes and red holds both uses.
    text.SetGlyphStyle(text.GetTailPosition(), kRed, kFont);
    EXPECT_EQ(text.GetStyleCount(), 1);
    EXPECT_EQ(text.GetStyleUseCount(kFont, kRed), 2);
    // Here the old and new style are the same entry, so giving up one use and taking another must
    // balance out at 2.
    text.SetGlyphStyle(text.GetTailPosition(), kRed, kFont);  // Same style again: nothing is lost.
    EXPECT_EQ(text.GetStyleUseCount(kFont, kRed), 2);
}

// An insert index names the element to insert after: index 2 in abcd puts x behind c, and index 0
// puts text behind a, so only PrependText can place text in front. An index past the end appends.
// Remove takes a start and a count, cuts the count at the end of the text, and does nothing when
// the start lies outside.
TEST(RichText, InsertsAfterTheIndexedElementAndRemovesFromIt)
{
    struct Case {
        const char* name;
        const char16_t* start;
        void (*edit)(CKtRichText&);
        const char16_t* expected;
    };
    const Case kCases[] = {
        {"insert char 2", u"abcd", [](CKtRichText& t) { t.InsertChar(2, u'x', kBlack, kFont); }, u"abcxd"},
        {"insert text 0", u"abcd", [](CKtRichText& t) { t.InsertText(0, u"xy", kBlack, kFont); }, u"axybcd"},
        {"insert past the end appends", u"abcd", [](CKtRichText& t) { t.InsertChar(10, u'x', kBlack, kFont); }, u"abcdx"},
        {"insert into empty", u"", [](CKtRichText& t) { t.InsertText(3, u"xy", kBlack, kFont); }, u"xy"},
        {"prepend keeps order", u"cd", [](CKtRichText& t) { t.PrependText(u"ab", kBlack, kFont); }, u"abcd"},
        {"remove 1,10", u"abcd", [](CKtRichText& t) { t.Remove(1, 10); }, u"a"},
        {"remove 7,1", u"abcd", [](CKtRichText& t) { t.Remove(7, 1); }, u"abcd"},
        {"remove 1,2", u"abcd", [](CKtRichText& t) { t.Remove(1, 2); }, u"ad"},
        {"insert picture 1", u"abcd",
         [](CKtRichText& t) { t.InsertPicture(1, nullptr, 0xFFFFFFFF, 100, 0, 0, 0, 0); }, u"ab#cd"},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        CKtRichText text = TextOf(row.start);
        row.edit(text);
        EXPECT_EQ(RichTextShape(text), row.expected);
        // The list stays linked both ways.
        std::u16string backward;
        // Characters are put in front while walking from the tail, so an intact chain of back
        // links spells the expected string again.
        for (auto p = text.GetTailPosition(); p != nullptr; p = text.GetPrev(p))
            backward.insert(backward.begin(), text.GetKind(p) == CKtRichText::KIND_GLYPH ? text.GetChar(p) : u'#');
        EXPECT_EQ(backward, row.expected);
    }
}

TEST(RichText, CopiesOwnTheirElementsAndStyles)
{
    auto picture = MakeSurface(4, 4, 3, kRed);
    auto source = std::make_unique<CKtRichText>();
    source->AppendText(u"hello", kBlack, kFont);
    source->AppendPicture(picture.get(), 0xFFFFFFFF, 100, 1, 2, 3, 4);
    CKtRichText copy(*source);
    CKtRichText left = source->Left(2);
    // The count of 10 is cut at the end: elements 3 to 5 of hello# are l, o and the picture.
    CKtRichText mid = source->Mid(3, 10);
    CKtRichText assigned;
    // The red text checks that assignment also discards the old style: one style must remain, not
    // two.
    assigned.AppendText(u"old", kRed, kFont);
    assigned = *source;
    // The source is emptied and destroyed before any check, so a copy that still leaned on its
    // elements or styles would fail below.
    source->RemoveAll();
    source.reset();

    EXPECT_EQ(RichTextShape(copy), u"hello#");
    EXPECT_EQ(RichTextShape(left), u"he");
    EXPECT_EQ(RichTextShape(mid), u"lo#");
    EXPECT_EQ(RichTextShape(assigned), u"hello#");
    EXPECT_EQ(assigned.GetStyleCount(), 1);
    int width = 0;
    int height = 0;
    mid.Measure(2, 1, &width, &height);  // The picture keeps its margins in the copy.
    EXPECT_EQ(width, 4 + 1 + 2);
    EXPECT_EQ(height, 4 + 3 + 4);
    // Copies hold the same surface pointer; the picture's pixels are not duplicated.
    EXPECT_EQ(mid.GetPicture(mid.GetTailPosition()), picture.get());
}

TEST(RichText, MeasuresASliceOfStoredSizes)
{
    CKtRichText text = TextOf(u"iiWW");
    // The -1 makes sure that measuring an empty slice really writes 0 and does not leave the
    // variable alone.
    int narrow = 0, wide = 0, all = 0, height = 0, none = -1;
    text.Measure(0, 2, &narrow, &height);
    // Either output may be null when the caller has no use for it.
    text.Measure(2, 2, &wide, nullptr);
    text.Measure(0, 4, &all, nullptr);
    EXPECT_GT(height, 1);
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(all, narrow + wide);
    text.Measure(1, 0, &none, nullptr);
    EXPECT_EQ(none, 0);
}

class RichTextDrawing : public ::testing::Test {
protected:
    RichTextDrawing() : m_canvas(120, 60) { Clear(); }
    // FillRect takes inclusive corners, so 119 and 59 cover the whole 120 by 60 canvas.
    void Clear() { m_canvas.FillRect(0, 0, 119, 59, kPaper, kPaper, 100); }
    COLORREF At(int x, int y) const { return m_canvas.GetSurface()->GetPixel(x, y); }
    // The columns in row y that hold the colour.
    std::vector<int> Columns(int y, COLORREF colour) const
    {
        std::vector<int> columns;
        for (int x = 0; x < 120; ++x)
            if (At(x, y) == colour) columns.push_back(x);
        return columns;
    }

    CKtCanvas m_canvas;
};

TEST_F(RichTextDrawing, PlacesThePicturesByTheAlignmentFlags)
{
    auto picture = MakeSurface(10, 10, 3, kRed);
    CKtRichText text;
    text.AppendPicture(picture.get(), 0xFFFFFFFF, 100, 0, 0, 0, 0);
    text.AppendPicture(picture.get(), 0xFFFFFFFF, 100, 0, 0, 0, 0);
    // The edges are inclusive: 100 columns and 40 rows, for a slice of two pictures that is 20
    // wide and 10 high.
    const RECT rect{0, 0, 99, 39};
    struct Case {
        const char* name;
        UINT flags;
        int left;  // Of the 20-pixel slice.
        int top;
    };
    // Right alignment starts at 99 - 20 - 1 = 78, so column 97 is the last one painted. Centring
    // starts at 39 and wins when both flags are set. Bottom gives rows 30 to 39. Vertical centring
    // puts the baseline at (39 + 0 + 10 + 1) / 2 = 25, so the pictures cover rows 16 to 25. Flags
    // 9 add bit 1 to that case without moving anything.
    const Case kCases[] = {
        {"left, top", 0, 0, 0},
        {"right", 2, 99 - 20 - 1, 0},
        {"centre", 4, 49 - 10, 0},
        {"right then centre", 6, 49 - 10, 0},
        {"bottom", 32, 0, 39 - 9},
        {"vertical centre", 8, 0, (39 + 0 + 10 + 1) / 2 - 9},
        {"chat list's flags", 9, 0, (39 + 0 + 10 + 1) / 2 - 9},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        Clear();
        EXPECT_EQ(text.Draw(&m_canvas, 0, 2, &rect, row.flags), 1);
        // Comparing the full list of red columns also catches a gap between the two pictures and
        // any stray red beside them.
        std::vector<int> expected;
        for (int x = row.left; x < row.left + 20; ++x)
            expected.push_back(x);
        EXPECT_EQ(Columns(row.top, kRed), expected);
        // The pictures are ten rows high: top + 9 is the last red row, and the rows just outside
        // must still be paper.
        EXPECT_EQ(At(row.left, row.top + 9), kRed);
        EXPECT_EQ(At(row.left, row.top + 10), kPaper);
        if (row.top > 0) {
            EXPECT_EQ(At(row.left, row.top - 1), kPaper);
        }
    }
}

TEST_F(RichTextDrawing, LeavesOutElementsReachingTheRightEdge)
{
    auto picture = MakeSurface(10, 10, 3, kRed);
    CKtRichText text;
    for (int i = 0; i < 3; ++i)
        text.AppendPicture(picture.get(), 0xFFFFFFFF, 100, 0, 0, 0, 0);
    // The slice needs 30 columns and the rectangle has 22, from 5 to 26, so the start stays at the
    // left edge whatever the horizontal flags say.
    const RECT rect{5, 0, 26, 20};  // Narrower than the slice: flags 2 and 4 do nothing.
    for (UINT flags : {0u, 2u, 4u}) {
        SCOPED_TRACE(flags);
        Clear();
        text.Draw(&m_canvas, 0, 3, &rect, flags);
        std::vector<int> expected;  // 5..14 and 15..24 end left of 25; the third would reach 34.
        for (int x = 5; x < 25; ++x)
            expected.push_back(x);
        EXPECT_EQ(Columns(0, kRed), expected);
    }
    Clear();
    // An empty slice still returns 1 but paints nothing; rows 0 and 9 are the first and last a
    // picture would cover.
    EXPECT_EQ(text.Draw(&m_canvas, 0, 0, &rect, 0), 1);
    EXPECT_TRUE(Columns(0, kRed).empty());
    EXPECT_TRUE(Columns(9, kRed).empty());
}

TEST_F(RichTextDrawing, MarginsWidenTheLineAndThePictureStandsOnTheBaseline)
{
    auto tall = MakeSurface(6, 20, 3, kRed);
    CKtRichText text;
    // The first two margins add to the width, 6 + 1 + 2 = 9, and the last two to the height, 20 +
    // 2 + 3 = 25.
    text.AppendPicture(tall.get(), 0xFFFFFFFF, 100, 1, 2, 2, 3);
    int width = 0;
    int height = 0;
    text.Measure(0, 1, &width, &height);
    EXPECT_EQ(width, 9);
    EXPECT_EQ(height, 25);
    const RECT rect{10, 5, 100, 55};
    text.Draw(&m_canvas, 0, 1, &rect, 0);
    // Baseline = top + 25 - 1 = 29: the picture covers rows 10..29 at x 10..15.
    EXPECT_EQ(At(10, 29), kRed);
    EXPECT_EQ(At(15, 10), kRed);
    EXPECT_EQ(At(10, 30), kPaper);
    EXPECT_EQ(At(10, 9), kPaper);
    EXPECT_EQ(At(16, 20), kPaper);
}

TEST_F(RichTextDrawing, WhiteGlyphsShowOnADarkBackground)
{
    m_canvas.FillRect(0, 0, 119, 59, kBlack, kBlack, 100);
    CKtRichText text;
    text.AppendText(u"WW", 0xFFFFFF, kFont);
    const RECT rect{0, 0, 119, 40};
    text.Draw(&m_canvas, 0, 2, &rect, 0);
    int white = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            white += At(x, y) == 0xFFFFFFu ? 1 : 0;
    // A low threshold is enough, as the number of pure white pixels depends on the font; blended
    // edge pixels are not counted.
    EXPECT_GT(white, 10);
}

TEST_F(RichTextDrawing, GlyphsDrawInTheirOwnColours)
{
    CKtRichText text;
    text.AppendText(u"WW", kBlack, kFont);
    text.AppendText(u"WW", kRed, kFont);
    int blackWidth = 0;
    // The width of the first two glyphs is the border: pure black must stay left of it and pure
    // red must start at it or beyond. Other shades are ignored.
    text.Measure(0, 2, &blackWidth, nullptr);
    const RECT rect{0, 0, 119, 40};
    text.Draw(&m_canvas, 0, 4, &rect, 0);
    int black = 0;
    int red = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            if (At(x, y) == kBlack) {
                ++black;
                EXPECT_LT(x, blackWidth);
            } else if (At(x, y) == kRed) {
                ++red;
                EXPECT_GE(x, blackWidth);
            }
        }
    }
    // Without these two counts the position checks would pass on an empty canvas.
    EXPECT_GT(black, 0);
    EXPECT_GT(red, 0);
}

}  // namespace
