// CKtDisplayCanvas: the application's canvas. Its surface is the back buffer of the logical
// screen; what is drawn outside a BeginPaint/EndPaint bracket is presented to the device display
// at once, and inside a bracket the clip rectangle is presented when the outermost bracket closes.
// While the application is suspended or its display inactive, nothing is drawn or presented.
#pragma once

#include "framework/canvas/canvas.h"
#include "framework/render/view_scalers.h"
#include "platform/display.h"

class CKtDisplayCanvas : public CKtCanvas {
public:
    enum : int { PRESENT_COPY = 0, PRESENT_BILINEAR = 1, PRESENT_DOUBLE = 2 };

    explicit CKtDisplayCanvas(const GXDisplayProperties* display);
    ~CKtDisplayCanvas() override;

    void AddColor(int x, int y, int w, int h, int deltaRed, int deltaGreen, int deltaBlue) override;
    void AddColorRect(const RECT* rect, int deltaRed, int deltaGreen, int deltaBlue) override;
    BYTE* DrawBitmap(int x, int y, int w, int h, CSurface* source, int sourceX, int sourceY, COLORREF colorKey, int alpha,
                     int angle) override;
    void DrawLine(int x1, int y1, int x2, int y2, int penWidth, COLORREF colour) override;
    int DrawText(const WCHAR* text, const RECT* rect, UINT format, HFONT font, COLORREF textColor, int textAlpha,
                 COLORREF backgroundColor, int backgroundAlpha) override;
    int DrawTextDefaultFont(const WCHAR* text, const RECT* rect, UINT format, COLORREF textColor, int textAlpha,
                            COLORREF backgroundColor, int backgroundAlpha) override;
    void FillRect(int x, int y, int w, int h, COLORREF fillColor, COLORREF frameColor, int alpha) override;
    void FrameRect(int x, int y, int w, int h, COLORREF colour) override;
    void BeginPaint(const RECT* newClip, RECT* savedClip) override;
    void EndPaint(const RECT* restoreClip) override;

    // Copies the clip rectangle of the back buffer to the display.
    void Present();

    int GetPresentMode() const { return m_presentMode; }
    int GetPaintNesting() const { return m_paintNesting; }
    CSurface* GetFrameSurface() const { return m_frame; }
    CSurface* GetRotationSurface() const { return m_rotation; }
    const GXDisplayProperties& GetDisplayProperties() const { return m_display; }

private:
    bool IsDrawingSuspended() const;
    int Orientation() const;
    void CreateDisplaySurfaces();
    // Whether the rotation surface has its pixels, made at the first present through the frame
    // buffer: a host presenting into its view never needs them.
    bool HasRotationPixels();
    // Presents the area at once when no bracket is open.
    void PresentArea(RECT area);
    // On a host with a view surface that shows the logical screen upright (the view's turn undoes
    // the orientation), the area goes straight from the back buffer into the view: scaled once,
    // never turned. False when the view is turned against the logical screen or there is none.
    bool PresentToView(const RECT& area);
    // Otherwise the frame buffer's changed rectangle, for the backend.
    RECT ChangedFrameRect(const RECT& rotated) const;

    GXDisplayProperties m_display;
    CSurface* m_frame = nullptr;
    CSurface* m_rotation = nullptr;
    int m_paintNesting = 0;
    int m_presentMode = PRESENT_COPY;
    CKtSmoothViewScaler m_smoothView;
};
