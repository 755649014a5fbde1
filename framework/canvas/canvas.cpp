/*
 * Draws onto an in-memory surface through a clip rectangle. The shape and bitmap calls cut their
 * target with Clip and hand the rest to the surface, while lines and system-font text pass the
 * clip along with their full geometry. The clip's edges are inclusive and are kept within the
 * canvas when set. Wrapped bitmap-font text takes a longer path: the text is split into words,
 * laid out left-aligned on one work surface, moved line by line to a second one as the format
 * asks, and that one is drawn like any other bitmap.
 */
#include "framework/canvas/canvas.h"

#include "framework/fonts/bitmap_font.h"
#include "framework/render/surface.h"
#include "framework/render/text_overflow.h"
#include "platform/text.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace {

// As a background for wrapped text, white stands for none: the box is filled with the font's
// colour key, which the final draw leaves out.
constexpr COLORREF kNoBackground = 0xFFFFFF;

// Red is the lowest byte: 0x112233 splits into red 0x33, green 0x22 and blue 0x11.
int Red(COLORREF colour) { return colour & 0xFF; }
int Green(COLORREF colour) { return (colour >> 8) & 0xFF; }
int Blue(COLORREF colour) { return (colour >> 16) & 0xFF; }

}  // namespace

CKtCanvas::CKtCanvas(int width, int height)
{
    Create(width, height);
}

CKtCanvas::~CKtCanvas()
{
    delete m_surface;
}

bool CKtCanvas::Create(int width, int height)
{
    delete m_surface;
    m_surface = new CSurface(nullptr, CSurface::KIND_MEMORY, width, height, 3, 1);
    m_surface->AllocPixels();
    // Must follow the new surface, because the full clip is computed from its size.
    ResetClip();
    return m_surface->GetPixels() != nullptr;
}

int CKtCanvas::SetClipRect(const RECT* rect)
{
    if (rect == nullptr)
        return 0;
    // Replaces the old clip rather than narrowing it. On a 320 by 240 canvas {-5, 10, 400, 50}
    // becomes {0, 10, 319, 50}. A rectangle wholly outside ends up with its edges crossed, and
    // Clip then rejects everything.
    m_clip = *rect;
    m_clip.left = std::max<LONG>(m_clip.left, 0);
    m_clip.top = std::max<LONG>(m_clip.top, 0);
    m_clip.right = std::min<LONG>(m_clip.right, GetWidth() - 1);
    m_clip.bottom = std::min<LONG>(m_clip.bottom, GetHeight() - 1);
    return 1;
}

int CKtCanvas::ResetClip()
{
    // Without a surface the size is 0 and the edges become -1, an empty clip.
    m_clip = RECT{0, 0, GetWidth() - 1, GetHeight() - 1};
    return 1;
}

int CKtCanvas::GetWidth() const
{
    return m_surface != nullptr ? m_surface->GetWidth() : 0;
}

int CKtCanvas::GetHeight() const
{
    return m_surface != nullptr ? m_surface->GetHeight() : 0;
}

// Cuts the rectangle in place, even when the answer is false. Equal edges still hold one pixel.
// True also means that there is a surface, so callers use m_surface without testing it again.
bool CKtCanvas::Clip(RECT& rect) const
{
    rect.left = std::max(rect.left, m_clip.left);
    rect.top = std::max(rect.top, m_clip.top);
    rect.right = std::min(rect.right, m_clip.right);
    rect.bottom = std::min(rect.bottom, m_clip.bottom);
    return m_surface != nullptr && rect.left <= rect.right && rect.top <= rect.bottom;
}

void CKtCanvas::AddColor(int x, int y, int w, int h, int deltaRed, int deltaGreen, int deltaBlue)
{
    RECT target{x, y, x + w, y + h};
    if (!Clip(target))
        return;
    m_surface->AddColorRect(target.left, target.top, target.right, target.bottom, deltaRed, deltaGreen, deltaBlue);
}

void CKtCanvas::AddColorRect(const RECT* rect, int deltaRed, int deltaGreen, int deltaBlue)
{
    if (rect == nullptr)
        return;
    // AddColor adds the size back to the corner, so the rectangle's own edges return: 10 to 30
    // goes in as width 20 and comes out as 30.
    AddColor(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, deltaRed, deltaGreen, deltaBlue);
}

BYTE* CKtCanvas::DrawBitmap(int x, int y, int w, int h, CSurface* source, int sourceX, int sourceY, COLORREF colorKey,
                            int alpha, int angle)
{
    if (source == nullptr)
        return nullptr;
    // The edges are inclusive: 10 pixels from x = 5 end at 14.
    RECT target{x, y, x + w - 1, y + h - 1};
    if (!Clip(target))
        return nullptr;
    // What the clip cuts off at the left or top is skipped in the source too: x = -5 with a clip
    // starting at 0 begins 5 columns further into the source.
    sourceX += target.left - x;
    sourceY += target.top - y;
    if (source->GetWidth() < target.right - target.left)
        target.right = target.left + source->GetWidth() - 1;
    if (source->GetHeight() < target.bottom - target.top)
        target.bottom = target.top + source->GetHeight() - 1;
    // Key and alpha are state of the source surface, not arguments of the copy, so the old values
    // are kept and put back after drawing.
    const COLORREF oldKey = source->SetColorKey(colorKey);
    const int oldAlpha = source->SetAlpha(alpha);
    BYTE* result;
    // A colour has 24 bits, so any larger key can match no pixel and means that there is none.
    const bool noKey = colorKey > 0xFFFFFF;
    // 100 is full opacity and takes the plain copy; other values go through the alpha operation.
    if (alpha == 100)
        result = noKey ? m_surface->Blt(target.left, target.top, target.right, target.bottom, source, sourceX, sourceY, angle)
                       : m_surface->BltKeyed(target.left, target.top, target.right, target.bottom, source, sourceX, sourceY, angle);
    else if (noKey)
        result = m_surface->BltRop(target.left, target.top, target.right, target.bottom, source, sourceX, sourceY,
                                   KT_ROP_ALPHA, angle);
    else
        result = m_surface->BltRopKeyed(target.left, target.top, target.right, target.bottom, source, KT_ROP_ALPHA,
                                        sourceX, sourceY, 0, 0, 0);
    source->SetColorKey(oldKey);
    source->SetAlpha(oldAlpha);
    return result;
}

void CKtCanvas::DrawMasked(int x, int y, int w, int h, CSurface* source, int sourceX, int sourceY, CSurface* mask,
                           COLORREF maskColor)
{
    if (source == nullptr || mask == nullptr || source->GetRows() == nullptr || mask->GetRows() == nullptr)
        return;
    RECT target{x, y, x + w, y + h};
    const int movedX = std::max<LONG>(m_clip.left - target.left, 0);
    const int movedY = std::max<LONG>(m_clip.top - target.top, 0);
    if (!Clip(target))
        return;
    if (source->GetWidth() < target.right - target.left)
        target.right = target.left + source->GetWidth() - 1;
    if (source->GetHeight() < target.bottom - target.top)
        target.bottom = target.top + source->GetHeight() - 1;
    // Mask and source are addressed in canvas coordinates; pixels either lacks are skipped.
    for (int column = target.left; column <= target.right; ++column) {
        for (int row = target.top; row <= target.bottom; ++row) {
            if (column >= mask->GetWidth() || row >= mask->GetHeight())
                continue;
            // The mask colour marks the pixels to draw, not those to leave out. Only the 24 colour
            // bits are compared.
            if ((mask->GetPixel(column, row) & 0xFFFFFF) != (maskColor & 0xFFFFFF))
                continue;
            const int fromX = column + movedX + sourceX;
            const int fromY = row + movedY + sourceY;
            if (fromX < 0 || fromY < 0 || fromX >= source->GetWidth() || fromY >= source->GetHeight())
                continue;
            m_surface->SetPixel(column, row, source->GetPixel(fromX, fromY));
        }
    }
}

void CKtCanvas::DrawLine(int x1, int y1, int x2, int y2, int penWidth, COLORREF colour)
{
    if (m_surface == nullptr)
        return;
    // The clip goes along as an argument; cutting the end points to it instead would change the
    // line's slope.
    m_surface->DrawThickLine(penWidth, x1, y1, x2, y2, Red(colour), Green(colour), Blue(colour), &m_clip);
}

int CKtCanvas::DrawText(const WCHAR* text, const RECT* rect, UINT format, HFONT font, COLORREF textColor, int textAlpha,
                        COLORREF backgroundColor, int backgroundAlpha)
{
    if (m_surface == nullptr || rect == nullptr)
        return 0;
    // The full rectangle is passed with the clip beside it, so line breaks depend on the box and
    // not on the part that shows. Word breaking is on whatever the format says.
    return m_surface->DrawText(rect->left, rect->top, rect->right, rect->bottom, text, format | DT_WORDBREAK, textColor,
                               backgroundColor, textAlpha, backgroundAlpha, font, &m_clip);
}

int CKtCanvas::DrawTextDefaultFont(const WCHAR* text, const RECT* rect, UINT format, COLORREF textColor, int textAlpha,
                                   COLORREF backgroundColor, int backgroundAlpha)
{
    return CKtCanvas::DrawText(text, rect, format, nullptr, textColor, textAlpha, backgroundColor, backgroundAlpha);
}

void CKtCanvas::FillRect(int x, int y, int w, int h, COLORREF fillColor, COLORREF frameColor, int alpha)
{
    RECT target{x, y, x + w, y + h};
    if (!Clip(target))
        return;
    m_surface->FillRectAlpha(target.left, target.top, target.right, target.bottom, Red(fillColor), Green(fillColor),
                             Blue(fillColor), alpha);
    // Equal colours mean no frame. The frame is drawn after the fill, over its edge, and is given
    // no alpha.
    if (frameColor != fillColor)
        m_surface->DrawFrame(target.left, target.top, target.right, target.bottom, Red(frameColor), Green(frameColor),
                             Blue(frameColor));
}

void CKtCanvas::FrameRect(int x, int y, int w, int h, COLORREF colour)
{
    RECT target{x, y, x + w, y + h};
    if (!Clip(target))
        return;
    m_surface->DrawFrame(target.left, target.top, target.right, target.bottom, Red(colour), Green(colour), Blue(colour));
}

void CKtCanvas::DrawEllipse(int x, int y, int w, int h, COLORREF colour)
{
    RECT target{x, y, x + w, y + h};
    if (!Clip(target))
        return;
    m_surface->DrawEllipse(target.left, target.top, target.right, target.bottom, Red(colour), Green(colour), Blue(colour));
}

void CKtCanvas::BeginPaint(const RECT* newClip, RECT* savedClip)
{
    // Saved before the new clip is set, so handing the saved rectangle to EndPaint brings back the
    // caller's clip. Frames nest when each keeps its own copy.
    if (savedClip != nullptr)
        *savedClip = m_clip;
    if (newClip != nullptr)
        SetClipRect(newClip);
}

void CKtCanvas::EndPaint(const RECT* restoreClip)
{
    if (restoreClip != nullptr)
        SetClipRect(restoreClip);
}

// --- Word-wrapped bitmap-font text ---

namespace {

// A run of characters without spaces. The width is in pixels and leaves out the spaces that
// follow, which are only counted.
struct CWord {
    std::vector<BYTE> characters;
    int width = 0;
    int spacesAfter = 0;
};

// Only spaces separate words, and those before the first word are dropped. "ab  c" gives "ab" with
// two spaces after it and "c" with none. A line break stays inside its word, so "a\nb" is one word
// as wide as both letters together.
std::vector<CWord> SplitWords(const WCHAR* text, const CKtBitmapFont& font)
{
    std::vector<CWord> words;
    for (const WCHAR* p = text; *p != 0;) {
        if (*p == u' ') {
            if (!words.empty())
                ++words.back().spacesAfter;
            ++p;
            continue;
        }
        CWord word;
        for (; *p != 0 && *p != u' '; ++p) {
            // The font is addressed by single bytes, so only the low byte of a character is kept.
            const BYTE character = static_cast<BYTE>(*p & 0xFF);
            word.characters.push_back(character);
            if (character != '\n') {
                RECT glyph;
                font.GetCharRect(character, &glyph);
                word.width += glyph.right - glyph.left;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Lays words into the layout surface line by line, recording each line's width.
class CWrapLayout {
public:
    // Needs a line height above zero, which DrawTextWrapped checks. The extra width entry covers a
    // partial line at the bottom: a height of 50 with lines of 20 can reach y = 40, which is entry
    // 2 of 3.
    CWrapLayout(CSurface& layout, CSurface& picture, const CKtBitmapFont& font, int width, int height, int lineHeight)
        : m_layout(layout), m_picture(picture), m_font(font), m_width(width), m_height(height), m_lineHeight(lineHeight),
          m_lineWidths(static_cast<std::size_t>(height / lineHeight + 1), 0)
    {
        RECT space;
        m_hasSpace = font.HasChar(' ');
        if (m_hasSpace && font.GetCharRect(' ', &space))
            m_spaceAdvance = space.right - space.left;
    }

    void Run(const std::vector<CWord>& words)
    {
        std::size_t index = 0;
        while (index < words.size() && m_y + m_lineHeight <= m_height && !m_full) {
            const CWord& word = words[index];
            // In a box 100 wide with the pen at 70, a word of 25 goes on this line, one of 30
            // would end at exactly 100 and wraps, and one of 100 or more is split.
            if (word.width < m_width && m_x + word.width < m_width) {
                PlaceFittingWord(word);
                ++index;
            } else if (word.width < m_width) {
                // The index stays, so the same word is tried again from x = 0, where it must fit;
                // if there was no next line, m_full ends the loop.
                NextLine();
                m_wrapped = true;
            } else {
                PlaceLongWord(word);
                m_brokeWord = true;
                ++index;
            }
        }
        m_allPlaced = index == words.size();
    }

    // Every word went in whole, inside the box.
    bool Fits() const { return m_allPlaced && !m_brokeWord; }

    // The rows in use: up to and including the last line.
    int UsedHeight() const { return m_y + m_lineHeight <= m_height ? m_y + m_lineHeight : m_y; }
    int LineWidth(int line) const
    {
        // A line outside the table counts as empty.
        return line >= 0 && line < static_cast<int>(m_lineWidths.size()) ? m_lineWidths[static_cast<std::size_t>(line)] : 0;
    }

private:
    void RecordLine() { m_lineWidths[static_cast<std::size_t>(m_y / m_lineHeight)] = m_x; }

    // Moves to the next line. When the last line ends exactly at the bottom there is no next line,
    // and the layout stops rather than drawing over it.
    void NextLine()
    {
        m_x = 0;
        // A box of 50 with lines of 20 still moves from 20 to 40; that partial line is then
        // refused by the height tests of the callers.
        if (m_y + m_lineHeight < m_height)
            m_y += m_lineHeight;
        else
            m_full = true;
    }

    bool DrawGlyph(BYTE character)
    {
        RECT glyph;
        m_font.GetCharRect(character, &glyph);
        // Refuses a glyph that would cross the bottom of the box, leaving the pen where it was.
        if (glyph.bottom + m_y > m_height)
            return false;
        const int advance = glyph.right - glyph.left;
        // A glyph without width would give a right edge left of its start, so it is not copied.
        if (advance > 0)
            m_layout.BltKeyed(m_x, m_y, m_x + advance - 1, m_y + m_lineHeight - 1, &m_picture, glyph.left, 0, 1);
        m_x += advance;
        return true;
    }

    // The picture is one line high, so its height stands for that of a glyph.
    bool GlyphFitsVertically() const { return m_picture.GetHeight() + m_y <= m_height; }

    void PlaceFittingWord(const CWord& word)
    {
        // A word moved to a new line by the wrap that starts with a line break already stands at the
        // start of a line: breaking again would leave an empty line, which ends centred drawing and
        // loses the rest of the text.
        const bool breaksAgain =
            std::exchange(m_wrapped, false) && !word.characters.empty() && word.characters.front() == '\n';
        for (BYTE character : std::span(word.characters).subspan(breaksAgain ? 1 : 0)) {
            if (m_full)
                return;
            if (character == '\n') {
                // Must come before NextLine, which resets the pen and moves to another row.
                RecordLine();
                NextLine();
                if (m_y + m_lineHeight > m_height || m_full)
                    return;
                continue;
            }
            DrawGlyph(character);
        }
        // The spaces after a word are drawn together or not at all: in a box 100 wide with the pen
        // at 90, two spaces of 4 fit and three do not.
        if (m_hasSpace && word.spacesAfter > 0 && m_x + word.spacesAfter * m_spaceAdvance < m_width)
            for (int i = 0; i < word.spacesAfter && GlyphFitsVertically(); ++i)
                DrawGlyph(' ');
        // Recorded after the word because Run wraps without recording. Spaces drawn after the word
        // count towards the line's width.
        RecordLine();
    }

    // Splits a word that is wider than the box, starting at the current pen position rather than
    // on a new line. In a box 100 wide, glyphs of 8 go twelve to a line, as a thirteenth would
    // reach 104.
    void PlaceLongWord(const CWord& word)
    {
        for (BYTE character : word.characters) {
            RECT glyph;
            m_font.GetCharRect(character, &glyph);
            if (m_x + (glyph.right - glyph.left) >= m_width) {
                RecordLine();
                NextLine();
                if (m_full || m_y + m_lineHeight > m_height)
                    return;
            }
            if (!DrawGlyph(character))
                break;
        }
        if (m_hasSpace && m_x + word.spacesAfter * m_spaceAdvance < m_width && GlyphFitsVertically())
            DrawGlyph(' ');
        RecordLine();
    }

    CSurface& m_layout;
    CSurface& m_picture;
    const CKtBitmapFont& m_font;
    int m_width;
    int m_height;
    int m_lineHeight;
    // Indexed by line number, m_y / m_lineHeight; lines never written stay 0.
    std::vector<int> m_lineWidths;
    bool m_hasSpace = false;
    int m_spaceAdvance = 0;
    // Where the next glyph goes; at the end of a line it is also the line's width.
    int m_x = 0;
    int m_y = 0;
    // Once set it stays set and stops the layout for good.
    bool m_full = false;
    bool m_wrapped = false;  // The current line was opened by the wrap and holds nothing yet.
    bool m_allPlaced = false;
    bool m_brokeWord = false;
};

// A failed allocation is not reported here; the caller finds it by testing GetPixels.
std::unique_ptr<CSurface> MakeWorkSurface(int width, int height, COLORREF fill)
{
    auto surface = std::make_unique<CSurface>(nullptr, CSurface::KIND_MEMORY, width, height, 3, 1);
    surface->AllocPixels();
    surface->FillFramedRect(0, 0, width - 1, height - 1, fill, fill);
    return surface;
}

// Copies the laid-out lines into the result surface as the format says.
void PlaceLines(CSurface& result, CSurface& layout, const CWrapLayout& wrap, UINT format, int width, int height,
                int lineHeight)
{
    const int usedHeight = wrap.UsedHeight();
    // Whole lines only, since UsedHeight is a multiple of the line height.
    const int lines = usedHeight / lineHeight;
    // The vertically centred formats centre the lines as one block: spread over the area, two
    // lines of a tall box would stand a blank line apart.
    const int blockTop = (height - usedHeight) / 2;
    // Lines start at column 0 in the layout, so moving one sideways only changes the target's
    // edges.
    auto copyLine = [&](int line, int left, int right, int top) {
        result.Blt(left, top, right, top + lineHeight - 1, &layout, 0, lineHeight * line, 0);
    };
    switch (format) {
    case 1:
    case 5:
        for (int i = 0; i < lines; ++i) {
            const int lineWidth = wrap.LineWidth(i);
            // The vertically centred format ends at the first empty line, while format 1 carries
            // on past it.
            if (format == 5 && lineWidth == 0)
                break;
            // An odd remainder leaves one spare column: a line of 41 in 100 is copied to columns
            // 29 to 70, 42 in all, the last one holding the fill.
            const int left = (width - lineWidth) / 2;
            copyLine(i, left, width - left - 1, lineHeight * i + (format == 5 ? blockTop : 0));
        }
        break;
    case 2:
    case 6:
        for (int i = 0; i < lines; ++i) {
            const int lineWidth = wrap.LineWidth(i);
            if (format == 6 && lineWidth == 0)
                break;
            copyLine(i, width - lineWidth, width - 1, lineHeight * i + (format == 6 ? blockTop : 0));
        }
        break;
    case 4:
        for (int i = 0; i < lines; ++i)
            copyLine(i, 0, width - 1, lineHeight * i + blockTop);
        break;
    case 8:
        // Moves all the lines as one block: 40 rows used in a box of 100 land on rows 60 to 99.
        if (usedHeight > 0)
            result.Blt(0, height - usedHeight, width - 1, height - 1, &layout, 0, 0, 0);
        break;
    case 9:
        for (int i = 0; i < lines; ++i) {
            const int left = (width - wrap.LineWidth(i)) / 2;
            // Counts up from the bottom: two lines of 20 in a box of 100 start at 60 and 80.
            copyLine(i, left, width - left - 1, height - (lines - i) * lineHeight);
        }
        break;
    case 32:
        // The single-line formats copy the first line only; any further lines of the layout are
        // not shown.
        copyLine(0, 0, width - 1, 0);
        break;
    case 34:
        copyLine(0, width - wrap.LineWidth(0), width - 1, 0);
        break;
    case 40:
        copyLine(0, 0, width - 1, height - lineHeight);
        break;
    default:  // 16 (word break) and every other value: the layout unchanged.
        result.Blt(0, 0, width - 1, height - 1, &layout, 0, 0, 0);
        break;
    }
}

}  // namespace

// Draws the text wrapped and aligned inside the rectangle. The layout works on the whole box, and
// the canvas clip and the alpha are applied only by the last copy, so a half-hidden box breaks its
// lines just as a visible one does.
void CKtCanvas::DrawTextWrapped(const WCHAR* text, const RECT* rect, UINT format, CKtBitmapFont* font, int alpha,
                                COLORREF background)
{
    if (text == nullptr || rect == nullptr || font == nullptr || font->GetImage() == nullptr || m_surface == nullptr)
        return;
    CSurface& picture = *font->GetImage();
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    const int lineHeight = picture.GetHeight();
    if (width <= 0 || height <= 0 || lineHeight <= 0 || picture.GetRows() == nullptr)
        return;
    // DrawGlyph copies with this key, so the glyphs' surroundings do not cover the fill.
    picture.SetColorKey(font->GetColorKey());
    const COLORREF fill = background == kNoBackground ? font->GetColorKey() : background;
    auto layout = MakeWorkSurface(width, height, fill);
    auto result = MakeWorkSurface(width, height, fill);
    if (layout->GetPixels() == nullptr || result->GetPixels() == nullptr)
        return;
    CWrapLayout wrap(*layout, picture, *font, width, height, lineHeight);
    wrap.Run(SplitWords(text, *font));
    // Only observes: the text is drawn all the same, as far as it fits.
    if (IsWatchingTextOverflow() && !wrap.Fits()) {
        KtTextOverflow overflow;
        overflow.text = text;
        overflow.boxWidth = width;
        overflow.boxHeight = height;
        ReportTextOverflow(overflow);
    }
    PlaceLines(*result, *layout, wrap, format, width, height, lineHeight);
    // Drawing with the font's key leaves the canvas showing wherever the fill is that colour; any
    // other background is drawn as a solid box.
    CKtCanvas::DrawBitmap(rect->left, rect->top, width, height, result.get(), 0, 0, font->GetColorKey(), alpha, 1);
}
