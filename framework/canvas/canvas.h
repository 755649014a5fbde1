// CKtCanvas: the drawing target every widget receives: a 24-bit memory surface with an inclusive
// clip rectangle. Every drawing operation keeps to the clip rectangle and the surface.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi.h"

class CSurface;
class CKtBitmapFont;

class CKtCanvas {
public:
    CKtCanvas() = default;
    CKtCanvas(int width, int height);
    virtual ~CKtCanvas();
    CKtCanvas(const CKtCanvas&) = delete;
    CKtCanvas& operator=(const CKtCanvas&) = delete;

    // A new width x height 24-bit surface (pixels not cleared); the clip becomes the whole surface.
    bool Create(int width, int height);

    // The clip is the given rectangle cut to the surface (it may end up empty).
    int SetClipRect(const RECT* rect);
    const RECT& GetClipRect() const { return m_clip; }
    int ResetClip();

    CSurface* GetSurface() const { return m_surface; }
    int GetWidth() const;
    int GetHeight() const;

    // Rectangles given as (x, y, w, h) cover w + 1 by h + 1 pixels for the fill, frame, ellipse and
    // colour add, and w by h pixels for bitmaps.
    virtual void AddColor(int x, int y, int w, int h, int deltaRed, int deltaGreen, int deltaBlue);
    virtual void AddColorRect(const RECT* rect, int deltaRed, int deltaGreen, int deltaBlue);
    virtual BYTE* DrawBitmap(int x, int y, int w, int h, CSurface* source, int sourceX, int sourceY, COLORREF colorKey,
                             int alpha, int angle);
    virtual void DrawMasked(int x, int y, int w, int h, CSurface* source, int sourceX, int sourceY, CSurface* mask,
                            COLORREF maskColor);
    virtual void DrawLine(int x1, int y1, int x2, int y2, int penWidth, COLORREF colour);
    // Bitmap-font text, word-wrapped into the rectangle (its right and bottom edges excluded).
    // A background of 0xFFFFFF means none.
    virtual void DrawTextWrapped(const WCHAR* text, const RECT* rect, UINT format, CKtBitmapFont* font, int alpha,
                                 COLORREF background);
    virtual int DrawText(const WCHAR* text, const RECT* rect, UINT format, HFONT font, COLORREF textColor,
                         int textAlpha, COLORREF backgroundColor, int backgroundAlpha);
    virtual int DrawTextDefaultFont(const WCHAR* text, const RECT* rect, UINT format, COLORREF textColor,
                                    int textAlpha, COLORREF backgroundColor, int backgroundAlpha);
    virtual void FillRect(int x, int y, int w, int h, COLORREF fillColor, COLORREF frameColor, int alpha);
    virtual void FrameRect(int x, int y, int w, int h, COLORREF colour);
    virtual void DrawEllipse(int x, int y, int w, int h, COLORREF colour);
    virtual void BeginPaint(const RECT* newClip, RECT* savedClip);
    virtual void EndPaint(const RECT* restoreClip);

protected:
    // The rectangle cut to the clip; false when nothing is left.
    bool Clip(RECT& rect) const;

private:
    CSurface* m_surface = nullptr;
    RECT m_clip{0, 0, 0, 0};
};
