#include "platform/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kPaper = RGB(255, 255, 255);

HFONT MakeFont(const char16_t* face, LONG height, LONG width = 0, LONG weight = FW_NORMAL)
{
    LOGFONTW logFont;
    std::u16string name(face);
    for (std::size_t i = 0; i < name.size() && i + 1 < LF_FACESIZE; ++i)
        logFont.lfFaceName[i] = name[i];
    logFont.lfHeight = height;
    logFont.lfWidth = width;
    logFont.lfWeight = weight;
    logFont.lfCharSet = DEFAULT_CHARSET;
    return CreateFontIndirectW(&logFont);
}

// A memory context with a white 24-bit picture selected, and the given font.
class CTextTarget {
public:
    CTextTarget(int width, int height, HFONT font) : m_width(width), m_height(height)
    {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // Top-down, to read rows simply.
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        for (std::size_t i = 0; i < m_bitmap->bits.size(); ++i)
            m_bits[i] = 0xFF;
        SelectObject(m_dc, m_bitmap);
        if (font != nullptr)
            SelectObject(m_dc, font);
        SetTextColor(m_dc, kInk);
        SetBkColor(m_dc, kPaper);
    }
    ~CTextTarget()
    {
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    HDC Dc() const { return m_dc; }
    COLORREF Pixel(int x, int y) const
    {
        const BYTE* p = m_bits + y * m_bitmap->pitch + x * 3;
        return RGB(p[2], p[1], p[0]);
    }
    // Rows and columns holding ink.
    RECT InkBox() const
    {
        RECT box{m_width, m_height, -1, -1};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (Pixel(x, y) == kInk) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x);
                    box.bottom = std::max<LONG>(box.bottom, y);
                }
        return box;
    }

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    BYTE* m_bits = nullptr;
};

SIZE Extent(HDC dc, const char16_t* text)
{
    SIZE size;
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text, static_cast<int>(std::u16string(text).size()), &size));
    return size;
}

}  // namespace

TEST(SystemText, ArialHeightIsTheCellHeightAndWidthScales)
{
    HFONT cell16 = MakeFont(u"Arial", 16);
    HFONT em16 = MakeFont(u"Arial", -16);
    HFONT wide = MakeFont(u"Arial", 16, 14);
    HDC dc = GetDC(nullptr);
    SelectObject(dc, cell16);
    const SIZE normal = Extent(dc, u"Kuvo billiards");
    TEXTMETRICW metrics;
    ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
    EXPECT_EQ(normal.cy, 16);
    EXPECT_EQ(metrics.tmHeight, 16);
    SelectObject(dc, em16);
    EXPECT_EQ(Extent(dc, u"x").cy, 18);  // An em of 16 pixels has an 18-pixel cell.
    SelectObject(dc, wide);
    ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
    EXPECT_EQ(metrics.tmAveCharWidth, 14);
    EXPECT_GT(Extent(dc, u"Kuvo billiards").cx, normal.cx * 3 / 2);
    ReleaseDC(nullptr, dc);
    DeleteObject(cell16);
    DeleteObject(em16);
    DeleteObject(wide);
}

// A string measures character by character as its prefixes do: each extent is the width of the
// string up to that character, the last one the whole string's, and the fit counts the characters
// whose extents stay within the limit.
TEST(SystemText, ExtentsAreTheWidthsOfTheStringsPrefixes)
{
    for (const char16_t* face : {u"Arial", u"Tahoma", u""}) {
        SCOPED_TRACE(std::string(face, face + std::u16string(face).size()));
        HFONT font = MakeFont(face, 13);
        HDC dc = GetDC(nullptr);
        SelectObject(dc, font);
        const std::u16string text = u"AVATAR To, Wave 8-ball!";
        const int whole = Extent(dc, text.c_str()).cx;
        int fit = -1;
        int extents[64];
        SIZE size;
        ASSERT_TRUE(GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), whole / 2, &fit, extents, &size));
        EXPECT_EQ(size.cx, whole);
        for (std::size_t i = 0; i < text.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(extents[i], Extent(dc, text.substr(0, i + 1).c_str()).cx);
            EXPECT_EQ(extents[i] <= whole / 2, static_cast<int>(i) < fit);
        }
        EXPECT_GT(fit, 0);
        EXPECT_LT(fit, static_cast<int>(text.size()));
        ReleaseDC(nullptr, dc);
        DeleteObject(font);
    }
}

TEST(SystemText, DrawsOnlyTheTwoColours)
{
    HFONT font = MakeFont(u"Arial", 20, 0, FW_BOLD);
    CTextTarget target(120, 30, font);
    RECT rect{0, 0, 120, 30};
    SetBkColor(target.Dc(), RGB(200, 100, 50));
    SetTextColor(target.Dc(), RGB(1, 2, 3));
    DrawTextW(target.Dc(), u"Gg Wave & 9", -1, &rect, DT_NOPREFIX);
    std::set<COLORREF> colours;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            colours.insert(target.Pixel(x, y));
    // Ink, the opaque background behind the line, and the untouched white outside it.
    EXPECT_EQ(colours, (std::set<COLORREF>{RGB(1, 2, 3), RGB(200, 100, 50), kPaper}));
    DeleteObject(font);
}

TEST(SystemText, CentresVerticallyOnlyOnASingleLine)
{
    struct Case {
        UINT format;
        bool lowered;  // Ink starts below the top third.
    };
    const Case cases[] = {
        {DT_VCENTER, false},
        {DT_VCENTER | DT_SINGLELINE, true},
        {DT_BOTTOM, false},
        {DT_BOTTOM | DT_SINGLELINE, true},
        {DT_SINGLELINE, false},
    };
    HFONT font = MakeFont(u"Arial", 12);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.format);
        CTextTarget target(80, 60, font);
        RECT rect{0, 0, 80, 60};
        DrawTextW(target.Dc(), u"Middle", -1, &rect, row.format);
        const RECT ink = target.InkBox();
        ASSERT_GE(ink.right, 0);
        EXPECT_EQ(ink.top > 20, row.lowered);
    }
    CTextTarget centred(100, 20, font);
    RECT rect{0, 0, 100, 20};
    DrawTextW(centred.Dc(), u"Mid", -1, &rect, DT_CENTER | DT_SINGLELINE);
    const RECT ink = centred.InkBox();
    EXPECT_LE(std::abs((ink.left + ink.right) / 2 - 50), 3);
    DeleteObject(font);
}

// A box sized to the font's cell shows every row a character inks: the underscore and the
// descenders included, also where the face is drawn at an em rounded up to whole pixels. (The bar
// reaches below the faces' own descent by design and is left out.)
TEST(SystemText, CharactersInkOnlyInsideTheirCell)
{
    std::u16string printable;
    for (char16_t c = u' '; c < 0x7F; ++c)
        if (c != u'|')
            printable.push_back(c);
    for (const char16_t* face : {u"Arial", u"Tahoma"}) {
        for (LONG height = 8; height <= 40; ++height) {
            for (LONG sign : {1, -1}) {
                SCOPED_TRACE(std::string(face, face + std::u16string(face).size()) + " " + std::to_string(sign * height));
                HFONT font = MakeFont(face, sign * height);
                HDC dc = GetDC(nullptr);
                SelectObject(dc, font);
                const SIZE extent = Extent(dc, printable.c_str());
                ReleaseDC(nullptr, dc);
                const int cell = extent.cy;
                CTextTarget target(extent.cx, 3 * cell, font);
                RECT rect{0, cell, extent.cx, 2 * cell};
                DrawTextW(target.Dc(), printable.c_str(), -1, &rect, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
                const RECT ink = target.InkBox();
                EXPECT_GE(ink.top, cell);
                EXPECT_LT(ink.bottom, 2 * cell);
                DeleteObject(font);
            }
        }
    }
}

TEST(SystemText, PrefixesUnderlineAndDoubleAmpersandsShowOne)
{
    HFONT font = MakeFont(u"Arial", 14);
    HDC dc = GetDC(nullptr);
    SelectObject(dc, font);
    struct Case {
        const char16_t* text;
        UINT format;
        const char16_t* sameWidthAs;
    };
    const Case cases[] = {
        {u"&File", 0, u"File"},
        {u"A&&B", 0, u"A&B"},
        {u"A&&B", DT_NOPREFIX, u"A&&B"},
        {u"&File", DT_NOPREFIX, u"&File"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.format);
        RECT rect{0, 0, 500, 100};
        DrawTextW(dc, row.text, -1, &rect, row.format | DT_CALCRECT | DT_SINGLELINE);
        EXPECT_EQ(rect.right, Extent(dc, row.sameWidthAs).cx);
    }
    ReleaseDC(nullptr, dc);
    // The prefixed character is underlined: ink below the baseline where "File" alone has none.
    CTextTarget plain(60, 20, font);
    CTextTarget prefixed(60, 20, font);
    RECT rect{0, 0, 60, 20};
    DrawTextW(plain.Dc(), u"File", -1, &rect, 0);
    DrawTextW(prefixed.Dc(), u"&File", -1, &rect, 0);
    EXPECT_GT(prefixed.InkBox().bottom, plain.InkBox().bottom);
    DeleteObject(font);
}

TEST(SystemText, BreaksWordsAtBlanksAndKeepsLongWordsWhole)
{
    HFONT font = MakeFont(u"Arial", 12);
    HDC dc = GetDC(nullptr);
    SelectObject(dc, font);
    const int wordWidth = Extent(dc, u"pocket").cx;
    const int bothWidth = Extent(dc, u"pocket pocket").cx;
    struct Case {
        const char16_t* text;
        UINT format;
        int width;
        int lines;
    };
    const Case cases[] = {
        {u"pocket pocket", DT_WORDBREAK, wordWidth + 4, 2},
        {u"pocket pocket", DT_WORDBREAK, bothWidth, 1},  // Exactly as wide as the area: it fits.
        {u"pocket pocket", DT_WORDBREAK, bothWidth - 1, 2},
        {u"pocket pocket", 0, wordWidth + 4, 1},
        {u"pocket\npocket", 0, 500, 2},
        {u"pocket\r\npocket", DT_WORDBREAK, 500, 2},
        {u"pocketpocketpocket", DT_WORDBREAK, wordWidth, 1},  // Clipped, not split.
        {u"pocket\npocket", DT_SINGLELINE, 500, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(::testing::Message() << row.format << " " << row.width);
        RECT rect{0, 0, row.width, 0};
        const int height = DrawTextW(dc, row.text, -1, &rect, row.format | DT_CALCRECT);
        EXPECT_EQ(height, row.lines * 12);
        EXPECT_EQ(rect.bottom, row.lines * 12);
    }
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
}

namespace {

// Arial's metrics, as the font file of the face the system serves for it holds them: each glyph's
// hinted advance at the pixel size, summed over the string.
class CArialMetrics {
public:
    explicit CArialMetrics(bool bold)
    {
        const char* name = bold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf";
        FT_Init_FreeType(&m_library);
        for (const char* folder : {"/usr/share/fonts/truetype/liberation2/", "/usr/share/fonts/truetype/liberation/"})
            if (m_face == nullptr && FT_New_Face(m_library, (std::string(folder) + name).c_str(), 0, &m_face) != 0)
                m_face = nullptr;
    }
    ~CArialMetrics()
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    bool Ok() const { return m_face != nullptr; }

    // Pixels per em horizontally of a font asked for with this cell height and average width.
    int EmPixelsX(int cellHeight, int averageWidth) const
    {
        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
        const double unitsPerEm = m_face->units_per_EM;
        if (averageWidth > 0)
            return static_cast<int>(std::lround(averageWidth * unitsPerEm / os2->xAvgCharWidth));
        return static_cast<int>(std::lround(cellHeight * unitsPerEm / (os2->usWinAscent + os2->usWinDescent)));
    }

    // The string's width at this size: each glyph's advance as the face's hinter gives it at whole
    // pixels per em (what the system's text measure reports for a hinted TrueType face).
    int Width(const std::u16string& text, int emPixelsX, int emPixelsY) const
    {
        FT_Set_Char_Size(m_face, emPixelsX * 64, emPixelsY * 64, 72, 72);
        int width = 0;
        for (char16_t c : text) {
            FT_Load_Char(m_face, c, FT_LOAD_TARGET_MONO);
            width += static_cast<int>((m_face->glyph->advance.x + 32) >> 6);
        }
        return width;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The leftmost column inked in `target` and not in `without`, or -1.
int FirstNewInkColumn(const CTextTarget& target, const CTextTarget* without, int width, int height)
{
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (target.Pixel(x, y) == kInk && (without == nullptr || without->Pixel(x, y) != kInk))
                return x;
    return -1;
}

}  // namespace

// Strings the game shows, in the fonts it shows them in: the measured width stays near Arial's
// metric width (letters move apart only where they would touch, and words close up on their
// blanks), and a glyph drawn after the string lands exactly where the measure puts it.
TEST(SystemText, StringsMeasureNearArialsMetricWidthAndDrawAsMeasured)
{
    struct SCase {
        const char16_t* text;
        int height;
        int width;
        int weight;
    };
    const SCase cases[] = {
        {u"Choose your picture", 12, 0, FW_NORMAL},   {u"Velnor", 13, 0, FW_NORMAL},
        {u"Remove", 11, 0, FW_NORMAL},                {u"Are you sure you want to exit?", 13, 6, FW_NORMAL},
        {u"Using these pages", 11, 0, FW_BOLD},       {u"http://127.0.0.1:8080", 13, 6, FW_NORMAL},
        {u"Currently Online: 12", 13, 5, FW_NORMAL},  {u"Player 2 - Beginner", 10, 4, FW_NORMAL},
        {u"Folder is empty!", 12, 5, FW_BOLD},        {u"All rights reserved.", 11, 5, FW_NORMAL},
        {u"The quick brown fox jumps", 12, 0, FW_NORMAL}, {u"WAVE To, fill 8-ball", 14, 0, FW_BOLD},
    };
    CArialMetrics regular(false);
    CArialMetrics bold(true);
    ASSERT_TRUE(regular.Ok() && bold.Ok());
    for (const SCase& c : cases) {
        const std::u16string text = c.text;
        SCOPED_TRACE(std::string(text.begin(), text.end()) + " at " + std::to_string(c.height) + "/" + std::to_string(c.width));
        const CArialMetrics& metrics = c.weight >= FW_BOLD ? bold : regular;
        const int metric = metrics.Width(text, metrics.EmPixelsX(c.height, c.width), metrics.EmPixelsX(c.height, 0));
        HFONT font = MakeFont(u"Arial", c.height, c.width, c.weight);
        HDC dc = GetDC(nullptr);
        SelectObject(dc, font);
        const int expected = Extent(dc, text.c_str()).cx;
        ReleaseDC(nullptr, dc);
        EXPECT_GE(expected, metric * 9 / 10);
        EXPECT_LE(expected, metric * 5 / 4);

        // The string followed by a bar, against the string alone and the bar alone where the
        // measure of both puts the bar: its advance back from their whole width.
        dc = GetDC(nullptr);
        SelectObject(dc, font);
        const std::u16string withBar = text + u"|";
        const int barPen = Extent(dc, withBar.c_str()).cx - Extent(dc, u"|").cx;
        ReleaseDC(nullptr, dc);
        const int width = expected + 20;
        RECT area{0, 0, width, 30};
        CTextTarget joined(width, 30, font);
        DrawTextW(joined.Dc(), withBar.c_str(), -1, &area, DT_SINGLELINE | DT_NOPREFIX);
        CTextTarget textAlone(width, 30, font);
        DrawTextW(textAlone.Dc(), text.c_str(), -1, &area, DT_SINGLELINE | DT_NOPREFIX);
        CTextTarget barAlone(width, 30, font);
        RECT barArea{barPen, 0, width, 30};
        DrawTextW(barAlone.Dc(), u"|", -1, &barArea, DT_SINGLELINE | DT_NOPREFIX);
        const int barColumn = FirstNewInkColumn(barAlone, nullptr, width, 30);
        ASSERT_GE(barColumn, expected);
        EXPECT_EQ(FirstNewInkColumn(joined, &textAlone, width, 30), barColumn);
        DeleteObject(font);
    }
}

// However small, narrowed or bold the font, every printable character inks something (a full
// stop never vanishes) and no two characters set side by side touch: every pair keeps a clear
// column between their inks ("rn" never reads as "m"), and two words at least three. A character
// measured alone inks only inside its extent, so characters set one by one each a column past the
// extent of the one before (as the rich text sets the chat ticker's bold glyphs) keep a clear
// column too ("Guest1" never reads "Gues(1").
TEST(SystemText, EveryPairOfCharactersKeepsAClearColumnBetweenItsInks)
{
    constexpr int kPen = 10;
    for (LONG height = 8; height <= 16; ++height) {
        for (LONG width : {0, 4, 5, 6}) {
            for (LONG weight : {FW_NORMAL, FW_BOLD}) {
                SCOPED_TRACE(std::to_string(height) + "/" + std::to_string(width) + "/" + std::to_string(weight));
                HFONT font = MakeFont(u"Arial", height, width, weight);
                // Where each character inks, drawn alone with its pen at kPen.
                std::vector<RECT> inks(0x7F);
                for (char16_t c = u'!'; c < 0x7F; ++c) {
                    const char16_t one[] = {c, 0};
                    CTextTarget target(2 * kPen + 3 * height, 2 * height, font);
                    RECT area{kPen, 0, 2 * kPen + 3 * height, 2 * height};
                    DrawTextW(target.Dc(), one, 1, &area, DT_SINGLELINE | DT_NOPREFIX);
                    inks[c] = target.InkBox();
                    ASSERT_GE(inks[c].right, inks[c].left) << "'" << static_cast<char>(c) << "' inks nothing";
                }
                // Where the second character of each pair, or of each pair of words, stands.
                HDC dc = GetDC(nullptr);
                SelectObject(dc, font);
                for (char16_t c = u'!'; c < 0x7F; ++c) {
                    const char16_t one[] = {c, 0};
                    const int extent = Extent(dc, one).cx;
                    if (inks[c].left < kPen || inks[c].right >= kPen + extent)
                        ADD_FAILURE() << "'" << static_cast<char>(c) << "' inks columns " << inks[c].left - kPen << " to "
                                      << inks[c].right - kPen << " outside its extent of " << extent;
                }
                for (char16_t a = u'!'; a < 0x7F; ++a) {
                    for (char16_t b = u'!'; b < 0x7F; ++b) {
                        for (const bool blank : {false, true}) {
                            const char16_t pair[] = {a, u' ', b, 0};
                            const std::u16string text = blank ? std::u16string(pair) : std::u16string{a, b};
                            const int penB = Extent(dc, text.c_str()).cx - Extent(dc, pair + 2).cx;
                            const int clear = (penB + inks[b].left - kPen) - (inks[a].right - kPen) - 1;
                            if (clear < (blank ? 3 : 1))
                                ADD_FAILURE() << "\"" << std::string(text.begin(), text.end()) << "\": " << clear
                                              << " clear columns";
                        }
                    }
                }
                ReleaseDC(nullptr, dc);
                DeleteObject(font);
            }
        }
    }
}

// Fonts are made from the font files as they lie on disk: making and using fonts of several sizes
// and weights takes far less heap than a single font file (Liberation Sans is over 400 KB).
TEST(SystemText, FontsDoNotCopyTheirFilesOntoTheHeap)
{
    const std::size_t before = mallinfo2().uordblks;
    std::vector<HFONT> fonts;
    HDC dc = GetDC(nullptr);
    for (LONG height : {9, 15, 17, 19})
        for (LONG weight : {FW_NORMAL, FW_BOLD}) {
            fonts.push_back(MakeFont(u"Arial", height, 0, weight));
            SelectObject(dc, fonts.back());
            Extent(dc, u"Kuvo 8-ball");
        }
    const std::size_t after = mallinfo2().uordblks;
    EXPECT_LT(after - std::min(after, before), 300u * 1024u);
    ReleaseDC(nullptr, dc);
    for (HFONT font : fonts)
        DeleteObject(font);
}


namespace {

// A character drawn alone, as rows of '#' (ink) and '.' from the top of its cell to the bottom,
// cut to the columns it inks: two characters whose pictures are equal look the same wherever they
// stand.
using CGlyphPicture = std::vector<std::string>;

CGlyphPicture PictureOf(HFONT font, char16_t character, int cellHeight)
{
    const int width = 4 * cellHeight;
    CTextTarget target(width, cellHeight, font);
    RECT area{cellHeight, 0, width, cellHeight};
    const char16_t text[] = {character, 0};
    DrawTextW(target.Dc(), text, 1, &area, DT_SINGLELINE | DT_NOPREFIX);
    const RECT ink = target.InkBox();
    CGlyphPicture picture(static_cast<std::size_t>(cellHeight));
    for (int y = 0; y < cellHeight; ++y)
        for (int x = ink.left; x <= ink.right; ++x)
            picture[static_cast<std::size_t>(y)].push_back(target.Pixel(x, y) == kInk ? '#' : '.');
    return picture;
}

// The rows that hold ink, and whether a row is inked across the character's whole width.
int FirstInkedRow(const CGlyphPicture& picture)
{
    for (std::size_t row = 0; row < picture.size(); ++row)
        if (picture[row].find('#') != std::string::npos) return static_cast<int>(row);
    return -1;
}
int LastInkedRow(const CGlyphPicture& picture)
{
    for (std::size_t row = picture.size(); row-- > 0;)
        if (picture[row].find('#') != std::string::npos) return static_cast<int>(row);
    return -1;
}

std::string Shown(const CGlyphPicture& picture)
{
    std::string shown;
    for (int row = std::max(0, FirstInkedRow(picture)); row <= LastInkedRow(picture); ++row)
        shown += "\n  " + picture[static_cast<std::size_t>(row)];
    return shown;
}

}  // namespace

// The status lines under the table are set in Arial 10 squeezed to an average width of 4 pixels,
// letters three pixels wide. Every lowercase letter and digit there must look unlike every other
// one, and the letters a reader takes for each other when a stroke goes astray keep what tells them
// apart: the "o" is round on both sides (a straight side makes it read as the "a" beside it:
// "Waiting far app. ta jain"), the "e" has its bar and the "c" none, and the "h" rises above the
// "n".
TEST(SystemText, EveryLetterOfTheStatusLinesIsToldFromTheOthers)
{
    constexpr LONG kCell = 10;
    HFONT font = MakeFont(u"Arial", kCell, 4);
    std::map<char16_t, CGlyphPicture> pictures;
    for (const char16_t c : std::u16string(u"abcdefghijklmnopqrstuvwxyz0123456789"))
        pictures[c] = PictureOf(font, c, kCell);
    DeleteObject(font);
    for (auto first = pictures.begin(); first != pictures.end(); ++first)
        for (auto second = std::next(first); second != pictures.end(); ++second)
            EXPECT_NE(first->second, second->second) << "'" << static_cast<char>(first->first) << "' and '"
                                                     << static_cast<char>(second->first) << "' look alike:"
                                                     << Shown(first->second);

    auto mirrored = [](CGlyphPicture picture) {
        for (std::string& row : picture)
            std::reverse(row.begin(), row.end());
        return picture;
    };
    // A bar: a row between the top and the bottom of the letter inked across its whole width.
    auto barred = [](const CGlyphPicture& picture) {
        for (int row = FirstInkedRow(picture) + 1; row < LastInkedRow(picture); ++row)
            if (picture[static_cast<std::size_t>(row)].find('.') == std::string::npos) return true;
        return false;
    };
    struct Case {
        const char* what;
        bool holds;
    };
    const CGlyphPicture& o = pictures[u'o'];
    const CGlyphPicture& a = pictures[u'a'];
    const CGlyphPicture& e = pictures[u'e'];
    const CGlyphPicture& c = pictures[u'c'];
    const Case cases[] = {
        {"the 'o' is round on both sides", mirrored(o) == o},
        {"the 'a' is not: its stem is on the right", mirrored(a) != a},
        {"the 'e' has its bar", barred(e)},
        {"the 'c' has none", !barred(c)},
        {"the 'h' rises above the 'n'", FirstInkedRow(pictures[u'h']) < FirstInkedRow(pictures[u'n'])},
        {"the 'n' stands on the baseline as the 'h' does", LastInkedRow(pictures[u'h']) == LastInkedRow(pictures[u'n'])},
    };
    for (const Case& row : cases)
        EXPECT_TRUE(row.holds) << row.what << "; o, a, e, c:" << Shown(o) << Shown(a) << Shown(e) << Shown(c);
}
