// A control: a widget that lives in a layer of a container or screen, with an optional hit region
// (owned), disabled, focusable and hit-testable flags, and a notification target. A plain control
// has no region, so it is not hit by the pen until it gets one.
#pragma once

#include "framework/widgets/object.h"
#include "framework/widgets/region.h"

#include <memory>

class CKtControl;
class CKtLayer;

// (target, application, control, code): the low byte of the answer becomes the handled flag.
using KtNotifyHandler = LRESULT (*)(void* target, CKtApp* app, CKtControl* control, int code);

class CKtControl : public CKtObject {
public:
    CKtControl(int id, CKtLayer* layer, CKtObject* parent);
    CKtControl(int id, const RECT& rect, CKtLayer* layer, CKtObject* parent);
    // A control that holds its parent's capture releases it.
    ~CKtControl() override;

    // Without a notify target yet, the new parent becomes it.
    void SetParent(CKtObject* parent) override;
    // Capture questions go to the parent.
    void SetCapture(CKtObject* child) override;
    CKtObject* GetCapture() const override;
    void ReleaseCapture() override;
    // Draws nothing and answers 1.
    int Draw(CKtCanvas* canvas) override { return 1; }
    // Answers 0 and leaves the handled flag alone.
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override { return 0; }

    virtual CKtLayer* GetLayer() const { return m_pLayer; }
    virtual CKtRegion* GetRegion() const { return m_pRegion.get(); }
    virtual bool IsDisabled() const { return m_disabled; }
    virtual bool IsFocusable() const { return m_focusable; }
    virtual bool IsHitTestable() const { return m_hitTestable; }
    virtual KtNotifyHandler GetNotifyHandler() const { return m_notifyHandler; }
    virtual void* GetNotifyTarget() const { return m_pNotifyTarget; }
    virtual void SetLayer(CKtLayer* layer) { m_pLayer = layer; }
    // Keeps a clone of a region that differs from the current one, and becomes hit-testable.
    virtual void SetRegion(const CKtRegion* region);
    virtual void SetDisabled(bool disabled) { m_disabled = disabled; }
    virtual void SetFocusable(bool focusable) { m_focusable = focusable; }
    virtual void SetHitTestable(bool hitTestable) { m_hitTestable = hitTestable; }
    virtual void SetNotify(void* target, KtNotifyHandler handler);

private:
    CKtLayer* m_pLayer = nullptr;  // Set when added to a layer; not owned.
    std::unique_ptr<CKtRegion> m_pRegion;
    bool m_disabled = false;
    bool m_hitTestable = false;
    bool m_focusable = false;
    KtNotifyHandler m_notifyHandler = nullptr;
    void* m_pNotifyTarget = nullptr;
};

// A control's notification: through its handler when one is set (the handled flag becomes the low
// byte of the answer, and the answer is 0); otherwise KTM_NOTIFY with wParam = id | code << 16
// and lParam = the control, straight to the parent's OnMessage (not through its routing).
LRESULT NotifyParent(CKtControl* control, int code, int* handled);
