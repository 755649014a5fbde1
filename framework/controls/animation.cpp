/*
 * Shows a list of frames in turn, driven by a widget timer. Each tick moves the current index and
 * posts a paint message; the later Draw call then shows that frame.
 */
#include "framework/controls/animation.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/widgets/layer.h"
#include "platform/messages.h"

CKtAnimation::CKtAnimation(int id, int x, int y, int width, int height, CKtObject* parent)
    : CKtControl(id, nullptr, parent)
{
    const RECT rect{x, y, x + width - 1, y + height - 1};
    CKtControl::SetRect(&rect);
}

// Cancels the timer so that no tick is left aimed at a destroyed control.
CKtAnimation::~CKtAnimation() { KillWidgetTimer(this, kTimerId); }

void CKtAnimation::Start()
{
    m_running = 1;
    SetWidgetTimer(this, kTimerId, m_periodMs);
}

void CKtAnimation::Stop()
{
    m_running = 0;
    KillWidgetTimer(this, kTimerId);
}

LRESULT CKtAnimation::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    if (message != KTM_TIMER || wParam != kTimerId) return 0;
    if (handled != nullptr) *handled = 1;
    if (m_frames.empty()) {
        KillWidgetTimer(this, kTimerId);
        return 0;
    }
    // With three frames the index goes from -1 to 0, 1, 2, then back to 0.
    m_current = m_current + 1 >= static_cast<int>(m_frames.size()) ? 0 : m_current + 1;
    PostAppMessage(WM_PAINT, 0, 0);
    return 0;
}

int CKtAnimation::Draw(CKtCanvas* canvas)
{
    // The index is -1 before the first tick, so nothing is drawn until then.
    if (canvas == nullptr || !IsVisible() || m_frames.empty() || m_current < 0) return 0;
    if (GetLayer() != nullptr && !GetLayer()->IsVisible()) return 0;
    POINT position;
    GetScreenPos(&position);
    canvas->DrawBitmap(position.x, position.y, GetWidth(), GetHeight(), m_frames[static_cast<std::size_t>(m_current)],
                       0, 0, m_colorKey, m_alpha, 0);
    return 1;
}
