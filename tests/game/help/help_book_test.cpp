#include "game/help/help_book.h"

#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "game/help/markup_reader.h"
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::u16string kFirstPage =
    u"<page><header X=\"10\" Y=\"30\" Width=\"200\" Height=\"16\"><font FaceName=\"Arial\" Height=\"14\" "
    u"Weight=\"FW_BOLD\">Title </font> </header><body X=\"20\" Y=\"50\" Width=\"120\" Height=\"100\">";

// The first row holding anything but the body background, or -1.
int FirstDrawnRow(const CKtCanvas& picture)
{
    const CSurface* surface = picture.GetSurface();
    for (int y = 0; y < surface->GetHeight(); ++y) {
        for (int x = 0; x < surface->GetWidth(); ++x) {
            if (surface->GetPixel(x, y) != CHelpBook::kBodyBackground) return y;
        }
    }
    return -1;
}

// The first column holding anything but the body background, or -1.
int FirstDrawnColumn(const CKtCanvas& picture)
{
    const CSurface* surface = picture.GetSurface();
    for (int x = 0; x < surface->GetWidth(); ++x) {
        for (int y = 0; y < surface->GetHeight(); ++y) {
            if (surface->GetPixel(x, y) != CHelpBook::kBodyBackground) return x;
        }
    }
    return -1;
}

const CHelpPage& ParseOnePage(CHelpBook& book, const std::u16string& body)
{
    const std::u16string text = kFirstPage + body + u" </body></page>";
    book.Parse(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(book.PageCount(), 1);
    return *book.Page(0);
}

TEST(HelpBook, HeaderTakesTextAndFontButNotThePicture)
{
    CHelpBook book(nullptr);
    // A body holding only an unknown element: a container, so its area is read.
    const CHelpPage& page = ParseOnePage(book, u"<x/>");
    EXPECT_EQ(page.headerText, u"Title ");
    EXPECT_NE(page.headerFont, nullptr);
    EXPECT_EQ(page.headerRect.left, 10);
    EXPECT_EQ(page.headerRect.bottom, 45);
    EXPECT_EQ(page.bodyRect.right, 139);
    EXPECT_EQ(page.bodyPicture, nullptr);
    EXPECT_EQ(book.FontDescription().lfWeight, FW_BOLD);
}

TEST(HelpBook, MissingAreaValuesTakeThePreviousPages)
{
    // The second page's header lacks its height; its body gives none at all.
    const std::u16string text = kFirstPage +
                                u"<font>a </font></body></page><page><header X=\"1\" Y=\"2\" Width=\"3\">"
                                u"<font>Two </font></header><body><font>b </font></body></page>";
    CHelpBook book(nullptr);
    book.Parse(text.data(), static_cast<int>(text.size()));
    ASSERT_EQ(book.PageCount(), 2);
    const CHelpPage& first = *book.Page(0);
    const CHelpPage& second = *book.Page(1);
    EXPECT_EQ(second.headerRect.left, first.headerRect.left);
    EXPECT_EQ(second.headerRect.bottom, first.headerRect.bottom);
    EXPECT_EQ(second.bodyRect.top, first.bodyRect.top);
    EXPECT_EQ(second.bodyRect.right, first.bodyRect.right);
    EXPECT_EQ(second.headerText, u"Two ");
    // Each page owns its own header font.
    EXPECT_NE(second.headerFont, first.headerFont);
}

TEST(HelpBook, BodyTextWrapsIntoTheBodyWidth)
{
    CHelpBook oneLine(nullptr);
    const CHelpPage& shortPage = ParseOnePage(oneLine, u"<font FaceName=\"Arial\" Height=\"12\">One line </font>");
    CHelpBook manyLines(nullptr);
    const CHelpPage& longPage = ParseOnePage(
        manyLines, u"<font FaceName=\"Arial\" Height=\"12\">These words will never fit on one line of a body that is "
                   u"only one hundred and twenty pixels wide </font>");
    ASSERT_NE(shortPage.bodyPicture, nullptr);
    ASSERT_NE(longPage.bodyPicture, nullptr);
    EXPECT_EQ(shortPage.bodyPicture->GetWidth(), 120);
    EXPECT_GE(longPage.bodyPicture->GetHeight(), 4 * shortPage.bodyPicture->GetHeight());
    EXPECT_EQ(FirstDrawnRow(*shortPage.bodyPicture), FirstDrawnRow(*longPage.bodyPicture));
    EXPECT_GE(longPage.lineHeight, CHelpPage::kMinimumLineHeight);
}

TEST(HelpBook, LeadingSpaceMarkIndentsAndEmptyFontAddsALine)
{
    CHelpBook plain(nullptr);
    const CHelpPage& plainPage = ParseOnePage(plain, u"<font FaceName=\"Arial\" Height=\"12\">-&spItem </font>");
    CHelpBook indented(nullptr);
    const CHelpPage& indentedPage =
        ParseOnePage(indented, u"<font FaceName=\"Arial\" Height=\"12\">&sp-&spItem </font><font></font>");
    ASSERT_NE(plainPage.bodyPicture, nullptr);
    ASSERT_NE(indentedPage.bodyPicture, nullptr);
    EXPECT_GT(FirstDrawnColumn(*indentedPage.bodyPicture), FirstDrawnColumn(*plainPage.bodyPicture));
    EXPECT_GT(indentedPage.bodyPicture->GetHeight(), plainPage.bodyPicture->GetHeight());
}

TEST(HelpBook, TextWithoutTrailingBlankDropsItsLastWord)
{
    CHelpBook closed(nullptr);
    const CHelpPage& closedPage = ParseOnePage(closed, u"<font FaceName=\"Arial\" Height=\"12\">Word </font>");
    CHelpBook open(nullptr);
    const CHelpPage& openPage = ParseOnePage(open, u"<font FaceName=\"Arial\" Height=\"12\">Word Lost</font>");
    ASSERT_NE(closedPage.bodyPicture, nullptr);
    ASSERT_NE(openPage.bodyPicture, nullptr);
    const CSurface* a = closedPage.bodyPicture->GetSurface();
    const CSurface* b = openPage.bodyPicture->GetSurface();
    ASSERT_EQ(a->GetHeight(), b->GetHeight());
    for (int y = 0; y < a->GetHeight(); ++y) {
        for (int x = 0; x < a->GetWidth(); ++x)
            ASSERT_EQ(a->GetPixel(x, y), b->GetPixel(x, y)) << x << "," << y;
    }
}

TEST(HelpBook, PicturesTakeWholeLinesAndSitCentredInThem)
{
    CKtSkinData avatars;
    ASSERT_TRUE(avatars.Load(nullptr, 105));
    struct SCase {
        const char* name;
        int height;
        int growth;  // Rows added: whole lines of 14 plus one, the page then made whole lines.
        int top;     // First drawn row.
    };
    const SCase kCases[] = {{"avatar00", 28, 42, 0}, {"avatar00L", 50, 70, 3}};
    for (const SCase& row : kCases) {
        SCOPED_TRACE(row.name);
        CHelpBook book(&avatars);
        const std::u16string src(row.name, row.name + std::char_traits<char>::length(row.name));
        const CHelpPage& page = ParseOnePage(book, u"<img Src=\"" + src + u"\"/>");
        ASSERT_NE(page.bodyPicture, nullptr);
        EXPECT_EQ(page.bodyPicture->GetHeight(), row.growth);
        EXPECT_EQ(FirstDrawnRow(*page.bodyPicture), row.top);
    }
    // A picture the skin lacks takes no room.
    CHelpBook book(&avatars);
    EXPECT_EQ(ParseOnePage(book, u"<img Src=\"noSuchPicture\"/>").bodyPicture, nullptr);
}

// Collects the picture names of "img" elements.
class CImageNames : public IMarkupVisitor {
public:
    void OnContainer(const CMarkupReader&) override {}
    void OnLeaf(const CMarkupReader& element) override
    {
        if (element.GetName() == u"img") m_names.push_back(CMarkupReader::GetAttribute(element.GetAttributes(), u"Src"));
    }
    std::vector<std::u16string> m_names;
};

TEST(HelpBook, ShippedHelpTextMakesCompletePages)
{
    CKtSkinData skin;
    ASSERT_TRUE(skin.Load(nullptr, 102));
    CHelpBook book(&skin);
    ASSERT_TRUE(book.LoadHelp());
    ASSERT_GE(book.PageCount(), 5);
    for (int i = 0; i < book.PageCount(); ++i) {
        SCOPED_TRACE(i);
        const CHelpPage& page = *book.Page(i);
        EXPECT_FALSE(page.headerText.empty());
        EXPECT_NE(page.headerFont, nullptr);
        ASSERT_NE(page.bodyPicture, nullptr);
        EXPECT_EQ(page.bodyPicture->GetWidth(), page.bodyRect.right - page.bodyRect.left + 1);
        EXPECT_GE(page.bodyRect.left, 12);  // Clear of the left frame.
        EXPECT_LT(page.bodyRect.right, 290);  // Clear of the scroll arrows.
        EXPECT_LT(page.bodyRect.bottom, 214); // Clear of the page arrows.
        EXPECT_LT(page.headerRect.bottom, page.bodyRect.top);
    }

    // Every illustration the text asks for is in the main skin.
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(kHelpTextResourceId), u"TEXT");
    ASSERT_NE(resource, nullptr);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource)));
    const DWORD size = SizeofResource(nullptr, resource);
    ASSERT_GE(size, 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    CImageNames images;
    WalkMarkup(text.data(), static_cast<int>(text.size()), images);
    EXPECT_FALSE(images.m_names.empty());
    for (const std::u16string& name : images.m_names) {
        const std::string narrow(name.begin(), name.end());
        EXPECT_NE(skin.GetBitmap(narrow), nullptr) << narrow;
    }
}

}  // namespace

namespace {

// The text of every leaf of the shipped help, in order.
class CHelpTexts : public IMarkupVisitor {
public:
    void OnContainer(const CMarkupReader&) override {}
    void OnLeaf(const CMarkupReader& element) override { m_text += element.GetContent(); }
    std::u16string m_text;
};

}  // namespace

TEST(HelpBook, ShippedHelpTellsHowAShotIsMade)
{
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(kHelpTextResourceId), u"TEXT");
    ASSERT_NE(resource, nullptr);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource)));
    const DWORD size = SizeofResource(nullptr, resource);
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    CHelpTexts texts;
    WalkMarkup(text.data(), static_cast<int>(text.size()), texts);
    // The shot goes off with GO after the power bar is set, not when the pen leaves the bar.
    EXPECT_NE(texts.m_text.find(u"power bar"), std::u16string::npos);
    EXPECT_NE(texts.m_text.find(u"touch GO to shoot"), std::u16string::npos);
    EXPECT_EQ(texts.m_text.find(u"let go to shoot"), std::u16string::npos);
}

// A paragraph's last line is drawn in a full line's rectangle: the descenders of a bold heading
// standing alone reach the same rows as those of a line followed by another.
TEST(HelpBook, LastLineKeepsItsDescenders)
{
    auto lowestInkRow = [](const CKtCanvas& picture) {
        const CSurface* surface = picture.GetSurface();
        for (int y = surface->GetHeight() - 1; y >= 0; --y)
            for (int x = 0; x < surface->GetWidth(); ++x)
                if (surface->GetPixel(x, y) != CHelpBook::kBodyBackground) return y;
        return -1;
    };
    CHelpBook alone(nullptr);
    const CHelpPage& heading = ParseOnePage(alone, u"<font FaceName=\"Arial\" Height=\"12\" Weight=\"FW_BOLD\">gp </font>");
    ASSERT_NE(heading.bodyPicture, nullptr);
    CHelpBook followed(nullptr);
    const CHelpPage& twoLines = ParseOnePage(
        followed, u"<font FaceName=\"Arial\" Height=\"12\" Weight=\"FW_BOLD\">gp gp gp gp gp gp gp gp gp gp gp gp gp gp gp gp gp gp gp gp gp gp gp </font>");
    ASSERT_NE(twoLines.bodyPicture, nullptr);
    ASSERT_GT(twoLines.lineHeight, 0);
    // The first line of the longer text is a full line; the heading alone must reach as low.
    int firstLineLowest = -1;
    const CSurface* surface = twoLines.bodyPicture->GetSurface();
    for (int y = 0; y < twoLines.lineHeight; ++y)
        for (int x = 0; x < surface->GetWidth(); ++x)
            if (surface->GetPixel(x, y) != CHelpBook::kBodyBackground) firstLineLowest = y;
    EXPECT_EQ(lowestInkRow(*heading.bodyPicture), firstLineLowest);
}

namespace {

// The runs of rows holding nothing but the body background that are at least `rows` high: those
// between drawn rows and the one under the last drawn row.
int BlankRunsOfAtLeast(const CKtCanvas& picture, int rows)
{
    const CSurface* surface = picture.GetSurface();
    int runs = 0;
    int blank = 0;
    bool drawnAbove = false;
    for (int y = 0; y < surface->GetHeight(); ++y) {
        bool drawn = false;
        for (int x = 0; x < surface->GetWidth() && !drawn; ++x)
            drawn = surface->GetPixel(x, y) != CHelpBook::kBodyBackground;
        if (!drawn) {
            ++blank;
            continue;
        }
        if (drawnAbove && blank >= rows) ++runs;
        drawnAbove = true;
        blank = 0;
    }
    return runs + (drawnAbove && blank >= rows ? 1 : 0);
}

// The empty "font" elements (the help's blank lines) of each page, in page order.
class CBlankLines : public IMarkupVisitor {
public:
    void OnContainer(const CMarkupReader& element) override
    {
        if (element.GetName() == u"page") m_perPage.push_back(0);
    }
    void OnLeaf(const CMarkupReader& element) override
    {
        if (element.GetName() == u"font" && element.GetContent().empty() && !m_perPage.empty()) ++m_perPage.back();
    }
    std::vector<int> m_perPage;
};

}  // namespace

// A text takes as many lines in the body as it draws, however its "&sp" marks make its words
// wider or narrower than they read: a bullet whose marks, read as they stand, would not fit a
// line grows the body by no empty line after it. The sweep of lengths reaches that case.
TEST(HelpBook, ABodyTextTakesTheLinesItDrawsAndNoMore)
{
    for (int words = 1; words <= 30; ++words) {
        SCOPED_TRACE(words);
        std::u16string text = u"<font FaceName=\"Arial\" Height=\"12\">&sp-&sp";
        for (int i = 0; i < words; ++i)
            text += u"ab ";
        CHelpBook book(nullptr);
        const CHelpPage& page = ParseOnePage(book, text + u"</font>");
        ASSERT_NE(page.bodyPicture, nullptr);
        EXPECT_EQ(BlankRunsOfAtLeast(*page.bodyPicture, page.lineHeight), 0);
    }
}

// Every page of the shipped help shows a blank line where its text asks for one, and nowhere else.
TEST(HelpBook, ShippedPagesHaveBlankLinesOnlyWhereTheTextAsksForThem)
{
    CKtSkinData skin;
    ASSERT_TRUE(skin.Load(nullptr, 102));
    CHelpBook book(&skin);
    ASSERT_TRUE(book.LoadHelp());
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(kHelpTextResourceId), u"TEXT");
    ASSERT_NE(resource, nullptr);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource)));
    const DWORD size = SizeofResource(nullptr, resource);
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    CBlankLines blankLines;
    WalkMarkup(text.data(), static_cast<int>(text.size()), blankLines);
    ASSERT_EQ(static_cast<int>(blankLines.m_perPage.size()), book.PageCount());
    for (int i = 0; i < book.PageCount(); ++i) {
        SCOPED_TRACE(std::string(book.Page(i)->headerText.begin(), book.Page(i)->headerText.end()));
        const CHelpPage& page = *book.Page(i);
        ASSERT_NE(page.bodyPicture, nullptr);
        EXPECT_EQ(BlankRunsOfAtLeast(*page.bodyPicture, page.lineHeight), blankLines.m_perPage[static_cast<std::size_t>(i)]);
    }
}
