// Pixel and colour conventions shared by every drawing routine of the software renderer.
// A colour is a COLORREF 0x00BBGGRR. Memory pictures are 24-bit, stored blue, green, red with
// packed rows; the device display is RGB565. Widening RGB565 leaves the low bits 0, so the skins'
// pure green key 0x07E0 reads back as 0x00FC00.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

namespace kt_pixel {

inline constexpr COLORREF kNoColorKey = 0xFF000000;

// Any key with a non-zero top byte means "no transparent colour" (-1 included).
constexpr bool IsNoKey(COLORREF key) { return key > 0xFFFFFF; }

constexpr std::uint16_t To565(COLORREF colour)
{
    const std::uint32_t red = colour & 0xFF;
    const std::uint32_t green = (colour >> 8) & 0xFF;
    const std::uint32_t blue = (colour >> 16) & 0xFF;
    return static_cast<std::uint16_t>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3));
}

constexpr std::uint16_t To565(int red, int green, int blue)
{
    return static_cast<std::uint16_t>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | ((blue & 0xFF) >> 3));
}

constexpr COLORREF From565(std::uint32_t pixel)
{
    const std::uint32_t blue = (pixel & 0x1F) << 3;
    const std::uint32_t green = (pixel >> 3) & 0xFC;
    const std::uint32_t red = (pixel >> 8) & 0xF8;
    return red | (green << 8) | (blue << 16);
}

// A 24-bit pixel's three bytes (blue, green, red) read as a COLORREF.
inline COLORREF Load24(const BYTE* pixel)
{
    return static_cast<COLORREF>(pixel[2]) | (static_cast<COLORREF>(pixel[1]) << 8) |
           (static_cast<COLORREF>(pixel[0]) << 16);
}

inline void Store24(BYTE* pixel, COLORREF colour)
{
    pixel[0] = static_cast<BYTE>(colour >> 16);
    pixel[1] = static_cast<BYTE>(colour >> 8);
    pixel[2] = static_cast<BYTE>(colour);
}

inline std::uint16_t Load16(const BYTE* pixel)
{
    return static_cast<std::uint16_t>(pixel[0] | (pixel[1] << 8));
}

inline void Store16(BYTE* pixel, std::uint16_t value)
{
    pixel[0] = static_cast<BYTE>(value);
    pixel[1] = static_cast<BYTE>(value >> 8);
}

constexpr int ClampChannel(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

constexpr COLORREF MakeColor(int red, int green, int blue)
{
    return static_cast<COLORREF>(red & 0xFF) | (static_cast<COLORREF>(green & 0xFF) << 8) |
           (static_cast<COLORREF>(blue & 0xFF) << 16);
}

}  // namespace kt_pixel
