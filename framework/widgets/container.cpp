/*
 * Groups child controls in numbered layers, draws them in ascending order and routes messages to
 * them. A usable capture child comes first; otherwise pen messages go to the child under the point
 * and key messages to the focus list's current control. What the chosen child leaves unhandled
 * falls to the container's own OnMessage. Focus is remembered by id and looked up again when
 * needed, so a child that has gone is simply not found.
 */
#include "framework/widgets/container.h"

#include "framework/app/app_globals.h"
#include "framework/app/display_seam.h"
#include "framework/app/framework_messages.h"
#include "framework/widgets/rect_region.h"

#include <algorithm>

CKtContainer::CKtContainer(int id, CKtLayer* layer, CKtObject* parent) : CKtControl(id, layer, parent) {}

CKtContainer::CKtContainer(int id, const RECT& rect, CKtLayer* layer, CKtObject* parent) : CKtControl(id, rect, layer, parent)
{
    const CKtRectRegion region(rect);
    SetRegion(&region);
}

CKtContainer::~CKtContainer()
{
    // The focus list hands out pointers to children, so it goes before they do. Each layer then
    // stays in the list until its children are deleted.
    m_pFocusList.reset();
    while (!m_layers.empty()) {
        m_layers.back()->DeleteChildren();
        m_layers.pop_back();
    }
}

void CKtContainer::SetRect(const RECT* rect)
{
    CKtControl::SetRect(rect);
    const CKtRectRegion region(*rect);
    SetRegion(&region);
}

void CKtContainer::SetCapture(CKtObject* child)
{
    if (m_capture && m_pCaptureChild == child) {
        return;
    }
    m_capture = true;
    m_pCaptureChild = child;
    // The container passes itself to the base class, not the child; ProcessMessage then forwards
    // what arrives to the child.
    CKtControl::SetCapture(this);
}

CKtObject* CKtContainer::GetCapture() const { return m_capture ? m_pCaptureChild : nullptr; }

void CKtContainer::ReleaseCapture()
{
    m_capture = false;
    m_pCaptureChild = nullptr;
    CKtControl::ReleaseCapture();
}

int CKtContainer::Draw(CKtCanvas* canvas)
{
    KtSeamBeginPaint(canvas);
    for (const auto& layer : m_layers) {
        layer->Draw(canvas);
    }
    KtSeamEndPaint(canvas);
    return 1;
}

// Tells the focused child alone when the pen leaves or enters it. With focus on 5, moving from 5
// to empty ground sends KTM_MOUSELEAVE and sets the hover id to -1; coming back sends
// KTM_MOUSEENTER and sets it to 5.
void CKtContainer::TrackHover(CKtApp* app, const CKtControl* under)
{
    const int underId = under ? under->GetId() : -1;
    CKtControl* focused = m_focusedId != -1 ? FindChild(m_focusedId) : nullptr;
    if (m_hoverId == m_focusedId && (!under || underId != m_focusedId)) {
        if (focused) {
            SendToWidget(focused, KTM_MOUSELEAVE, 0, 0, nullptr);
        }
        m_hoverId = underId;
    } else if (under && underId == m_focusedId && m_hoverId != m_focusedId) {
        SendToWidget(focused, KTM_MOUSEENTER, 0, 0, nullptr);
        m_hoverId = underId;
    } else if (!under && !focused) {
        m_hoverId = -1;
    }
}

LRESULT CKtContainer::ProcessMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (!handled) {
        handled = &local;
    }
    *handled = 0;
    const bool pen = IsPenMessage(message);
    if (pen) {
        // From here on the point is relative to the container: with its left edge at 100, a pen x
        // of 130 becomes 30. Children and OnMessage both receive the shifted value.
        lParam = OffsetPenPoint(lParam, -m_rect.left, -m_rect.top);
    }
    if (m_capture && m_pCaptureChild) {
        const auto* control = dynamic_cast<const CKtControl*>(m_pCaptureChild);
        if (m_pCaptureChild->IsVisible() && !(control && control->IsDisabled())) {
            const LRESULT result = m_pCaptureChild->ProcessMessage(app, message, wParam, lParam, handled);
            if (*handled) {
                return result;
            }
        }
        // A hidden or disabled capture child is passed over, yet no other child is tried while the
        // capture lasts.
        return OnMessage(app, message, wParam, lParam, handled);
    }
    CKtControl* target = nullptr;
    if (pen) {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        target = ChildFromPoint(&point);
        // Must run before SetFocus below, because it compares the hover id with the focus as it
        // was before this message.
        TrackHover(app, target);
    } else if (IsKeyMessage(message) && m_pFocusList) {
        CKtControl* current = m_pFocusList->GetCurrent();
        target = current && current->IsFocusable() ? current : nullptr;
    }
    if (target) {
        // The result is not tested: a child that refuses focus still receives the message.
        SetFocus(target, m_focusedId != -1 ? FindChild(m_focusedId) : nullptr);
        const LRESULT result = target->ProcessMessage(app, message, wParam, lParam, handled);
        if (*handled) {
            return result;
        }
    }
    return OnMessage(app, message, wParam, lParam, handled);
}

CKtLayer* CKtContainer::AddLayer(unsigned number)
{
    // Keeps the layers sorted, which drawing and hit testing rely on: adding 2 to 1 and 3 gives 1,
    // 2, 3. A repeated number goes before its equal.
    auto position = std::find_if(m_layers.begin(), m_layers.end(), [number](const auto& layer) { return layer->GetNumber() >= number; });
    return m_layers.insert(position, std::make_unique<CKtLayer>(number, this))->get();
}

CKtLayer* CKtContainer::FindLayer(unsigned number) const
{
    for (const auto& layer : m_layers) {
        if (layer->GetNumber() == number) {
            return layer.get();
        }
    }
    return nullptr;
}

void CKtContainer::AddChild(unsigned number, CKtControl* child)
{
    CKtLayer* layer = FindLayer(number);
    if (!layer) {
        layer = AddLayer(number);
    }
    layer->AddChild(child);
}

CKtControl* CKtContainer::FindChild(int id) const
{
    for (const auto& layer : m_layers) {
        if (CKtControl* child = layer->FindChild(id)) {
            return child;
        }
    }
    return nullptr;
}

CKtControl* CKtContainer::ChildFromPoint(const POINT* point) const
{
    // Walks against the drawing order, so where children overlap the one drawn last is found
    // first.
    for (auto layer = m_layers.rbegin(); layer != m_layers.rend(); ++layer) {
        if (!(*layer)->IsVisible() || (*layer)->IsMouseTransparent()) {
            continue;
        }
        if (CKtControl* child = (*layer)->ChildFromPoint(point)) {
            return child;
        }
    }
    return nullptr;
}

bool CKtContainer::SetFocus(CKtControl* child, CKtControl* old)
{
    if (child == old) {
        return true;
    }
    if (!child || !child->IsFocusable()) {
        return false;
    }
    int accepted = 0;
    // The child is asked before anything changes, so a refusal leaves the old focus whole. An
    // unanswered message leaves accepted at 0 and counts as a refusal.
    SendToWidget(child, KTM_SETFOCUS, 0, 0, &accepted);
    if (!accepted) {
        return false;
    }
    if (m_pFocusList) {
        m_pFocusList->SetCurrent(child);
    }
    if (old) {
        // The old child hears of its loss while m_focusedId still holds the previous id; the new
        // id is stored afterwards.
        SendToWidget(old, KTM_KILLFOCUS, 0, 0, nullptr);
    }
    m_focusedId = child->GetId();
    return true;
}
