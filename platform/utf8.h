// Conversions between the handheld's UTF-16 text and the host's UTF-8 (file names, SDL, logs).
// Unpaired surrogates and invalid bytes become U+FFFD.
#pragma once

#include <string>
#include <string_view>

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
// Length of a zero-terminated wide string (0 for null).
std::size_t WideLength(const char16_t* text);
