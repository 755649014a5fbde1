// The build steps' UTF-8 reader: source texts must be well-formed, so unlike the program's own
// lenient conversion a malformed sequence is an error, never a replacement character.
#pragma once

#include <cstddef>
#include <string>

// Appends the code points of UTF-8 bytes; false on a malformed or overlong sequence or a surrogate.
inline bool DecodeStrictUtf8(const std::string& bytes, std::u32string* out)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= bytes.size() + (extra == 0 ? 1 : 0)) return false;
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        out->push_back(code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}
