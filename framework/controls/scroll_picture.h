// A window onto a taller picture: Scroll moves the part shown and tells the parent when the top or
// the bottom is reached. It has no hit region.
#pragma once

#include "framework/widgets/control.h"

class CKtCanvas;
class CSurface;

class CKtScrollPicture : public CKtControl {
public:
    CKtScrollPicture(int id, const RECT* rect, CSurface* picture, CKtObject* parent);

    void SetRect(const RECT* rect) override;
    int Draw(CKtCanvas* canvas) override;

    CSurface* SetPicture(CSurface* picture);
    COLORREF SetColorKey(COLORREF key);
    void SetAlpha(int alpha) { m_alpha = alpha; }
    void SetOrigin(const POINT* origin) { m_origin = *origin; }
    const POINT& Origin() const { return m_origin; }
    // Moves the picture by dy pixels (negative: towards its top) and answers the distance moved.
    int Scroll(int dy);

private:
    int ViewportHeight() const { return m_viewport.bottom - m_viewport.top + 1; }

    COLORREF m_colorKey = 0xFFFFFFFF;
    CSurface* m_picture = nullptr;
    int m_alpha = 100;
    POINT m_origin;  // The picture point shown at the viewport's top-left.
    RECT m_viewport;
};
