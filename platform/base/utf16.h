// Conversions between the handheld's UTF-16 text and the host's UTF-8 (file names, settings).
// Malformed input (a lone surrogate, a bad UTF-8 sequence) becomes U+FFFD, never an error.
#pragma once

#include <string>
#include <string_view>

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
