/*
 * Runs a modal box that a timer or, in the chosen close mode, pen or key input ends with result 0.
 * DoModalTimeout arms the timer and enters the modal loop; messages no child took reach OnMessage,
 * whose EndModal call stops the loop and lets DoModalTimeout return.
 */
#include "framework/screens/popup.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "platform/messages.h"
#include "platform/window.h"

CKtPopup::CKtPopup(int id, int x, int y, int width, int height, CKtObject* parent)
    : CKtScreen(id, x, y, width, height, parent)
{
}

int CKtPopup::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr) return 0;
    canvas->BeginPaint(nullptr, nullptr);
    canvas->FillRect(0, 0, canvas->GetWidth(), canvas->GetHeight(), 0xFFFFFF, 0xFFFFFF, m_backdropAlpha);
    // A layer 1 takes the place of the plain box, which is drawn only when there is none.
    if (FindLayer(1) == nullptr) {
        POINT position;
        GetScreenPos(&position);
        canvas->FillRect(position.x, position.y, GetWidth() - 1, GetHeight() - 1, m_fillColor, m_frameColor,
                         m_boxAlpha);
    }
    CKtScreen::Draw(canvas);
    canvas->EndPaint(nullptr);
    return 1;
}

LRESULT CKtPopup::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    const bool pen = IsPenMessage(message);
    const bool key = message >= WM_KEYFIRST && message <= WM_KEYLAST;
    if (message == KTM_TIMER) {
        // Killed first, so the timer cannot fire again while the run winds up.
        KillWidgetTimer(this, kTimeoutTimerId);
        EndModal(0);
        *handled = 1;
    } else if ((m_closeMode == CLOSE_ON_PEN && pen) || (m_closeMode == CLOSE_ON_KEY && key)) {
        EndModal(0);
        *handled = 1;
    } else if (message == WM_PAINT || message == WM_ERASEBKGND) {
        Draw(GetAppCanvas());
        ValidateRect(GetAppWindow(), nullptr);
        *handled = 1;
    }
    return 0;
}

int CKtPopup::EndModal(int result) { return CKtScreen::EndModal(result); }

int CKtPopup::DoModalTimeout(int timeoutMs)
{
    // Set beforehand, because DoModal does not return until the run is over.
    if (timeoutMs != -1) SetWidgetTimer(this, kTimeoutTimerId, static_cast<UINT>(timeoutMs));
    const int result = DoModal();
    // However the run ended, its time-out must not fire into a later run.
    if (timeoutMs != -1) KillWidgetTimer(this, kTimeoutTimerId);
    return result;
}
