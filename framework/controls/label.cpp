/*
 * Draws an optional picture and, over it, a text in a rectangle of its own. That rectangle is kept
 * in the same coordinates as the label's and is moved to the screen only in Draw. The font is
 * either made and owned here or borrowed from the caller, and one flag tells the two apart.
 */
#include "framework/controls/label.h"

#include "framework/canvas/canvas.h"
#include "framework/controls/control_font.h"
#include "framework/render/surface.h"
#include "framework/widgets/layer.h"
#include "platform/text.h"

#include <utility>

CKtLabel::CKtLabel(int id, int x, int y, int width, int height, CKtObject* parent) : CKtControl(id, nullptr, parent)
{
    const RECT rect{x, y, x + width - 1, y + height - 1};
    CKtControl::SetRect(&rect);
    m_textRect = rect;
}

CKtLabel::CKtLabel(int id, const RECT* rect, CKtObject* parent) : CKtControl(id, nullptr, parent)
{
    CKtControl::SetRect(rect);
    // A rectangle from 10 to 50 across gives a text rectangle from 10 to 49.
    m_textRect = {rect->left, rect->top, rect->right - 1, rect->bottom - 1};
}

CKtLabel::~CKtLabel() { ReleaseFont(); }

void CKtLabel::SetRect(const RECT* rect)
{
    CKtControl::SetRect(rect);
    // Replaces any rectangle set through SetTextRect, so a separate text area has to be set again
    // after this call.
    m_textRect = *rect;
}

COLORREF CKtLabel::SetColorKey(COLORREF key) { return std::exchange(m_colorKey, key); }

void CKtLabel::SetFont(const WCHAR* face, int height, int width, int weight, BOOL italic, BOOL underline,
                       BOOL strikeOut, int escapement, int orientation, int charSet, int outPrecision,
                       int clipPrecision, int quality, int pitchAndFamily)
{
    // Must come first: it relies on the ownership flag that still describes the old font.
    ReleaseFont();
    m_font = CreateControlFont(face, height, width, weight, italic, underline, strikeOut, escapement, orientation,
                               charSet, outPrecision, clipPrecision, quality, pitchAndFamily);
    m_ownsFont = true;
}

void CKtLabel::SetFontHandle(void* font)
{
    ReleaseFont();
    m_font = font;
    // A borrowed font is never deleted by the label.
    m_ownsFont = false;
}

void CKtLabel::ReleaseFont()
{
    if (m_ownsFont && m_font != nullptr) DeleteObject(static_cast<HGDIOBJ>(m_font));
    // The handle is cleared even when borrowed, so a deleted or returned font cannot be used
    // again.
    m_font = nullptr;
    m_ownsFont = false;
}

void CKtLabel::SetTextRect(int x, int y, int width, int height) { m_textRect = {x, y, x + width - 1, y + height - 1}; }

void CKtLabel::SetText(const WCHAR* text) { m_text = text != nullptr ? std::u16string(text) : std::u16string(); }

int CKtLabel::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr || !IsVisible()) return 0;
    if (GetLayer() != nullptr && !GetLayer()->IsVisible()) return 0;
    POINT position;
    GetScreenPos(&position);
    // The picture is drawn at its own size, not cut to the label's.
    if (m_image != nullptr)
        canvas->DrawBitmap(position.x, position.y, m_image->GetWidth(), m_image->GetHeight(), m_image, 0, 0,
                           m_colorKey, m_alpha, 0);
    // The text rectangle is in the parent's coordinates: move it as the label moves to the screen.
    const RECT* own = GetRect();
    // If the label's left is 10 and its screen position 110, dx is 100, and a text rectangle from
    // 12 to 50 is drawn from 112 to 150.
    const int dx = position.x - own->left;
    const int dy = position.y - own->top;
    RECT textRect{m_textRect.left + dx, m_textRect.top + dy, m_textRect.right + dx, m_textRect.bottom + dy};
    // A bitmap font takes precedence over the platform font, and the text colour is then not used.
    if (m_bitmapFont != nullptr)
        canvas->DrawTextWrapped(m_text.c_str(), &textRect, m_textFormat, m_bitmapFont, m_alpha, m_backgroundColor);
    else
        canvas->DrawText(m_text.c_str(), &textRect, m_textFormat, static_cast<HFONT>(m_font), m_textColor, m_alpha,
                         m_backgroundColor, 0);
    return 1;
}
