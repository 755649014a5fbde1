/*
 * Assembles a skin container as a byte vector: a header, one fixed-size record per item, then the
 * image blocks those records point to. Images and items are collected first, with items naming
 * images by index, and Build then works out the offsets and writes everything in one pass. Build
 * leaves the collected data untouched, so it can run again after more additions. BlockOffset
 * answers from the last Build, so Build has to come first.
 */
#include "tests/framework/support/skin_container_writer.h"

#include "platform/base/bytes.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

int CSkinContainerWriter::AddSolidImage(std::uint32_t width, std::uint32_t height, std::uint16_t rgb565,
                                        ESkinImageFormat format, std::uint8_t unpackAtLoad)
{
    SkinFixtureImage image;
    image.width = width;
    image.height = height;
    image.format = format;
    image.unpackAtLoad = unpackAtLoad;
    image.packed = 1;
    std::vector<std::uint8_t> raw;
    const bool wide = format == ESkinImageFormat::Rgb24 || format == ESkinImageFormat::PackedRgb24;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        // The 24-bit formats store blue, green, red, each widened by shifting with its low bits
        // left zero: 0xF800 becomes 00 00 F8, and 0xFFFF becomes F8 FC F8. The 16-bit formats
        // store the value low byte first. Rows follow each other without padding.
        if (wide) {
            raw.push_back(static_cast<std::uint8_t>((rgb565 & 0x1F) << 3));
            raw.push_back(static_cast<std::uint8_t>((rgb565 >> 3) & 0xFC));
            raw.push_back(static_cast<std::uint8_t>((rgb565 >> 8) & 0xF8));
        } else {
            raw.push_back(static_cast<std::uint8_t>(rgb565 & 0xFF));
            raw.push_back(static_cast<std::uint8_t>(rgb565 >> 8));
        }
    }
    const bool packed = format == ESkinImageFormat::PackedRgb565 || format == ESkinImageFormat::PackedRgb24;
    image.data = packed ? Pack(raw) : raw;
    return AddImage(std::move(image));
}

int CSkinContainerWriter::AddImage(SkinFixtureImage image)
{
    // Images are only ever appended, so an index handed out earlier stays valid.
    m_images.push_back(std::move(image));
    return static_cast<int>(m_images.size()) - 1;
}

void CSkinContainerWriter::AddItem(std::string name, int image, COLORREF colorKey, std::int32_t alpha,
                                   std::int32_t x, std::int32_t y)
{
    m_items.push_back({std::move(name), image, colorKey, alpha, x, y});
}

std::vector<std::uint8_t> CSkinContainerWriter::Build()
{
    std::vector<Item> items = m_items;
    // A stable sort keeps items of equal name in the order they were added, so ItemRecordOffset's
    // sorted index is predictable for them too.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });

    std::vector<std::uint32_t> users(m_images.size(), 0);
    for (const Item& item : items)
        ++users[static_cast<std::size_t>(item.image)];

    // Lay the blocks out in the name order of their first item.
    m_blockOffsets.assign(m_images.size(), 0);
    std::vector<int> blockOrder;
    // Offsets are computed before anything is written, so the bytes written below must add up to
    // these constants: a record is the name plus 44 bytes, a block header 44 bytes. A field added
    // to either needs its constant changed as well.
    std::size_t offset = kSkinHeaderBytes + items.size() * kSkinItemBytes;
    for (const Item& item : items) {
        // A shared image is laid out at its first use only. An image that no item uses is not
        // written at all, and its offset stays 0.
        if (std::find(blockOrder.begin(), blockOrder.end(), item.image) != blockOrder.end()) continue;
        blockOrder.push_back(item.image);
        m_blockOffsets[static_cast<std::size_t>(item.image)] = static_cast<std::uint32_t>(offset);
        offset += kSkinImageHeaderBytes + m_images[static_cast<std::size_t>(item.image)].data.size();
    }

    CByteWriter out;
    out.U8(kSkinMagic0);
    out.U8(kSkinMagic1);
    out.U16(m_version);
    out.U32(0);
    out.U32(static_cast<std::uint32_t>(items.size()));
    for (const Item& item : items) {
        std::vector<std::uint8_t> name(kSkinNameBytes, 0);
        // Longer names are cut to kSkinNameBytes and shorter ones padded with zeros; a name that
        // fills the field has no terminator.
        std::copy_n(item.name.begin(), std::min(item.name.size(), kSkinNameBytes), name.begin());
        out.Bytes(name);
        out.U32(0xDEADBEEF);  // Leftover slot value, as real containers hold.
        out.U32(m_blockOffsets[static_cast<std::size_t>(item.image)]);
        out.U32(item.colorKey);
        out.I32(item.alpha);
        out.I32(item.x);
        out.I32(item.y);
        out.Zeros(5 * 4);
    }
    for (int index : blockOrder) {
        const SkinFixtureImage& image = m_images[static_cast<std::size_t>(index)];
        out.U32(users[static_cast<std::size_t>(index)]);
        out.U32(image.width);
        out.U32(image.height);
        out.U32(static_cast<std::uint32_t>(image.format));
        out.U8(1);
        out.U8(1);
        out.U8(1);
        out.U8(image.unpackAtLoad);
        out.U32(image.packed);
        out.U32(static_cast<std::uint32_t>(image.data.size()));
        out.U32(0x12345678);  // Reserved leftovers.
        out.U32(0xCAFEF00D);  // The file's data slot.
        out.Zeros(2 * 4);
        out.Bytes(image.data);
    }
    return out.Take();
}

void CSkinContainerWriter::PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    // Low byte first: 0x11223344 is stored as 44 33 22 11. at() throws when the value would run
    // past the end of the buffer.
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> CSkinContainerWriter::Pack(const std::vector<std::uint8_t>& raw)
{
    // compress2 reads length as the room available and overwrites it with the size produced, hence
    // the resize afterwards to drop the unused tail.
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(length);
    if (compress2(packed.data(), &length, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib refused to pack a test picture");
    packed.resize(length);
    return packed;
}
