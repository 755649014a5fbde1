// A picture decoded from a file held in memory: tightly packed rows, top row first, three bytes per
// pixel in red, green, blue order. The readers refuse anything larger than kMaxPicturePixels, so a
// hostile header cannot make them allocate without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr std::size_t kMaxPicturePixels = std::size_t{4096} * 4096;
inline constexpr int kMaxPictureSide = 16384;

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    const std::uint8_t* Pixel(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

// True when a width and height read from a header may be decoded.
bool IsAcceptablePictureSize(long long width, long long height);

// A BMP file (file header and an information header of 12, 40, 52, 56, 108 or 124 bytes; 1, 4, 8,
// 16, 24 or 32 bits per pixel; uncompressed or bit-field masks; rows bottom-up or top-down).
std::optional<DecodedPicture> DecodeBmp(std::span<const std::uint8_t> file);
// A JPEG file, through libjpeg, widened to RGB.
std::optional<DecodedPicture> DecodeJpeg(std::span<const std::uint8_t> file);
