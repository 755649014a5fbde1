// A static picture (not owned). It only draws: having no hit region, it never receives the pen.
#pragma once

#include "framework/widgets/control.h"

class CKtCanvas;
class CSurface;

class CKtPicture : public CKtControl {
public:
    CKtPicture(int id, int x, int y, int width, int height, CSurface* picture, CKtObject* parent);

    int Draw(CKtCanvas* canvas) override;

    CSurface* SetImage(CSurface* picture);
    CSurface* Image() const { return m_image; }
    COLORREF SetColorKey(COLORREF key);
    int SetAlpha(int alpha);

private:
    COLORREF m_colorKey = 0xFFFFFFFF;
    CSurface* m_image = nullptr;
    int m_alpha = 100;
};
