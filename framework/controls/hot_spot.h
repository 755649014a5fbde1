// An invisible click area: a pen released over it (wherever the pen went down) or Enter released
// notifies KTN_CLICKED. It takes no capture and draws nothing.
#pragma once

#include "framework/widgets/control.h"

class CKtHotSpot : public CKtControl {
public:
    CKtHotSpot(int id, int x, int y, int width, int height, CKtObject* parent);
    CKtHotSpot(int id, const RECT* rect, CKtObject* parent);

    void SetRect(const RECT* rect) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    virtual void SetBounds(int x, int y, int width, int height);

protected:
};
