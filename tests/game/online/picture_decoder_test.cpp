// The picture readers on pictures made here: every BMP layout the device may hold, JPEG through
// libjpeg, refusals of broken and oversized files, and the avatar thumbnails made from them.
#include "framework/render/surface.h"
#include "online/decoded_picture.h"
#include "online/picture_thumbnails.h"
#include "platform/base/bytes.h"
#include "tests/game/support/picture_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>


namespace {

using Colour = PictureColour;
using PixelAt = PicturePixels;

// BMP and JPEG files are built in memory from a function that gives the colour at (x, y), and the
// decoders' output is compared with that same function. MakeBmp writes the bytes for a BmpLayout,
// while MakeJpeg supplies the JPEG files. Later tests damage a good file, limit the decoded size,
// or pass the decoded picture on to the thumbnail makers. Colours are held as red, green, blue
// throughout, though BMP stores blue first. Pattern makes neighbouring pixels differ; its red
// repeats every 16 columns and its green every 8 rows.
Colour Pattern(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 32), static_cast<std::uint8_t>((x + y) & 1 ? 255 : 0)};
}

// infoBytes is the size of the header after the 14-byte file header: 12 for the core header, 40,
// 108 or 124 for the later ones. topDown is recorded as a negative height, which the core header's
// unsigned 16-bit fields cannot express, so it must not be combined with 12.
struct BmpLayout {
    const char* name;
    int bits;
    bool topDown;
    int infoBytes;
};

// Writes a BMP of the layout; indexed layouts use a palette of the colours the pattern needs.
std::vector<std::uint8_t> MakeBmp(const BmpLayout& layout, int width, int height, const PixelAt& pixel)
{
    std::vector<Colour> palette;
    // Returns the colour's palette index, adding it on first sight. A layout must not be given
    // more colours than its bits can index, or an index would spill into the neighbouring pixels.
    auto indexOf = [&](const Colour& c) {
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (palette[i] == c) return static_cast<int>(i);
        palette.push_back(c);
        return static_cast<int>(palette.size() - 1);
    };
    const bool indexed = layout.bits <= 8;
    // All pixels are visited once in advance because the palette goes into the file before them
    // and has to be complete by then.
    if (indexed)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                indexOf(pixel(x, y));
    const std::size_t paletteBytes = indexed ? (std::size_t{1} << layout.bits) * 4 : 0;
    const bool masks = layout.bits == 16;
    // Rows are padded to a multiple of four bytes. 13 pixels of 24 bits are 312 bits, (312 + 31) /
    // 32 = 10 words, so 40 bytes for 39 bytes of colour.
    const std::size_t stride = (static_cast<std::size_t>(width) * layout.bits + 31) / 32 * 4;
    // The three colour masks follow a 40-byte header as 12 extra bytes, but lie inside a longer
    // one. With 16 bits the pixels thus start at 14 + 40 + 12 = 66, or at 14 + 108 = 122 with the
    // v4 header.
    const std::size_t headerBytes = 14 + layout.infoBytes + (masks && layout.infoBytes == 40 ? 12 : 0) + paletteBytes;
    CByteWriter w;
    w.U8('B');
    w.U8('M');
    w.U32(static_cast<std::uint32_t>(headerBytes + stride * height));
    w.U32(0);
    w.U32(static_cast<std::uint32_t>(headerBytes));
    if (layout.infoBytes == 12) {
        w.U32(12);
        w.U16(static_cast<std::uint16_t>(width));
        w.U16(static_cast<std::uint16_t>(height));
        w.U16(1);
        w.U16(static_cast<std::uint16_t>(layout.bits));
    } else {
        w.U32(static_cast<std::uint32_t>(layout.infoBytes));
        w.I32(width);
        w.I32(layout.topDown ? -height : height);
        w.U16(1);
        w.U16(static_cast<std::uint16_t>(layout.bits));
        // Compression 3 says that colour masks are present, 0 that the pixels are plain.
        w.U32(masks ? 3 : 0);
        // Image size, both resolutions and both colour counts, five fields of four bytes, which
        // completes the first 40 bytes. A zero colour count means a full palette, so every entry
        // is written below, the unused ones black.
        w.Zeros(20);
        if (masks) {  // RGB565.
            w.U32(0xF800);
            w.U32(0x07E0);
            w.U32(0x001F);
            // 40 header bytes and 12 mask bytes are already out, so a 108-byte header needs 56
            // more.
            if (layout.infoBytes > 40) w.Zeros(layout.infoBytes - 52);
        } else {
            w.Zeros(layout.infoBytes - 40);
        }
    }
    for (std::size_t i = 0; i < paletteBytes / 4; ++i) {
        const Colour c = i < palette.size() ? palette[i] : Colour{};
        w.U8(c[2]);
        w.U8(c[1]);
        w.U8(c[0]);
        if (layout.infoBytes != 12) w.U8(0);
    }
    for (int row = 0; row < height; ++row) {
        // Bottom-up files begin with the lowest row: at height 5, the first row written is y = 4.
        const int y = layout.topDown ? row : height - 1 - row;
        std::vector<std::uint8_t> bytes(stride, 0);
        for (int x = 0; x < width; ++x) {
            const Colour c = pixel(x, y);
            if (indexed) {
                const int bit = x * layout.bits;
                // The leftmost pixel takes the highest bits. With 4 bits, x = 0 is shifted by 4
                // and x = 1 by 0; with 1 bit, x = 3 is shifted by 4. The OR relies on the row
                // starting as zeros.
                bytes[bit / 8] |= static_cast<std::uint8_t>(indexOf(c) << (8 - layout.bits - bit % 8));
            } else if (layout.bits == 16) {
                // Pixel (1, 1) of the 565 test has the colour (8, 4, 248), which packs to 0x083F
                // and is stored low byte first as 3F 08.
                const unsigned v = ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3);
                bytes[x * 2] = static_cast<std::uint8_t>(v);
                bytes[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            } else {
                const int size = layout.bits / 8;
                // For 32-bit pixels the fourth byte keeps the zero it was created with.
                bytes[x * size] = c[2];
                bytes[x * size + 1] = c[1];
                bytes[x * size + 2] = c[0];
            }
        }
        w.Bytes(bytes);
    }
    return w.Take();
}

TEST(PictureDecoder, ReadsEveryBmpLayoutTopRowFirst)
{
    // Colours the layout can hold exactly: 565 keeps the top 5/6/5 bits, palettes the few used.
    const BmpLayout layouts[] = {
        {"24-bit bottom-up", 24, false, 40}, {"24-bit top-down", 24, true, 40}, {"32-bit", 32, false, 40},
        {"24-bit, v5 header", 24, false, 124}, {"24-bit, core header", 24, false, 12}, {"8-bit palette", 8, false, 40},
        {"4-bit palette", 4, true, 40}, {"1-bit palette", 1, false, 40}, {"16-bit 565 masks", 16, false, 40},
        {"16-bit 565, v4 header", 16, true, 108},
    };
    for (const BmpLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const int colours = layout.bits == 1 ? 2 : layout.bits == 4 ? 16 : 256;
        const PixelAt pixel = [&](int x, int y) -> Colour {
            if (layout.bits <= 8) {
                // Keeps the colours within the palette and spreads them over the full range. At
                // (12, 4) the sum is 24: with 16 colours that is 24 % 16 = 8, times 17, so 136.
                const auto level = static_cast<std::uint8_t>(((x + 3 * y) % colours) * (255 / (colours - 1)));
                return {level, static_cast<std::uint8_t>(255 - level), 7};
            }
            if (layout.bits == 16) return {static_cast<std::uint8_t>(x * 8 * 31 / 31 & 0xF8), static_cast<std::uint8_t>(y * 4 & 0xFC), 0xF8};
            return Pattern(x, y);
        };
        const int width = 13;  // Odd: every row carries padding.
        const int height = 5;
        const auto picture = DecodeBmp(MakeBmp(layout, width, height, pixel));
        ASSERT_TRUE(picture.has_value());
        ASSERT_EQ(picture->width, width);
        ASSERT_EQ(picture->height, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Colour expected = pixel(x, y);
                const std::uint8_t* got = picture->Pixel(x, y);
                if (layout.bits == 16) {
                    // Five and six bit channels widen to the full 8-bit range.
                    EXPECT_NEAR(got[0], expected[0], 8) << x << "," << y;
                    EXPECT_NEAR(got[1], expected[1], 4) << x << "," << y;
                    // Blue is 0xF8 everywhere, the highest five-bit value, and must widen to 255
                    // rather than stay at 248.
                    EXPECT_EQ(got[2], 255) << x << "," << y;
                } else {
                    EXPECT_EQ(Colour({got[0], got[1], got[2]}), expected) << x << "," << y;
                }
            }
    }
}

TEST(PictureDecoder, RefusesBrokenAndHostileBmpFiles)
{
    const BmpLayout layout = {"24", 24, false, 40};
    const std::vector<std::uint8_t> good = MakeBmp(layout, 4, 4, Pattern);
    // The undamaged file has to decode, so that each refusal below comes from the damage done to
    // it.
    ASSERT_TRUE(DecodeBmp(good).has_value());
    // Returns a copy of the good file with the value written at the offset, low byte first as BMP
    // stores numbers.
    auto patched = [&](std::size_t at, std::uint32_t value, int bytes) {
        std::vector<std::uint8_t> copy = good;
        for (int i = 0; i < bytes; ++i)
            copy[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return copy;
    };
    // The patched offsets are those of the pixel start (10), header size (14), width (18), height
    // (22), bit count (28) and compression (30). The extreme values aim at arithmetic: 0x80000000
    // has no positive counterpart in 32 bits, and adding a row's size to 0xFFFFFFF0 would wrap
    // around. The good file has 54 header and 48 pixel bytes, so losing 5 leaves its last row
    // short.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"empty", {}},
        {"not BM", patched(0, 'X', 1)},
        {"cut in the pixels", std::vector<std::uint8_t>(good.begin(), good.end() - 5)},
        {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
        {"zero width", patched(18, 0, 4)},
        {"huge width", patched(18, 0x7FFFFFFF, 4)},
        {"most negative height", patched(22, 0x80000000u, 4)},
        {"pixels offset past the end", patched(10, 0xFFFFFFF0u, 4)},
        {"run-length compression", patched(30, 1, 4)},
        {"unknown bit count", patched(28, 7, 2)},
        {"unknown header size", patched(14, 64, 4)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(DecodeBmp(c.file).has_value()) << c.name;
}

TEST(PictureDecoder, ReadsJpegAndRefusesBrokenOnes)
{
    // The colour edges lie on multiples of 8, the side of a JPEG block, and the probes below stay
    // at least four pixels away from them, which keeps compression errors within the tolerance.
    const PixelAt blocks = [](int x, int y) -> Colour { return x < 16 ? Colour{250, 10, 10} : y < 8 ? Colour{10, 250, 10} : Colour{10, 10, 250}; };
    const std::vector<std::uint8_t> file = MakeJpeg(32, 16, blocks);
    const auto picture = DecodeJpeg(file);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 32);
    EXPECT_EQ(picture->height, 16);
    for (const auto& [x, y] : {std::pair{4, 4}, {24, 3}, {24, 12}})
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(picture->Pixel(x, y)[channel], blocks(x, y)[channel], 12) << x << "," << y;

    EXPECT_FALSE(DecodeJpeg({}).has_value());
    EXPECT_FALSE(DecodeJpeg(std::vector<std::uint8_t>(file.begin(), file.begin() + 20)).has_value());
    std::vector<std::uint8_t> garbage(200, 0x5A);
    EXPECT_FALSE(DecodeJpeg(garbage).has_value());
    // A BMP is not a JPEG.
    EXPECT_FALSE(DecodeJpeg(MakeBmp({"24", 24, false, 40}, 4, 4, Pattern)).has_value());
}

TEST(PictureDecoder, LargePicturesAreReducedAsTheyAreReadUntilOneSideFits)
{
    // x + y picks the colour of a pixel, so a reduced picture shows which pixels it kept.
    const PixelAt stripes = [](int x, int y) -> Colour {
        return {static_cast<std::uint8_t>(x >= 1000 ? 200 : 20), static_cast<std::uint8_t>(y >= 600 ? 200 : 20), 90};
    };
    struct Case {
        int width, height, fitSide;
        int reduction, decodedWidth, decodedHeight;
    };
    const Case cases[] = {
        {800, 600, 700, 1, 800, 600},      // One side within the limit: as stored.
        {1024, 768, 700, 2, 512, 384},     // A photo: half.
        {1401, 1401, 700, 4, 351, 351},    // Half is 701 both ways: a quarter, sides rounded up.
        {6000, 5800, 700, 8, 750, 725},    // Even an eighth is over: an eighth.
        {1024, 768, 0, 1, 1024, 768},      // No limit: as stored.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " within " << c.fitSide);
        // Checked before the size test below, so the 6000 x 5800 case still covers the choice of
        // an eighth.
        EXPECT_EQ(ReductionToFit(c.width, c.height, c.fitSide), c.reduction);
        if (c.width * c.height > 2000000) continue;  // Writing such a file here is too slow for a test.
        const auto bmp = DecodeBmp(MakeBmp({"24", 24, false, 40}, c.width, c.height, stripes), c.fitSide);
        ASSERT_TRUE(bmp.has_value());
        EXPECT_EQ(bmp->width, c.decodedWidth);
        EXPECT_EQ(bmp->height, c.decodedHeight);
        // The middle probes sit on both sides of the colour edges. At half size (499, 299) is
        // stored pixel (998, 598), still 20 and 20, while (500, 300) is (1000, 600), already 200
        // and 200.
        const int step = c.reduction;
        // Bottom-up rows: the reduced rows still run top first, each the stored row step times y.
        for (const auto& [x, y] : {std::pair{0, 0}, {c.decodedWidth - 1, c.decodedHeight - 1}, {999 / step, 599 / step},
                 {1000 / step, 600 / step}}) {
            // An 800 x 600 picture does not reach the edges, so the middle probes fall outside it.
            if (x >= c.decodedWidth || y >= c.decodedHeight) continue;
            // BMP reduction must pick stored pixels without blending, hence the exact comparison.
            // At a quarter of 1401 the last column is 350 * 4 = 1400, just inside the picture.
            const Colour expected = stripes(x * step, y * step);
            EXPECT_EQ(bmp->Pixel(x, y)[0], expected[0]) << x << "," << y;
            EXPECT_EQ(bmp->Pixel(x, y)[1], expected[1]) << x << "," << y;
        }
        const auto jpeg = DecodeJpeg(MakeJpeg(c.width, c.height, stripes), c.fitSide);
        ASSERT_TRUE(jpeg.has_value());
        EXPECT_EQ(jpeg->width, c.decodedWidth);
        EXPECT_EQ(jpeg->height, c.decodedHeight);
        EXPECT_NEAR(jpeg->Pixel(2, 2)[0], 20, 12);
        EXPECT_NEAR(jpeg->Pixel(c.decodedWidth - 3, c.decodedHeight - 3)[0], c.width > 1000 ? 200 : 20, 12);
    }
}

TEST(PictureDecoder, ThumbnailsStretchDevicePicturesAndCopyServerPictures)
{
    // Left half red, right half blue: the stretch keeps the split in the middle of both sizes.
    const PixelAt halves = [](int x, int) -> Colour { return x < 400 ? Colour{255, 0, 0} : Colour{0, 0, 255}; };
    const auto big = DecodeBmp(MakeBmp({"24", 24, false, 40}, 800, 600, halves));
    ASSERT_TRUE(big.has_value());
    PictureThumbnails stretched = StretchedThumbnails(*big);
    // The thumbnails come as raw pointers that the caller has to delete, so they are handed to
    // owners at once.
    std::unique_ptr<CSurface> large(stretched.large), small(stretched.small);
    EXPECT_EQ(large->GetWidth(), 68);
    EXPECT_EQ(large->GetHeight(), 50);
    EXPECT_EQ(small->GetWidth(), 39);
    EXPECT_EQ(small->GetHeight(), 29);
    // The split falls at column 34 of 68, and the probes keep well away from it, so blending there
    // would not matter.
    EXPECT_EQ(large->GetPixel(2, 20), RGB(255, 0, 0));
    EXPECT_EQ(large->GetPixel(64, 20), RGB(0, 0, 255));
    EXPECT_EQ(small->GetPixel(1, 27), RGB(255, 0, 0));
    EXPECT_EQ(small->GetPixel(37, 0), RGB(0, 0, 255));

    // A server picture in the large size lands pixel for pixel.
    const auto avatar = DecodeBmp(MakeBmp({"24", 24, false, 40}, 68, 50, Pattern));
    ASSERT_TRUE(avatar.has_value());
    PictureThumbnails copied = CopiedThumbnails(*avatar);
    std::unique_ptr<CSurface> copyLarge(copied.large), copySmall(copied.small);
    // The far corner shows that the last column and row are copied too: Pattern(67, 49) wraps to
    // (48, 32, 0).
    for (const auto& [x, y] : {std::pair{0, 0}, {67, 49}, {13, 7}}) {
        const Colour c = Pattern(x, y);
        EXPECT_EQ(copyLarge->GetPixel(x, y), RGB(c[0], c[1], c[2])) << x << "," << y;
    }
    EXPECT_EQ(copySmall->GetPixel(0, 0), copyLarge->GetPixel(0, 0));
    // The small one's last column and row, which the stretch leaves out, repeat their neighbours.
    for (int y = 0; y < 29; ++y)
        EXPECT_EQ(copySmall->GetPixel(38, y), copySmall->GetPixel(37, y)) << y;
    for (int x = 0; x < 39; ++x)
        EXPECT_EQ(copySmall->GetPixel(x, 28), copySmall->GetPixel(x, 27)) << x;

    // One-pixel pictures still make thumbnails.
    const auto dot = DecodeBmp(MakeBmp({"24", 24, false, 40}, 1, 1, Pattern));
    ASSERT_TRUE(dot.has_value());
    PictureThumbnails tiny = StretchedThumbnails(*dot);
    delete tiny.large;
    delete tiny.small;
}

}  // namespace
