// The image push button: drawn from skin pictures (normal, pressed, highlighted, disabled) with an
// optional caption; takes the pen with capture and notifies KTN_CLICKED when the pen is released
// over it or Enter is released.
#pragma once

#include "framework/widgets/control.h"

#include <string>

class CKtCanvas;
class CSurface;

class CKtButton : public CKtControl {
public:
    CKtButton(int id, int x, int y, int width, int height, CKtObject* parent);
    ~CKtButton() override;

    void SetRect(const RECT* rect) override;
    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    virtual void SetBounds(int x, int y, int width, int height);

    void SetImage(CSurface* picture) { m_normalImage = picture; }
    void SetActiveImage(CSurface* picture) { m_activeImage = picture; }
    void SetDisabledImage(CSurface* picture) { m_disabledImage = picture; }
    void SetHoverImage(CSurface* picture) { m_hoverImage = picture; }
    // Makes the caption's font from these fields (the font is owned by the button).
    void SetFont(const WCHAR* face, int height, int width, int weight, BOOL italic, BOOL underline, BOOL strikeOut,
                 int escapement, int orientation, int charSet, int outPrecision, int clipPrecision, int quality,
                 int pitchAndFamily);
    void SetTextColor(COLORREF colour) { m_textColor = colour; }
    void SetTextFormat(UINT format) { m_textFormat = format; }
    void SetText(const WCHAR* text);
    const std::u16string& Text() const { return m_text; }
    void SetTextMarginsH(int left, int right);
    void SetTextMarginsV(int top, int bottom);
    void SetColorKey(COLORREF key) { m_colorKey = key; }
    void SetAlpha(int alpha) { m_alpha = alpha; }

    bool IsPressed() const { return m_pressed != 0; }
    bool IsHighlighted() const { return m_highlighted != 0; }

protected:
    // Draws the button now on the application canvas (when there is one), but only while it is on
    // screen: a button whose container was hidden by its own click (a menu closing) would otherwise
    // paint itself over whatever the screen drew in the container's place.
    void Redraw();
    bool IsOnScreen() const;
    // Composes the picture and caption into a canvas of the button's size and copies it to canvas.
    void Compose(CKtCanvas* canvas, CSurface* picture, const RECT& captionRect, bool drawCaption);
    RECT CaptionRect(bool disabled) const;
    bool IsLayerVisible() const;
    bool HoldsCapture() const;
    bool PointInside(LPARAM lParam) const;

    CSurface* m_activeImage = nullptr;
    CSurface* m_normalImage = nullptr;
    CSurface* m_disabledImage = nullptr;
    CSurface* m_hoverImage = nullptr;
    void* m_font = nullptr;
    COLORREF m_textColor = 0;
    UINT m_textFormat = 0x805;  // Centred both ways, no prefix processing.
    std::u16string m_text;
    int m_marginLeft = 0;
    int m_marginRight = 0;
    int m_marginTop = 0;
    int m_marginBottom = 0;
    COLORREF m_colorKey = 0xFFFFFFFF;
    int m_alpha = 100;
    BYTE m_pressed = 0;      // Pen or Enter went down on the button; a check box keeps "checked" here.
    BYTE m_highlighted = 0;  // Focused or hovered.
};
