/*
 * The content is a list of elements, each a glyph or a smiley picture, and the caret indices count
 * these elements, not characters. ParseText turns text into elements using m_codes, which leads
 * from a code to its skin item; GetText turns them back using m_pictures, which leads from a
 * picture to its code. Typing makes this round trip for every character, so both maps have to
 * agree or content would be lost. Codes have to be added before the text that uses them is set.
 */
#include "framework/edit/rich_edit.h"

#include "framework/canvas/canvas.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "framework/text/text_element.h"
#include "framework/text/text_style.h"
#include "framework/widgets/rect_region.h"

#include <algorithm>

CKtRichEdit::CKtRichEdit(int id, int x, int y, int width, int height, CKtSkinData* skin, UINT style,
                         CKtObject* parent)
    : CKtCaretEdit(id, RECT{x, y, x + width - 1, y + height - 1}, parent), m_skin(skin)
{
    // The chat input keeps a pixel free at either side and a shorter caret than the plain box.
    m_marginLeft = 1;
    m_marginRight = 1;
    m_caretInsetTop = 2;
    m_caretInsetBottom = 2;
    const CKtRectRegion region(*GetRect());
    SetRegion(&region);
    Init(style);
}

CKtRichEdit::~CKtRichEdit()
{
    m_codes.clear();
    m_pictures.clear();
}

void CKtRichEdit::Init(UINT style)
{
    SetAlignment(style);
    SetFocusable(true);
}

void CKtRichEdit::SetAlignment(UINT style)
{
    m_style = style;
    // Starting from 0 drops the former alignment; the style bits are tested one by one, so several
    // can apply together.
    m_drawFlags = 0;
    if (style & STYLE_RIGHT) m_drawFlags |= CKtRichText::DRAW_RIGHT;
    if (style & STYLE_CENTER) m_drawFlags |= CKtRichText::DRAW_CENTER;
    if (style & STYLE_VCENTER) m_drawFlags |= CKtRichText::DRAW_VCENTER;
}

void CKtRichEdit::SetFont(const WCHAR* face, int height, int width, int weight, BYTE italic, BYTE underline)
{
    // Existing elements keep their font until the content is parsed again, which SetText does and
    // so does the next typed character.
    m_font = CKtFontDesc(face, height, width, weight, italic, underline);
}

void CKtRichEdit::SetMarginsH(int left, int right)
{
    m_marginLeft = left;
    m_marginRight = right;
}

void CKtRichEdit::SetMarginsV(int top, int bottom)
{
    m_marginTop = top;
    m_marginBottom = bottom;
}

bool CKtRichEdit::AddSmiley(const WCHAR* code, const char* itemName)
{
    // An empty code is refused because a match on it would take nothing off the text, and
    // ParseText could not move on.
    if (code == nullptr || code[0] == 0 || itemName == nullptr) return false;
    // emplace does not replace: a code added twice keeps its first item, and the second call
    // answers false.
    if (!m_codes.emplace(std::u16string(code), std::string(itemName)).second) return false;
    if (m_skin != nullptr) {
        // Needed for the way back to text. A code without a picture is still registered and is
        // shown as typed.
        if (CSurface* picture = m_skin->GetBitmap(itemName)) m_pictures[picture] = code;
    }
    return true;
}

void CKtRichEdit::ParseText(const WCHAR* text, CKtRichText* target, COLORREF colour) const
{
    std::u16string_view rest = text != nullptr ? std::u16string_view(text) : std::u16string_view();
    while (!rest.empty()) {
        // Each round takes the text before a code and then the code itself. With ":)" registered,
        // "hi:)x" gives two glyphs and a picture, 4 characters are taken off, and the next round
        // adds "x" and ends.
        const KtSmileyMatch match = FindFirstSmiley(rest, m_codes);
        const std::u16string before(rest.substr(0, match.position));
        if (!before.empty()) target->AppendText(before.c_str(), colour, m_font);
        if (match.code == m_codes.end()) break;
        CSurface* picture = m_skin != nullptr ? m_skin->GetBitmap(match.code->second) : nullptr;
        if (picture != nullptr) {
            COLORREF key = 0xFFFFFFFF;
            int alpha = 100;
            m_skin->GetColorKey(match.code->second, &key);
            m_skin->GetAlpha(match.code->second, &alpha);
            target->AppendPicture(picture, key, alpha, 0, 0, 0, 0);
        } else {
            // Without its picture a code stays as typed, so GetText still gives it back.
            target->AppendText(match.code->first.c_str(), colour, m_font);
        }
        rest.remove_prefix(match.position + match.code->first.size());
    }
}

void CKtRichEdit::SetText(const WCHAR* text)
{
    // ParseText only appends, so the old content has to go first.
    m_content.RemoveAll();
    ParseText(text, &m_content, m_textColor);
    if (Count() == 0) {
        m_selectionStart = m_caret = m_firstVisible = 0;
        return;
    }
    m_selectionStart = m_caret = Count();
    m_firstVisible = 0;
    // Scrolls on until the end of the content fits in the area, or nothing is left to show.
    while (m_firstVisible < Count() && Width(m_firstVisible, Count() - m_firstVisible) > TextAreaWidth())
        ++m_firstVisible;
}

std::u16string CKtRichEdit::GetText() const
{
    std::u16string text;
    for (auto position = m_content.GetHeadPosition(); position != nullptr; position = m_content.GetNext(position)) {
        if (m_content.GetKind(position) == CKtRichText::KIND_GLYPH) {
            text.push_back(m_content.GetChar(position));
        } else {
            // A picture that is not in m_pictures adds nothing to the text.
            const auto code = m_pictures.find(m_content.GetPicture(position));
            if (code != m_pictures.end()) text += code->second;
        }
    }
    return text;
}

void CKtRichEdit::SetMaxLength(int count)
{
    m_maxLength = count;
    // A lower limit takes effect at once, and the indices are pulled back into the content: with
    // 10 elements, caret 8 and a new limit of 5, the caret becomes 5.
    if (Count() > count) {
        m_content = m_content.Left(count);
        m_selectionStart = std::min(m_selectionStart, Count());
        m_caret = std::min(m_caret, Count());
        m_firstVisible = std::min(m_firstVisible, Count());
    }
}

// Takes a count, where ShownWidth takes an end index: elements 2 to 4 are Width(2, 3).
int CKtRichEdit::Width(int from, int count) const
{
    if (count <= 0) return 0;
    int width = 0;
    m_content.Measure(from, count, &width, nullptr);
    return width;
}

bool CKtRichEdit::TypeCharacter(WCHAR character)
{
    if (Count() > m_maxLength) return false;
    DeleteSelection();
    if (m_selectionStart == 0) m_firstVisible = 0;
    // InsertChar is given the index of the element before the caret. At 0 there is none, so the
    // start needs PrependChar.
    if (m_selectionStart == Count())
        m_content.AppendChar(character, m_textColor, m_font);
    else if (m_selectionStart == 0)
        m_content.PrependChar(character, m_textColor, m_font);
    else
        m_content.InsertChar(m_selectionStart - 1, character, m_textColor, m_font);
    m_selectionStart = ++m_caret;

    // Parse again so that a code just completed becomes its picture. The caret goes right after
    // the typed character, or after the picture it became part of, wherever the code ends: counting
    // from the end instead would leave it before a picture completed to its right.
    const std::size_t typedUnit = TextLengthBefore(m_caret) - 1;
    const std::u16string text = GetText();
    SetText(text.c_str());
    // Continuing with "x:)": the glyph ends at length 1 and the picture at 3, so unit 2 lies in
    // element 1 and the caret becomes 2.
    m_selectionStart = m_caret = ElementHoldingUnit(typedUnit) + 1;
    // SetText scrolled to the end; the caret must not be left before the first visible element.
    m_firstVisible = std::min(m_firstVisible, m_caret);
    return true;
}

// Counts the characters that GetText gives for the first elements; a count beyond the end gives
// the whole length.
std::size_t CKtRichEdit::TextLengthBefore(int elements) const
{
    std::size_t length = 0;
    int index = 0;
    for (auto position = m_content.GetHeadPosition(); position != nullptr && index < elements;
         position = m_content.GetNext(position), ++index)
        length += UnitsOf(position);
    return length;
}

int CKtRichEdit::ElementHoldingUnit(std::size_t unit) const
{
    std::size_t length = 0;
    int index = 0;
    for (auto position = m_content.GetHeadPosition(); position != nullptr; position = m_content.GetNext(position), ++index) {
        length += UnitsOf(position);
        // The running length is the end of this element, so the first end beyond unit marks the
        // element that holds it.
        if (unit < length) return index;
    }
    // A unit past the end gives the last element, and empty content gives 0.
    return std::max(0, index - 1);
}

// Has to count just what GetText writes for an element, or the caret would land in the wrong place
// after typing.
std::size_t CKtRichEdit::UnitsOf(CKtRichText::Position position) const
{
    if (m_content.GetKind(position) == CKtRichText::KIND_GLYPH) return 1;
    const auto code = m_pictures.find(m_content.GetPicture(position));
    return code != m_pictures.end() ? code->second.size() : 0;
}

void CKtRichEdit::DrawPlainText(CKtCanvas* canvas, const RECT& area)
{
    m_content.Draw(canvas, m_firstVisible, Count() - m_firstVisible, &area, m_drawFlags);
}

void CKtRichEdit::DrawSelection(CKtCanvas* canvas, const RECT& area, int start, int end)
{
    const int before = start < m_firstVisible ? 0 : Width(m_firstVisible, start - m_firstVisible);
    m_content.Draw(canvas, m_firstVisible, start - m_firstVisible, &area, m_drawFlags);
    const int selected = Width(start, end - start);
    const int x = area.left + before;
    const int right = std::min<int>(x + selected, area.right);
    // The background is filled first, so that the selected elements are drawn on top of it.
    if (right >= x)
        canvas->FillRect(x, area.top + 2, right - x, (area.bottom - 3) - (area.top + 2), m_selectionColor,
                         m_selectionColor, 100);

    int elementX = x;
    int index = 0;
    for (auto position = m_content.GetHeadPosition(); position != nullptr && index < end;
         position = m_content.GetNext(position), ++index) {
        // Elements are reached only by walking the list from its head, so those before the
        // selection are passed over without moving elementX.
        if (index < start) continue;
        CKtTextElement* element = m_content.GetElement(position);
        int width = 0;
        int height = 0;
        element->GetSize(&width, &height);
        if (m_content.GetKind(position) == CKtRichText::KIND_GLYPH) {
            // The glyph borrows a copy of its style in the selected text colour for this drawing.
            auto* glyph = static_cast<CKtGlyph*>(element);
            CKtTextStyle* own = glyph->GetStyle();
            CKtTextStyle selectedStyle(*own);
            selectedStyle.SetColor(m_selectedTextColor);
            glyph->SetStyle(&selectedStyle);
            glyph->Draw(canvas, elementX, area.bottom);
            // The glyph's own style has to be back before selectedStyle goes out of scope at the
            // end of this block.
            glyph->SetStyle(own);
        } else {
            element->Draw(canvas, elementX, area.bottom);
            // A picture has no text colour to change, so it is tinted instead: at alpha 60 it
            // still shows through the selection colour.
            canvas->FillRect(elementX, area.bottom - height, width, height, m_selectionColor, m_selectionColor, 60);
        }
        elementX += width;
    }

    // The rest starts where the selection ends: with area.left 0, 20 pixels before and 30
    // selected, it begins at 50.
    const RECT rest{area.left + before + selected, area.top, area.right, area.bottom};
    m_content.Draw(canvas, end, Count() - end, &rest, m_drawFlags);
}

// After typing, the caret stands right after the new character or the picture it completed, so the
// line goes under that element.
void CKtRichEdit::DrawLastCharMark(CKtCanvas* canvas) { DrawMarkBefore(canvas, m_caret); }
