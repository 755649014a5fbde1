/*
 * Holds controls in numbered layers and passes input down a fixed chain: the overlay first, then
 * the capturing child or, failing that, the child under the pen or in focus, and OnMessage last. A
 * child screen becomes its parent's overlay through Show, which returns at once, or through
 * DoModal, which pumps messages until m_modal is cleared. EndModal, Hide and a close request end a
 * run by clearing that flag, and DoModal tidies up after the loop.
 */
#include "framework/screens/screen.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/widgets/control.h"
#include "framework/widgets/focus_list.h"
#include "framework/widgets/layer.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/window.h"

DWORD CKtScreen::s_lastInputTick = 0;

namespace {

// Makes a point relative to (dx, dy): 50, 60 on a screen at 10, 20 becomes 40, 40. Points left of
// or above the origin stay negative, as the coordinates are read signed.
LPARAM MovePoint(LPARAM lParam, int dx, int dy)
{
    return MAKELPARAM(GET_X_LPARAM(lParam) - dx, GET_Y_LPARAM(lParam) - dy);
}

}  // namespace

CKtScreen::CKtScreen(int id, int x, int y, int width, int height, CKtObject* parent)
    : CKtObject(id, RECT{x, y, x + width - 1, y + height - 1}, parent)
{
}

CKtScreen::~CKtScreen()
{
    // A screen going away while it is still the overlay of its parent must not be reached again.
    if (CKtScreen* parent = ParentScreen(); parent != nullptr && parent->GetOverlay() == this) parent->SetOverlay(nullptr);
    // The focus list hands out pointers to the children, so it goes before they are deleted.
    m_focusList.reset();
    for (auto& layer : m_layers)
        layer->DeleteChildren();
    m_layers.clear();
}

bool CKtScreen::IsVisible() const { return CKtObject::IsVisible() && m_shown; }

void CKtScreen::SetRect(const RECT* rect) { CKtObject::SetRect(rect); }

void CKtScreen::SetBounds(int x, int y, int width, int height)
{
    const RECT rect{x, y, x + width - 1, y + height - 1};
    CKtObject::SetRect(&rect);
}

// A null child still takes the application's capture, but RouteToChildren then routes messages as
// if there were none.
void CKtScreen::SetCapture(CKtObject* child)
{
    if (child == m_captureChild && m_captureFlag) return;
    m_captureChild = child;
    m_captureFlag = 1;
    if (CKtApp* app = GetApp()) app->SetCapture<CKtScreen>(this);
}

CKtObject* CKtScreen::GetCapture() const { return m_captureFlag ? m_captureChild : nullptr; }

void CKtScreen::ReleaseCapture()
{
    m_captureFlag = 0;
    m_captureChild = nullptr;
    if (CKtApp* app = GetApp()) app->ReleaseCapture();
}

CKtScreen* CKtScreen::ParentScreen() const { return dynamic_cast<CKtScreen*>(GetParent()); }

LRESULT CKtScreen::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    int handled = 0;
    return ProcessMessage(GetApp(), message, wParam, lParam, &handled);
}

void CKtScreen::OfferFocusToFocusedChild()
{
    if (CKtControl* child = GetFocusedChild()) SendToWidget(child, KTM_SETFOCUS, 0, 0, nullptr);
}

// Layers --------------------------------------------------------------------------------------

CKtLayer* CKtScreen::AddLayer(UINT number)
{
    // Layers stay in ascending order, which drawing and hit testing rely on: adding 2 to layers 1
    // and 3 puts it between them.
    auto position = m_layers.begin();
    while (position != m_layers.end() && (*position)->GetNumber() < number)
        ++position;
    auto layer = std::make_unique<CKtLayer>(number, this);
    CKtLayer* answer = layer.get();
    m_layers.insert(position, std::move(layer));
    return answer;
}

CKtLayer* CKtScreen::FindLayer(UINT number)
{
    for (auto& layer : m_layers)
        if (layer->GetNumber() == number) return layer.get();
    return nullptr;
}

void CKtScreen::AddChild(UINT layerNumber, CKtControl* child)
{
    CKtLayer* layer = FindLayer(layerNumber);
    if (layer == nullptr) layer = AddLayer(layerNumber);
    layer->AddChild(child);
}

CKtControl* CKtScreen::FindChild(int id)
{
    for (auto& layer : m_layers)
        if (CKtControl* child = layer->FindChild(id)) return child;
    return nullptr;
}

// Searches in the reverse of the drawing order, so the topmost child at the point wins.
CKtControl* CKtScreen::ChildFromPoint(const POINT* point)
{
    for (auto layer = m_layers.rbegin(); layer != m_layers.rend(); ++layer)
        if ((*layer)->IsVisible() && !(*layer)->IsMouseTransparent())
            if (CKtControl* child = (*layer)->ChildFromPoint(point)) return child;
    return nullptr;
}

void CKtScreen::RemoveChild(CKtControl* child)
{
    if (child == nullptr || child->GetLayer() == nullptr) return;
    // The capture is a bare pointer, so it must be dropped before the child goes.
    if (m_captureChild == child) m_captureChild = nullptr, m_captureFlag = 0;
    child->GetLayer()->RemoveChild(child->GetId());
}

CKtControl* CKtScreen::GetFocusedChild() { return m_focusList ? m_focusList->GetCurrent() : nullptr; }

int CKtScreen::SetFocus(CKtControl* newChild, CKtControl* oldChild)
{
    if (newChild == oldChild) return 1;
    if (newChild == nullptr || !newChild->IsFocusable()) return 0;
    int accepted = 0;
    // The new child must accept before anything changes; a refusal leaves the focus where it was,
    // and the old child hears of its loss only afterwards.
    SendToWidget(newChild, KTM_SETFOCUS, 0, 0, &accepted);
    if (!accepted) return 0;
    if (m_focusList) m_focusList->SetCurrent(newChild);
    if (oldChild != nullptr) SendToWidget(oldChild, KTM_KILLFOCUS, 0, 0, nullptr);
    m_focusedId = newChild->GetId();
    return 1;
}

// Showing and hiding --------------------------------------------------------------------------

int CKtScreen::Show()
{
    CKtScreen* parent = ParentScreen();
    CKtApp* app = GetApp();
    if (parent == nullptr) {
        if (CKtScreen* current = app != nullptr ? app->GetCurrentScreen() : nullptr; current != nullptr)
            SendToWidget(current, KTM_DEACTIVATE, 0, 0, nullptr);
        m_modal = 0;
        if (app != nullptr) app->SetCurrentScreen(this);
        Send(KTM_ACTIVATE, 0, 0);
        OfferFocusToFocusedChild();
        // Set between the two messages: until now IsVisible is false, so a paint during
        // KTM_ACTIVATE draws no layers.
        m_shown = 1;
        Send(KTM_SHOWN, 0, 0);
        Send(WM_PAINT, 0, 0);
        return 1;
    }
    parent->SetOverlay(this);
    OfferFocusToFocusedChild();
    m_modal = 0;
    Send(KTM_ACTIVATE, 0, reinterpret_cast<LPARAM>(parent));
    // Handling KTM_ACTIVATE may have changed the focused child, so the offer is repeated.
    OfferFocusToFocusedChild();
    m_shown = 1;
    Send(KTM_SHOWN, 0, reinterpret_cast<LPARAM>(parent));
    SendAppMessage(WM_PAINT, 0, 0);
    return 1;
}

int CKtScreen::Hide()
{
    // Also ends a modal run, whose loop tests this flag after each message.
    m_modal = 0;
    m_shown = 0;
    if (m_captureFlag) ReleaseCapture();
    CKtScreen* parent = ParentScreen();
    if (parent == nullptr) {
        if (CKtApp* app = GetApp(); app != nullptr && app->GetCurrentScreen() == this) app->SetCurrentScreen(nullptr);
        Send(KTM_DEACTIVATE, 0, 0);
        return 1;
    }
    if (parent->GetOverlay() == this) parent->SetOverlay(nullptr);
    Send(KTM_DEACTIVATE, 0, 0);
    SendToWidget(parent, KTM_CHILDCLOSED, 0, 0, nullptr);
    SendAppMessage(WM_PAINT, 0, 0);
    return 1;
}

// Modal runs ----------------------------------------------------------------------------------

int CKtScreen::DoModal()
{
    CKtScreen* parent = ParentScreen();
    if (parent == nullptr) return 0;
    parent->SetOverlay(this);
    OfferFocusToFocusedChild();
    // Set before KTM_ACTIVATE, so a handler that calls EndModal at once makes RunModalLoop return
    // without waiting.
    m_modal = 1;
    Send(KTM_ACTIVATE, 0, 0);
    OfferFocusToFocusedChild();
    m_shown = 1;
    Send(KTM_SHOWN, 0, reinterpret_cast<LPARAM>(parent));
    m_modalResult = 0;
    PostAppMessage(WM_PAINT, 0, 0);

    RunModalLoop();

    m_shown = 0;
    if (parent->GetOverlay() == this) parent->SetOverlay(nullptr);
    if (m_captureFlag) ReleaseCapture();
    SendToWidget(parent, KTM_CHILDCLOSED, 1, 0, nullptr);
    // The loop also ends when the window is destroyed, and then there is nothing to paint.
    if (IsWindow(GetAppWindow())) SendAppMessage(WM_PAINT, 0, 0);
    return m_modalResult;
}

void CKtScreen::RunModalLoop()
{
    const HWND window = GetAppWindow();
    bool idling = true;
    WPARAM idleCount = 0;
    MSG message;
    while (m_modal) {
        // While the queue is empty KTM_IDLE goes out with counts 0, 1, 2 and so on, until an
        // answer of 0 stops it; GetMessageW then waits. Each dispatched message starts the count
        // again.
        while (idling && m_modal && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (SendAppMessage(KTM_IDLE, idleCount++, 0) == 0) idling = false;
        }
        if (!m_modal) break;
        do {
            // A destroyed main window or a quit request ends the run; the quit is posted again so
            // that every enclosing run and finally the application's own loop see it too.
            if (!IsWindow(window)) {
                m_modal = 0;
                break;
            }
            const BOOL answer = GetMessageW(&message, window, 0, 0);
            if (answer == 0) {
                m_modal = 0;
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            // On an error the message is not filled in, so it must not be dispatched.
            if (answer == -1) {
                m_modal = 0;
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
            idling = true;
            idleCount = 0;
            if (!m_modal) break;
        } while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    }
}

int CKtScreen::EndModal(int result)
{
    m_modalResult = result;
    m_modal = 0;
    // Wakes a loop that waits in GetMessageW, so that it sees the cleared flag.
    PostAppMessage(WM_PAINT, 0, 0);
    return result;
}

// Routing -------------------------------------------------------------------------------------

LRESULT CKtScreen::ProcessMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    *handled = 0;
    const bool pen = IsPenMessage(message);
    const bool key = IsKeyMessage(message);
    // Only pen messages are treated as carrying a point in lParam; KTM_SHOWN, for one, can carry a
    // screen pointer. An overlay shifts the point again by its own position, which is therefore
    // relative to its parent.
    if (pen) lParam = MovePoint(lParam, GetRect()->left, GetRect()->top);

    // The overlay sees everything first but the timer and paint messages, and the screen under an
    // overlay never sees input.
    if (m_overlay != nullptr && m_overlay->IsShown() && message != KTM_TIMER && message != WM_PAINT &&
        message != WM_ERASEBKGND) {
        const LRESULT result = m_overlay->ProcessMessage(app, message, wParam, lParam, handled);
        if (*handled == 1) return result;
        if (pen || key) return result;
    }

    const bool closing = message == KTM_CLOSE;
    if (closing) {
        CKtScreen* parent = ParentScreen();
        // Each close request takes down one overlay and is posted again for the screen below,
        // until the screen without a parent destroys the window. A modal run must also leave its
        // own loop, which clearing m_modal brings about.
        if (m_modal) {
            m_modal = 0;
            if (parent != nullptr) parent->SetOverlay(nullptr);
            PostAppMessage(KTM_CLOSE, 0, 0);
        } else if (parent == nullptr) {
            DestroyWindow(GetAppWindow());
        } else {
            parent->SetOverlay(nullptr);
            PostAppMessage(KTM_CLOSE, 0, 0);
        }
    } else if (pen || key) {
        const DWORD now = GetTickCount();
        // The unsigned difference stays right when the tick count wraps: 5 minus 0xFFFFFFFB is 10.
        // The repaint comes before the input is routed.
        if (now - s_lastInputTick > kIdleRepaintMs) Send(WM_PAINT, 0, 0);
        s_lastInputTick = now;
    }

    const LRESULT result = RouteToChildren(app, message, wParam, lParam, handled, pen, key);
    if (closing) *handled = 1;  // A close request is always taken, whoever else saw it.
    return result;
}

LRESULT CKtScreen::RouteToChildren(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled, bool pen,
                                   bool key)
{
    // A capture takes every message that gets here, not only pen input. When the child is hidden,
    // disabled or leaves the message unhandled, the screen itself gets it and no other child is
    // tried.
    if (m_captureFlag && m_captureChild != nullptr) {
        CKtControl* child = dynamic_cast<CKtControl*>(m_captureChild);
        if (m_captureChild->IsVisible() && (child == nullptr || !child->IsDisabled())) {
            const LRESULT result = m_captureChild->ProcessMessage(app, message, wParam, lParam, handled);
            if (*handled) return result;
        }
        return OnMessage(app, message, wParam, lParam, handled);
    }

    CKtControl* target = nullptr;
    if (pen) {
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        CKtControl* under = ChildFromPoint(&point);
        // The hovered child is kept by id, so one removed since is simply not found and gets no
        // message.
        CKtControl* hovered = m_hoverId >= 0 ? FindChild(m_hoverId) : nullptr;
        if (under == nullptr || under != hovered) {
            if (hovered != nullptr) SendToWidget(hovered, KTM_MOUSELEAVE, 0, 0, nullptr);
            m_hoverId = -1;
        }
        if (under != nullptr && under != hovered) {
            SendToWidget(under, KTM_MOUSEENTER, 0, 0, nullptr);
            m_hoverId = under->GetId();
        }
        target = under;
    } else if (key && m_focusList) {
        CKtControl* current = m_focusList->GetCurrent();
        if (current != nullptr && current->IsFocusable()) target = current;
    }
    if (target != nullptr) {
        // The result is ignored, so a child that refuses the focus still gets the message.
        SetFocus(target, m_focusedId >= 0 ? FindChild(m_focusedId) : nullptr);
        const LRESULT result = target->ProcessMessage(app, message, wParam, lParam, handled);
        if (*handled) return result;
    }
    return OnMessage(app, message, wParam, lParam, handled);
}

// Drawing -------------------------------------------------------------------------------------

void CKtScreen::DrawLayers(CKtCanvas* canvas)
{
    for (auto& layer : m_layers)
        layer->Draw(canvas);
}

int CKtScreen::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr) return 0;
    canvas->BeginPaint(nullptr, nullptr);
    if (IsVisible()) DrawLayers(canvas);
    // Drawn last so that it covers this screen, and drawn even when this screen is hidden.
    if (m_overlay != nullptr) m_overlay->Draw(canvas);
    canvas->EndPaint(nullptr);
    return 1;
}
