/*
 * Owns the children of one layer and runs drawing, lookup and hit testing over them in insertion
 * order. A child enters through AddChild, which tells it so by message, and leaves either alive
 * through RemoveChild or deleted with the layer.
 */
#include "framework/widgets/layer.h"

#include "framework/app/app.h"
#include "framework/app/framework_messages.h"
#include "framework/widgets/control.h"

#include <algorithm>

CKtLayer::~CKtLayer() { DeleteChildren(); }

void CKtLayer::AddChild(CKtControl* child)
{
    child->SetLayer(this);
    m_children.emplace_back(child);
    int handled = 0;
    // Sent last, so the child's handler already finds its layer set and itself in the list.
    child->ProcessMessage(GetApp(), KTM_ADDED, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(m_pOwner), &handled);
}

CKtControl* CKtLayer::FindChild(int id) const
{
    for (const auto& child : m_children) {
        if (child->GetId() == id) {
            return child.get();
        }
    }
    return nullptr;
}

CKtControl* CKtLayer::RemoveChild(int id)
{
    auto found = std::find_if(m_children.begin(), m_children.end(), [id](const auto& child) { return child->GetId() == id; });
    if (found == m_children.end()) {
        return nullptr;
    }
    // Releasing before the erase keeps the child alive; its layer pointer still names this layer.
    CKtControl* child = found->release();
    m_children.erase(found);
    return child;
}

void CKtLayer::DeleteChildren()
{
    // One at a time from the back, so a child's destructor still finds its siblings in place.
    while (!m_children.empty()) {
        std::unique_ptr<CKtControl> child = std::move(m_children.back());
        m_children.pop_back();
        child.reset();
    }
}

CKtControl* CKtLayer::ChildFromPoint(const POINT* point) const
{
    // Where regions overlap, the child added first wins. The layer's own flags are not tested
    // here.
    for (const auto& child : m_children) {
        if (child->IsVisible() && !child->IsDisabled() && child->IsHitTestable() && child->GetRegion() &&
            child->GetRegion()->ContainsPoint(point)) {
            return child.get();
        }
    }
    return nullptr;
}

void CKtLayer::Draw(CKtCanvas* canvas) const
{
    if (!m_visible) {
        return;
    }
    for (const auto& child : m_children) {
        if (child->IsVisible()) {
            child->Draw(canvas);
        }
    }
}
