// Builds small skin containers in memory for tests: solid-colour pictures, shared blocks, and the
// hooks to break them (wrong version, bad offsets, truncation).
#pragma once

#include "framework/skins/skin_format.h"
#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <vector>

struct SkinFixtureImage {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    ESkinImageFormat format = ESkinImageFormat::PackedRgb565;
    std::uint8_t unpackAtLoad = 1;
    std::uint32_t packed = 1;
    std::vector<std::uint8_t> data;  // Stored as given (already packed for the packed formats).
};

class CSkinContainerWriter {
public:
    // A width x height picture of one RGB565 value in the given format (packed with zlib where the
    // format says so). Answers the image's index for AddItem.
    int AddSolidImage(std::uint32_t width, std::uint32_t height, std::uint16_t rgb565,
                      ESkinImageFormat format = ESkinImageFormat::PackedRgb565, std::uint8_t unpackAtLoad = 1);
    int AddImage(SkinFixtureImage image);
    void AddItem(std::string name, int image, COLORREF colorKey = 0xFFFFFFFF, std::int32_t alpha = 100,
                 std::int32_t x = 0, std::int32_t y = 0);
    void SetVersion(std::uint16_t version) { m_version = version; }

    // Items sorted by name, then each block once, in the name order of its first item; a block's
    // users count is the number of items using it.
    std::vector<std::uint8_t> Build();

    // Where things landed in the last Build.
    static std::size_t ItemRecordOffset(std::size_t sortedIndex) { return kSkinHeaderBytes + sortedIndex * kSkinItemBytes; }
    std::uint32_t BlockOffset(int image) const { return m_blockOffsets.at(static_cast<std::size_t>(image)); }

    static void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
    static std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& raw);

private:
    struct Item {
        std::string name;
        int image;
        COLORREF colorKey;
        std::int32_t alpha;
        std::int32_t x;
        std::int32_t y;
    };
    std::vector<SkinFixtureImage> m_images;
    std::vector<Item> m_items;
    std::vector<std::uint32_t> m_blockOffsets;
    std::uint16_t m_version = kSkinVersion;
};
