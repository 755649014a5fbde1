/*
 * Looks up the map pixel under the pen and tells the parent about moves, presses and releases
 * there, unless its colour is the ignored one.
 */
#include "framework/controls/image_map.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/render/surface.h"
#include "framework/controls/pen_buttons.h"
#include "platform/messages.h"

CKtImageMap::CKtImageMap(int id, const RECT* rect, CSurface* map, COLORREF ignoredColor, CKtObject* parent)
    : CKtHotSpot(id, rect, parent), m_map(map), m_ignoredColor(ignoredColor)
{
}

void CKtImageMap::SetMap(CSurface* map, COLORREF ignoredColor)
{
    m_map = map;
    m_ignoredColor = ignoredColor;
}

LRESULT CKtImageMap::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    if (message == KTM_SETFOCUS || message == KTM_KILLFOCUS) {
        *handled = 1;
        return 0;
    }
    int code = 0;
    if (message == WM_MOUSEMOVE)
        code = KTN_MOVED;
    else if (IsPenDown(message))
        code = KTN_CLICKED;
    else if (IsPenUp(message))
        code = KTN_RELEASED;
    else
        return 0;

    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    // The message's coordinates index the map directly. On a map 200 pixels wide x 199 is the last
    // valid column; at 200 the message is claimed without a notification.
    if (m_map == nullptr || x < 0 || y < 0 || x >= m_map->GetWidth() || y >= m_map->GetHeight()) {
        *handled = 1;
        return 0;
    }
    const COLORREF colour = m_map->GetPixel(x, y);
    // Over the ignored colour the handled flag is left as it was.
    if (colour == m_ignoredColor) return 0;
    // Stored before the notification, because the parent reads it through GetColor while handling
    // it.
    m_lastColor = colour;
    int notified = 0;
    NotifyParent(this, code, &notified);
    *handled = 1;
    return 0;
}
