// A control that holds further controls in numbered layers (owned), routes pen and key messages
// to them, and keeps the pen capture, the focused child and the hovered child of its level.
#pragma once

#include "framework/widgets/control.h"
#include "framework/widgets/focus_list.h"
#include "framework/widgets/layer.h"

#include <memory>
#include <vector>

class CKtContainer : public CKtControl {
public:
    CKtContainer(int id, CKtLayer* layer, CKtObject* parent);
    // Also gives the container a rectangular region equal to the rectangle.
    CKtContainer(int id, const RECT& rect, CKtLayer* layer, CKtObject* parent);
    ~CKtContainer() override;

    // Replaces the region by one equal to the new rectangle.
    void SetRect(const RECT* rect) override;
    // Records the asking child and asks the parent to capture this container.
    void SetCapture(CKtObject* child) override;
    CKtObject* GetCapture() const override;
    void ReleaseCapture() override;
    // The layers in ascending order, inside the canvas's paint frame; answers 1.
    int Draw(CKtCanvas* canvas) override;
    LRESULT ProcessMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override { return 0; }

    // A new layer goes before the first layer numbered >= number.
    CKtLayer* AddLayer(unsigned number);
    CKtLayer* FindLayer(unsigned number) const;
    // Into layer `number`, made when missing.
    void AddChild(unsigned number, CKtControl* child);
    // Layers in ascending order, children in insertion order.
    CKtControl* FindChild(int id) const;
    // Highest layer first, skipping hidden and mouse-transparent layers; point in this container's
    // coordinates.
    CKtControl* ChildFromPoint(const POINT* point) const;
    bool HasFocusList() const { return m_pFocusList != nullptr; }
    CKtControl* GetFocusListCurrent() const { return m_pFocusList ? m_pFocusList->GetCurrent() : nullptr; }
    void SetFocusList(std::unique_ptr<CKtFocusList> focusList) { m_pFocusList = std::move(focusList); }
    // Offers the focus with KTM_SETFOCUS; answers whether the child has it now.
    bool SetFocus(CKtControl* child, CKtControl* old);

    int GetFocusedId() const { return m_focusedId; }
    int GetHoverId() const { return m_hoverId; }

private:
    void TrackHover(CKtApp* app, const CKtControl* under);

    std::vector<std::unique_ptr<CKtLayer>> m_layers;  // Sorted by number.
    std::unique_ptr<CKtFocusList> m_pFocusList;
    bool m_capture = false;
    CKtObject* m_pCaptureChild = nullptr;  // Not owned.
    int m_focusedId = -1;
    int m_hoverId = -1;
};
