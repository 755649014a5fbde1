/*
 * Keeps a font handle in step with the font description it was made from, and frees it with the
 * style.
 */
#include "framework/text/text_style.h"

CKtTextStyle::CKtTextStyle(const CKtFontDesc& font, COLORREF colour) : m_colour(colour) { SetFont(font); }

// Builds a second handle from the description; sharing one would make both destructors delete it.
CKtTextStyle::CKtTextStyle(const CKtTextStyle& other) : m_colour(other.m_colour) { SetFont(other.m_font); }

CKtTextStyle::~CKtTextStyle()
{
    if (m_fontHandle != nullptr) DeleteObject(static_cast<HGDIOBJ>(m_fontHandle));
}

bool CKtTextStyle::operator==(const CKtTextStyle& other) const
{
    return m_colour == other.m_colour && m_font == other.m_font;
}

void CKtTextStyle::SetFont(const CKtFontDesc& font)
{
    m_font = font;
    if (m_fontHandle != nullptr) DeleteObject(static_cast<HGDIOBJ>(m_fontHandle));
    m_fontHandle = m_font.CreateFont();
}
