/*
 * Converts text between UTF-16 and UTF-8 one code point at a time, each direction decoding a
 * character and handing it to the other encoding's append helper. Malformed input never fails the
 * conversion: it becomes U+FFFD, so damaged text does not survive a round trip unchanged. The
 * helpers do no checking and rely on the decoders to pass no surrogates and nothing above
 * U+10FFFF.
 */
#include "platform/base/utf16.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The lead byte tells the length and each later byte carries six bits: U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t code)
{
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
    } else {
        // Leaves 20 bits, ten for each half: U+1F600 becomes F600, then D83D DE00.
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (code & 0x3FF)));
    }
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        // A high half counts only with a low half right behind it; a lone half of either kind
        // falls to the replacement below.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = kReplacement;
        }
        AppendUtf8(out, code);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // -1 marks bytes that cannot start a character, such as a stray continuation byte.
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        char32_t code = kReplacement;
        std::size_t used = 1;
        if (extra == 0) {
            code = lead;
        } else if (extra > 0) {
            char32_t value = lead & (0x3F >> extra);
            // All continuation bytes must be present before the loop reads them.
            bool valid = i + static_cast<std::size_t>(extra) < text.size();
            for (int k = 1; valid && k <= extra; ++k) {
                const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
                valid = (next & 0xC0) == 0x80;
                value = (value << 6) | (next & 0x3F);
            }
            static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
            // Refuses overlong forms, surrogates and values beyond Unicode. As only one byte is
            // then consumed, decoding resumes at the next: C0 80 yields two U+FFFD.
            if (valid && value >= kMinimum[extra] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
                code = value;
                used = static_cast<std::size_t>(extra) + 1;
            }
        }
        AppendUtf16(out, code);
        i += used;
    }
    return out;
}
