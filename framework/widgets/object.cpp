/*
 * Holds the part common to widgets: construction, sign-off from the application on destruction,
 * position on the screen and default message routing.
 */
#include "framework/widgets/object.h"

#include "framework/app/app.h"

CKtObject::CKtObject(int id, CKtObject* parent) : m_id(id), m_pParent(parent) {}

CKtObject::CKtObject(int id, const RECT& rect, CKtObject* parent) : m_id(id), m_rect(rect), m_pParent(parent) {}

CKtObject::~CKtObject()
{
    if (CKtApp* app = GetApp()) {
        app->ForgetWidget(this);
    }
}

void CKtObject::GetScreenPos(POINT* point) const
{
    // Recursion adds up the offsets: a widget at (10, 20) in a parentless one at (0, 26) answers
    // (10, 46).
    POINT position{m_rect.left, m_rect.top};
    if (m_pParent) {
        POINT parentPosition;
        m_pParent->GetScreenPos(&parentPosition);
        position.x += parentPosition.x;
        position.y += parentPosition.y;
    }
    *point = position;
}

LRESULT CKtObject::ProcessMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    return OnMessage(app, message, wParam, lParam, handled);
}
