// CKtTextStyle: the colour and system font a rich text's glyphs share. Each style owns its own
// platform font handle, made from the description when the style is made or given a new font.
#pragma once

#include "framework/fonts/font_desc.h"
#include "platform/base/types.h"
#include "platform/gdi.h"

class CKtTextStyle {
public:
    CKtTextStyle(const CKtFontDesc& font, COLORREF colour);
    CKtTextStyle(const CKtTextStyle& other);
    CKtTextStyle& operator=(const CKtTextStyle&) = delete;
    virtual ~CKtTextStyle();

    // Equal colours and equal font descriptions.
    bool operator==(const CKtTextStyle& other) const;

    const CKtFontDesc& GetFont() const { return m_font; }
    HFONT GetFontHandle() const { return m_fontHandle; }
    COLORREF GetColor() const { return m_colour; }
    void SetColor(COLORREF colour) { m_colour = colour; }
    // Copies the description and replaces the font handle by one made from it.
    void SetFont(const CKtFontDesc& font);

private:
    COLORREF m_colour = 0;
    CKtFontDesc m_font;
    HFONT m_fontHandle = nullptr;  // Owned.
};
