/*
 * Reports clicks on a rectangle without keeping any press state. SetBounds leads to SetRect, which
 * sets the rectangle and the hit region together; OnMessage then turns a release into a
 * notification.
 */
#include "framework/controls/hot_spot.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/widgets/rect_region.h"
#include "framework/controls/pen_buttons.h"
#include "platform/messages.h"

CKtHotSpot::CKtHotSpot(int id, int x, int y, int width, int height, CKtObject* parent)
    : CKtControl(id, nullptr, parent)
{
    SetBounds(x, y, width, height);
}

CKtHotSpot::CKtHotSpot(int id, const RECT* rect, CKtObject* parent) : CKtControl(id, nullptr, parent)
{
    SetRect(rect);
}

void CKtHotSpot::SetRect(const RECT* rect)
{
    CKtControl::SetRect(rect);
    // The rectangle must not be null, as the region is built from its contents.
    const CKtRectRegion region(*rect);
    SetRegion(&region);
}

void CKtHotSpot::SetBounds(int x, int y, int width, int height)
{
    const RECT rect{x, y, x + width - 1, y + height - 1};
    SetRect(&rect);
}

LRESULT CKtHotSpot::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    // Presses and focus changes are claimed but remembered nowhere, so a release needs no earlier
    // press to count.
    if (IsPenDown(message) || (message == WM_KEYDOWN && wParam == VK_RETURN) || message == KTM_SETFOCUS ||
        message == KTM_KILLFOCUS) {
        *handled = 1;
        return 0;
    }
    if (IsPenUp(message) || (message == WM_KEYUP && wParam == VK_RETURN)) return NotifyParent(this, KTN_CLICKED, handled);
    return 0;
}
