// The spin pad: the 25 x 25 touch area below the table where the player sets the cue ball's side
// and top spin. The table screen forwards pen-down and pen-move messages to it and draws the marker
// when asked; the shot reads the spin and clears it afterwards.
#pragma once

#include "platform/base/types.h"

#include <functional>

class CEnglishCtrl {
public:
    CEnglishCtrl() = default;
    virtual ~CEnglishCtrl() = default;

    // Left, top, right, bottom; right and bottom exclusive for the pen test.
    static RECT GetRect() { return {73, 211, 98, 236}; }

    // The table screen's drawing of the marker at the pen position.
    void SetRedraw(std::function<void(int x, int y)> redraw) { m_redraw = std::move(redraw); }
    // The marker follows the pen; inside the pad's inner square the spin follows it too.
    // `ignorePen` is set while a popup covers the table, the cue ball is dragged or the player aims
    // with the stylus. The message is never reported as handled.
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
    int m_markerX = kCentreX;
    int m_markerY = kCentreY;
    int m_spinX = 0;
    int m_spinY = 0;
};
