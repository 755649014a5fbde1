/*
 * Pins the registry's file format byte by byte and checks that the parser refuses whatever is not
 * exactly one whole file. Both tests start from the same one-key registry.
 */
#include "platform/registry_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The map is indexed by the lower-case path, while name keeps the spelling that goes into the
// file.
CRegistryData SmallRegistry()
{
    CRegistryData data;
    CRegistryKey& key = data[u"hklm\\a"];
    key.name = u"HKLM\\A";
    key.values[u"v"] = CRegistryValue{u"V", 4, {0x2A, 0, 0, 0}};
    return data;
}

}  // namespace

TEST(RegistryFile, WritesItsLayoutAndReadsItBack)
{
    const std::vector<std::uint8_t> expected = {
        'K', 'V', 'R', 'E', 'G', 0, 0, 1,  // magic
        1, 0, 0, 0,                        // one key
        6, 0, 'H', 0, 'K', 0, 'L', 0, 'M', 0, '\\', 0, 'A', 0,
        1, 0, 0, 0,                        // one value
        1, 0, 'V', 0,
        4, 0, 0, 0,                        // REG_DWORD
        4, 0, 0, 0, 0x2A, 0, 0, 0,
    };
    EXPECT_EQ(SerializeRegistry(SmallRegistry()), expected);
    EXPECT_EQ(ParseRegistry(expected), SmallRegistry());
}

TEST(RegistryFile, DamagedFilesDoNotParse)
{
    const std::vector<std::uint8_t> bytes = SerializeRegistry(SmallRegistry());
    // Cuts the file at each length from 0 to one byte short; no prefix may pass as a smaller
    // registry.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(ParseRegistry(std::span(bytes).first(length)), std::nullopt);
    }
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_EQ(ParseRegistry(longer), std::nullopt) << "trailing bytes";
    std::vector<std::uint8_t> hugeCount = bytes;
    // Bytes 8 to 11 hold the little-endian key count, so 1 becomes 0xFF0000FF.
    hugeCount[8] = 0xFF;
    hugeCount[11] = 0xFF;
    EXPECT_EQ(ParseRegistry(hugeCount), std::nullopt) << "a key count beyond the file";

    CRegistryData twice = SmallRegistry();
    twice[u"other"] = twice.begin()->second;  // The same key path stored twice.
    EXPECT_EQ(ParseRegistry(SerializeRegistry(twice)), std::nullopt);
}
