// The byte layout of a skin container: a 12-byte header, one 108-byte record per item sorted by
// name, then the image blocks (a 44-byte header followed by the block's data). Little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char kSkinResourceType[] = "SKINDAT";
inline constexpr std::uint8_t kSkinMagic0 = 0x53;  // 'S'
inline constexpr std::uint8_t kSkinMagic1 = 0x44;  // 'D'
inline constexpr std::uint16_t kSkinVersion = 5;

inline constexpr std::size_t kSkinHeaderBytes = 2 + 2 + 4 + 4;
inline constexpr std::size_t kSkinNameBytes = 64;
inline constexpr std::size_t kSkinItemBytes = kSkinNameBytes + 4 + 4 + 4 + 4 + 4 + 4 + 5 * 4;
inline constexpr std::size_t kSkinImageHeaderBytes = 4 + 4 + 4 + 4 + 3 + 1 + 4 + 4 + 4 + 4 + 2 * 4;
static_assert(kSkinHeaderBytes == 12, "container header is 12 bytes; changing it is a format change");
static_assert(kSkinItemBytes == 108, "item record is 108 bytes; changing it is a format change");
static_assert(kSkinImageHeaderBytes == 44, "image header is 44 bytes; changing it is a format change");

// Offsets of the fields inside an item record and an image header.
inline constexpr std::size_t kSkinItemImageOffset = 68;
inline constexpr std::size_t kSkinItemColorKey = 72;
inline constexpr std::size_t kSkinItemAlpha = 76;
inline constexpr std::size_t kSkinItemX = 80;
inline constexpr std::size_t kSkinItemY = 84;
inline constexpr std::size_t kSkinImageUsers = 0;
inline constexpr std::size_t kSkinImageWidth = 4;
inline constexpr std::size_t kSkinImageHeight = 8;
inline constexpr std::size_t kSkinImageFormat = 12;
inline constexpr std::size_t kSkinImageUnpackAtLoad = 19;
inline constexpr std::size_t kSkinImagePacked = 20;
inline constexpr std::size_t kSkinImageDataSize = 24;

enum class ESkinImageFormat : std::uint32_t {
    Rgb565 = 0,        // Raw 16-bit pixels.
    PackedRgb565 = 1,  // zlib-packed 16-bit pixels; every container of the game uses this.
    Rgb24 = 2,         // Raw blue, green, red; the data size field is ignored.
    PackedRgb24 = 3,   // zlib-packed blue, green, red.
};

// Deflate never shrinks data by more than about 1032 to 1, so a packed block that claims more
// pixels than that can never unpack to its size.
inline constexpr std::uint64_t kSkinMaxInflateRatio = 1032;
