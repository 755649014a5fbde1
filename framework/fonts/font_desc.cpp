/*
 * Builds, copies and compares a font description and turns it into a GDI font. The value
 * constructor and assignment both set the face through SetFaceName, which zero-fills the rest of
 * the buffer, and CreateFont takes its record from FillLogFont.
 */
#include "framework/fonts/font_desc.h"

CKtFontDesc::CKtFontDesc() = default;

CKtFontDesc::CKtFontDesc(const WCHAR* face, LONG height, LONG width, LONG weight, BYTE italic, BYTE underline)
    : m_height(height), m_width(width), m_weight(weight), m_italic(italic), m_underline(underline)
{
    SetFaceName(face);
}

CKtFontDesc& CKtFontDesc::operator=(const CKtFontDesc& other)
{
    if (this != &other) {
        SetFaceName(other.m_face);
        m_height = other.m_height;
        m_width = other.m_width;
        m_weight = other.m_weight;
        m_italic = other.m_italic;
        m_underline = other.m_underline;
    }
    return *this;
}

bool CKtFontDesc::operator==(const CKtFontDesc& other) const
{
    // Stops at the shared terminator, so what follows it does not count. The comparison is by code
    // unit: "Arial" and "arial" are different descriptions.
    for (int i = 0; i < kFaceChars; ++i) {
        if (m_face[i] != other.m_face[i])
            return false;
        if (m_face[i] == 0)
            break;
    }
    return m_height == other.m_height && m_width == other.m_width && m_weight == other.m_weight &&
           m_italic == other.m_italic && m_underline == other.m_underline;
}

void CKtFontDesc::SetFaceName(const WCHAR* face)
{
    // A null face gives an empty name. Stopping at 31 characters leaves room for the zero that the
    // second loop writes.
    int i = 0;
    for (; face != nullptr && i < kFaceChars - 1 && face[i] != 0; ++i)
        m_face[i] = face[i];
    for (; i < kFaceChars; ++i)
        m_face[i] = 0;
}

void CKtFontDesc::FillLogFont(LOGFONTW* logFont) const
{
    *logFont = LOGFONTW{};
    for (int i = 0; i < kFaceChars && i < LF_FACESIZE; ++i)
        logFont->lfFaceName[i] = m_face[i];
    logFont->lfHeight = m_height;
    logFont->lfWidth = m_width;
    logFont->lfWeight = m_weight;
    logFont->lfItalic = m_italic;
    logFont->lfUnderline = m_underline;
    logFont->lfCharSet = DEFAULT_CHARSET;
}

HFONT CKtFontDesc::CreateFont() const
{
    LOGFONTW logFont;
    FillLogFont(&logFont);
    return CreateFontIndirectW(&logFont);
}
