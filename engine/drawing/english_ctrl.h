// The spin pad: the 25 x 25 hot spot below the table where the player sets the cue ball's side and
// top spin. It follows the pen while it is down; the table screen draws the marker when asked, and
// the shot reads the spin and clears it afterwards.
#pragma once

#include "framework/controls/hot_spot.h"
#include "platform/base/types.h"

#include <functional>

class CEnglishCtrl : public CKtHotSpot {
public:
    CEnglishCtrl(int id, CKtObject* parent);

    // Left, top, right, bottom, right and bottom exclusive: the pen test's rectangle. (The widget's
    // own GetRect stays the inclusive rectangle every widget has.)
    static RECT PenRect() { return {73, 211, 98, 236}; }

    // Pen down and pen move set the marker and the spin; the message is never reported as handled.
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    // The table screen's drawing of the marker at the pen position.
    void SetRedraw(std::function<void(int x, int y)> redraw) { m_redraw = std::move(redraw); }
    // Whether the pen is to be ignored now: a popup covers the table, the cue ball is being dragged
    // or the player aims with the stylus.
    void SetPenFilter(std::function<bool()> ignorePen) { m_ignorePen = std::move(ignorePen); }
    // The marker follows the pen; inside the pad's inner square the spin follows it too.
    void OnPen(int x, int y, bool ignorePen);
    void ResetMarker();
    void ClearSpin()
    {
        m_spinX = 0;
        m_spinY = 0;
    }

    int MarkerX() const { return m_markerX; }
    int MarkerY() const { return m_markerY; }
    int SpinX() const { return m_spinX; }  // -6 to 6.
    int SpinY() const { return m_spinY; }

private:
    static constexpr int kCentreX = 86;
    static constexpr int kCentreY = 224;

    std::function<void(int x, int y)> m_redraw;
    std::function<bool()> m_ignorePen;
    int m_markerX = kCentreX;
    int m_markerY = kCentreY;
    int m_spinX = 0;
    int m_spinY = 0;
};
