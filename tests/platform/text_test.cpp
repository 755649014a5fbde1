#include "platform/text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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

TEST(SystemText, StringWidthIsTheSumOfItsCharacters)
{
    for (const char16_t* face : {u"Arial", u"Tahoma", u""}) {
        SCOPED_TRACE(std::string(face, face + std::u16string(face).size()));
        HFONT font = MakeFont(face, 13);
        HDC dc = GetDC(nullptr);
        SelectObject(dc, font);
        const std::u16string text = u"AVATAR To, Wave 8-ball!";
        int sum = 0;
        for (char16_t c : text) {
            const char16_t one[2] = {c, 0};
            sum += Extent(dc, one).cx;
        }
        EXPECT_GT(sum, 0);
        EXPECT_EQ(Extent(dc, text.c_str()).cx, sum);
        int fit = -1;
        int extents[64];
        SIZE size;
        ASSERT_TRUE(GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), sum / 2, &fit, extents, &size));
        EXPECT_EQ(extents[text.size() - 1], sum);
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
    struct Case {
        const char16_t* text;
        UINT format;
        int width;
        int lines;
    };
    const Case cases[] = {
        {u"pocket pocket", DT_WORDBREAK, wordWidth + 4, 2},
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
