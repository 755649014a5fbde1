/*
 * Measures and draws the two kinds of rich text element. A glyph measures its character when it is
 * made and again when its style changes, and keeps the result for GetSize and Draw; a picture item
 * asks its surface for the size on each call. Both draw upwards from the baseline row, which lets
 * elements of different heights share a line.
 */
#include "framework/text/text_element.h"

#include "framework/canvas/canvas.h"
#include "framework/fonts/measure_text_gdi.h"
#include "framework/render/surface.h"
#include "framework/text/text_style.h"
#include "platform/text.h"

namespace {

// DT_NOPREFIX keeps an ampersand a visible character; DrawText would otherwise take it as an
// underline prefix.
constexpr UINT kGlyphFormat = DT_SINGLELINE | DT_NOPREFIX;

// Transparent text is drawn over a background colour given alpha 0, and the renderer tells glyph
// pixels from background pixels by that colour: white text needs another background colour, or
// every one of its pixels would count as background and nothing would show.
COLORREF TransparentBackgroundFor(COLORREF textColour)
{
    // The mask drops the top byte, so white is recognised whatever that byte holds.
    return (textColour & 0xFFFFFF) == 0xFFFFFF ? 0x000000 : 0xFFFFFF;
}

}  // namespace

CKtGlyph::CKtGlyph(WCHAR character, CKtTextStyle* style) : m_character(character), m_style(style) { Measure(); }

void CKtGlyph::SetStyle(CKtTextStyle* style)
{
    m_style = style;
    Measure();
}

void CKtGlyph::Measure()
{
    int width = 0;
    int height = 0;
    MeasureTextGdi(m_style != nullptr ? m_style->GetFontHandle() : nullptr, &m_character, 1, &width, &height);
    m_width = width + 1;
    m_height = height + 1;
}

void CKtGlyph::GetSize(int* width, int* height) const
{
    if (width != nullptr) *width = m_width;
    if (height != nullptr) *height = m_height;
}

void CKtGlyph::Draw(CKtCanvas* canvas, int x, int baselineY) const
{
    if (canvas == nullptr || m_style == nullptr) return;
    const WCHAR text[2] = {m_character, 0};
    // The rectangle takes back the extra pixel added by Measure. A 7 by 12 character is stored as
    // 8 by 13; at x 20 and baseline 50 it gets 20 to 27 across and 38 to 50 down.
    const RECT rect{x, baselineY - m_height + 1, x + m_width - 1, baselineY};
    canvas->DrawText(text, &rect, kGlyphFormat, m_style->GetFontHandle(), m_style->GetColor(), 100,
                     TransparentBackgroundFor(m_style->GetColor()), 0);
}

CPictureItem::CPictureItem(CSurface* picture, COLORREF colorKey, int alpha)
    : m_picture(picture), m_colorKey(colorKey), m_alpha(alpha)
{
}

int CPictureItem::GetBitmapWidth() const { return m_picture != nullptr ? m_picture->GetWidth() : 0; }

int CPictureItem::GetBitmapHeight() const { return m_picture != nullptr ? m_picture->GetHeight() : 0; }

void CPictureItem::GetSize(int* width, int* height) const
{
    if (width != nullptr) *width = GetBitmapWidth() + m_horzMargins[0] + m_horzMargins[1];
    if (height != nullptr) *height = GetBitmapHeight() + m_vertMargins[0] + m_vertMargins[1];
}

void CPictureItem::Draw(CKtCanvas* canvas, int x, int baselineY) const
{
    if (canvas == nullptr || m_picture == nullptr) return;
    const int width = GetBitmapWidth();
    const int height = GetBitmapHeight();
    // Margins widen the reported size but do not move the picture: it starts at x with its bottom
    // row on the baseline. A height of 16 on baseline 50 starts at row 35.
    canvas->DrawBitmap(x, baselineY - height + 1, width, height, m_picture, 0, 0, m_colorKey, m_alpha, 1);
}

void CPictureItem::GetHorzMargins(int* a, int* b) const
{
    if (a != nullptr) *a = m_horzMargins[0];
    if (b != nullptr) *b = m_horzMargins[1];
}

void CPictureItem::GetVertMargins(int* a, int* b) const
{
    if (a != nullptr) *a = m_vertMargins[0];
    if (b != nullptr) *b = m_vertMargins[1];
}

void CPictureItem::SetHorzMargins(int a, int b)
{
    m_horzMargins[0] = a;
    m_horzMargins[1] = b;
}

void CPictureItem::SetVertMargins(int a, int b)
{
    m_vertMargins[0] = a;
    m_vertMargins[1] = b;
}
