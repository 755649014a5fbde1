#include "engine/drawing/english_ctrl.h"

#include "framework/controls/pen_buttons.h"
#include "platform/messages.h"

namespace {

// The pad shrunk by 6 px on each side: the marker's centre stays inside the drawn pad there.
constexpr RECT kInner {79, 217, 92, 230};
// The spin is the offset from this point, -6 to 6 on each axis across the inner square.
constexpr int kSpinOriginX = 85;
constexpr int kSpinOriginY = 223;

constexpr int kPadLeft = 73;
constexpr int kPadTop = 211;
constexpr int kPadSize = 25;

}  // namespace

CEnglishCtrl::CEnglishCtrl(int id, CKtObject* parent) : CKtHotSpot(id, kPadLeft, kPadTop, kPadSize, kPadSize, parent) {}

LRESULT CEnglishCtrl::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    if (IsPenDown(message) || message == WM_MOUSEMOVE)
        OnPen(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), m_ignorePen && m_ignorePen());
    return 0;
}

void CEnglishCtrl::OnPen(int x, int y, bool ignorePen)
{
    if (ignorePen) return;
    m_markerX = x;
    m_markerY = y;
    if (x < kInner.left || x >= kInner.right || y < kInner.top || y >= kInner.bottom) return;
    if (m_redraw) m_redraw(x, y);
    m_spinX = x - kSpinOriginX;
    m_spinY = y - kSpinOriginY;
}

void CEnglishCtrl::ResetMarker()
{
    m_markerX = kCentreX;
    m_markerY = kCentreY;
}
