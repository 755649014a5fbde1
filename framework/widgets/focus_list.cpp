/*
 * Keeps the focus position as an index into the listed children, moved by SetCurrent only when the
 * child passes its checks; a refusal leaves the old position standing.
 */
#include "framework/widgets/focus_list.h"

#include "framework/widgets/control.h"
#include "framework/widgets/layer.h"

#include <algorithm>

CKtControl* CKtFocusList::GetCurrent() const
{
    return m_current >= 0 && m_current < static_cast<int>(m_children.size()) ? m_children[m_current] : nullptr;
}

bool CKtFocusList::SetCurrent(CKtControl* child)
{
    auto found = std::find(m_children.begin(), m_children.end(), child);
    // The membership test comes first, so an unlisted pointer is never dereferenced.
    if (found == m_children.end() || !child->IsVisible() || child->IsDisabled() || !child->IsFocusable()) {
        return false;
    }
    const CKtLayer* layer = child->GetLayer();
    if (layer && (!layer->IsVisible() || layer->IsMouseTransparent())) {
        return false;
    }
    m_current = static_cast<int>(found - m_children.begin());
    return true;
}

void CKtFocusList::Reset()
{
    m_children.clear();
    m_current = -1;
}
