// CKtBitmapFont: glyph rectangles inside one picture. Rectangles are half-open: left is the
// glyph's first column, right the first column after it, and every glyph has the picture's height.
#pragma once

#include "platform/base/types.h"

#include <map>

class CSurface;

class CKtBitmapFont {
public:
    CKtBitmapFont() = default;
    virtual ~CKtBitmapFont() = default;
    CKtBitmapFont(const CKtBitmapFont&) = delete;
    CKtBitmapFont& operator=(const CKtBitmapFont&) = delete;

    // The picture is borrowed: its owner (a skin container) outlives the font.
    CSurface* GetImage() const { return m_picture; }

    // The character's rectangle; a character the font lacks gets the blank's. False (and an empty
    // rectangle) when neither exists.
    bool GetCharRect(BYTE character, RECT* out) const;
    bool HasChar(BYTE character) const { return m_glyphs.count(character) != 0; }

    COLORREF GetColorKey() const { return m_colorKey; }
    void SetColorKey(COLORREF key) { m_colorKey = key; }
    COLORREF GetSeparatorColor() const { return m_separatorColor; }
    void SetSeparatorColor(COLORREF colour) { m_separatorColor = colour; }

protected:
    void SetImage(CSurface* picture) { m_picture = picture; }
    // Keeps the first rectangle given for a character.
    void AddGlyph(BYTE character, const RECT& rect) { m_glyphs.emplace(character, rect); }

private:
    CSurface* m_picture = nullptr;
    std::map<BYTE, RECT> m_glyphs;
    COLORREF m_colorKey = 0xFFFFFFFF;
    COLORREF m_separatorColor = 0xFFFFFFFF;
};
