/*
 * Converts text one character at a time between UTF-16 and a single-byte code page. Bytes below
 * 0x80 and from 0xA0 up have the same value on both sides, so only the 32 codes between them go
 * through a table, searched in one direction and indexed in the other.
 */
#include "game/text/code_page.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// 0x80 to 0x9F of the code page; 0 marks the five unassigned bytes.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char ToByte(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    const auto found = std::find(kHighControls.begin(), kHighControls.end(), unit);
    // The position in the table gives the byte: 0x2122 stands at index 25 and becomes 0x99.
    if (unit != 0 && found != kHighControls.end()) return static_cast<char>(0x80 + (found - kHighControls.begin()));
    return '?';
}

char16_t ToUnit(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0) {
        const char16_t unit = kHighControls[byte - 0x80];
        // An unassigned byte keeps its own value, so 0x81 becomes U+0081, which ToByte would turn
        // into '?' on the way back.
        return unit != 0 ? unit : static_cast<char16_t>(byte);
    }
    return static_cast<char16_t>(byte);
}

}  // namespace

std::string WideToCodePage(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text)
        out.push_back(ToByte(unit));
    return out;
}

std::u16string CodePageToWide(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char byte : text)
        out.push_back(ToUnit(static_cast<unsigned char>(byte)));
    return out;
}

void WideToCodePageField(std::u16string_view text, char* field, std::size_t size)
{
    if (size == 0) return;
    std::memset(field, 0, size);
    // One unit makes one byte, so cutting the text to size - 1 first leaves the field's last zero
    // in place.
    const std::string bytes = WideToCodePage(text.substr(0, std::min(text.size(), size - 1)));
    std::memcpy(field, bytes.data(), std::min(bytes.size(), size - 1));
}
