/*
 * The content is a UTF-16 string in which each code unit is one element, so the caret indices of
 * the base class index the string directly. The text as displayed has the same length as the
 * stored one, also in password style, which lets the same indices serve for measuring and drawing.
 * Typing and deleting change the stored string, and drawing cuts the displayed one at the first
 * visible character and at the ends of the selection.
 */
#include "framework/edit/edit.h"

#include "framework/canvas/canvas.h"
#include "framework/fonts/measure_text_gdi.h"
#include "framework/widgets/rect_region.h"

#include <algorithm>

namespace {

// Transparent text is drawn over a background colour given alpha 0, and the renderer tells glyph
// pixels from background pixels by that colour: white text needs another background colour.
COLORREF TransparentBackgroundFor(COLORREF textColour)
{
    // The mask leaves out the top byte, so only the three colour bytes decide what counts as
    // white.
    return (textColour & 0xFFFFFF) == 0xFFFFFF ? 0x000000 : 0xFFFFFF;
}

}  // namespace

CKtEdit::CKtEdit(int id, int x, int y, int width, int height, UINT style, CKtObject* parent)
    : CKtCaretEdit(id, RECT{x, y, x + width - 1, y + height - 1}, parent)
{
    // The region is built from the finished rectangle, so the whole box takes part in hit testing.
    const CKtRectRegion region(*GetRect());
    SetRegion(&region);
    Init(style);
}

void CKtEdit::Init(UINT style)
{
    m_style = style;
    SetFocusable(true);
}

void CKtEdit::SetMargins(int left, int right)
{
    m_marginLeft = left;
    m_marginRight = right;
}

int CKtEdit::Width(const std::u16string& text, int from, int to)
{
    const int length = static_cast<int>(text.size());
    // Indices outside the text are cut to it: 2 to 9 in a text of 5 measures characters 2, 3 and
    // 4.
    from = std::clamp(from, 0, length);
    to = std::clamp(to, 0, length);
    if (to <= from) return 0;
    int width = 0;
    MeasureTextGdi(nullptr, text.data() + from, to - from, &width, nullptr);
    return width;
}

void CKtEdit::SetText(const WCHAR* text)
{
    m_text = text != nullptr ? std::u16string(text) : std::u16string();
    if (m_text.size() > m_maxLength) m_text.resize(m_maxLength);
    if (m_text.empty()) {
        m_selectionStart = m_caret = m_firstVisible = 0;
        return;
    }
    m_selectionStart = m_caret = Length();
    m_firstVisible = 0;
    // Drops characters from the left until the rest fits: ten characters 10 wide in an area of 75
    // give first visible 3, as seven take 70.
    while (m_firstVisible < Length() && Width(m_text, m_firstVisible, Length()) > TextAreaWidth())
        ++m_firstVisible;
}

std::u16string CKtEdit::GetDisplayText() const
{
    if ((m_style & STYLE_PASSWORD) == 0) return m_text;
    std::u16string shown(m_text.size(), u'*');
    const int clear = m_selectionStart - 1;
    // With "abc" and the selection start at 3, the result is "**c".
    if (IsShowingLastChar() && clear >= 0 && clear < Length()) shown[static_cast<std::size_t>(clear)] = m_text[static_cast<std::size_t>(clear)];
    return shown;
}

void CKtEdit::RemoveElements(int from, int count)
{
    // The start must not exceed the length, or erase throws; the callers in the base class check
    // or clamp it first.
    m_text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
}

bool CKtEdit::TypeCharacter(WCHAR character)
{
    // Tested before the selection is deleted, so a refused character changes nothing.
    if (m_text.size() >= m_maxLength) return false;
    DeleteSelection();
    if (m_selectionStart == 0) m_firstVisible = 0;
    m_text.insert(m_text.begin() + m_selectionStart, character);
    // DeleteSelection left both indices equal, and they stay equal after the step.
    m_selectionStart = ++m_caret;
    return true;
}

void CKtEdit::DrawPlainText(CKtCanvas* canvas, const RECT& area)
{
    const std::u16string shown = GetDisplayText();
    // substr throws when it starts beyond the end, hence the clamp.
    const int first = std::min(m_firstVisible, static_cast<int>(shown.size()));
    const std::u16string visible = shown.substr(static_cast<std::size_t>(first));
    canvas->DrawTextDefaultFont(visible.c_str(), &area, m_textFormat, m_textColor, 100,
                                TransparentBackgroundFor(m_textColor), 0);
}

void CKtEdit::DrawSelection(CKtCanvas* canvas, const RECT& area, int start, int end)
{
    const std::u16string shown = GetDisplayText();
    const int first = std::min(m_firstVisible, static_cast<int>(shown.size()));
    const std::u16string visible = shown.substr(static_cast<std::size_t>(first));
    const COLORREF transparent = TransparentBackgroundFor(m_textColor);
    // The line is drawn in three pieces side by side. With area.left 0, 20 pixels before the
    // selection and 30 in it, the head covers 0 to 19, the selection 20 to 49, and the tail starts
    // at 50.
    const int before = Width(shown, first, start);
    const int selected = Width(shown, start, end);
    if (before > 0) {
        const RECT head{area.left, area.top, area.left + before - 1, area.bottom};
        canvas->DrawTextDefaultFont(visible.c_str(), &head, m_textFormat, m_textColor, 100, transparent, 0);
    }
    const std::u16string fromStart = shown.substr(static_cast<std::size_t>(std::clamp(start, 0, static_cast<int>(shown.size()))));
    const RECT middle{area.left + before, area.top + 2, std::min<LONG>(area.left + before + selected - 1, area.right),
                      area.bottom - 3};
    // A selection that starts beyond the right edge gives an empty rectangle and is not drawn.
    if (middle.right >= middle.left)
        canvas->DrawTextDefaultFont(fromStart.c_str(), &middle, m_textFormat, m_selectedTextColor, 100,
                                    m_selectionColor, 100);
    const std::u16string fromEnd = shown.substr(static_cast<std::size_t>(std::clamp(end, 0, static_cast<int>(shown.size()))));
    const RECT tail{area.left + before + selected, area.top, area.right, area.bottom};
    if (tail.right >= tail.left)
        canvas->DrawTextDefaultFont(fromEnd.c_str(), &tail, m_textFormat, m_textColor, 100, transparent, 0);
}

void CKtEdit::DrawLastCharMark(CKtCanvas* canvas) { DrawMarkBefore(canvas, m_selectionStart); }
