// The handheld's 8-bit code page (Windows-1252) and its conversions to and from UTF-16: the
// network settings and the server's texts are single-byte text on the game's side.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Characters outside the code page become '?'.
std::string WideToCodePage(std::u16string_view text);
std::u16string CodePageToWide(std::string_view text);
// Converts into a fixed field of `size` bytes, keeping at most size - 1 characters and always
// terminating; the rest of the field is zeroed.
void WideToCodePageField(std::u16string_view text, char* field, std::size_t size);
