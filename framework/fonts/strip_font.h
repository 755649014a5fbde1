// CKtStripFont: a bitmap font whose glyphs lie side by side in one picture strip, each followed
// by one separator column; the glyph rectangles are found by scanning the strip's top row.
#pragma once

#include "framework/fonts/bitmap_font.h"

#include <string>

// The cells of the main skin's "ABC" strip, left to right: both of the game's character sets are
// mapped onto it, so a character a set lacks (or a blank) shows the strip's blank cell.
inline constexpr const char* kKtAbcStripCells =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890,'?()!-/;:+=.@#$%^&*}{`><`` ";

class CKtStripFont : public CKtBitmapFont {
public:
    // The strip's cells are named by the characters themselves, in order.
    CKtStripFont(CSurface* picture, const char* characters, COLORREF separatorColor, COLORREF colorKey);
    // The strip's cells are named by cellOrder; only the characters of the set are taken from it.
    CKtStripFont(CSurface* picture, const char* characters, COLORREF separatorColor, COLORREF colorKey,
                 const char* cellOrder);
    ~CKtStripFont() override = default;

    const std::string& Characters() const { return m_characters; }

private:
    void BuildGlyphs(const std::string& cellOrder);

    std::string m_characters;
};
