// One skin container: named pictures with a colour key, an alpha value and a screen position,
// read from a "SKINDAT" resource. Pictures are unpacked on load or on first use and kept for the
// container's life: widened to 24-bit blue, green, red rows, or, in a container that keeps RGB565
// (for a 16-bit display), left 16-bit and widened by the blits as they draw, which takes two thirds
// of the memory and shows the same colours. Code that reads a picture's bytes itself asks for 24-bit
// rows (GetPixels24, GetBitmap24): that one picture is then widened.
// A picture is unpacked from the stored bytes where they lie: the program's resource, read in place
// and let go of from memory again once read, or the container's one copy of bytes given to
// LoadFromMemory. No packed picture is copied.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One image block in memory. Items that share a block hold the same header; it lives as long as
// the last of them (the count kept in the file is not trusted for that).
struct KtSkinImageHeader {
    std::uint32_t users = 0;  // As stored: only says whether the block is shared.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t format = 0;
    std::uint8_t flags[3] = {};
    std::uint8_t unpackAtLoad = 0;
    std::uint32_t packed = 0;  // The low byte is 1 while the data is not yet 24-bit.
    std::uint32_t dataSize = 0;
    std::span<const std::uint8_t> stored;  // The block's data as stored, read when it is unpacked.
    std::vector<std::uint8_t> data;        // The unpacked pixels; empty until then.
    // Bytes per pixel of the data once unpacked: 3, or 2 for RGB565 kept 16-bit; 0 until then.
    std::uint32_t bytesPerPixel = 0;
};

class CSurface;

struct KtSkinItem {
    std::string name;
    std::uint32_t imageOffset = 0;
    COLORREF colorKey = 0xFFFFFFFF;
    std::int32_t alpha = 100;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::shared_ptr<KtSkinImageHeader> image;  // None when the item's block could not be found.
};

class CKtSkinData {
public:
    CKtSkinData();
    ~CKtSkinData();
    CKtSkinData(const CKtSkinData&) = delete;
    CKtSkinData& operator=(const CKtSkinData&) = delete;

    // Whether RGB565 pictures stay 16-bit in memory (set before loading; off by default).
    void SetKeepRgb565(bool keep) { m_keepRgb565 = keep; }
    bool KeepsRgb565() const { return m_keepRgb565; }
    // Whether blocks marked to unpack at load stay packed until their picture is first asked for
    // (set before loading; off by default): a picture never shown then costs only its packed bytes.
    void SetUnpackWhenUsed(bool whenUsed) { m_unpackWhenUsed = whenUsed; }

    // Loads the container from the module's "SKINDAT" resource with this id; 0 when it is missing,
    // otherwise as LoadFromMemory.
    BOOL Load(HMODULE module, UINT resourceId);
    // Loads the container from the bytes of a "SKINDAT" resource, keeping a copy of them. 1 when
    // loaded; 0 when the magic or version is wrong or the container does not hold together (an
    // offset, size or picture size outside the resource); then nothing is loaded.
    BOOL LoadFromMemory(std::span<const std::uint8_t> resource);

    int GetCount() const { return static_cast<int>(m_items.size()); }
    BOOL GetColorKey(std::string_view name, COLORREF* colorKey) const;
    BOOL GetAlpha(std::string_view name, int* alpha) const;
    BOOL GetPosition(std::string_view name, POINT* position) const;
    // The item's pixel rows (packed rows, top first), unpacked first when needed: 24-bit blue,
    // green, red, or RGB565 in a container that keeps it. None for a missing name or picture; width
    // and height are then left as they were.
    BYTE* GetPixels(std::string_view name, int* width, int* height);
    // The same as 24-bit rows always, widening the item's picture once if it was kept 16-bit.
    BYTE* GetPixels24(std::string_view name, int* width, int* height);
    // The item's picture as a surface over the container's pixels (it does not own them), made on
    // first use and the same object afterwards (in the picture's format, which a later
    // GetPixels24 of the picture turns 24-bit). None for a missing name or picture.
    CSurface* GetBitmap(std::string_view name);
    // The same surface, 24-bit.
    CSurface* GetBitmap24(std::string_view name);
    // 1 when the item exists (unpacking its picture if needed), else 0.
    BOOL UnpackImage(std::string_view name);

    // How many distinct image blocks the loaded items refer to.
    int BlockCount() const;
    // The bytes of the pictures unpacked so far (the stored bytes are not counted).
    std::size_t HeldBytes() const;
    UINT ResourceId() const { return m_resourceId; }
    HMODULE Module() const { return m_module; }

private:
    using ItemTable = std::map<std::string, KtSkinItem, std::less<>>;

    const KtSkinItem* Find(std::string_view name) const;
    KtSkinItem* Find(std::string_view name);
    // Reads the items and image blocks of bytes that stay where they are while loaded.
    BOOL Parse(std::span<const std::uint8_t> stored);
    // Unpacks the picture if it is still stored, and widens it to 24-bit when asked; the resource's
    // pages read for it leave memory again.
    void UnpackStored(KtSkinImageHeader& image, bool widen);
    void Clear();
    // Points the cached surfaces of a picture at its data again after the picture was widened.
    void RefreshBitmaps(KtSkinImageHeader& image);

    // Cached surfaces borrow the container's buffers: they let go of them before they are deleted.
    struct CBorrowedSurfaceDelete {
        void operator()(CSurface* surface) const;
    };
    using BitmapTable = std::map<std::string, std::unique_ptr<CSurface, CBorrowedSurfaceDelete>, std::less<>>;

    ItemTable m_items;
    BitmapTable m_bitmaps;
    std::vector<std::uint8_t> m_copy;  // The bytes given to LoadFromMemory; empty for a resource.
    bool m_fromResource = false;       // The items point into the program's resource.
    std::uint16_t m_version = 0;
    std::uint32_t m_count = 0;
    UINT m_resourceId = 0;
    HMODULE m_module = nullptr;
    bool m_keepRgb565 = false;
    bool m_unpackWhenUsed = false;
};
