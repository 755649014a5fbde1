// The modal box in which the local player picks a group in 8-ball when a shot on the open table
// pocketed balls of both groups: button 6 stripes, 7 solids. Drawn with soft edges over the table.
#pragma once

#include "framework/screens/skin_dialog.h"
#include "game/app/device_keys.h"

#include <string>

class CKtSkinData;

class CBallSelectorMBox : public CKtSkinDialog, public CDeviceKeyHandlers {
public:
    static constexpr int kStripes = 6;
    static constexpr int kSolids = 7;
    static constexpr COLORREF kKeyRed = 0x0000FF;

    CBallSelectorMBox(int id, CKtSkinData* skin, CKtObject* parent);

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

private:
    CKtSkinData* m_skin = nullptr;
    std::u16string m_text;
};
