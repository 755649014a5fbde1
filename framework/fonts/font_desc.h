// CKtFontDesc: a system-font description (face, height, width, weight, italic, underline) that
// becomes a platform font by one fixed rule (FillLogFont).
#pragma once

#include "platform/base/types.h"
#include "platform/text.h"

class CKtFontDesc {
public:
    static constexpr int kFaceChars = 32;  // Including the terminating zero.

    CKtFontDesc();
    CKtFontDesc(const WCHAR* face, LONG height, LONG width, LONG weight, BYTE italic, BYTE underline);
    CKtFontDesc(const CKtFontDesc& other) = default;
    virtual ~CKtFontDesc() = default;

    CKtFontDesc& operator=(const CKtFontDesc& other);
    bool operator==(const CKtFontDesc& other) const;
    bool operator!=(const CKtFontDesc& other) const { return !(*this == other); }

    const WCHAR* GetFaceName() const { return m_face; }
    LONG GetHeight() const { return m_height; }
    LONG GetWidth() const { return m_width; }
    LONG GetWeight() const { return m_weight; }
    BYTE GetItalic() const { return m_italic; }
    BYTE GetUnderline() const { return m_underline; }

    // Copies at most 31 characters; a longer name is cut.
    void SetFaceName(const WCHAR* face);
    void SetHeight(LONG height) { m_height = height; }
    void SetWidth(LONG width) { m_width = width; }
    void SetWeight(LONG weight) { m_weight = weight; }
    void SetItalic(BYTE italic) { m_italic = italic; }
    void SetUnderline(BYTE underline) { m_underline = underline; }

    // The platform font record: zero-filled, then face, height, width, weight, italic and
    // underline, character set DEFAULT_CHARSET.
    void FillLogFont(LOGFONTW* logFont) const;
    // A platform font made from FillLogFont; the caller releases it with DeleteObject.
    HFONT CreateFont() const;

private:
    WCHAR m_face[kFaceChars] = {};
    LONG m_height = 12;
    LONG m_width = 0;
    LONG m_weight = 400;
    BYTE m_italic = 0;
    BYTE m_underline = 0;
};
