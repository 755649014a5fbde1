/*
 * Parses a skin resource into a table of named items and hands out their pixels and surfaces by
 * name. Load and LoadFromMemory both clear the old contents and go through Parse, which checks
 * each image block it reads. A block first only refers to its stored bytes; Unpack turns them into
 * a pixel buffer at load or at first use, and bytesPerPixel records the state: 0 for not unpacked,
 * then 2 or 3. Surfaces are cached by name and borrow the block's buffer, so they must be
 * repointed when it is replaced and destroyed before it goes.
 */
#include "framework/skins/skin_data.h"

#include "framework/render/surface.h"
#include "framework/skins/skin_format.h"
#include "platform/base/bytes.h"
#include "platform/resources.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <set>

namespace {

// ReadBlock measures pictures against this at three bytes per pixel, even those stored as RGB565,
// since Widen may later bring them to that size.
constexpr std::uint64_t kMaxPictureBytes = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

// Only the low byte counts: 0x0101 is packed, 0x0100 is not.
bool IsPacked(const KtSkinImageHeader& image) { return (image.packed & 0xFF) == 1; }

// Raw 24-bit data, and data not marked packed, are the picture's rows as they stand.
bool IsStoredFinal(const KtSkinImageHeader& image)
{
    return image.format == static_cast<std::uint32_t>(ESkinImageFormat::Rgb24) || !IsPacked(image);
}

std::uint64_t PixelCount(const KtSkinImageHeader& image)
{
    // One factor is widened before multiplying, as 65536 x 65536 would already wrap to 0 in 32
    // bits.
    return static_cast<std::uint64_t>(image.width) * image.height;
}

// Reads one item record; the name stops at its first zero (or fills the whole field).
KtSkinItem ReadItem(CByteReader& reader)
{
    // The name field is consumed at its full width whatever the name's length, so the fields after
    // it stay aligned with the record.
    KtSkinItem item;
    const std::span<const std::uint8_t> name = reader.Bytes(kSkinNameBytes);
    std::size_t length = 0;
    while (length < name.size() && name[length] != 0)
        ++length;
    item.name.assign(reinterpret_cast<const char*>(name.data()), length);
    reader.Skip(4);  // The file's image-header slot holds leftovers.
    item.imageOffset = reader.U32();
    item.colorKey = reader.U32();
    item.alpha = reader.I32();
    item.x = reader.I32();
    item.y = reader.I32();
    reader.Skip(5 * 4);
    return item;
}

// How many bytes of data the block must hold in the resource so that every later use of it stays
// inside its buffer; 0 for a packed block, which is inflated to its exact size instead.
std::uint64_t RequiredDataBytes(const KtSkinImageHeader& image)
{
    // A 100 x 50 picture needs 15000 bytes when raw or not marked packed, whatever its format
    // says. Marked packed with format Rgb565 it needs 10000: there the mark selects two-byte
    // pixels, with no inflating involved.
    const std::uint64_t pixels = PixelCount(image);
    if (image.format == static_cast<std::uint32_t>(ESkinImageFormat::Rgb24) || !IsPacked(image))
        return pixels * 3;
    if (image.format == static_cast<std::uint32_t>(ESkinImageFormat::Rgb565))
        return pixels * 2;
    return 0;
}

// Reads and checks the image block at offset, which keeps pointing into the resource for its data.
// None when any part of it lies outside the resource or its picture cannot be made from what it holds.
std::shared_ptr<KtSkinImageHeader> ReadBlock(std::span<const std::uint8_t> resource, std::uint32_t offset)
{
    // An offset equal to the size gets past this test with an empty span and is turned away by the
    // Ok check after the header; a larger one would make subspan undefined.
    if (offset > resource.size()) return nullptr;
    CByteReader reader(resource.subspan(offset));
    auto image = std::make_shared<KtSkinImageHeader>();
    image->users = reader.U32();
    image->width = reader.U32();
    image->height = reader.U32();
    image->format = reader.U32();
    for (std::uint8_t& flag : image->flags)
        flag = reader.U8();
    image->unpackAtLoad = reader.U8();
    image->packed = reader.U32();
    image->dataSize = reader.U32();
    reader.Skip(4 + 4 + 2 * 4);  // Reserved, the file's data slot, two reserved words.
    if (!reader.Ok()) return nullptr;

    if (image->format > static_cast<std::uint32_t>(ESkinImageFormat::PackedRgb24)) return nullptr;
    if (image->width == 0 || image->height == 0) return nullptr;
    if (PixelCount(*image) * 3 > kMaxPictureBytes) return nullptr;
    // A raw 24-bit block takes its length from width and height, so the size in the file is
    // dropped. Parse adds dataSize to the offset, so such a block moves its end mark no further
    // than the block's own start.
    if (image->format == static_cast<std::uint32_t>(ESkinImageFormat::Rgb24))
        image->dataSize = 0;
    const std::uint64_t readBytes = image->format == static_cast<std::uint32_t>(ESkinImageFormat::Rgb24)
                                        ? PixelCount(*image) * 3
                                        : image->dataSize;
    // The data must first fit in what is left of the resource, then be long enough for the
    // picture, because Unpack and Widen index it by pixel count without further checks.
    if (readBytes > reader.Remaining()) return nullptr;
    if (readBytes < RequiredDataBytes(*image)) return nullptr;
    if (IsPacked(*image) && (image->format == static_cast<std::uint32_t>(ESkinImageFormat::PackedRgb565) ||
                             image->format == static_cast<std::uint32_t>(ESkinImageFormat::PackedRgb24))) {
        const std::uint64_t unpacked =
            PixelCount(*image) * (image->format == static_cast<std::uint32_t>(ESkinImageFormat::PackedRgb565) ? 2 : 3);
        // Inflate allocates the full picture size up front, so a block whose few bytes could not
        // plausibly yield that much is refused here. The extra 64 leaves room for tiny pictures: 4
        // x 4 pixels at three bytes are 48 and pass at any data size.
        if (unpacked > readBytes * kSkinMaxInflateRatio + 64) return nullptr;
    }
    // This refers to the caller's bytes, which must stay in place until the block has been
    // unpacked.
    image->stored = reader.Bytes(static_cast<std::size_t>(readBytes));
    return image;
}

// Inflates a packed block to exactly its picture's size. A block that does not inflate to that
// size becomes all zeros (black), so nothing past the data is ever read and no stale memory shows.
void Inflate(KtSkinImageHeader& image, std::uint64_t bytesPerPixel)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(PixelCount(image) * bytesPerPixel));
    // Goes in as the buffer's capacity and comes back as the number of bytes written, so a stream
    // that ends early is caught by the length comparison even though zlib reports Z_OK.
    uLongf length = static_cast<uLongf>(out.size());
    const int result = uncompress(out.data(), &length, image.stored.data(), static_cast<uLong>(image.stored.size()));
    if (result != Z_OK || length != out.size())
        std::fill(out.begin(), out.end(), std::uint8_t{0});
    image.data = std::move(out);
}

// Widens RGB565 to blue, green, red with the low bits left 0, so stored green 0x07E0 reads 0x00FC00.
void Widen(KtSkinImageHeader& image)
{
    const std::size_t pixels = static_cast<std::size_t>(PixelCount(image));
    std::vector<std::uint8_t> out(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        // Pixels are stored low byte first. White, 0xFFFF, becomes blue 0xF8, green 0xFC, red
        // 0xF8, since the freed low bits are not filled.
        const unsigned value = image.data[2 * i] | (image.data[2 * i + 1] << 8);
        out[3 * i] = static_cast<std::uint8_t>((value & 0x1F) << 3);
        out[3 * i + 1] = static_cast<std::uint8_t>((value >> 3) & 0xFC);
        out[3 * i + 2] = static_cast<std::uint8_t>((value >> 8) & 0xF8);
    }
    image.data = std::move(out);
}

// KeepRgb565 leaves two-byte pixels as they are; Always brings every picture to three bytes.
enum class EWiden { Always, KeepRgb565 };

// Can be called repeatedly: stored bytes are read only while bytesPerPixel is 0, and a block at 3
// is left alone. A packed RGB565 picture of 100 x 50 inflates to 10000 bytes and, with Always, is
// widened to 15000. A block kept at 2 can still be widened by a later call, which replaces its
// buffer.
void Unpack(KtSkinImageHeader& image, EWiden widen)
{
    const auto format = static_cast<ESkinImageFormat>(image.format);
    const bool asStored = IsStoredFinal(image);
    const bool rgb565 = !asStored && (format == ESkinImageFormat::Rgb565 || format == ESkinImageFormat::PackedRgb565);
    if (image.bytesPerPixel == 0) {
        if (!asStored && (format == ESkinImageFormat::PackedRgb565 || format == ESkinImageFormat::PackedRgb24))
            Inflate(image, rgb565 ? 2 : 3);
        else
            image.data.assign(image.stored.begin(), image.stored.end());
        image.bytesPerPixel = rgb565 ? 2 : 3;
    }
    if (image.bytesPerPixel == 2 && widen == EWiden::Always) {
        Widen(image);
        image.bytesPerPixel = 3;
    }
    // Three-byte rows are the final form, so the block no longer counts as packed.
    if (image.bytesPerPixel == 3) image.packed = 0;
}

}  // namespace

CKtSkinData::CKtSkinData() = default;

CKtSkinData::~CKtSkinData() { Clear(); }

BOOL CKtSkinData::Load(HMODULE module, UINT resourceId)
{
    Clear();
    m_module = module;
    m_resourceId = resourceId;
    // Only the low 16 bits of the id select the resource, while m_resourceId keeps the whole
    // value.
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(resourceId)), u"SKINDAT");
    if (resource == nullptr) return FALSE;
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, resource)));
    if (bytes == nullptr) return FALSE;
    m_fromResource = true;
    const BOOL loaded = Parse(std::span<const std::uint8_t>(bytes, SizeofResource(module, resource)));
    // Comes after Parse, which reads the resource, and runs whether or not parsing succeeded.
    // Blocks not yet unpacked go on referring to the resource's bytes.
    ReleaseProgramResourcePages();
    if (!loaded) Clear();
    return loaded;
}

BOOL CKtSkinData::LoadFromMemory(std::span<const std::uint8_t> resource)
{
    Clear();
    // Blocks refer to these bytes until they are unpacked, so the skin keeps its own copy and the
    // caller's buffer may go away after the call.
    m_copy.assign(resource.begin(), resource.end());
    if (Parse(m_copy)) return TRUE;
    Clear();
    return FALSE;
}

BOOL CKtSkinData::Parse(std::span<const std::uint8_t> resource)
{
    CByteReader reader(resource);
    const std::uint8_t magic0 = reader.U8();
    const std::uint8_t magic1 = reader.U8();
    const std::uint16_t version = reader.U16();
    reader.Skip(4);
    const std::uint32_t count = reader.U32();
    if (!reader.Ok() || magic0 != kSkinMagic0 || magic1 != kSkinMagic1 || version != kSkinVersion) return FALSE;
    // The product is taken in 64 bits so a huge count cannot wrap, and it is checked before the
    // loop so the count cannot drive reads past the end.
    if (static_cast<std::uint64_t>(count) * kSkinItemBytes > reader.Remaining()) return FALSE;

    // Filled locally and moved into m_items only at the end, so a failed parse leaves no
    // half-built table behind.
    ItemTable items;
    for (std::uint32_t i = 0; i < count; ++i) {
        KtSkinItem item = ReadItem(reader);
        std::string name = item.name;
        items.insert_or_assign(std::move(name), std::move(item));  // A repeated name replaces the earlier one.
    }
    if (!reader.Ok()) return FALSE;

    // Blocks lie in the name order of the first item using them: an offset below the end of the
    // data read so far names a block read before, which only a block marked shared may be.
    std::uint64_t end = 0;
    // Suppose the first item's block is at 1000 with dataSize 500, making end 1500. A second item
    // at 1000 shares that block if its user count is above 1; otherwise it stays in the table
    // without an image, and GetPixels answers null for it. An item at 1500 or beyond reads a new
    // block.
    std::map<std::uint32_t, std::shared_ptr<KtSkinImageHeader>> sharedStarts;
    for (auto& [name, item] : items) {
        if (item.imageOffset < end) {
            const auto shared = sharedStarts.find(item.imageOffset);
            if (shared != sharedStarts.end()) item.image = shared->second;
            continue;
        }
        std::shared_ptr<KtSkinImageHeader> image = ReadBlock(resource, item.imageOffset);
        // One bad block fails the whole load.
        if (!image) return FALSE;
        if (image->users > 1) sharedStarts[item.imageOffset] = image;
        end = static_cast<std::uint64_t>(item.imageOffset) + image->dataSize;
        // m_unpackWhenUsed overrides the block's own flag and leaves the work to the first call
        // that needs the pixels.
        if (image->unpackAtLoad == 1 && !m_unpackWhenUsed)
            Unpack(*image, m_keepRgb565 ? EWiden::KeepRgb565 : EWiden::Always);
        item.image = std::move(image);
    }

    m_items = std::move(items);
    m_version = version;
    m_count = count;
    return TRUE;
}

BOOL CKtSkinData::GetColorKey(std::string_view name, COLORREF* colorKey) const
{
    // On FALSE the output is untouched, so a caller's default survives; the other getters below
    // behave the same.
    const KtSkinItem* item = Find(name);
    if (item == nullptr) return FALSE;
    *colorKey = item->colorKey;
    return TRUE;
}

BOOL CKtSkinData::GetAlpha(std::string_view name, int* alpha) const
{
    const KtSkinItem* item = Find(name);
    if (item == nullptr) return FALSE;
    *alpha = item->alpha;
    return TRUE;
}

BOOL CKtSkinData::GetPosition(std::string_view name, POINT* position) const
{
    const KtSkinItem* item = Find(name);
    if (item == nullptr) return FALSE;
    position->x = item->x;
    position->y = item->y;
    return TRUE;
}

BYTE* CKtSkinData::GetPixels(std::string_view name, int* width, int* height)
{
    KtSkinItem* item = Find(name);
    if (item == nullptr || !item->image) return nullptr;
    // The pointer returned leads into the block's own buffer. It goes stale on Clear, and also
    // when GetPixels24 widens a block that was kept at two bytes per pixel.
    UnpackStored(*item->image, !m_keepRgb565);
    *width = static_cast<int>(item->image->width);
    *height = static_cast<int>(item->image->height);
    return item->image->data.data();
}

BYTE* CKtSkinData::GetPixels24(std::string_view name, int* width, int* height)
{
    KtSkinItem* item = Find(name);
    if (item == nullptr || !item->image) return nullptr;
    // Read before unpacking, which changes it. At 2, surfaces may already point at the buffer
    // Widen is about to replace; at 0 none can exist yet, because GetBitmap unpacks before it
    // makes one.
    const std::uint32_t before = item->image->bytesPerPixel;
    UnpackStored(*item->image, true);
    if (before == 2) RefreshBitmaps(*item->image);
    *width = static_cast<int>(item->image->width);
    *height = static_cast<int>(item->image->height);
    return item->image->data.data();
}

CSurface* CKtSkinData::GetBitmap(std::string_view name)
{
    const auto cached = m_bitmaps.find(name);
    // The skin keeps ownership, and repeated calls for a name give the same surface until Clear.
    if (cached != m_bitmaps.end()) return cached->second.get();
    int width = 0;
    int height = 0;
    BYTE* pixels = GetPixels(name, &width, &height);
    if (pixels == nullptr) return nullptr;
    // Meaningful only after GetPixels, which moves it from 0 to 2 or 3.
    const int bytesPerPixel = static_cast<int>(Find(name)->image->bytesPerPixel);
    auto surface = std::unique_ptr<CSurface, CBorrowedSurfaceDelete>(
        new CSurface(pixels, CSurface::KIND_MEMORY, width, height, bytesPerPixel, 1));
    CSurface* answer = surface.get();
    m_bitmaps.emplace(std::string(name), std::move(surface));
    return answer;
}

CSurface* CKtSkinData::GetBitmap24(std::string_view name)
{
    int width = 0;
    int height = 0;
    // Widening comes first, so GetBitmap either finds a cached surface that has been repointed or
    // makes a new one over three-byte pixels.
    if (GetPixels24(name, &width, &height) == nullptr) return nullptr;
    return GetBitmap(name);
}

BOOL CKtSkinData::UnpackImage(std::string_view name)
{
    KtSkinItem* item = Find(name);
    if (item == nullptr) return FALSE;
    // An item without an image still answers TRUE; FALSE means the name is unknown.
    if (item->image) UnpackStored(*item->image, !m_keepRgb565);
    return TRUE;
}

int CKtSkinData::BlockCount() const
{
    // Items can share a block, so blocks are told apart by address.
    std::set<const KtSkinImageHeader*> blocks;
    for (const auto& [name, item] : m_items)
        if (item.image) blocks.insert(item.image.get());
    return static_cast<int>(blocks.size());
}

std::size_t CKtSkinData::HeldBytes() const
{
    std::set<const KtSkinImageHeader*> blocks;
    std::size_t bytes = 0;
    // insert reports true just once per block: two items sharing an unpacked 100 x 50 picture at
    // three bytes add 15000, not 30000. Stored bytes still waiting to be unpacked are not counted.
    for (const auto& [name, item] : m_items)
        if (item.image && blocks.insert(item.image.get()).second) bytes += item.image->data.size();
    return bytes;
}

const KtSkinItem* CKtSkinData::Find(std::string_view name) const
{
    const auto found = m_items.find(name);
    return found == m_items.end() ? nullptr : &found->second;
}

KtSkinItem* CKtSkinData::Find(std::string_view name)
{
    const auto found = m_items.find(name);
    return found == m_items.end() ? nullptr : &found->second;
}

void CKtSkinData::CBorrowedSurfaceDelete::operator()(CSurface* surface) const
{
    // The pixels belong to the block's vector, so the surface lets go of them before it is
    // deleted.
    surface->Attach(nullptr);
    delete surface;
}

void CKtSkinData::RefreshBitmaps(KtSkinImageHeader& image)
{
    // Repoints every cached surface over this block, including those of other items sharing it.
    // The surface objects stay the same, so pointers handed out by GetBitmap remain usable.
    for (auto& [name, surface] : m_bitmaps) {
        const KtSkinItem* item = Find(name);
        if (item == nullptr || item->image.get() != &image) continue;
        surface->Attach(nullptr);
        surface->Reset(image.data.data(), CSurface::KIND_MEMORY, static_cast<int>(image.width),
                       static_cast<int>(image.height), static_cast<int>(image.bytesPerPixel), 1);
    }
}

void CKtSkinData::UnpackStored(KtSkinImageHeader& image, bool widen)
{
    // Noted before Unpack changes it: the resource's pages are released again only when this call
    // has just read them, and never for data held in m_copy.
    const bool readsStored = image.bytesPerPixel == 0;
    Unpack(image, widen ? EWiden::Always : EWiden::KeepRgb565);
    if (readsStored && m_fromResource) ReleaseProgramResourcePages();
}

void CKtSkinData::Clear()
{
    // The order follows who points at whom: surfaces borrow the blocks' buffers, and blocks refer
    // to the bytes in m_copy. The module and resource id are left as they were.
    m_bitmaps.clear();
    m_items.clear();
    m_copy.clear();
    m_copy.shrink_to_fit();
    m_fromResource = false;
    m_version = 0;
    m_count = 0;
}
