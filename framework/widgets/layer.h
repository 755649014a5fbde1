// A numbered layer of a container or screen: its children in insertion order (owned). Hiding a
// layer hides all its children for drawing and hit testing without touching their own flags.
#pragma once

#include "platform/base/types.h"

#include <memory>
#include <vector>

class CKtCanvas;
class CKtControl;
class CKtObject;

class CKtLayer {
public:
    explicit CKtLayer(unsigned number, CKtObject* owner = nullptr) : m_number(number), m_pOwner(owner) {}
    ~CKtLayer();
    CKtLayer(const CKtLayer&) = delete;
    CKtLayer& operator=(const CKtLayer&) = delete;

    // Takes ownership; sets the child's layer and sends it KTM_ADDED (wParam the layer, lParam the
    // owner). The child's parent is the one given to its constructor.
    void AddChild(CKtControl* child);
    // The first child with the id, or null.
    CKtControl* FindChild(int id) const;
    // Takes the first child with the id out without deleting it; the caller owns it then.
    CKtControl* RemoveChild(int id);
    void DeleteChildren();
    // The first child in insertion order that is visible, enabled, hit-testable and whose region
    // holds the point (in the owner's coordinates).
    CKtControl* ChildFromPoint(const POINT* point) const;
    // Visible children in insertion order; nothing while the layer is hidden.
    void Draw(CKtCanvas* canvas) const;

    unsigned GetNumber() const { return m_number; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsMouseTransparent() const { return m_mouseTransparent; }
    void SetMouseTransparent(bool transparent) { m_mouseTransparent = transparent; }
    CKtObject* GetOwner() const { return m_pOwner; }
    void SetOwner(CKtObject* owner) { m_pOwner = owner; }
    const std::vector<std::unique_ptr<CKtControl>>& Children() const { return m_children; }

private:
    unsigned m_number = 0;
    bool m_visible = true;
    bool m_mouseTransparent = false;
    std::vector<std::unique_ptr<CKtControl>> m_children;
    CKtObject* m_pOwner = nullptr;  // The container or screen; not owned.
};
