// The handheld's system fonts and text drawing, served by FreeType in monochrome: every drawn
// pixel is either the text colour or untouched (or the background colour in opaque mode), so the
// renderer can tell text from background by exact colour. "Arial" (and the default font) is
// Liberation Sans at Arial's cell height and average width; any other face name gets one fallback
// face. Glyphs are shaped by the face's own hints and set at the face's own advance, rounded per
// glyph, except that a glyph moves right where its ink would meet the ink before it (two glyphs
// always keep a clear column between them, two words three) and a blank counts from the last ink
// of its word; a narrowed font draws a letter that fills its advance from the face a pixel per em
// narrower where that keeps its height (and a letter that reads the same mirrored, such as the "o",
// its symmetry: from FreeType's auto-hinter where the face's own hints lose it). Strings so stay
// close to the width Arial's metrics give, and a string measures exactly as it draws. There is no
// kerning. Font files are mapped from disk once each, never copied.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi.h"

inline constexpr int LF_FACESIZE = 32;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;

struct LOGFONTW {
    LONG lfHeight = 0;  // > 0: cell height in pixels; < 0: character (em) height; 0: default.
    LONG lfWidth = 0;   // Average character width; 0: the face's own proportions.
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
};

// DrawTextW format flags.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

HFONT CreateFontIndirectW(const LOGFONTW* logFont);

// Draws text into the rectangle of the bitmap selected into dc (nothing is drawn on a screen
// context). Rules: lines break at line ends; with DT_WORDBREAK also between words at blanks, a
// word wider than the rectangle staying whole on its own line (clipped, not split); DT_VCENTER and
// DT_BOTTOM apply only with DT_SINGLELINE; "&x" underlines x and "&&" shows "&" unless
// DT_NOPREFIX; the drawing is clipped to the rectangle unless DT_NOCLIP. DT_CALCRECT only sets
// the rectangle's right and bottom to the text's extent. Returns the height of the text.
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);

// The extent of count characters: cx is the sum of their advances, cy the cell height. With fit
// given, *fit is how many characters fit in maxExtent; with extents given, extents[i] is the width
// of the first i + 1 characters.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, int* fit, int* extents, SIZE* size);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);

// The stock system font (never deleted).
HFONT KtStockSystemFont();

// Whether the system fonts draw the character: the desktop keyboard types only what the device's
// texts can show. True for every printable character when no font file could be found (nothing
// can be judged then); false for controls and for halves of characters beyond the basic plane.
bool KtSystemFontsCanShow(char16_t character);
