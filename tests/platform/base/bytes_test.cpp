#include "platform/base/bytes.h"

#include <gtest/gtest.h>

TEST(ByteRecords, WritesLittleEndianAndReadsBack)
{
    CByteWriter writer;
    writer.U16(0x1234);
    writer.I32(-2);
    writer.F32(1.5f);
    const char16_t name[] = u"Kuvo";
    writer.Utf16Field(name, 4);  // Field of 4 keeps 3 characters and the terminator.

    const std::vector<std::uint8_t> expected = {0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F,
                                                'K', 0, 'u', 0, 'v', 0, 0, 0};
    EXPECT_EQ(writer.Data(), expected);

    CByteReader reader(writer.Data());
    EXPECT_EQ(reader.U16(), 0x1234);
    EXPECT_EQ(reader.I32(), -2);
    EXPECT_EQ(reader.F32(), 1.5f);
    char16_t text[4];
    reader.Utf16Field(text, 4);
    EXPECT_EQ(std::u16string(text), u"Kuv");
    EXPECT_TRUE(reader.Ok());
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(ByteRecords, ReadingPastTheEndFailsStickilyWithZeros)
{
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    CByteReader reader(bytes);
    EXPECT_EQ(reader.U32(), 0u);
    EXPECT_FALSE(reader.Ok());
    EXPECT_EQ(reader.U8(), 0u);  // Even a read that would fit fails once the record is broken.
    EXPECT_TRUE(reader.Bytes(1).empty());
}
