// The root of a widget tree: the application's current top-level screen, or an overlay a screen
// shows over itself, modeless (Show with a parent) or modal (DoModal, a nested message loop that
// answers the result given to EndModal). Controls live in numbered layers, as in a container.
#pragma once

#include "framework/widgets/object.h"

#include <list>
#include <memory>

class CKtCanvas;
class CKtControl;
class CKtFocusList;
class CKtLayer;

class CKtScreen : public CKtObject {
public:
    // How long the pen and keys may rest before the next input repaints the screen first.
    static constexpr DWORD kIdleRepaintMs = 9999;

    CKtScreen(int id, int x, int y, int width, int height, CKtObject* parent);
    ~CKtScreen() override;

    bool IsVisible() const override;
    void SetRect(const RECT* rect) override;
    void SetCapture(CKtObject* child) override;
    CKtObject* GetCapture() const override;
    CKtObject* GetOverlayObject() const override { return m_overlay; }
    void ReleaseCapture() override;
    int Draw(CKtCanvas* canvas) override;
    LRESULT ProcessMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override = 0;

    virtual int Show();
    virtual int Hide();
    // Runs the screen modally over its parent and answers what EndModal was given (0 when the run
    // ended another way, and at once for a screen without a parent).
    virtual int DoModal();
    virtual int EndModal(int result);
    virtual void SetBounds(int x, int y, int width, int height);

    CKtLayer* AddLayer(UINT number);
    CKtLayer* FindLayer(UINT number);
    void AddChild(UINT layerNumber, CKtControl* child);
    CKtControl* FindChild(int id);
    CKtControl* ChildFromPoint(const POINT* point);
    // Takes the child out of its layer without deleting it; the caller owns it then.
    void RemoveChild(CKtControl* child);
    bool HasFocusList() const { return m_focusList != nullptr; }
    CKtControl* GetFocusedChild();
    int SetFocus(CKtControl* newChild, CKtControl* oldChild);
    int GetModalResult() const { return m_modalResult; }
    bool IsShown() const { return m_shown != 0; }
    bool IsModal() const { return m_modal != 0; }
    CKtScreen* GetOverlay() const { return m_overlay; }
    void SetOverlay(CKtScreen* overlay) { m_overlay = overlay; }

    // Tick count of the last pen or key message that reached any screen.
    static DWORD LastInputTick() { return s_lastInputTick; }
    static void SetLastInputTick(DWORD tick) { s_lastInputTick = tick; }

protected:
    CKtScreen* ParentScreen() const;
    void OfferFocusToFocusedChild();
    void DrawLayers(CKtCanvas* canvas);
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);

    int m_modal = 0;
    BYTE m_shown = 0;
    int m_modalResult = 0;
    std::list<std::unique_ptr<CKtLayer>> m_layers;  // Sorted by number.
    std::unique_ptr<CKtFocusList> m_focusList;
    CKtScreen* m_overlay = nullptr;
    int m_focusedId = -1;
    int m_hoverId = -1;
    BYTE m_captureFlag = 0;
    CKtObject* m_captureChild = nullptr;

private:
    void RunModalLoop();
    LRESULT RouteToChildren(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled, bool pen, bool key);

    static DWORD s_lastInputTick;
};
