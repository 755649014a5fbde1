/*
 * Looks up glyph rectangles by character; a missing character is searched again as the blank, and
 * only then does the lookup fail.
 */
#include "framework/fonts/bitmap_font.h"

bool CKtBitmapFont::GetCharRect(BYTE character, RECT* out) const
{
    auto found = m_glyphs.find(character);
    if (found == m_glyphs.end())
        found = m_glyphs.find(static_cast<BYTE>(' '));
    if (found == m_glyphs.end()) {
        if (out != nullptr)
            *out = RECT{0, 0, 0, 0};
        return false;
    }
    if (out != nullptr)
        *out = found->second;
    return true;
}
