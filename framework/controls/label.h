// A text label with an optional background picture. It only draws: having no hit region, it never
// receives the pen.
#pragma once

#include "framework/widgets/control.h"

#include <string>

class CKtBitmapFont;
class CKtCanvas;
class CSurface;

class CKtLabel : public CKtControl {
public:
    CKtLabel(int id, int x, int y, int width, int height, CKtObject* parent);
    // The text rectangle of a label made from a rectangle stops one pixel inside its right and
    // bottom edges.
    CKtLabel(int id, const RECT* rect, CKtObject* parent);
    ~CKtLabel() override;

    void SetRect(const RECT* rect) override;
    int Draw(CKtCanvas* canvas) override;

    void SetImage(CSurface* picture) { m_image = picture; }
    COLORREF SetColorKey(COLORREF key);
    void SetAlpha(int alpha) { m_alpha = alpha; }
    void SetFont(const WCHAR* face, int height, int width, int weight, BOOL italic, BOOL underline, BOOL strikeOut,
                 int escapement, int orientation, int charSet, int outPrecision, int clipPrecision, int quality,
                 int pitchAndFamily);
    // Uses a font the caller keeps.
    void SetFontHandle(void* font);
    void SetBitmapFont(CKtBitmapFont* font) { m_bitmapFont = font; }
    void SetTextColor(COLORREF colour) { m_textColor = colour; }
    void SetBackgroundColor(COLORREF colour) { m_backgroundColor = colour; }
    void SetTextRect(int x, int y, int width, int height);
    const RECT& TextRect() const { return m_textRect; }
    void SetTextFormat(UINT format) { m_textFormat = format; }
    void SetText(const WCHAR* text);
    const std::u16string& Text() const { return m_text; }

private:
    void ReleaseFont();

    COLORREF m_colorKey = 0xFFFFFFFF;
    int m_alpha = 100;
    CSurface* m_image = nullptr;
    void* m_font = nullptr;
    bool m_ownsFont = false;
    CKtBitmapFont* m_bitmapFont = nullptr;
    COLORREF m_textColor = 0;
    COLORREF m_backgroundColor = 0xFFFFFF;
    RECT m_textRect;  // Inclusive, in the parent's coordinates like the label's own rectangle.
    UINT m_textFormat = 0x805;
    std::u16string m_text;
};
