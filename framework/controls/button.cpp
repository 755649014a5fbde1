/*
 * Turns pen, Enter, focus and hover messages into two flags, pressed and highlighted, and paints
 * the picture that matches them. OnMessage changes the flags and calls Redraw, which draws at once
 * on the application canvas. Draw picks the picture and Compose puts it together with the caption.
 * A click reaches the parent only after the button's own state has been settled and repainted.
 */
#include "framework/controls/button.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/control_font.h"
#include "framework/render/surface.h"
#include "framework/widgets/layer.h"
#include "framework/widgets/rect_region.h"
#include "framework/controls/pen_buttons.h"
#include "platform/messages.h"
#include "platform/text.h"

#include <cstring>

CKtButton::CKtButton(int id, int x, int y, int width, int height, CKtObject* parent)
    : CKtControl(id, nullptr, parent)
{
    // A virtual call in a constructor runs this class's version, so an override of SetBounds or
    // SetRect in a derived class does not take part here.
    SetBounds(x, y, width, height);
}

CKtButton::~CKtButton()
{
    if (m_font != nullptr) DeleteObject(static_cast<HGDIOBJ>(m_font));
}

void CKtButton::SetRect(const RECT* rect)
{
    CKtControl::SetRect(rect);
    // The hit region is rebuilt with every new rectangle so that the two stay in step. The
    // rectangle is dereferenced and must not be null.
    const CKtRectRegion region(*rect);
    SetRegion(&region);
}

void CKtButton::SetBounds(int x, int y, int width, int height)
{
    // Right and bottom are inclusive: x 10 with width 20 gives right 29.
    const RECT rect{x, y, x + width - 1, y + height - 1};
    SetRect(&rect);
}

void CKtButton::SetFont(const WCHAR* face, int height, int width, int weight, BOOL italic, BOOL underline,
                        BOOL strikeOut, int escapement, int orientation, int charSet, int outPrecision,
                        int clipPrecision, int quality, int pitchAndFamily)
{
    // The button owns its font, so the old one is deleted before its handle is overwritten.
    if (m_font != nullptr) DeleteObject(static_cast<HGDIOBJ>(m_font));
    m_font = CreateControlFont(face, height, width, weight, italic, underline, strikeOut, escapement, orientation,
                               charSet, outPrecision, clipPrecision, quality, pitchAndFamily);
}

void CKtButton::SetText(const WCHAR* text) { m_text = text != nullptr ? std::u16string(text) : std::u16string(); }

void CKtButton::SetTextMarginsH(int left, int right)
{
    m_marginLeft = left;
    m_marginRight = right;
}

void CKtButton::SetTextMarginsV(int top, int bottom)
{
    m_marginTop = top;
    m_marginBottom = bottom;
}

bool CKtButton::IsLayerVisible() const { return GetLayer() == nullptr || GetLayer()->IsVisible(); }

RECT CKtButton::CaptionRect(bool disabled) const
{
    const int shrink = disabled ? 1 : 0;
    // Relative to the button's own corner, as the caption is drawn on the composed canvas. A width
    // of 100 with margins 4 and 6 gives left 4 and right 94, or 93 when disabled.
    return {m_marginLeft, m_marginTop, GetWidth() - m_marginRight - shrink, GetHeight() - m_marginBottom - shrink};
}

int CKtButton::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr || !IsVisible() || !IsLayerVisible()) return 0;
    CSurface* picture = nullptr;
    // Disabled wins over pressed, and pressed over highlighted. A missing hover picture falls back
    // to the pressed one.
    if (IsDisabled())
        picture = m_disabledImage;
    else if (m_pressed)
        picture = m_activeImage;
    else if (m_highlighted)
        picture = m_hoverImage != nullptr ? m_hoverImage : m_activeImage;
    else
        picture = m_normalImage;
    Compose(canvas, picture, CaptionRect(IsDisabled()), IsDisabled() || !m_text.empty());
    return 1;
}

void CKtButton::Compose(CKtCanvas* canvas, CSurface* picture, const RECT& captionRect, bool drawCaption)
{
    const int width = GetWidth();
    const int height = GetHeight();
    if (width <= 0 || height <= 0) return;
    // Picture and caption are first joined off screen, so that the target gets them in one copy.
    CKtCanvas composed(width, height);
    if (picture != nullptr)
        composed.DrawBitmap(0, 0, width, height, picture, 0, 0, 0xFFFFFFFF, 100, 0);
    else  // A new canvas holds no defined pixels; without a picture the button shows black.
        composed.FillRect(0, 0, width - 1, height - 1, 0, 0, 100);
    if (drawCaption)
        composed.DrawText(m_text.c_str(), &captionRect, m_textFormat, static_cast<HFONT>(m_font), m_textColor, 100,
                          0xFFFFFF, 0);
    POINT position;
    GetScreenPos(&position);
    // The button's colour key and alpha are applied only here, and so affect the picture and the
    // caption as one image.
    canvas->DrawBitmap(position.x, position.y, width, height, composed.GetSurface(), 0, 0, m_colorKey, m_alpha, 0);
}

void CKtButton::Redraw()
{
    if (!IsOnScreen()) return;
    // Draw is virtual, so a derived control repaints with its own picture choice.
    if (CKtCanvas* canvas = GetAppCanvas()) Draw(canvas);
}

bool CKtButton::IsOnScreen() const
{
    // The walk starts at the parent; the button's own visibility is tested in Draw.
    for (const CKtObject* container = GetParent(); container != nullptr; container = container->GetParent())
        if (!container->IsVisible()) return false;
    return true;
}

bool CKtButton::HoldsCapture() const { return GetParent() != nullptr && GetParent()->GetCapture() == this; }

bool CKtButton::PointInside(LPARAM lParam) const
{
    const RECT& rect = *GetRect();
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

LRESULT CKtButton::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    // Gives the branches below a valid target when the caller passes no flag.
    if (handled == nullptr) handled = &local;
    if (IsPenDown(message) || (message == WM_KEYDOWN && wParam == VK_RETURN)) {
        m_pressed = 1;
        SetCapture(this);
        Redraw();
        *handled = 1;
    } else if (IsPenUp(message)) {
        *handled = 1;
        // A release without an earlier press on this button is swallowed but does not click.
        if (m_pressed) {
            m_pressed = 0;
            // A focusable button keeps its highlight until it loses the focus; one that cannot
            // take the focus has to drop it here.
            if (!IsFocusable()) m_highlighted = 0;
            ReleaseCapture();
            Redraw();
            // Releasing outside the button cancels the click: the flag, capture and picture are
            // already reset, but the parent hears nothing.
            if (PointInside(lParam)) {
                int notified = 0;  // The pen-up stays handled whatever the parent answers.
                NotifyParent(this, KTN_CLICKED, &notified);
            }
        }
    } else if (message == WM_KEYUP && wParam == VK_RETURN) {
        m_pressed = 0;
        ReleaseCapture();
        Redraw();
        // Unlike the pen release, the parent's own answer and handled flag go back to the caller.
        return NotifyParent(this, KTN_CLICKED, handled);
    } else if (message == WM_MOUSEMOVE) {
        if (HoldsCapture()) *handled = 1;
    } else if (message == KTM_SETFOCUS || message == KTM_MOUSEENTER) {
        m_highlighted = 1;
        Redraw();
        *handled = 1;
    } else if (message == KTM_KILLFOCUS) {
        m_highlighted = 0;
        Redraw();
        *handled = 1;
    } else if (message == KTM_MOUSELEAVE) {
        // Leaving does not clear the highlight of a focusable button, which may still hold the
        // focus.
        if (!IsFocusable()) m_highlighted = 0;
        Redraw();
        *handled = 1;
    }
    return 0;
}
