/*
 * Finds the glyph rectangles of a picture strip in one walk along its top row. Both constructors
 * store the picture and the separator first, because BuildGlyphs reads them back through the base
 * class.
 */
#include "framework/fonts/strip_font.h"

#include "framework/render/pixel.h"
#include "framework/render/surface.h"

namespace {

COLORREF TopRowPixel(const CSurface& picture, int x)
{
    const BYTE* pixel = picture.GetRows()[0] + x * picture.GetBytesPerPixel();
    // A 16-bit pixel is widened before it is compared, so the separator must equal the widened
    // colour.
    return picture.GetBytesPerPixel() == 2 ? kt_pixel::From565(kt_pixel::Load16(pixel)) : kt_pixel::Load24(pixel);
}

}  // namespace

CKtStripFont::CKtStripFont(CSurface* picture, const char* characters, COLORREF separatorColor, COLORREF colorKey)
    : m_characters(characters != nullptr ? characters : "")
{
    SetImage(picture);
    SetSeparatorColor(separatorColor);
    SetColorKey(colorKey);
    BuildGlyphs(m_characters);
}

CKtStripFont::CKtStripFont(CSurface* picture, const char* characters, COLORREF separatorColor, COLORREF colorKey,
                           const char* cellOrder)
    : m_characters(characters != nullptr ? characters : "")
{
    SetImage(picture);
    SetSeparatorColor(separatorColor);
    SetColorKey(colorKey);
    BuildGlyphs(cellOrder != nullptr ? cellOrder : m_characters);
}

void CKtStripFont::BuildGlyphs(const std::string& cellOrder)
{
    CSurface* picture = GetImage();
    if (picture == nullptr || picture->GetRows() == nullptr)
        return;
    const int width = picture->GetBufferWidth();
    const int height = picture->GetBufferHeight();
    const COLORREF separator = GetSeparatorColor() & 0xFFFFFF;
    // With cells 5 and 7 columns wide, the first glyph spans 0 to 5, column 5 is the separator,
    // and the second spans 6 to 13. Cells named beyond the strip's end get empty rectangles.
    int x = 0;
    for (char cell : cellOrder) {
        int stop = x;
        while (stop < width && TopRowPixel(*picture, stop) != separator)
            ++stop;
        const BYTE character = static_cast<BYTE>(cell);
        // Only characters of the font's own set are taken; with the set as the cell order that is
        // every cell.
        if (m_characters.find(cell) != std::string::npos)
            AddGlyph(character, RECT{x, 0, stop, height});
        x = stop + 1;
    }
}
