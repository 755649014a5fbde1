// The abstract widget: id, inclusive rectangle relative to the parent (width = right - left + 1),
// visibility and the parent. Every widget draws itself on a canvas and handles messages as
// (application, message, wParam, lParam, handled): setting *handled stops routing and the
// platform's default processing.
#pragma once

#include "platform/base/types.h"

class CKtApp;
class CKtCanvas;

class CKtObject {
public:
    CKtObject(int id, CKtObject* parent);
    CKtObject(int id, const RECT& rect, CKtObject* parent);
    // Tells the application to forget the widget: its timers are killed, and a capture or current
    // screen naming it is dropped.
    virtual ~CKtObject();
    CKtObject(const CKtObject&) = delete;
    CKtObject& operator=(const CKtObject&) = delete;

    virtual int GetId() const { return m_id; }
    virtual const RECT* GetRect() const { return &m_rect; }
    virtual int GetWidth() const { return m_rect.right - m_rect.left + 1; }
    virtual int GetHeight() const { return m_rect.bottom - m_rect.top + 1; }
    virtual bool IsVisible() const { return m_visible; }
    virtual CKtObject* GetParent() const { return m_pParent; }
    // Own left and top plus the parent's screen position.
    virtual void GetScreenPos(POINT* point) const;
    virtual void SetId(int id) { m_id = id; }
    virtual void SetRect(const RECT* rect) { m_rect = *rect; }
    virtual void SetVisible(bool visible) { m_visible = visible; }
    virtual void SetParent(CKtObject* parent) { m_pParent = parent; }
    virtual void SetCapture(CKtObject* child) = 0;
    virtual CKtObject* GetCapture() const = 0;
    virtual void ReleaseCapture() = 0;
    // Answers 0; callers ignore the answer.
    virtual int Draw(CKtCanvas* canvas) { return 0; }
    // Routing: the base hands the message to OnMessage.
    virtual LRESULT ProcessMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled);
    virtual LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) = 0;

    // The screen shown over this one, for screens (others answer null): the application follows
    // this chain to reach the screen holding the pen capture.
    virtual CKtObject* GetOverlayObject() const { return nullptr; }

protected:
    int m_id = 0;
    RECT m_rect;
    bool m_visible = true;
    CKtObject* m_pParent = nullptr;  // Not owned.
};
