/*
 * Turns the marked-up help text into pages whose bodies are drawn once, into pictures. LoadHelp
 * decodes the resource and Parse walks it: containers open pages and set the mode and area, leaves
 * select a font and add text or an image. Body content is stacked downwards, each piece first
 * measured, then given room by GrowBody, then drawn from the old bottom edge. Element order
 * matters, since width, font and line height are read at the moment a piece is added. Once the
 * walk is over, Parse pads the bodies to whole lines.
 */
#include "game/help/help_book.h"

#include "framework/fonts/measure_text_gdi.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "game/help/markup_reader.h"
#include "platform/resources.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

constexpr COLORREF kNoColorKey = 0xFFFFFFFF;
// Longest skin item name an "img" may ask for.
constexpr std::size_t kImageNameMax = 1023;

bool IsSeparator(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The words of a text: runs of non-separators, each taken only when a separator follows it (a run
// at the very end of the text is not a word; the help ends its texts with white space).
std::vector<std::u16string> SplitWords(const char16_t* text, int length)
{
    std::vector<std::u16string> words;
    int start = -1;
    for (int i = 0; i < length; ++i) {
        if (!IsSeparator(text[i])) {
            if (start < 0) start = i;
            continue;
        }
        // Several separators in a row add no empty words, because start is back at -1 after the
        // first.
        if (start >= 0) words.emplace_back(text + start, text + i);
        start = -1;
    }
    return words;
}

// "&sp" stands for a blank that does not separate words (the bullet lists' indent).
std::u16string ExpandBlanks(const std::u16string& word)
{
    std::u16string expanded;
    expanded.reserve(word.size());
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Near the end of the word compare sees fewer than three characters and simply does not
        // match. The extra step of 2 and the loop's own step skip the whole mark, so "a&spb"
        // becomes "a b".
        if (word.compare(i, 3, u"&sp") == 0) {
            expanded.push_back(u' ');
            i += 2;
        } else {
            expanded.push_back(word[i]);
        }
    }
    return expanded;
}

// The words of a text as the body lays them out, each with its "&sp" marks turned into blanks.
// Measuring reads the same words, so a text's room in the body is exactly the lines it draws.
std::vector<std::u16string> LaidOutWords(const char16_t* text, int length)
{
    std::vector<std::u16string> words = SplitWords(text, length);
    // Expanded only after the split, otherwise the new blanks would separate words and the indent
    // would be lost.
    for (std::u16string& word : words)
        word = ExpandBlanks(word);
    return words;
}

// Answers 0 and leaves the weight untouched for a name not in the table, so SelectFont keeps the
// weight of the font before. The match is exact, including case.
BYTE WeightOf(const std::u16string& text, LONG* weight)
{
    struct SWeight {
        const char16_t* name;
        LONG value;
    };
    static const SWeight kWeights[] = {{u"FW_BOLD", 700}, {u"FW_NORMAL", 400}, {u"FW_THIN", 100}, {u"FW_HEAVY", 900}};
    for (const SWeight& entry : kWeights) {
        if (text == entry.name) {
            *weight = entry.value;
            return 1;
        }
    }
    return 0;
}

// Characters outside ASCII become '?', and a name longer than the limit is cut.
std::string NarrowName(const std::u16string& name)
{
    std::string narrow;
    for (std::size_t i = 0; i < name.size() && i < kImageNameMax; ++i)
        narrow.push_back(name[i] < 0x80 ? static_cast<char>(name[i]) : '?');
    return narrow;
}

}  // namespace

// Only an empty value is refused, and it leaves the number as it was; callers use this to keep a
// former value. Anything else succeeds with the digits found after blanks and one sign: " -12px"
// gives -12, and a text without digits gives 0.
bool ReadHelpNumber(const std::u16string& value, int* number)
{
    if (value.empty()) return false;
    std::size_t i = 0;
    while (i < value.size() && (value[i] == u' ' || value[i] == u'\t')) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+')) negative = value[i++] == u'-';
    long long result = 0;
    // Held at INT_MAX after each digit, so a long run of digits can overflow neither the sum nor
    // the final cast.
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i)
        result = std::min<long long>(result * 10 + (value[i] - u'0'), INT_MAX);
    *number = static_cast<int>(negative ? -result : result);
    return true;
}

CHelpBook::CHelpBook(CKtSkinData* skin) : m_skin(skin)
{
    // The starting values for fonts. SelectFont changes this description in place, so a number or
    // weight an element leaves out carries over from the font before.
    m_fontDesc.lfHeight = 11;
    m_fontDesc.lfWeight = FW_NORMAL;
    m_fontDesc.lfCharSet = DEFAULT_CHARSET;
}

CHelpBook::~CHelpBook()
{
    // A font taken by a page as its header font is still referred to there and is not deleted
    // here.
    if (m_currentFont != nullptr && !m_currentFontKept) DeleteObject(m_currentFont);
}

bool CHelpBook::LoadHelp()
{
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(kHelpTextResourceId), u"TEXT");
    if (resource == nullptr) return false;
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource)));
    const DWORD size = SizeofResource(nullptr, resource);
    if (bytes == nullptr) return false;
    // The resource's bytes carry no alignment promise: read the UTF-16LE units byte by byte.
    std::u16string text(size / 2, u'\0');
    // Low byte first: the bytes 0x41, 0x04 make 0x0441. An odd last byte is dropped by the halved
    // size.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    Parse(text.data(), static_cast<int>(text.size()));
    return true;
}

void CHelpBook::Parse(const char16_t* text, int length)
{
    WalkMarkup(text, length, *this);
    // Scrolling goes a line at a time: a body of whole lines ends its last step on a line's top
    // instead of a few rows into the line above.
    for (const auto& page : m_pages) {
        // At least 1, as it is a divisor below.
        const int unit = std::max(1, page->lineHeight);
        const int height = page->bodyPicture ? page->bodyPicture->GetHeight() : 0;
        // With lines of 12 rows a body of 40 grows by 8 to 48. The outer remainder turns a full 12
        // into 0, so a body already in whole lines, or a page without one, is left alone.
        GrowBody(page.get(), (unit - height % unit) % unit);
    }
}

const CHelpPage* CHelpBook::Page(int index) const
{
    if (index < 0 || index >= PageCount()) return nullptr;
    return m_pages[static_cast<std::size_t>(index)].get();
}

void CHelpBook::SetHeaderRect(int x, int y, int width, int height)
{
    if (CHelpPage* page = Building()) page->headerRect = RECT{x, y, x + width - 1, y + height - 1};
}

void CHelpBook::SetBodyRect(int x, int y, int width, int height)
{
    // Right and bottom are the last column and row inside the area: x 10 and width 100 give right
    // 109. BodyWidth adds the one back.
    if (CHelpPage* page = Building()) page->bodyRect = RECT{x, y, x + width - 1, y + height - 1};
}

void CHelpBook::SelectFont(const std::u16string& face, const std::u16string& height, const std::u16string& width,
                           const std::u16string& weight, const std::u16string& italic,
                           const std::u16string& underline, const std::u16string& strikeOut)
{
    const std::size_t faceLength = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    // Cleared first, so that a shorter name leaves no tail of the old one and the cut name stays
    // terminated. Unlike the numbers, an empty face is not carried over.
    std::fill(std::begin(m_fontDesc.lfFaceName), std::end(m_fontDesc.lfFaceName), u'\0');
    std::copy_n(face.begin(), faceLength, m_fontDesc.lfFaceName);
    int number = 0;
    if (ReadHelpNumber(height, &number)) m_fontDesc.lfHeight = number;
    if (ReadHelpNumber(width, &number)) m_fontDesc.lfWidth = number;
    WeightOf(weight, &m_fontDesc.lfWeight);
    if (ReadHelpNumber(italic, &number)) m_fontDesc.lfItalic = static_cast<BYTE>(number);
    if (ReadHelpNumber(underline, &number)) m_fontDesc.lfUnderline = static_cast<BYTE>(number);
    if (ReadHelpNumber(strikeOut, &number)) m_fontDesc.lfStrikeOut = static_cast<BYTE>(number);

    // The old font must go before its handle is overwritten, unless a page has taken it.
    if (m_currentFont != nullptr && !m_currentFontKept) DeleteObject(m_currentFont);
    m_currentFont = CreateFontIndirectW(&m_fontDesc);
    m_currentFontKept = false;
}

void CHelpBook::AddText(const std::u16string& text)
{
    CHelpPage* page = Building();
    if (page == nullptr) return;
    if (m_mode == EMode::Header) {
        // A second header text on one page replaces the first, and its font with it.
        if (page->headerFont != nullptr && page->headerFont != m_currentFont) DeleteObject(page->headerFont);
        page->headerFont = m_currentFont;
        // From here the page holds the handle; without this mark the next SelectFont would delete
        // a font the page still needs.
        m_currentFontKept = m_currentFont != nullptr;
        page->headerText = text;
        return;
    }

    const int bodyWidth = BodyWidth();
    int blankWidth = 0;
    int blankHeight = 0;
    MeasureWord(u" ", &blankWidth, &blankHeight);
    // The room is made before drawing, and y is the old height, where this text starts. A text
    // without words still takes the height of one blank line.
    int y = GrowBody(page, MeasureText(text.data(), static_cast<int>(text.size())));
    if (!page->bodyPicture) return;
    CKtCanvas& canvas = *page->bodyPicture;

    std::u16string line;
    int lineWidth = 0;
    int height = 0;
    for (const std::u16string& word : LaidOutWords(text.data(), static_cast<int>(text.size()))) {
        int wordWidth = 0;
        MeasureWord(word, &wordWidth, &height);
        // Must break lines by the same rule as MeasureText, or the room made above would not match
        // the lines drawn.
        if (lineWidth + wordWidth < bodyWidth) {
            line.append(word).push_back(u' ');
            lineWidth += wordWidth + blankWidth;
        } else {
            RECT rect{0, y, bodyWidth - 1, y + height};
            canvas.DrawText(line.c_str(), &rect, 0, m_currentFont, kBodyTextColor, 100, kBodyBackground, 0);
            y += height;
            // The word that did not fit opens the next line.
            line.assign(word).push_back(u' ');
            lineWidth = wordWidth + blankWidth;
        }
        // The tallest line so far is the page's unit for image blocks and for the padding in
        // Parse.
        page->lineHeight = std::max(page->lineHeight, height);
    }
    // The last line gets the same rectangle as every other line: one row shorter cut off its
    // descenders.
    if (!line.empty() && y + height <= canvas.GetHeight()) {
        RECT rect{0, y, bodyWidth - 1, y + height};
        canvas.DrawText(line.c_str(), &rect, 0, m_currentFont, kBodyTextColor, 100, kBodyBackground, 0);
    }
}

void CHelpBook::AddImage(const std::u16string& name)
{
    CHelpPage* page = Building();
    if (page == nullptr || m_mode != EMode::Body || m_skin == nullptr) return;
    CSurface* picture = m_skin->GetBitmap(NarrowName(name));
    // A picture the skin lacks takes no room at all.
    if (picture == nullptr) return;
    const int width = picture->GetWidth();
    const int height = picture->GetHeight();
    const int unit = std::max(1, page->lineHeight);
    // The height rounded up to whole lines: 50 rows with a unit of 12 give 4 * 12 + 12 = 60, and
    // the picture sits 5 rows below the block's top.
    const int block = (height / unit) * unit + (height % unit != 0 ? unit : 0);
    const int top = GrowBody(page, block + 1);
    if (!page->bodyPicture) return;
    page->bodyPicture->DrawBitmap((BodyWidth() - width) / 2, top + (block - height) / 2, width, height, picture, 0, 0,
                                  kNoColorKey, 100, 0);
}

// Lays the words out without drawing and gives the height in pixels. In a body 100 wide, three
// words of 40 with blanks of 4 reach 40, 84 and 128, so the third wraps and the result is two
// lines.
int CHelpBook::MeasureText(const char16_t* text, int length) const
{
    int blankWidth = 0;
    int blankHeight = 0;
    MeasureWord(u" ", &blankWidth, &blankHeight);
    if (text == nullptr || length < 1) return blankHeight;
    const int bodyWidth = BodyWidth();
    int x = 0;
    int y = 0;
    int lastHeight = -1;
    for (const std::u16string& word : LaidOutWords(text, length)) {
        int wordWidth = 0;
        MeasureWord(word, &wordWidth, &lastHeight);
        x += wordWidth;
        if (x >= bodyWidth) {
            y += lastHeight;
            x = wordWidth;
        }
        x += blankWidth;
    }
    // y counts only the finished lines, so the last one is added here.
    return lastHeight < 0 ? blankHeight : y + lastHeight;
}

// The mode lasts until the next header or body; a new page does not reset it. Other names are
// ignored.
void CHelpBook::OnContainer(const CMarkupReader& element)
{
    const std::u16string name = element.GetName();
    if (name == u"page") {
        m_pages.push_back(std::make_unique<CHelpPage>());
    } else if (name == u"header") {
        m_mode = EMode::Header;
        SetArea(element.GetAttributes(), true);
    } else if (name == u"body") {
        m_mode = EMode::Body;
        SetArea(element.GetAttributes(), false);
    }
}

void CHelpBook::OnLeaf(const CMarkupReader& element)
{
    const std::u16string name = element.GetName();
    const std::u16string attributes = element.GetAttributes();
    auto attribute = [&attributes](const char16_t* key) { return CMarkupReader::GetAttribute(attributes, key); };
    if (name == u"font") {
        // The font comes first, because AddText both measures and draws with the current one.
        SelectFont(attribute(u"FaceName"), attribute(u"Height"), attribute(u"Width"), attribute(u"Weight"),
                   attribute(u"Italic"), attribute(u"Underline"), attribute(u"StrikeOut"));
        AddText(element.GetContent());
    } else if (name == u"img" && m_mode == EMode::Body) {
        AddImage(attribute(u"Src"));
    }
}

void CHelpBook::SetArea(const std::u16string& attributes, bool header)
{
    CHelpPage* page = Building();
    if (page == nullptr) return;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // All or nothing: if one value is missing, the others are not used either.
    const bool complete = ReadHelpNumber(CMarkupReader::GetAttribute(attributes, u"X"), &x) &&
                          ReadHelpNumber(CMarkupReader::GetAttribute(attributes, u"Y"), &y) &&
                          ReadHelpNumber(CMarkupReader::GetAttribute(attributes, u"Width"), &width) &&
                          ReadHelpNumber(CMarkupReader::GetAttribute(attributes, u"Height"), &height);
    if (complete) {
        if (header)
            SetHeaderRect(x, y, width, height);
        else
            SetBodyRect(x, y, width, height);
        return;
    }
    // Without all four values the page keeps the previous page's area (the first page keeps zero).
    if (m_pages.size() < 2) return;
    // The newest page is already in the list, so the one before it is second from the end. Its
    // area may itself be inherited, which carries an area on over several pages.
    const CHelpPage& previous = *m_pages[m_pages.size() - 2];
    if (header)
        page->headerRect = previous.headerRect;
    else
        page->bodyRect = previous.bodyRect;
}

int CHelpBook::BodyWidth() const
{
    if (m_pages.empty()) return 1;
    const RECT& rect = m_pages.back()->bodyRect;
    // At least 1, so that a page without an area still gives a usable picture width.
    return std::max<int>(1, rect.right - rect.left + 1);
}

// A failed measurement counts as zero size, so callers never work with unset values.
void CHelpBook::MeasureWord(const std::u16string& word, int* width, int* height) const
{
    if (!MeasureTextGdi(m_currentFont, word.c_str(), static_cast<int>(word.size()), width, height)) {
        *width = 0;
        *height = 0;
    }
}

// Adds rows at the bottom by drawing the old picture onto a taller one, and returns the old
// height, where new content begins. When nothing is to be added or the new picture cannot be
// created, the page keeps what it had, possibly no picture at all, so callers check for one before
// drawing.
int CHelpBook::GrowBody(CHelpPage* page, int extra)
{
    const int oldHeight = page->bodyPicture ? page->bodyPicture->GetHeight() : 0;
    if (extra <= 0) return oldHeight;
    const int width = BodyWidth();
    auto grown = std::make_unique<CKtCanvas>();
    if (!grown->Create(width, oldHeight + extra)) return oldHeight;
    grown->FillRect(0, 0, width - 1, oldHeight + extra - 1, kBodyBackground, kBodyBackground, 100);
    if (page->bodyPicture)
        grown->DrawBitmap(0, 0, width, oldHeight, page->bodyPicture->GetSurface(), 0, 0, kBodyBackground, 100, 0);
    // Replaces the old picture only after its content was copied, as the assignment frees it.
    page->bodyPicture = std::move(grown);
    return oldHeight;
}
