/*
 * Lays out the container in memory as little-endian bytes and converts between RGB565 and 24-bit
 * colour. WriteContainer first checks the items, then sorts pointers to them, numbers the distinct
 * pictures as blocks, and only then emits header, records and blocks. Records come before the
 * blocks they refer to, so each record's offset is written as zero and patched once the blocks are
 * placed. Sorting and sharing work on pointers into the caller's items, which must stay unchanged
 * during the call.
 */
#include "resources/skins/packer/skin_container_writer.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <set>

namespace skinpack {

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Overwrites four bytes that are already in the buffer; nothing grows here, so at + 3 must lie
// inside it.
void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A picture's identity for sharing: two items share a block only when size and every pixel agree.
struct SPictureKey {
    int width;
    int height;
    const std::vector<uint16_t>* pixels;
    bool operator<(const SPictureKey& other) const
    {
        // Size is compared first because the pixels alone cannot tell a 2 x 3 picture from a 3 x 2
        // one with the same six values.
        if (width != other.width)
            return width < other.width;
        if (height != other.height)
            return height < other.height;
        return *pixels < *other.pixels;
    }
};

bool Pack(const std::vector<uint16_t>& pixels, std::vector<uint8_t>& packed)
{
    std::vector<uint8_t> raw;
    raw.reserve(pixels.size() * 2);
    for (uint16_t p : pixels)
        Put16(raw, p);
    // compressBound gives the worst case, so the output fits; compress2 then sets size to the
    // bytes used, and the second resize trims to that.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    packed.resize(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    packed.resize(size);
    return true;
}

}  // namespace

// Moves each channel to the top of its byte and leaves the low bits zero, so white 0xFFFF widens
// to 0x00F8FCF8, not 0x00FFFFFF.
uint32_t WidenRgb565(uint16_t pixel)
{
    uint32_t blue = (pixel & 0x1Fu) << 3;
    uint32_t green = (pixel >> 3) & 0xFCu;
    uint32_t red = (pixel >> 8) & 0xF8u;
    return red | (green << 8) | (blue << 16);
}

// Drops the low bits of each channel, so narrowing a widened value gives it back: 0x00F8FCF8
// becomes 0xFFFF again.
uint16_t NarrowToRgb565(uint32_t colorRef)
{
    uint32_t red = colorRef & 0xFF;
    uint32_t green = (colorRef >> 8) & 0xFF;
    uint32_t blue = (colorRef >> 16) & 0xFF;
    return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

bool WriteContainer(const std::vector<SPackedItem>& items, std::vector<uint8_t>& out, SContainerStats& stats,
                    std::string& error)
{
    // The loader keys items by byte-wise name order and reads blocks in that order.
    std::vector<const SPackedItem*> sorted;
    std::set<std::string> names;
    for (const SPackedItem& item : items) {
        if (item.name.empty() || item.name.size() > kMaxItemName) {
            error = "bad item name length: " + item.name;
            return false;
        }
        if (!names.insert(item.name).second) {
            error = "item appears twice: " + item.name;
            return false;
        }
        if (item.width <= 0 || item.height <= 0 ||
            item.pixels.size() != static_cast<size_t>(item.width) * static_cast<size_t>(item.height)) {
            error = "picture does not match its size: " + item.name;
            return false;
        }
        sorted.push_back(&item);
    }
    std::sort(sorted.begin(), sorted.end(), [](const SPackedItem* a, const SPackedItem* b) { return a->name < b->name; });

    // Which block each item uses, blocks numbered in the name order of their first user.
    std::map<SPictureKey, size_t> blockOf;
    std::vector<size_t> itemBlock;
    std::vector<const SPackedItem*> blockFirstUser;
    std::vector<uint32_t> blockUsers;
    for (const SPackedItem* item : sorted) {
        SPictureKey key{item->width, item->height, &item->pixels};
        // emplace keeps an existing entry, so it->second is either the earlier block's number or,
        // for a new picture, the index its first user gets below.
        auto [it, fresh] = blockOf.emplace(key, blockFirstUser.size());
        if (fresh) {
            blockFirstUser.push_back(item);
            blockUsers.push_back(0);
        }
        ++blockUsers[it->second];
        itemBlock.push_back(it->second);
    }

    // The buffer is first touched here, after the checks, so a refused item leaves it as it was.
    out.clear();
    out.push_back('S');
    out.push_back('D');
    Put16(out, kContainerVersion);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(sorted.size()));
    std::vector<size_t> offsetSlots;
    for (const SPackedItem* item : sorted) {
        size_t start = out.size();
        // A name has at most 63 characters, so the zero fill leaves at least one terminating zero
        // in the field.
        out.resize(start + 64, 0);
        std::copy(item->name.begin(), item->name.end(), out.begin() + static_cast<std::ptrdiff_t>(start));
        Put32(out, 0);  // image-header slot, filled in memory by the loader
        // Kept as an index, not a pointer, because out may reallocate as it grows.
        offsetSlots.push_back(out.size());
        Put32(out, 0);
        Put32(out, item->colorKey);
        Put32(out, static_cast<uint32_t>(item->alpha));
        Put32(out, static_cast<uint32_t>(item->x));
        Put32(out, static_cast<uint32_t>(item->y));
        out.resize(out.size() + 20, 0);
    }

    std::vector<uint32_t> blockOffset(blockFirstUser.size());
    for (size_t b = 0; b < blockFirstUser.size(); ++b) {
        const SPackedItem* item = blockFirstUser[b];
        std::vector<uint8_t> packed;
        if (!Pack(item->pixels, packed)) {
            error = "zlib failed on " + item->name;
            return false;
        }
        // Offsets count from the start of the container: with two items the first block starts at
        // 12 + 2 * 108 = 228 and its packed bytes at 228 + 44 = 272.
        blockOffset[b] = static_cast<uint32_t>(out.size());
        Put32(out, blockUsers[b]);
        Put32(out, static_cast<uint32_t>(item->width));
        Put32(out, static_cast<uint32_t>(item->height));
        Put32(out, 1);  // zlib-packed RGB565
        out.push_back(1);
        out.push_back(1);
        out.push_back(1);
        out.push_back(1);  // unpack while the container loads
        Put32(out, 1);     // still packed
        Put32(out, static_cast<uint32_t>(packed.size()));
        Put32(out, 0);
        Put32(out, 0);  // pixel-data slot, filled in memory by the loader
        Put32(out, 0);
        Put32(out, 0);
        out.insert(out.end(), packed.begin(), packed.end());
    }
    for (size_t i = 0; i < sorted.size(); ++i)
        Patch32(out, offsetSlots[i], blockOffset[itemBlock[i]]);

    stats.items = sorted.size();
    stats.blocks = blockFirstUser.size();
    return true;
}

}  // namespace skinpack
