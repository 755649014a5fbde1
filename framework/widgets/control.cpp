/*
 * Links a control to the object above it. Capture calls climb from parent to parent until an
 * override answers them; without a parent they do nothing or answer null. NotifyParent reports
 * events through the handler stored by SetNotify, or else as a message to the parent.
 */
#include "framework/widgets/control.h"

#include "framework/app/app.h"
#include "framework/app/framework_messages.h"

CKtControl::CKtControl(int id, CKtLayer* layer, CKtObject* parent)
    : CKtObject(id, parent), m_pLayer(layer), m_pNotifyTarget(parent)
{
}

CKtControl::CKtControl(int id, const RECT& rect, CKtLayer* layer, CKtObject* parent)
    : CKtObject(id, rect, parent), m_pLayer(layer), m_pNotifyTarget(parent)
{
}

CKtControl::~CKtControl()
{
    // A deleted control must not stay recorded as its parent's capture child.
    if (m_pParent && m_pParent->GetCapture() == this) {
        m_pParent->ReleaseCapture();
    }
}

void CKtControl::SetParent(CKtObject* parent)
{
    // A target is kept across reparenting: a control built under A and moved to B still passes A
    // to its handler.
    if (!m_pNotifyTarget) {
        m_pNotifyTarget = parent;
    }
    CKtObject::SetParent(parent);
}

void CKtControl::SetCapture(CKtObject* child)
{
    if (m_pParent) {
        m_pParent->SetCapture(child);
    }
}

CKtObject* CKtControl::GetCapture() const { return m_pParent ? m_pParent->GetCapture() : nullptr; }

void CKtControl::ReleaseCapture()
{
    if (m_pParent) {
        m_pParent->ReleaseCapture();
    }
}

void CKtControl::SetRegion(const CKtRegion* region)
{
    // Passing the control's own region back also leaves the hit-testable flag as it was.
    if (region == m_pRegion.get()) {
        return;
    }
    m_pRegion.reset(region ? region->Clone() : nullptr);
    m_hitTestable = true;
}

void CKtControl::SetNotify(void* target, KtNotifyHandler handler)
{
    m_pNotifyTarget = target;
    m_notifyHandler = handler;
}

LRESULT NotifyParent(CKtControl* control, int code, int* handled)
{
    int local = 0;
    if (!handled) {
        handled = &local;
    }
    *handled = 0;
    if (KtNotifyHandler handler = control->GetNotifyHandler()) {
        const LRESULT answer = handler(control->GetNotifyTarget(), GetApp(), control, code);
        *handled = static_cast<int>(answer & 0xFF);
        return 0;
    }
    CKtObject* parent = control->GetParent();
    if (!parent) {
        return 0;
    }
    // Id 5 with code 2 packs to 0x00020005; an id of -1 arrives as 0xFFFF.
    const WPARAM wParam = (static_cast<WPARAM>(control->GetId()) & 0xFFFF) | (static_cast<WPARAM>(static_cast<unsigned>(code)) << 16);
    return parent->OnMessage(GetApp(), KTM_NOTIFY, wParam, reinterpret_cast<LPARAM>(control), handled);
}
