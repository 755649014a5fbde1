/*
 * Keeps a line of glyphs and pictures in one list and the styles of its glyphs in a second,
 * counted list. Text enters through InsertGlyphs, which finds or makes the style and adds one use
 * per glyph; Remove and SetGlyphStyle give uses back through ReleaseStyle, which deletes a style
 * at zero. Copying goes through the Append operations, so a copy builds its own style table. Draw
 * relies on Measure for the size of the slice before it aligns anything.
 */
#include "framework/text/rich_text.h"

#include "framework/canvas/canvas.h"
#include "framework/text/text_element.h"
#include "framework/text/text_style.h"

// Virtual calls made while the object is being constructed resolve to this class, so an override
// of AppendGlyph or AppendPictureElement in a derived class takes no part in the copy.
CKtRichText::CKtRichText(const CKtRichText& other)
{
    for (Position position = other.GetHeadPosition(); position != nullptr; position = other.GetNext(position))
        AppendCopyOf(other.m_elements.GetAt(position));
}

CKtRichText& CKtRichText::operator=(const CKtRichText& other)
{
    // Without this test RemoveAll would empty the source before it is copied.
    if (this == &other) return *this;
    RemoveAll();
    for (Position position = other.GetHeadPosition(); position != nullptr; position = other.GetNext(position))
        AppendCopyOf(other.m_elements.GetAt(position));
    return *this;
}

CKtRichText::~CKtRichText() { CKtRichText::RemoveAll(); }

// Skipped elements do not use up count: with widths 5, 6, 7 and 8, skip 1 and count 2 give 13. An
// empty slice measures 0 by 0, and either result pointer may be null.
void CKtRichText::Measure(int skip, int count, int* width, int* height) const
{
    int totalWidth = 0;
    int maxHeight = 0;
    int index = 0;
    for (Position position = GetHeadPosition(); position != nullptr && count > 0; position = GetNext(position), ++index) {
        if (index < skip) continue;
        int elementWidth = 0;
        int elementHeight = 0;
        m_elements.GetAt(position).element->GetSize(&elementWidth, &elementHeight);
        totalWidth += elementWidth;
        if (elementHeight > maxHeight) maxHeight = elementHeight;
        --count;
    }
    if (width != nullptr) *width = totalWidth;
    if (height != nullptr) *height = maxHeight;
}

int CKtRichText::Draw(CKtCanvas* canvas, int skip, int count, const RECT* rect, UINT flags) const
{
    if (canvas == nullptr || rect == nullptr) return 1;
    int width = 0;
    int height = 0;
    Measure(skip, count, &width, &height);
    int x = rect->left;
    // The baseline is the bottom row of the tallest element: top 10 and height 15 give 24, so that
    // element covers rows 10 to 24. Lower elements stand on the same row.
    int baseline = rect->top + height - 1;
    const bool fitsAcross = width <= rect->right - rect->left;
    const bool fitsDown = height <= rect->bottom - rect->top;
    // The extra pixel lets the last element pass the strict test in the drawing loop: with right
    // 100 and width 30, x is 69 and the line ends at 99. A line too wide for the rectangle stays
    // left aligned.
    if ((flags & DRAW_RIGHT) && fitsAcross) x = rect->right - width - 1;
    if ((flags & DRAW_CENTER) && fitsAcross) x = (rect->left + rect->right) / 2 - width / 2;
    if ((flags & DRAW_BOTTOM) && fitsDown) baseline = rect->bottom;
    // Assigned last, so vertical centring wins when DRAW_BOTTOM is set as well. For a rectangle
    // from 0 to 100 and height 20 the baseline is 60, and the line covers rows 41 to 60.
    if ((flags & DRAW_VCENTER) && fitsDown) baseline = (rect->bottom + rect->top + height + 1) / 2;

    int index = 0;
    for (Position position = GetHeadPosition(); position != nullptr && count > 0; position = GetNext(position), ++index) {
        if (index < skip) continue;
        const CKtTextElement* element = m_elements.GetAt(position).element;
        int elementWidth = 0;
        element->GetSize(&elementWidth, nullptr);
        // An element that does not fit still moves x on, so the elements after it are tested at
        // their true places and do not slide into the gap.
        if (x + elementWidth < rect->right) element->Draw(canvas, x, baseline);
        x += elementWidth;
        --count;
    }
    return 1;
}

CPictureItem* CKtRichText::MakePicture(CSurface* picture, COLORREF colorKey, int alpha, int horzA, int horzB,
                                       int vertA, int vertB)
{
    auto* item = new CPictureItem(picture, colorKey, alpha);
    item->SetHorzMargins(horzA, horzB);
    item->SetVertMargins(vertA, vertB);
    return item;
}

void CKtRichText::AppendPicture(CSurface* picture, COLORREF colorKey, int alpha, int horzA, int horzB, int vertA,
                                int vertB)
{
    m_elements.AddTail({KIND_PICTURE, MakePicture(picture, colorKey, alpha, horzA, horzB, vertA, vertB)});
}

void CKtRichText::InsertPicture(int index, CSurface* picture, COLORREF colorKey, int alpha, int horzA, int horzB,
                                int vertA, int vertB)
{
    m_elements.InsertAfter(InsertPlace(index),
                           {KIND_PICTURE, MakePicture(picture, colorKey, alpha, horzA, horzB, vertA, vertB)});
}

void CKtRichText::PrependPicture(CSurface* picture, COLORREF colorKey, int alpha, int horzA, int horzB, int vertA,
                                 int vertB)
{
    m_elements.AddHead({KIND_PICTURE, MakePicture(picture, colorKey, alpha, horzA, horzB, vertA, vertB)});
}

void CKtRichText::AppendText(const WCHAR* text, COLORREF colour, const CKtFontDesc& font)
{
    InsertGlyphs(GetTailPosition(), text, colour, font);
}

// The character travels as a zero-terminated text of length one; a zero character is therefore an
// empty text and adds no glyph.
void CKtRichText::AppendChar(WCHAR character, COLORREF colour, const CKtFontDesc& font)
{
    const WCHAR text[2] = {character, 0};
    AppendText(text, colour, font);
}

void CKtRichText::InsertText(int index, const WCHAR* text, COLORREF colour, const CKtFontDesc& font)
{
    InsertGlyphs(InsertPlace(index), text, colour, font);
}

void CKtRichText::InsertChar(int index, WCHAR character, COLORREF colour, const CKtFontDesc& font)
{
    const WCHAR text[2] = {character, 0};
    InsertText(index, text, colour, font);
}

void CKtRichText::PrependText(const WCHAR* text, COLORREF colour, const CKtFontDesc& font)
{
    // No position means the head: the first glyph goes there and the rest follow it, so "ab" put
    // before "cd" gives "abcd" and not "bacd".
    InsertGlyphs(nullptr, text, colour, font);
}

void CKtRichText::PrependChar(WCHAR character, COLORREF colour, const CKtFontDesc& font)
{
    const WCHAR text[2] = {character, 0};
    PrependText(text, colour, font);
}

void CKtRichText::AppendPictureElement(const CPictureItem* item)
{
    if (item == nullptr) return;
    int horzA = 0, horzB = 0, vertA = 0, vertB = 0;
    item->GetHorzMargins(&horzA, &horzB);
    item->GetVertMargins(&vertA, &vertB);
    AppendPicture(item->GetBitmap(), item->GetColorKey(), item->GetAlpha(), horzA, horzB, vertA, vertB);
}

void CKtRichText::AppendGlyph(const CKtGlyph* glyph)
{
    if (glyph == nullptr || glyph->GetStyle() == nullptr) return;
    AppendChar(glyph->GetChar(), glyph->GetStyle()->GetColor(), glyph->GetStyle()->GetFont());
}

// Index 0 and negative indexes give the head. In "abc", index 1 gives the node of b, so inserting
// X yields "abXc".
CKtRichText::Position CKtRichText::InsertPlace(int index) const
{
    Position position = GetHeadPosition();
    // Stepping stops on the last element, so an index past the end appends rather than losing
    // the place in the list.
    for (int step = 0; step < index && position != nullptr; ++step) {
        Position next = GetNext(position);
        if (next == nullptr) break;
        position = next;
    }
    return position;
}

void CKtRichText::InsertGlyphs(Position after, const WCHAR* text, COLORREF colour, const CKtFontDesc& font)
{
    if (text == nullptr) return;
    // One lookup serves the whole text, since its glyphs share colour and font. The reference
    // stays good through the loop because the loop adds nodes to the element list and leaves the
    // style list alone.
    StylePosition styleEntry = FindStyle(font, colour);
    KtStyleEntry& entry = m_styles.GetAt(styleEntry);
    for (const WCHAR* character = text; *character != 0; ++character) {
        auto* glyph = new CKtGlyph(*character, entry.style);
        ++entry.useCount;
        // Moving the place on to the new glyph keeps the characters in reading order; it also
        // means AddHead can run for the first character alone.
        after = after != nullptr ? m_elements.InsertAfter(after, {KIND_GLYPH, glyph})
                                 : m_elements.AddHead({KIND_GLYPH, glyph});
    }
}

void CKtRichText::Remove(int index, int count)
{
    if (index < 0) return;
    Position position = GetHeadPosition();
    for (int step = 0; step < index && position != nullptr; ++step)
        position = GetNext(position);
    while (position != nullptr && count > 0) {
        // The next position is read first because RemoveAt ends the life of this node. Removing 2
        // from index 1 of "abcde" leaves "ade".
        Position next = GetNext(position);
        DeleteElement(m_elements.GetAt(position));
        m_elements.RemoveAt(position);
        position = next;
        --count;
    }
}

// Elements are deleted without counting their styles down, since the whole table is deleted right
// after. Both lists are emptied, so the text can be filled again.
void CKtRichText::RemoveAll()
{
    for (Position position = GetHeadPosition(); position != nullptr; position = GetNext(position))
        delete m_elements.GetAt(position).element;
    m_elements.RemoveAll();
    for (StylePosition position = m_styles.GetHeadPosition(); position != nullptr; position = m_styles.GetNext(position))
        delete m_styles.GetAt(position).style;
    m_styles.RemoveAll();
}

// No position answers KIND_GLYPH, so a caller about to cast the element must test the position
// itself, as GetChar and SetGlyphStyle do.
int CKtRichText::GetKind(Position position) const
{
    return position != nullptr ? m_elements.GetAt(position).kind : KIND_GLYPH;
}

WCHAR CKtRichText::GetChar(Position position) const
{
    if (position == nullptr || GetKind(position) != KIND_GLYPH) return 0;
    return static_cast<const CKtGlyph*>(m_elements.GetAt(position).element)->GetChar();
}

CSurface* CKtRichText::GetPicture(Position position) const
{
    if (position == nullptr || GetKind(position) != KIND_PICTURE) return nullptr;
    return static_cast<const CPictureItem*>(m_elements.GetAt(position).element)->GetBitmap();
}

CKtTextElement* CKtRichText::GetElement(Position position) const
{
    return position != nullptr ? m_elements.GetAt(position).element : nullptr;
}

void CKtRichText::SetGlyphStyle(Position position, COLORREF colour, const CKtFontDesc& font)
{
    if (position == nullptr || GetKind(position) != KIND_GLYPH) return;
    auto* glyph = static_cast<CKtGlyph*>(m_elements.GetAt(position).element);
    // The new entry is found first: when it equals the old one, the old one must not go first.
    StylePosition styleEntry = FindStyle(font, colour);
    KtStyleEntry& entry = m_styles.GetAt(styleEntry);
    // The new use is counted before the old one is released. A lone glyph given its own style
    // again goes from 1 to 2 and back to 1; the other order would reach 0 and delete the style the
    // glyph points to.
    ++entry.useCount;
    CKtTextStyle* oldStyle = glyph->GetStyle();
    glyph->SetStyle(entry.style);
    ReleaseStyle(oldStyle);
}

CKtRichText CKtRichText::Mid(int skip, int count) const
{
    CKtRichText result;
    int index = 0;
    for (Position position = GetHeadPosition(); position != nullptr && count > 0; position = GetNext(position), ++index) {
        if (index < skip) continue;
        result.AppendCopyOf(m_elements.GetAt(position));
        --count;
    }
    return result;
}

int CKtRichText::GetStyleUseCount(const CKtFontDesc& font, COLORREF colour) const
{
    // A temporary style, font handle included, is built for the comparison and freed on return.
    // The answer -1 tells a style missing from the table from one with no uses.
    const CKtTextStyle wanted(font, colour);
    const StylePosition position = FindEntryOf(&wanted);
    return position != nullptr ? m_styles.GetAt(position).useCount : -1;
}

CKtRichText::StylePosition CKtRichText::FindEntryOf(const CKtTextStyle* style) const
{
    for (StylePosition position = m_styles.GetHeadPosition(); position != nullptr; position = m_styles.GetNext(position)) {
        if (*m_styles.GetAt(position).style == *style) return position;
    }
    return nullptr;
}

// Compares values directly, so finding an existing entry creates no font handle. A new entry
// starts at 0 uses: the caller must count each glyph it gives the style to, or a release would
// delete a style still in use.
CKtRichText::StylePosition CKtRichText::FindStyle(const CKtFontDesc& font, COLORREF colour)
{
    for (StylePosition position = m_styles.GetHeadPosition(); position != nullptr; position = m_styles.GetNext(position)) {
        const CKtTextStyle* style = m_styles.GetAt(position).style;
        if (style->GetColor() == colour && style->GetFont() == font) return position;
    }
    return m_styles.AddTail({0, new CKtTextStyle(font, colour)});
}

// Searches by pointer, not by value, because the glyph holds the very object the entry owns. A
// null or unknown style changes nothing.
void CKtRichText::ReleaseStyle(const CKtTextStyle* style)
{
    StylePosition position = m_styles.GetHeadPosition();
    while (position != nullptr && m_styles.GetAt(position).style != style)
        position = m_styles.GetNext(position);
    if (position == nullptr) return;
    KtStyleEntry& entry = m_styles.GetAt(position);
    if (--entry.useCount <= 0) {
        delete entry.style;
        m_styles.RemoveAt(position);
    }
}

// The casts depend on kind agreeing with the element's real class; whatever is not KIND_PICTURE is
// treated as a glyph.
void CKtRichText::AppendCopyOf(const KtTextEntry& entry)
{
    if (entry.kind == KIND_PICTURE)
        AppendPictureElement(static_cast<const CPictureItem*>(entry.element));
    else
        AppendGlyph(static_cast<const CKtGlyph*>(entry.element));
}

void CKtRichText::DeleteElement(const KtTextEntry& entry)
{
    // The style pointer is read from the glyph, so the release must come before the delete. The
    // list node itself is left for the caller to remove.
    if (entry.kind == KIND_GLYPH) ReleaseStyle(static_cast<const CKtGlyph*>(entry.element)->GetStyle());
    delete entry.element;
}
