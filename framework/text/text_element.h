// The elements of a rich text line: CKtTextElement is the abstract element, CKtGlyph one character
// in a shared style, CPictureItem one inline picture. Elements are drawn at a left x with their
// bottom row on a baseline y.
#pragma once

#include "platform/base/types.h"

class CKtCanvas;
class CKtTextStyle;
class CSurface;

class CKtTextElement {
public:
    CKtTextElement() = default;
    CKtTextElement(const CKtTextElement&) = default;
    CKtTextElement& operator=(const CKtTextElement&) = delete;
    virtual ~CKtTextElement() = default;

    virtual void Draw(CKtCanvas* canvas, int x, int baselineY) const = 0;
    virtual void GetSize(int* width, int* height) const = 0;
    // A new element with the same contents; the caller owns it.
    virtual CKtTextElement* Clone() const = 0;
};

class CKtGlyph : public CKtTextElement {
public:
    // The style is borrowed from the rich text's style table.
    CKtGlyph(WCHAR character, CKtTextStyle* style);

    void Draw(CKtCanvas* canvas, int x, int baselineY) const override;
    void GetSize(int* width, int* height) const override;
    CKtTextElement* Clone() const override { return new CKtGlyph(*this); }

    WCHAR GetChar() const { return m_character; }
    CKtTextStyle* GetStyle() const { return m_style; }
    // Takes the style and measures the character again in its font.
    void SetStyle(CKtTextStyle* style);

private:
    void Measure();

    WCHAR m_character = 0;
    CKtTextStyle* m_style = nullptr;  // Not owned.
    int m_width = 0;                  // The character's extent plus one in each direction.
    int m_height = 0;
};

class CPictureItem : public CKtTextElement {
public:
    // The picture is borrowed from a skin container, which outlives every text showing it.
    CPictureItem(CSurface* picture, COLORREF colorKey, int alpha);
    ~CPictureItem() override = default;

    void Draw(CKtCanvas* canvas, int x, int baselineY) const override;
    // The picture's size widened by both horizontal and both vertical margins.
    void GetSize(int* width, int* height) const override;
    CKtTextElement* Clone() const override { return new CPictureItem(*this); }

    CSurface* GetBitmap() const { return m_picture; }
    int GetBitmapWidth() const;
    int GetBitmapHeight() const;
    COLORREF GetColorKey() const { return m_colorKey; }
    int GetAlpha() const { return m_alpha; }
    void GetHorzMargins(int* a, int* b) const;
    void GetVertMargins(int* a, int* b) const;
    void SetHorzMargins(int a, int b);
    void SetVertMargins(int a, int b);

private:
    CSurface* m_picture = nullptr;  // Not owned.
    COLORREF m_colorKey = 0xFFFFFFFF;
    int m_alpha = 100;
    int m_vertMargins[2] = {0, 0};
    int m_horzMargins[2] = {0, 0};
};
