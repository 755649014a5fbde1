/*
 * Builds skin containers in memory with a writer and checks what the reader makes of them. An item
 * is a name with its own colour key, alpha and position, and it refers to an image block that
 * several items may share. Tests of good input compare the pixels, the surfaces built over them
 * and the bytes held; tests of bad input change single fields of a valid container or cut it
 * short. A container that is refused must leave the reader empty, while a fault confined to one
 * picture costs just that picture.
 */
#include "framework/skins/skin_data.h"

#include "framework/render/surface.h"
#include "platform/resource_table.h"

#include "tests/framework/support/skin_container_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

// Solid colours whose names say what they are, as RGB565 and as the blue, green, red bytes they
// must widen to (low bits 0).
struct NamedColour {
    const char* name;
    std::uint16_t rgb565;
    std::array<std::uint8_t, 3> bgr;
};
constexpr NamedColour kBlue{"blue", 0x001F, {0xF8, 0x00, 0x00}};
constexpr NamedColour kGreen{"green", 0x07E0, {0x00, 0xFC, 0x00}};
constexpr NamedColour kRed{"red", 0xF800, {0x00, 0x00, 0xF8}};
constexpr NamedColour kWhite{"white", 0xFFFF, {0xF8, 0xFC, 0xF8}};

// Loads nothing itself: it asks the skin for the picture and walks width * height * 3 bytes in one
// go, so the rows must follow each other without padding. A picture 3 wide has rows of 9 bytes,
// not 12. A failed ASSERT leaves this helper but not the test that called it.
void ExpectSolid(CKtSkinData& skin, const char* name, int width, int height, std::array<std::uint8_t, 3> bgr)
{
    SCOPED_TRACE(name);
    // Start values no picture has, so a size that GetPixels does not fill in is noticed.
    int w = -1;
    int h = -1;
    const BYTE* pixels = skin.GetPixels(name, &w, &h);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    for (int i = 0; i < width * height; ++i) {
        ASSERT_EQ(pixels[3 * i], bgr[0]) << "pixel " << i;
        ASSERT_EQ(pixels[3 * i + 1], bgr[1]) << "pixel " << i;
        ASSERT_EQ(pixels[3 * i + 2], bgr[2]) << "pixel " << i;
    }
}

// What a refused load must look like from outside. The name asked for is one that several callers
// had put in their container, so it would be found if items had stayed behind.
void ExpectEmpty(CKtSkinData& skin)
{
    EXPECT_EQ(skin.GetCount(), 0);
    int w = 7;
    int h = 8;
    EXPECT_EQ(skin.GetPixels("red", &w, &h), nullptr);
    COLORREF key = 0;
    EXPECT_FALSE(skin.GetColorKey("red", &key));
}

}  // namespace

TEST(SkinData, ReadsEveryFormatWidenedToBlueGreenRed)
{
    struct Case {
        const char* name;
        ESkinImageFormat format;
        std::uint8_t unpackAtLoad;
    };
    // The last field asks for unpacking at load or on first use. Either way the pixels read later
    // must be the same.
    const Case kCases[] = {
        {"packed 565 at load", ESkinImageFormat::PackedRgb565, 1},
        {"packed 565 on first use", ESkinImageFormat::PackedRgb565, 0},
        {"raw 565", ESkinImageFormat::Rgb565, 0},
        {"raw 24-bit", ESkinImageFormat::Rgb24, 1},
        {"packed 24-bit", ESkinImageFormat::PackedRgb24, 0},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        CSkinContainerWriter writer;
        // Added out of order: the container stores them sorted and the reader looks them up by name.
        writer.AddItem(kWhite.name, writer.AddSolidImage(3, 2, kWhite.rgb565, row.format, row.unpackAtLoad));
        // The one item with values of its own: key, alpha 40 and position (-3, 17). The negative
        // coordinate must come back with its sign.
        writer.AddItem(kBlue.name, writer.AddSolidImage(5, 1, kBlue.rgb565, row.format, row.unpackAtLoad),
                       0x00FC00, 40, -3, 17);
        writer.AddItem(kRed.name, writer.AddSolidImage(1, 4, kRed.rgb565, row.format, row.unpackAtLoad));
        writer.AddItem(kGreen.name, writer.AddSolidImage(2, 2, kGreen.rgb565, row.format, row.unpackAtLoad));
        CKtSkinData skin;
        // Build returns a temporary that is gone after this statement, so pictures unpacked on
        // first use cannot rely on the caller's bytes still being there.
        ASSERT_TRUE(skin.LoadFromMemory(writer.Build()));
        EXPECT_EQ(skin.GetCount(), 4);
        ExpectSolid(skin, kWhite.name, 3, 2, kWhite.bgr);
        ExpectSolid(skin, kBlue.name, 5, 1, kBlue.bgr);
        ExpectSolid(skin, kRed.name, 1, 4, kRed.bgr);
        ExpectSolid(skin, kGreen.name, 2, 2, kGreen.bgr);
        ExpectSolid(skin, kGreen.name, 2, 2, kGreen.bgr);  // A second look must not widen again.

        COLORREF key = 0;
        int alpha = 0;
        POINT position;
        ASSERT_TRUE(skin.GetColorKey("blue", &key));
        ASSERT_TRUE(skin.GetAlpha("blue", &alpha));
        ASSERT_TRUE(skin.GetPosition("blue", &position));
        EXPECT_EQ(key, 0x00FC00u);
        EXPECT_EQ(alpha, 40);
        EXPECT_EQ(position.x, -3);
        EXPECT_EQ(position.y, 17);
        // The picture is unpacked already at this point; asking again still answers true.
        EXPECT_TRUE(skin.UnpackImage("red"));
        EXPECT_FALSE(skin.UnpackImage("Red"));  // Names are case-sensitive.
    }
}

TEST(SkinData, SharedBlockGivesTheSamePixelsAndIsKeptOnce)
{
    CSkinContainerWriter writer;
    // One block used by three of the four items, which is why BlockCount below is 2. Sorted by
    // name, "aaa" comes first and meets the block before the two buttons do.
    const int shared = writer.AddSolidImage(4, 3, kRed.rgb565);
    writer.AddItem("btnOk", shared, 0xFFFFFFFF, 100, 1, 2);
    writer.AddItem("btnOkPressed", shared, 0x00FC00, 50, 3, 4);
    writer.AddItem("zzz", writer.AddSolidImage(1, 1, kBlue.rgb565));
    writer.AddItem("aaa", shared);
    {
        CKtSkinData skin;
        ASSERT_TRUE(skin.LoadFromMemory(writer.Build()));
        EXPECT_EQ(skin.GetCount(), 4);
        EXPECT_EQ(skin.BlockCount(), 2);
        int w = 0;
        int h = 0;
        const BYTE* a = skin.GetPixels("aaa", &w, &h);
        const BYTE* b = skin.GetPixels("btnOk", &w, &h);
        const BYTE* c = skin.GetPixels("btnOkPressed", &w, &h);
        // Equal addresses, not just equal colours: the shared picture is unpacked into one buffer.
        EXPECT_EQ(a, b);
        EXPECT_EQ(b, c);
        ExpectSolid(skin, "btnOkPressed", 4, 3, kRed.bgr);
        // Items keep their own key, alpha and position over the shared picture.
        int alpha = 0;
        ASSERT_TRUE(skin.GetAlpha("btnOkPressed", &alpha));
        EXPECT_EQ(alpha, 50);
    }  // Leaving the scope frees the shared block exactly once (the sanitizer build checks it).
}

TEST(SkinData, SharedBlockOutlivesItsUsersCountInTheFile)
{
    // The file says one user while two items share the block: memory must still be freed once and
    // only after the last user, whatever the file claims.
    for (std::uint32_t claimed : {2u, 3u, 100u}) {
        // Two is the true number of users, while 3 and 100 claim too many. A reader that counted
        // down from the claimed number would not reach zero after two items and would keep the
        // block.
        SCOPED_TRACE(claimed);
        CSkinContainerWriter writer;
        const int shared = writer.AddSolidImage(2, 2, kGreen.rgb565);
        writer.AddItem("a", shared);
        writer.AddItem("b", shared);
        std::vector<std::uint8_t> bytes = writer.Build();
        CSkinContainerWriter::PutU32(bytes, writer.BlockOffset(shared) + kSkinImageUsers, claimed);
        CKtSkinData skin;
        ASSERT_TRUE(skin.LoadFromMemory(bytes));
        ExpectSolid(skin, "a", 2, 2, kGreen.bgr);
        ExpectSolid(skin, "b", 2, 2, kGreen.bgr);
    }
}

TEST(SkinData, ItemPointingBackIntoAnUnsharedBlockHasNoPicture)
{
    CSkinContainerWriter writer;
    writer.AddItem("a", writer.AddSolidImage(2, 2, kGreen.rgb565));
    writer.AddItem("b", writer.AddSolidImage(2, 2, kRed.rgb565));
    std::vector<std::uint8_t> bytes = writer.Build();
    // Item "b" (sorted second) now points at "a"'s block, which says it has one user.
    CSkinContainerWriter::PutU32(bytes, CSkinContainerWriter::ItemRecordOffset(1) + kSkinItemImageOffset,
                                 writer.BlockOffset(0));
    CKtSkinData skin;
    // The load still succeeds, since only the one item is affected: it loses its picture, but its
    // key can be read, and "a" keeps its pixels.
    ASSERT_TRUE(skin.LoadFromMemory(bytes));
    int w = 5;
    int h = 6;
    EXPECT_EQ(skin.GetPixels("b", &w, &h), nullptr);
    // A failed lookup leaves the caller's width and height as they were.
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 6);
    COLORREF key = 0;
    EXPECT_TRUE(skin.GetColorKey("b", &key));
    ExpectSolid(skin, "a", 2, 2, kGreen.bgr);
}

TEST(SkinData, WrongMagicOrVersionLoadsNothing)
{
    CSkinContainerWriter writer;
    writer.AddItem("red", writer.AddSolidImage(1, 1, kRed.rgb565));
    // Values below and above the accepted version, and 0: the version must match exactly, so an
    // older container is refused as well as a newer one.
    for (std::uint16_t version : {4, 6, 0}) {
        SCOPED_TRACE(version);
        writer.SetVersion(version);
        CKtSkinData skin;
        EXPECT_FALSE(skin.LoadFromMemory(writer.Build()));
        ExpectEmpty(skin);
    }
    // With a valid version again, the altered second byte of the magic is the one reason left to
    // refuse the container.
    writer.SetVersion(kSkinVersion);
    std::vector<std::uint8_t> bytes = writer.Build();
    bytes[1] = 'X';
    CKtSkinData skin;
    EXPECT_FALSE(skin.LoadFromMemory(bytes));
    ExpectEmpty(skin);
}

TEST(SkinData, MissingNameLeavesEverythingUntouched)
{
    CSkinContainerWriter writer;
    writer.AddItem("red", writer.AddSolidImage(1, 1, kRed.rgb565));
    CKtSkinData skin;
    ASSERT_TRUE(skin.LoadFromMemory(writer.Build()));
    int w = 11;
    int h = 12;
    // "re" is the beginning of a stored name and "red " has a blank too many; a comparison over
    // only part of the length would accept one of them.
    EXPECT_EQ(skin.GetPixels("re", &w, &h), nullptr);
    EXPECT_EQ(skin.GetPixels("red ", &w, &h), nullptr);
    EXPECT_EQ(w, 11);
    EXPECT_EQ(h, 12);
    // Odd start values that no item holds, so an output written in spite of the failure would
    // show.
    COLORREF key = 77;
    int alpha = 78;
    POINT position{79, 80};
    EXPECT_FALSE(skin.GetColorKey("x", &key));
    EXPECT_FALSE(skin.GetAlpha("x", &alpha));
    EXPECT_FALSE(skin.GetPosition("x", &position));
    EXPECT_EQ(key, 77u);
    EXPECT_EQ(alpha, 78);
    EXPECT_EQ(position.x, 79);
}

TEST(SkinData, EveryTruncationLoadsNothing)
{
    CSkinContainerWriter writer;
    // The mixture matters: a shared packed block, a raw 16-bit one and a raw 24-bit one each have
    // their own size to be checked against the end of the data.
    const int shared = writer.AddSolidImage(3, 3, kWhite.rgb565);
    writer.AddItem("a", shared);
    writer.AddItem("b", writer.AddSolidImage(2, 1, kRed.rgb565, ESkinImageFormat::Rgb565));
    writer.AddItem("c", shared);
    writer.AddItem("d", writer.AddSolidImage(1, 2, kBlue.rgb565, ESkinImageFormat::Rgb24));
    const std::vector<std::uint8_t> bytes = writer.Build();
    // Runs from the empty input up to one byte short of the whole.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        // A copy of exactly this length, so the sanitizer sees any read past it.
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        CKtSkinData skin;
        EXPECT_FALSE(skin.LoadFromMemory(cut));
        ExpectEmpty(skin);
    }
    CKtSkinData whole;
    // The uncut bytes load, which shows that the refusals above came from the missing end and not
    // from the container itself.
    EXPECT_TRUE(whole.LoadFromMemory(bytes));
}

TEST(SkinData, MalformedContainersLoadNothing)
{
    CSkinContainerWriter writer;
    const int red = writer.AddSolidImage(2, 2, kRed.rgb565);
    const int raw = writer.AddSolidImage(2, 2, kBlue.rgb565, ESkinImageFormat::Rgb565, 0);
    writer.AddItem("red", red);
    writer.AddItem("raw", raw);  // Sorted first: "raw" < "red".
    const std::vector<std::uint8_t> good = writer.Build();
    const std::size_t rawBlock = writer.BlockOffset(raw);
    const std::size_t redBlock = writer.BlockOffset(red);
    // Record 1 is "red", because the records are stored in name order and "raw" comes before it.
    const std::size_t redItem = CSkinContainerWriter::ItemRecordOffset(1);

    using Change = std::function<void(std::vector<std::uint8_t>&)>;
    // Makes a change that writes one 32-bit value. The returned function captures the offset and
    // value by copy, so it stays valid after put has returned.
    auto put = [](std::size_t offset, std::uint32_t value) -> Change {
        return [=](std::vector<std::uint8_t>& bytes) { CSkinContainerWriter::PutU32(bytes, offset, value); };
    };
    struct Case {
        const char* name;
        Change change;
    };
    // Each row breaks one rule in a container that is otherwise good. The values near 0xFFFFFFFF
    // are there for sums: an offset plus a length that wraps around in 32 bits would look small
    // and pass a simple comparison with the end.
    const Case kCases[] = {
        {"item count beyond the resource", put(8, 3)},
        {"huge item count", put(8, 0xFFFFFFFF)},
        {"block offset past the end", put(redItem + kSkinItemImageOffset, static_cast<std::uint32_t>(good.size()))},
        {"block offset that wraps", put(redItem + kSkinItemImageOffset, 0xFFFFFFF0)},
        {"block header cut by the end", put(redItem + kSkinItemImageOffset, static_cast<std::uint32_t>(good.size() - 20))},
        {"data size past the end", put(redBlock + kSkinImageDataSize, 0x10000)},
        {"data size that wraps", put(redBlock + kSkinImageDataSize, 0xFFFFFFFF)},
        {"unknown format", put(redBlock + kSkinImageFormat, 7)},
        {"zero width", put(redBlock + kSkinImageWidth, 0)},
        {"width times height overflows", [&](std::vector<std::uint8_t>& bytes) {
             // 0x10000 * 0x10000 is 2 to the power 32, which is 0 in 32 bits, so a check on the
             // wrapped product would find that the picture needs no data at all.
             CSkinContainerWriter::PutU32(bytes, redBlock + kSkinImageWidth, 0x10000);
             CSkinContainerWriter::PutU32(bytes, redBlock + kSkinImageHeight, 0x10000);
         }},
        {"packed picture too large for its data", put(redBlock + kSkinImageHeight, 1000000)},
        {"raw picture larger than its data", put(rawBlock + kSkinImageWidth, 3)},
        {"24-bit picture past the end", [&](std::vector<std::uint8_t>& bytes) {
             // 100 x 2 pixels of three bytes need 600 bytes, far more than the block of a packed 2
             // x 2 picture holds.
             CSkinContainerWriter::PutU32(bytes, redBlock + kSkinImageFormat, 2);
             CSkinContainerWriter::PutU32(bytes, redBlock + kSkinImageWidth, 100);
         }},
        {"raw data claimed already widened", put(rawBlock + kSkinImagePacked, 0)},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        // Works on a fresh copy for each row, so that the changes do not add up.
        std::vector<std::uint8_t> bytes = good;
        row.change(bytes);
        CKtSkinData skin;
        EXPECT_FALSE(skin.LoadFromMemory(bytes));
        ExpectEmpty(skin);
    }
}

TEST(SkinData, PictureThatFailsToUnpackIsBlack)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    // A 2 x 2 picture needs 8 bytes of RGB565 once inflated.
    const Case kCases[] = {
        {"not zlib at all", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"inflates short", CSkinContainerWriter::Pack({0xFF, 0xFF, 0xFF, 0xFF})},
        {"inflates long", CSkinContainerWriter::Pack(std::vector<std::uint8_t>(20, 0xFF))},
        {"empty", {}},
    };
    // Unpacking can fail during the load or at the first GetPixels, and both ways must end in the
    // same black picture.
    for (std::uint8_t atLoad : {0, 1}) {
        for (const Case& row : kCases) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(atLoad);
            CSkinContainerWriter writer;
            writer.AddItem("bad", writer.AddImage({2, 2, ESkinImageFormat::PackedRgb565, atLoad, 1, row.data}));
            writer.AddItem("good", writer.AddSolidImage(1, 1, kWhite.rgb565));
            CKtSkinData skin;
            // Unlike a malformed container, bad packed data does not make the load fail: the
            // picture keeps its size of 2 x 2 and its neighbour is unharmed.
            ASSERT_TRUE(skin.LoadFromMemory(writer.Build()));
            ExpectSolid(skin, "bad", 2, 2, {0, 0, 0});
            ExpectSolid(skin, "good", 1, 1, kWhite.bgr);
        }
    }
}

TEST(SkinData, NameFillingItsWholeFieldIsKept)
{
    // The name takes up the whole field and leaves no room for a terminating zero, so the reader
    // must stop at the field's length and not run on into the next one.
    const std::string name(kSkinNameBytes, 'n');
    CSkinContainerWriter writer;
    writer.AddItem(name, writer.AddSolidImage(1, 1, kRed.rgb565));
    CKtSkinData skin;
    ASSERT_TRUE(skin.LoadFromMemory(writer.Build()));
    ExpectSolid(skin, name.c_str(), 1, 1, kRed.bgr);
}

TEST(SkinData, LoadingAgainReplacesTheItems)
{
    CSkinContainerWriter first;
    first.AddItem("red", first.AddSolidImage(1, 1, kRed.rgb565));
    CSkinContainerWriter second;
    second.AddItem("blue", second.AddSolidImage(1, 1, kBlue.rgb565));
    second.SetVersion(4);
    CKtSkinData skin;
    ASSERT_TRUE(skin.LoadFromMemory(first.Build()));
    // The second container is refused for its version, and that alone is enough to drop the items
    // of the first; a failed load does not fall back to the old skin.
    EXPECT_FALSE(skin.LoadFromMemory(second.Build()));
    ExpectEmpty(skin);
}

TEST(SkinData, BitmapIsMadeOnceOverTheContainersPixels)
{
    CSkinContainerWriter writer;
    // Left packed at load, so the first GetBitmap also has to unpack the picture.
    const int shared = writer.AddSolidImage(3, 2, kGreen.rgb565, ESkinImageFormat::PackedRgb565, 0);
    writer.AddItem("a", shared);
    writer.AddItem("b", shared);
    CKtSkinData skin;
    ASSERT_TRUE(skin.LoadFromMemory(writer.Build()));
    CSurface* first = skin.GetBitmap("a");
    ASSERT_NE(first, nullptr);
    // The surface is kept per item: asking again gives the same object, so a pointer obtained
    // earlier goes on being the one in use.
    EXPECT_EQ(skin.GetBitmap("a"), first);
    EXPECT_EQ(first->GetWidth(), 3);
    EXPECT_EQ(first->GetHeight(), 2);
    EXPECT_EQ(first->GetPixel(2, 1), 0x00FC00u);  // The skins' green key colour.
    CSurface* second = skin.GetBitmap("b");
    ASSERT_NE(second, nullptr);
    // Two items sharing a block have a surface each, but both lie over the same pixels.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetPixels(), first->GetPixels());
    int w = 0;
    int h = 0;
    EXPECT_EQ(skin.GetPixels("a", &w, &h), first->GetPixels());
    EXPECT_EQ(skin.GetBitmap("c"), nullptr);
}  // The surfaces give the shared pixels back to the container, which frees them once.

TEST(SkinData, KeptRgb565PicturesStaySixteenBitUntilAskedFor24BitRows)
{
    CSkinContainerWriter writer;
    const int shared = writer.AddSolidImage(3, 2, kGreen.rgb565, ESkinImageFormat::PackedRgb565, 0);
    writer.AddItem("a", shared);
    writer.AddItem("b", shared);
    writer.AddItem("red", writer.AddSolidImage(2, 1, kRed.rgb565, ESkinImageFormat::PackedRgb565, 1));
    CKtSkinData skin;
    // Set before loading, because "red" is unpacked during the load and would otherwise be widened
    // there.
    skin.SetKeepRgb565(true);
    ASSERT_TRUE(skin.LoadFromMemory(writer.Build()));

    // Two bytes a pixel, read as the same colours the widened picture has.
    CSurface* a = skin.GetBitmap("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetBytesPerPixel(), 2);
    EXPECT_EQ(a->GetPixel(2, 1), 0x00FC00u);
    int w = 0;
    int h = 0;
    const BYTE* red = skin.GetPixels("red", &w, &h);
    ASSERT_NE(red, nullptr);
    // The two bytes are stored low byte first: 0xF800 lies in memory as 0x00, 0xF8.
    EXPECT_EQ(red[0] | (red[1] << 8), kRed.rgb565);
    EXPECT_EQ(skin.GetBitmap("red")->GetBytesPerPixel(), 2);

    // Asking for 24-bit rows widens the shared picture once; its cached surfaces follow it.
    const BYTE* rows = skin.GetPixels24("b", &w, &h);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(std::vector<BYTE>(rows, rows + 3), (std::vector<BYTE>{0x00, 0xFC, 0x00}));
    EXPECT_EQ(a->GetBytesPerPixel(), 3);
    EXPECT_EQ(a->GetPixels(), rows);
    EXPECT_EQ(a->GetPixel(2, 1), 0x00FC00u);
    // There is no separate 24-bit surface: after widening, both calls return the item's one cached
    // surface.
    EXPECT_EQ(skin.GetBitmap24("b"), skin.GetBitmap("b"));
    EXPECT_EQ(skin.GetBitmap("b")->GetPixels(), rows);
    EXPECT_EQ(skin.GetBitmap24("missing"), nullptr);
    ASSERT_NE(skin.GetPixels24("red", &w, &h), nullptr);
    // Once widened, a picture stays so, and the plain GetPixels used here returns 24-bit rows too.
    ExpectSolid(skin, "red", 2, 1, kRed.bgr);
}

TEST(SkinData, PicturesUnpackedWhenUsedCostNothingUntilThen)
{
    CSkinContainerWriter writer;
    writer.AddItem("shown", writer.AddSolidImage(40, 30, kBlue.rgb565, ESkinImageFormat::PackedRgb565, 1));
    writer.AddItem("unused", writer.AddSolidImage(40, 30, kRed.rgb565, ESkinImageFormat::PackedRgb565, 1));
    const std::vector<std::uint8_t> bytes = writer.Build();
    CKtSkinData atLoad;
    ASSERT_TRUE(atLoad.LoadFromMemory(bytes));
    // Both pictures are flagged for unpacking at load, so 2 * 40 * 30 * 3 = 7200 bytes are held
    // although nobody has asked for either.
    EXPECT_EQ(atLoad.HeldBytes(), 2u * 40 * 30 * 3);

    CKtSkinData whenUsed;
    // Overrides the flag in the container and must be set before the load. The packed data is then
    // not copied, so the caller's bytes have to stay alive until the pictures have been asked for.
    whenUsed.SetUnpackWhenUsed(true);
    ASSERT_TRUE(whenUsed.LoadFromMemory(bytes));
    EXPECT_EQ(whenUsed.HeldBytes(), 0u);  // The packed bytes are read where they lie.
    ExpectSolid(whenUsed, "shown", 40, 30, kBlue.bgr);
    // Only the picture asked for is paid for: 40 * 30 * 3 = 3600 bytes.
    EXPECT_EQ(whenUsed.HeldBytes(), 40u * 30 * 3);
    ExpectSolid(whenUsed, "unused", 40, 30, kRed.bgr);  // The same pictures, whenever they are asked for.
}

TEST(SkinData, LoadsFromTheProgramsResources)
{
    CSkinContainerWriter writer;
    writer.AddItem("red", writer.AddSolidImage(2, 1, kRed.rgb565));
    const std::vector<std::uint8_t> bytes = writer.Build();
    // Registers the bytes by pointer and size under a type and a number. The vector is declared
    // first and is therefore destroyed after the registrar.
    CResourceRegistrar registered(u"SKINDAT", 60401, bytes.data(), bytes.size());
    CKtSkinData skin;
    ASSERT_TRUE(skin.Load(nullptr, 60401));
    ExpectSolid(skin, "red", 2, 1, kRed.bgr);
    EXPECT_EQ(skin.ResourceId(), 60401u);
    // The failed load also drops the skin that was loaded before it.
    EXPECT_FALSE(skin.Load(nullptr, 60402));  // No such resource: nothing stays loaded.
    ExpectEmpty(skin);
}
