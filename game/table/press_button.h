// The image button of the aim arrows: it reports a click at once when pressed and then every
// 200 ms while it is held, so the stick turns continuously.
#pragma once

#include "framework/controls/button.h"

class CPressButton : public CKtButton {
public:
    static constexpr UINT kRepeatMs = 200;

    CPressButton(int id, int x, int y, int width, int height, CKtObject* parent);

    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
};
