// A hot spot backed by a colour-coded map picture (laid out in the parent's coordinates): the pen
// over a pixel of any colour but the ignored one notifies the owner, which reads that colour.
#pragma once

#include "framework/controls/hot_spot.h"

class CSurface;

class CKtImageMap : public CKtHotSpot {
public:
    CKtImageMap(int id, const RECT* rect, CSurface* map, COLORREF ignoredColor, CKtObject* parent);

    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    void SetMap(CSurface* map, COLORREF ignoredColor);
    // The colour under the pen at the last notification (0xFFFFFFFF before any).
    COLORREF GetColor() const { return m_lastColor; }

private:
    CSurface* m_map = nullptr;
    COLORREF m_ignoredColor = 0;
    COLORREF m_lastColor = 0xFFFFFFFF;
};
