/*
 * Decodes an uncompressed or bit-field BMP held in memory into rows of red, green and blue bytes,
 * top row first. ReadHeader brings the header forms to one Header, and DecodeBmp then checks size,
 * bit depth, compression, palette and pixel data before it allocates the output. A large picture
 * is reduced by skipping pixels while it is read, with the factor from ReductionToFit. Whatever
 * fails a check gives an empty result.
 */
#include "online/decoded_picture.h"

#include <array>
#include <bit>

namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionBitFields = 3;
constexpr std::uint32_t kCompressionAlphaBitFields = 6;

// Low byte first: 0x34 0x12 reads as 0x1234. Neither reader checks the range, so the caller must
// know that the bytes are there.
std::uint32_t Read16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// One colour channel under a bit-field mask, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (mask == 0) return;
        // For the mask 0x7C00 the shift is 10 and the width 5 bits. A ten-bit mask 0x3FF starts
        // with shift 0 and ends with shift 2 and 8 bits, dropping the two lowest.
        shift = std::countr_zero(mask);
        bits = std::popcount(mask >> shift);
        if (bits > 8) {  // Keep the top 8 bits of a wide channel.
            shift += bits - 8;
            bits = 8;
        }
    }
    std::uint8_t Of(std::uint32_t pixel) const
    {
        // A channel without a mask reads as 0; going on would divide by a maximum of 0.
        if (bits == 0) return 0;
        const std::uint32_t value = (pixel >> shift) & ((1u << bits) - 1);
        const std::uint32_t max = (1u << bits) - 1;
        // Adding half the maximum rounds to the nearest value. With 5 bits the maximum is 31, so
        // 16 becomes 4095 / 31 = 132 and 31 becomes 255.
        return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
    }
};

// Holds the header in one form whatever its length in the file. The height is kept positive for
// 32-bit headers, and topDown carries what its sign said.
struct Header {
    long long width = 0;
    long long height = 0;
    bool topDown = false;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kCompressionNone;
    std::uint32_t infoBytes = 0;
    std::uint32_t paletteEntryBytes = 4;
    std::uint32_t colorsUsed = 0;
    std::array<std::uint32_t, 3> masks = {};
    bool hasMasks = false;
};

bool ReadHeader(std::span<const std::uint8_t> file, Header* header)
{
    // The 26 bytes asked for here cover the file header and the shortest information header, so
    // the reads of the 12-byte form need no further check.
    if (file.size() < kFileHeaderBytes + 12 || file[0] != 'B' || file[1] != 'M') return false;
    header->infoBytes = Read32(file, kFileHeaderBytes);
    const std::size_t info = kFileHeaderBytes;
    // The short header has 16-bit sizes, three-byte palette entries and no compression field, so
    // the defaults of Header stand for the rest.
    if (header->infoBytes == 12) {
        header->width = Read16(file, info + 4);
        header->height = Read16(file, info + 6);
        header->bitCount = Read16(file, info + 10);
        header->paletteEntryBytes = 3;
        return true;
    }
    const std::uint32_t size = header->infoBytes;
    if ((size != 40 && size != 52 && size != 56 && size != 108 && size != 124) || file.size() < info + size) return false;
    header->width = static_cast<std::int32_t>(Read32(file, info + 4));
    // Widened before the sign is changed, as the lowest 32-bit value has no positive counterpart
    // in 32 bits.
    const long long height = static_cast<std::int32_t>(Read32(file, info + 8));
    header->topDown = height < 0;
    header->height = height < 0 ? -height : height;
    header->bitCount = Read16(file, info + 14);
    header->compression = Read32(file, info + 16);
    header->colorsUsed = Read32(file, info + 32);
    if (header->compression == kCompressionBitFields || header->compression == kCompressionAlphaBitFields) {
        // The masks follow a 40-byte header, or sit inside a longer one at the same place.
        if (file.size() < info + 40 + 12) return false;
        for (std::size_t i = 0; i < 3; ++i)
            header->masks[i] = Read32(file, info + 40 + 4 * i);
        header->hasMasks = true;
    }
    return true;
}

}  // namespace

bool IsAcceptablePictureSize(long long width, long long height)
{
    // The sides are checked before the product is formed, so only values within kMaxPictureSide
    // are multiplied.
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           static_cast<unsigned long long>(width * height) <= kMaxPicturePixels;
}

int ReductionToFit(long long width, long long height, int fitSide)
{
    // For a side beyond kMaxReducibleSide the factor is 1, which leaves IsAcceptablePictureSize to
    // judge the picture at its full size.
    if (fitSide <= 0 || width > kMaxReducibleSide || height > kMaxReducibleSide) return 1;
    // One side within the limit is enough. For 1600 by 1200 and a limit of 700, factor 1 fails on
    // both sides, and factor 2 gives 800 by 600 and is taken.
    for (int reduction = 1; reduction < kMaxReduction; reduction *= 2)
        if ((width + reduction - 1) / reduction <= fitSide || (height + reduction - 1) / reduction <= fitSide)
            return reduction;
    return kMaxReduction;
}

std::optional<DecodedPicture> DecodeBmp(std::span<const std::uint8_t> file, int fitSide)
{
    Header header;
    if (!ReadHeader(file, &header) || header.width <= 0 || header.height <= 0) return std::nullopt;
    const int reduction = ReductionToFit(header.width, header.height, fitSide);
    // Rounded up to match the pixels the loops below visit: a width of 5 with factor 2 gives 3,
    // for the columns 0, 2 and 4.
    const long long outWidth = (header.width + reduction - 1) / reduction;
    const long long outHeight = (header.height + reduction - 1) / reduction;
    if (!IsAcceptablePictureSize(outWidth, outHeight)) return std::nullopt;
    const std::uint32_t bits = header.bitCount;
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    if (!indexed && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
    const bool masked = header.hasMasks && (bits == 16 || bits == 32);
    // Run-length coded pictures stop here, and so do bit fields with a depth other than 16 or 32.
    if (header.compression != kCompressionNone && !masked) return std::nullopt;

    // The palette follows the information header (and the masks of a 40-byte header).
    std::vector<std::array<std::uint8_t, 3>> palette;
    if (indexed) {
        std::size_t at = kFileHeaderBytes + header.infoBytes;
        const std::uint32_t most = 1u << bits;
        // A count of 0 stands for the full palette of the depth, 256 entries at 8 bits, and a
        // larger count is held to that.
        const std::uint32_t count = header.colorsUsed == 0 || header.colorsUsed > most ? most : header.colorsUsed;
        // The file stores blue, green, red, turned round here. A palette cut short by the end of
        // the file keeps the entries that fit.
        for (std::uint32_t i = 0; i < count && at + 3 <= file.size(); ++i, at += header.paletteEntryBytes)
            palette.push_back({file[at + 2], file[at + 1], file[at]});
        if (palette.empty()) return std::nullopt;
    }
    std::array<std::uint32_t, 3> masks = header.masks;
    if (!masked) {
        if (bits == 16) masks = {0x7C00, 0x03E0, 0x001F};
        if (bits == 32) masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);

    const std::size_t width = static_cast<std::size_t>(header.width);
    const std::size_t height = static_cast<std::size_t>(header.height);
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
    const std::size_t stride = (width * bits + 31) / 32 * 4;
    const std::size_t pixelsAt = Read32(file, 10);
    // Dividing the remaining bytes avoids a product of height and stride that could overflow. Once
    // this holds, each row lies inside the file and the loops read without further checks.
    if (pixelsAt > file.size() || (file.size() - pixelsAt) / stride < height) return std::nullopt;

    // Output pixel (x, y) is the stored picture's pixel (x, y) times the reduction.
    const auto step = static_cast<std::size_t>(reduction);
    DecodedPicture picture;
    picture.width = static_cast<int>(outWidth);
    picture.height = static_cast<int>(outHeight);
    picture.rgb.resize(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 3);
    for (std::size_t y = 0; y < static_cast<std::size_t>(outHeight); ++y) {
        // A bottom-up file stores the lowest row first. With height 5 and step 2 the stored rows
        // are read in the order 4, 2, 0.
        const std::size_t row = header.topDown ? y * step : height - 1 - y * step;
        const std::uint8_t* source = file.data() + pixelsAt + row * stride;
        std::uint8_t* out = picture.rgb.data() + y * static_cast<std::size_t>(outWidth) * 3;
        for (std::size_t x = 0; x < width; x += step, out += 3) {
            if (indexed) {
                const std::size_t bit = x * bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, pixel 2 is the upper
                // half of byte 1 with shift 4, and pixel 3 the lower half with shift 0.
                const unsigned index = (source[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index past a short palette takes entry 0, which exists because an empty
                // palette was refused above.
                const auto& colour = palette[index < palette.size() ? index : 0];
                out[0] = colour[0];
                out[1] = colour[1];
                out[2] = colour[2];
            } else if (bits == 24) {
                out[0] = source[x * 3 + 2];
                out[1] = source[x * 3 + 1];
                out[2] = source[x * 3];
            } else {
                const std::uint32_t pixel =
                    bits == 16 ? Read16({source, stride}, x * 2) : Read32({source, stride}, x * 4);
                out[0] = red.Of(pixel);
                out[1] = green.Of(pixel);
                out[2] = blue.Of(pixel);
            }
        }
    }
    return picture;
}
