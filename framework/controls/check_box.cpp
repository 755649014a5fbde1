/*
 * Keeps a checked state that flips when a click is completed, by pen or by Enter. Because that
 * state sits in the base class's pressed flag, the press and release messages are dealt with here
 * and must not reach the base handler, which would overwrite it. The parent is notified after the
 * flip and so reads the new state.
 */
#include "framework/controls/check_box.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/pen_buttons.h"
#include "platform/messages.h"

CKtCheckBox::CKtCheckBox(int id, int x, int y, int width, int height, CKtObject* parent)
    : CKtButton(id, x, y, width, height, parent)
{
}

int CKtCheckBox::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr || !IsVisible() || !IsLayerVisible()) return 0;
    // A disabled box shows only its disabled picture, without a caption, and still reports itself
    // drawn when that picture is missing.
    if (IsDisabled()) {
        if (m_disabledImage != nullptr) {
            POINT position;
            GetScreenPos(&position);
            canvas->DrawBitmap(position.x, position.y, GetWidth(), GetHeight(), m_disabledImage, 0, 0, m_colorKey,
                               m_alpha, 0);
        }
        return 1;
    }
    CSurface* picture = nullptr;
    // Each highlighted choice falls back to the plain picture of the same state, and a checked box
    // without a pressed picture shows the normal one.
    if (!IsChecked())
        picture = m_highlighted && m_hoverImage != nullptr ? m_hoverImage : m_normalImage;
    else if (m_highlighted && m_checkedHoverImage != nullptr)
        picture = m_checkedHoverImage;
    else
        picture = m_activeImage != nullptr ? m_activeImage : m_normalImage;
    Compose(canvas, picture, CaptionRect(false), !m_text.empty());
    return 1;
}

LRESULT CKtCheckBox::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    *handled = 0;
    if (IsPenDown(message) || (message == WM_KEYDOWN && wParam == VK_RETURN)) {
        // A press only drops the highlight; the checked state waits for the release.
        m_highlighted = 0;
        SetCapture(this);
        Redraw();
        *handled = 1;
    } else if (message == WM_KEYUP && wParam == VK_RETURN) {
        m_highlighted = 1;
        SetChecked(!IsChecked());
        ReleaseCapture();
        Redraw();
        // The parent's answer goes into a separate flag, so the message stays handled whatever it
        // says.
        int notified = 0;
        NotifyParent(this, KTN_CLICKED, &notified);
        *handled = 1;
    } else if (IsPenUp(message)) {
        if (GetParent() != nullptr && GetParent()->GetCapture() != nullptr) {
            ReleaseCapture();
            if (PointInside(lParam)) {
                SetChecked(!IsChecked());
                int notified = 0;
                NotifyParent(this, KTN_CLICKED, &notified);
            }
        }
        Redraw();
        *handled = 1;
    } else if (message == WM_MOUSEMOVE && HoldsCapture()) {
        *handled = 1;
    } else if (message == KTM_SETFOCUS || message == KTM_KILLFOCUS) {
        m_highlighted = message == KTM_SETFOCUS ? 1 : 0;
        Redraw();
        *handled = 1;
    }
    if (*handled) return 0;
    // Hover enter and leave still get the base class's highlighting this way.
    return CKtButton::OnMessage(app, message, wParam, lParam, handled);
}
