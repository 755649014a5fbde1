// A picture decoded from a file held in memory: tightly packed rows, top row first, three bytes per
// pixel in red, green, blue order. The readers refuse to decode anything larger than
// kMaxPicturePixels, so a hostile header cannot make them allocate without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr std::size_t kMaxPicturePixels = std::size_t{4096} * 4096;
inline constexpr int kMaxPictureSide = 16384;
// The largest picture a reader looks at when it may reduce it as it decodes (JPEG's own limit is
// 65500 a side): what it decodes still stays within the sizes above.
inline constexpr int kMaxReducibleSide = 65535;
// The reductions the readers can make while decoding: 1/2, 1/4 and 1/8 (libjpeg's own scales).
inline constexpr int kMaxReduction = 8;

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    const std::uint8_t* Pixel(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

// True when a width and height read from a header may be decoded.
bool IsAcceptablePictureSize(long long width, long long height);

// The reduction (1, 2, 4 or 8) a picture of this size is decoded at so that it is no larger than
// fitSide in at least one direction, sides rounded up; 8 when even that is not enough, and 1 for a
// fitSide of 0 or a side over kMaxReducibleSide (the picture as stored).
int ReductionToFit(long long width, long long height, int fitSide);

// A BMP file (file header and an information header of 12, 40, 52, 56, 108 or 124 bytes; 1, 4, 8,
// 16, 24 or 32 bits per pixel; uncompressed or bit-field masks; rows bottom-up or top-down),
// reduced by ReductionToFit(fitSide) as it is read (every n-th pixel of every n-th row).
std::optional<DecodedPicture> DecodeBmp(std::span<const std::uint8_t> file, int fitSide = 0);
// A JPEG file, through libjpeg, widened to RGB and reduced by ReductionToFit(fitSide) as libjpeg
// decodes it; libjpeg's whole-picture buffers (progressive files) are held to kMaxJpegMemoryBytes.
std::optional<DecodedPicture> DecodeJpeg(std::span<const std::uint8_t> file, int fitSide = 0);
inline constexpr long kMaxJpegMemoryBytes = 128L * 1024 * 1024;
