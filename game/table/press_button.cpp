/*
 * Runs a press as a small state machine: pen down captures the pen, clicks and starts a timer,
 * each timer tick clicks again while m_pressed is set, and pen up stops it.
 */
#include "game/table/press_button.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/controls/pen_buttons.h"

CPressButton::CPressButton(int id, int x, int y, int width, int height, CKtObject* parent)
    : CKtButton(id, x, y, width, height, parent)
{
}

LRESULT CPressButton::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    // Lets the branches below write *handled unchecked.
    if (handled == nullptr) handled = &local;
    if (IsPenDown(message)) {
        m_pressed = 1;
        SetCapture(this);
        Redraw();
        if (PointInside(lParam)) {
            int notified = 0;
            NotifyParent(this, KTN_CLICKED, &notified);
        }
        SetWidgetTimer(this, 1, kRepeatMs);
        *handled = 1;
        return CKtButton::OnMessage(app, message, wParam, lParam, handled);
    }
    if (IsPenUp(message)) {
        KillWidgetTimer(this, 1);
        if (m_pressed) {
            m_pressed = 0;
            if (!IsFocusable()) m_highlighted = 0;
            ReleaseCapture();
            Redraw();
        }
        *handled = 1;
        return 0;
    }
    if (message == KTM_TIMER) {
        // Each tick ends the timer and restarts it only while the button is still pressed.
        KillWidgetTimer(this, 1);
        // A button disabled during the hold drops the press and capture here, so the repeat stops
        // without a pen up.
        if (IsDisabled() && m_pressed) {
            m_pressed = 0;
            ReleaseCapture();
        }
        if (m_pressed) {
            SetWidgetTimer(this, 1, kRepeatMs);
            int notified = 0;
            NotifyParent(this, KTN_CLICKED, &notified);
        }
        Redraw();
        *handled = 1;
        return 0;
    }
    // Return starts no timer: further clicks come from the key-down messages Windows repeats while
    // the key is held.
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        m_pressed = 1;
        SetCapture(this);
        Redraw();
        int notified = 0;
        NotifyParent(this, KTN_CLICKED, &notified);
        *handled = 1;
        return 0;
    }
    if (message == WM_KEYUP && wParam == VK_RETURN) {
        m_pressed = 0;
        ReleaseCapture();
        Redraw();
        *handled = 1;
        return 0;
    }
    return CKtButton::OnMessage(app, message, wParam, lParam, handled);
}
