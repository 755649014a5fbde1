/*
 * Packs the separate font fields into one LOGFONTW and asks the platform for the font.
 */
#include "framework/controls/control_font.h"

HFONT CreateControlFont(const WCHAR* face, int height, int width, int weight, BOOL italic, BOOL underline,
                        BOOL strikeOut, int escapement, int orientation, int charSet, int outPrecision,
                        int clipPrecision, int quality, int pitchAndFamily)
{
    // Zeroing the structure also ends the face name, since the copy below adds no terminator.
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    font.lfItalic = static_cast<BYTE>(italic);
    font.lfUnderline = static_cast<BYTE>(underline);
    font.lfStrikeOut = static_cast<BYTE>(strikeOut);
    font.lfCharSet = static_cast<BYTE>(charSet);
    font.lfOutPrecision = static_cast<BYTE>(outPrecision);
    font.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    font.lfQuality = static_cast<BYTE>(quality);
    font.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // The name field holds 32 characters, so at most 31 are copied and the last stays zero. A null
    // face leaves the name empty.
    for (int i = 0; face != nullptr && face[i] != 0 && i < 31; ++i)
        font.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&font);
}
