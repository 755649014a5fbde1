/*
 * Turns the pen's horizontal position into a power level and hands it to the display callback, or
 * stores it when none is set.
 */
#include "game/table/power_bar.h"

#include "framework/app/app_globals.h"
#include "framework/controls/pen_buttons.h"

CPowerBar::CPowerBar(int id, CKtObject* parent) : CKtHotSpot(id, kLeft, kTop, kWidth, kHeight, parent)
{
    // Reaches down to 236, the bottom of GetBarRect.
    SetBounds(kLeft, kTop, kWidth, 21);
}

LRESULT CPowerBar::OnMessage(CKtApp*, UINT message, WPARAM, LPARAM lParam, int*)
{
    if (!IsPenDown(message) && message != WM_MOUSEMOVE) return 0;
    if (m_ignorePen && m_ignorePen()) return 0;
    const int x = GET_X_LPARAM(lParam);
    // The lowest level is 1, at x 118.
    if (x < kLeft + 1) return 0;
    ShowPower(GetAppCanvas(), x - kLeft);
    return 0;
}

int CPowerBar::ShowPower(CKtCanvas* canvas, std::int32_t level)
{
    if (m_display) return m_display(canvas, level);
    m_level = level;
    return 1;
}
