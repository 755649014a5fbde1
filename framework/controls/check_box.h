// The two-state button: a completed click toggles it. Its checked state lives in the button's
// pressed flag, so it shows the pressed picture while checked.
#pragma once

#include "framework/controls/button.h"

class CKtCheckBox : public CKtButton {
public:
    CKtCheckBox(int id, int x, int y, int width, int height, CKtObject* parent);

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    void SetChecked(bool checked) { m_pressed = checked ? 1 : 0; }
    bool IsChecked() const { return m_pressed != 0; }

private:
    CSurface* m_checkedHoverImage = nullptr;  // Checked and highlighted; nothing sets it yet.
};
