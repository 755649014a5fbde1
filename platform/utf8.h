// Text helpers of the windowing code: the UTF-16/UTF-8 conversions (platform/base/utf16.h) and the
// length of a zero-terminated wide string.
#pragma once

#include "platform/base/utf16.h"

#include <cstddef>

// Length of a zero-terminated wide string (0 for null).
inline std::size_t WideLength(const char16_t* text)
{
    std::size_t length = 0;
    while (text && text[length] != 0) {
        ++length;
    }
    return length;
}
