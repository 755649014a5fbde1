// The packer's own parts: the manifest reader and the container writer, read back through the
// game's skin container.
#include "framework/skins/skin_data.h"
#include "resources/skins/packer/skin_container_writer.h"
#include "resources/skins/packer/skin_manifest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace skinpack;

namespace {

// Little-endian read: 05 00 01 00 gives 0x00010005. The top byte is widened before the shift
// because a value of 0x80 or more would not fit a signed int. The caller must make sure that four
// bytes exist from the given position.
uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// Builds a one-colour RGB565 picture with exactly width * height pixels. Position, colour key and
// alpha are left as SPackedItem initialises them, so a test that needs certain values sets them
// itself.
SPackedItem Solid(const std::string& name, int width, int height, uint16_t colour)
{
    SPackedItem item;
    item.name = name;
    item.width = width;
    item.height = height;
    item.pixels.assign(static_cast<size_t>(width) * height, colour);
    return item;
}

// Uses EXPECT because a fatal gtest assertion can only stand in a function returning void. After a
// failed write the caller still gets whatever bytes there are, so tests check the size or the load
// result next.
std::vector<uint8_t> Pack(const std::vector<SPackedItem>& items, SContainerStats* statsOut = nullptr)
{
    std::vector<uint8_t> bytes;
    SContainerStats stats;
    std::string error;
    EXPECT_TRUE(WriteContainer(items, bytes, stats, error)) << error;
    if (statsOut)
        *statsOut = stats;
    return bytes;
}

}  // namespace

TEST(SkinPackerManifest, ReadsItemsWithQuotedNamesKeysAndParameters)
{
    // An item line runs name, width, height, x, y, colour key, alpha, picture kind and then
    // key=value parameters. The first item thus has size 12 by 12 and position -3, 7.
    const char* text =
        "# a comment line\n"
        "container 165 smileys\n"
        "item \"15.Litght bulb\" 12 12 -3 7 0x00FC00 100 smiley kind=bulb   # trailing comment\n"
        "item \"WndMMButtonLeft\" 15 22 3 37 none 40 button text=\"Main menu\" color=#F2D98A\n";
    SManifest manifest;
    std::string error;
    ASSERT_TRUE(ParseManifest(text, manifest, error)) << error;
    EXPECT_EQ(manifest.resourceId, 165);
    ASSERT_EQ(manifest.items.size(), 2u);
    const SManifestItem& bulb = manifest.items[0];
    EXPECT_EQ(bulb.name, "15.Litght bulb");
    EXPECT_EQ(bulb.x, -3);
    EXPECT_EQ(bulb.y, 7);
    EXPECT_EQ(bulb.colorKey, 0x00FC00u);
    EXPECT_EQ(bulb.Param("kind"), "bulb");
    EXPECT_EQ(bulb.line, 3);
    const SManifestItem& tab = manifest.items[1];
    EXPECT_EQ(tab.colorKey, kNoColorKey);
    EXPECT_EQ(tab.alpha, 40);
    EXPECT_EQ(tab.Param("text"), "Main menu");
    // A colour value is not a comment: the parameter and the rest of the line survive.
    EXPECT_EQ(tab.Param("color"), "#F2D98A");
}

TEST(SkinPackerManifest, RefusesMalformedLinesNamingTheLine)
{
    struct Case {
        const char* text;
        const char* errorPart;
    };
    // Each row breaks one rule, several of them just past the limit: width 0, alpha 101, a key of
    // 0x1000000 that needs a 25th bit, and a name of 64 characters. The second row leaves out the
    // picture kind after alpha.
    const Case kCases[] = {
        {"item \"a\" 1 1 0 0 none 100 fill\n", "no container id"},
        {"container 102\nitem \"a\" 1 1 0 0 none 100\n", "line 2"},
        {"container 102\nitem \"a\" 0 1 0 0 none 100 fill\n", "size out of range"},
        {"container 102\nitem \"a\" 1 1 0 0 0x1000000 100 fill\n", "colour key"},
        {"container 102\nitem \"a\" 1 1 0 0 none 101 fill\n", "alpha"},
        {"container 102\nitem \"a\" 1 1 0 0 none 100 fill\nitem \"a\" 1 1 0 0 none 100 fill\n", "twice"},
        {"container 102\nitem \"a 1 1 0 0 none 100 fill\n", "unterminated quote"},
        {"container 102\nitem \"a\" 1 1 0 0 none 100 fill novalue\n", "key=value"},
        {"container 102\nimage \"a\" 1 1 0 0 none 100 fill\n", "unknown line kind"},
        {"container 102\nitem \"0123456789012345678901234567890123456789012345678901234567890123\" 1 1 0 0 none 100 "
         "fill\n",
         "63 characters"},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.text);
        SManifest manifest;
        std::string error;
        EXPECT_FALSE(ParseManifest(row.text, manifest, error));
        // Matching only a part of the message leaves its wording free while still proving that the
        // intended rule refused the line.
        EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
    }
}

TEST(SkinPackerWriter, ContainerReadsBackThroughTheSkinContainer)
{
    // The two changed pixels, top middle and bottom right, make the picture asymmetric, so a
    // flipped or mirrored result cannot match the expected bytes.
    SPackedItem odd = Solid("15.Litght bulb", 3, 2, 0xF800);
    odd.pixels[1] = 0x07E0;
    odd.pixels[5] = 0xFFFF;
    odd.x = -4;
    odd.y = 200;
    odd.colorKey = 0x00FC00;
    odd.alpha = 35;
    std::vector<SPackedItem> items = {Solid("wndBackground", 4, 4, 0x001F), odd, Solid("WndMMButtonLeft", 2, 5, 0x0000)};
    std::vector<uint8_t> bytes = Pack(items);

    ASSERT_GE(bytes.size(), kContainerHeaderSize);
    EXPECT_EQ(bytes[0], 'S');
    EXPECT_EQ(bytes[1], 'D');
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 5);
    EXPECT_EQ(Read32(bytes, 8), 3u);

    CKtSkinData skin;
    ASSERT_TRUE(skin.LoadFromMemory(bytes));
    EXPECT_EQ(skin.GetCount(), 3);
    int w = 0, h = 0;
    const BYTE* pixels = skin.GetPixels("15.Litght bulb", &w, &h);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 2);
    // Pixels come back as blue, green, red, top row first and without padding between rows. Red
    // 0xF800 becomes 00 00 F8, green 0x07E0 becomes 00 FC 00 and white 0xFFFF becomes F8 FC F8,
    // which makes 9 bytes for each row of three.
    const uint8_t kExpected[] = {0x00, 0x00, 0xF8, 0x00, 0xFC, 0x00, 0x00, 0x00, 0xF8,
                                 0x00, 0x00, 0xF8, 0x00, 0x00, 0xF8, 0xF8, 0xFC, 0xF8};
    EXPECT_EQ(std::memcmp(pixels, kExpected, sizeof kExpected), 0);
    COLORREF key = 0;
    int alpha = 0;
    POINT position{};
    EXPECT_TRUE(skin.GetColorKey("15.Litght bulb", &key));
    EXPECT_TRUE(skin.GetAlpha("15.Litght bulb", &alpha));
    EXPECT_TRUE(skin.GetPosition("15.Litght bulb", &position));
    EXPECT_EQ(key, 0x00FC00u);
    EXPECT_EQ(alpha, 35);
    EXPECT_EQ(position.x, -4);
    EXPECT_EQ(position.y, 200);
    EXPECT_NE(skin.GetPixels("WndMMButtonLeft", &w, &h), nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 5);
}

// The loader walks the items in byte-wise name order and takes a block as already read only when
// it lies before the data read so far: shared blocks must come at their first user's turn and
// say how many items use them.
TEST(SkinPackerWriter, SharedPicturesAreStoredOnceInNameOrderOfTheirFirstUser)
{
    // The names are given out of order on purpose. wndA, wndB and wndZ have the same size and
    // pixels and share one block; wndM differs in colour, wndN in size. With Wnd that makes four
    // blocks for six items.
    std::vector<SPackedItem> items = {
        Solid("wndZ", 2, 2, 0x1234),   Solid("wndA", 2, 2, 0x1234), Solid("Wnd", 1, 1, 0x0001),
        Solid("wndM", 2, 2, 0x4321),   Solid("wndB", 2, 2, 0x1234), Solid("wndN", 3, 1, 0x1234),
    };
    SContainerStats stats;
    std::vector<uint8_t> bytes = Pack(items, &stats);
    EXPECT_EQ(stats.items, 6u);
    EXPECT_EQ(stats.blocks, 4u);

    // Records in byte order: capitals before small letters.
    const char* kOrder[] = {"Wnd", "wndA", "wndB", "wndM", "wndN", "wndZ"};
    uint32_t lastNewBlock = 0;
    for (size_t i = 0; i < 6; ++i) {
        // Records have a fixed size and follow the header directly. Each begins with its
        // zero-terminated name and keeps the file offset of its pixel block at byte 68.
        size_t record = kContainerHeaderSize + i * kItemRecordSize;
        EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[record]), kOrder[i]);
        uint32_t offset = Read32(bytes, record + 68);
        if (std::string(kOrder[i]) == "wndB" || std::string(kOrder[i]) == "wndZ") {
            // wndA is record 1 and the first user of the shared block, so the later users must
            // point to the offset stored there.
            EXPECT_EQ(offset, Read32(bytes, kContainerHeaderSize + 1 * kItemRecordSize + 68)) << kOrder[i];
            continue;
        }
        // Only first users get this far, and their offsets must rise strictly in record order:
        // Wnd, wndA, wndM, wndN.
        EXPECT_GT(offset, lastNewBlock) << kOrder[i];
        lastNewBlock = offset;
        size_t header = offset;
        // A block starts with the number of items that use it: 3 for the one first reached through
        // wndA, 1 for the others.
        EXPECT_EQ(Read32(bytes, header), std::string(kOrder[i]) == "wndA" ? 3u : 1u) << kOrder[i];
        EXPECT_EQ(Read32(bytes, header + 12), 1u);  // zlib-packed RGB565
        for (int flag = 16; flag < 20; ++flag)
            EXPECT_EQ(bytes[header + flag], 1);
        EXPECT_EQ(Read32(bytes, header + 20), 1u);
    }

    CKtSkinData skin;
    ASSERT_TRUE(skin.LoadFromMemory(bytes));
    EXPECT_EQ(skin.BlockCount(), 4);
    int w = 0, h = 0;
    const BYTE* a = skin.GetPixels("wndA", &w, &h);
    EXPECT_NE(a, nullptr);
    // Comparing addresses, not contents, proves that both names are served from one decoded block.
    EXPECT_EQ(skin.GetPixels("wndZ", &w, &h), a);
    EXPECT_NE(skin.GetPixels("wndN", &w, &h), a);  // same colour, other size
}

TEST(SkinPackerWriter, RefusesWhatTheContainerCannotHold)
{
    struct Case {
        const char* what;
        std::vector<SPackedItem> items;
    };
    // Still declares 2 by 2 but holds three pixels instead of four.
    SPackedItem shortPicture = Solid("a", 2, 2, 0);
    shortPicture.pixels.pop_back();
    // The repeated name comes with two different colours, so the refusal must rest on the name and
    // not on equal pictures.
    const Case kCases[] = {
        {"empty name", {Solid("", 1, 1, 0)}},
        {"name of 64 characters", {Solid(std::string(64, 'x'), 1, 1, 0)}},
        {"name twice", {Solid("a", 1, 1, 0), Solid("a", 1, 1, 1)}},
        {"pixels short of the size", {shortPicture}},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> bytes;
        SContainerStats stats;
        std::string error;
        EXPECT_FALSE(WriteContainer(row.items, bytes, stats, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(SkinPackerWriter, NarrowingRoundTripsEveryColourTheGameCanShow)
{
    // Every value the game widens to must survive narrowing, so keys and key-map colours given
    // as 24-bit values land on exactly the stored pixels.
    for (uint32_t value = 0; value <= 0xFFFF; ++value) {
        // The loop counter is 32 bits wide because a 16-bit one would wrap from 0xFFFF to 0 and
        // never end the loop.
        uint16_t pixel = static_cast<uint16_t>(value);
        // ASSERT stops at the first bad value, which keeps a broken conversion from printing
        // thousands of failures.
        ASSERT_EQ(NarrowToRgb565(WidenRgb565(pixel)), pixel) << value;
    }
    // Widening shifts each channel up and leaves the low bits zero: six green bits give 63 * 4 =
    // 0xFC and five red or blue bits give 31 * 8 = 0xF8. Full white is therefore 0xF8FCF8 and not
    // 0xFFFFFF.
    EXPECT_EQ(WidenRgb565(0x07E0), 0x00FC00u);
    EXPECT_EQ(WidenRgb565(0xFFFF), 0xF8FCF8u);
}
