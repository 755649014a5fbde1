/*
 * Pins the byte layout that CByteWriter produces and CByteReader takes back. Values go in as
 * little-endian integers, a float and fixed-width UTF-16 fields, and must be read in the same
 * order, since the bytes carry no tags or lengths. The tests also fix how a read beyond the end
 * and a text field without a terminator behave.
 */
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

    // -2 is 0xFFFFFFFE, so it is stored as FE FF FF FF; 1.5f is 0x3FC00000, so it is stored as 00
    // 00 C0 3F.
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
    // Three bytes cannot fill a U32, so the result is zero rather than a value built from the
    // bytes present.
    EXPECT_EQ(reader.U32(), 0u);
    EXPECT_FALSE(reader.Ok());
    EXPECT_EQ(reader.U8(), 0u);  // Even a read that would fit fails once the record is broken.
    EXPECT_TRUE(reader.Bytes(1).empty());
}

TEST(ByteRecords, TextFieldsKeepWhatFollowsTheirTerminatorAndAlwaysEndInAZero)
{
    struct SCase {
        const char* name;
        std::u16string field;   // As held in memory or as stored: four units.
        std::u16string stored;  // As written, and as read back from what was written.
    };
    const SCase kCases[] = {
        {"units after the terminator", {u'A', 0, u'x', u'y'}, {u'A', 0, u'x', u'y'}},
        {"terminated in its last unit", {u'A', u'B', u'C', 0}, {u'A', u'B', u'C', 0}},
        {"no terminator", {u'A', u'B', u'C', u'D'}, {u'A', u'B', u'C', 0}},
    };
    for (const SCase& row : kCases) {
        SCOPED_TRACE(row.name);
        CByteWriter writer;
        writer.Utf16Field(row.field.data(), 4);
        CByteReader written(writer.Data());
        char16_t units[4];
        written.Utf16Field(units, 4);
        // Passing the length 4 compares the units behind a zero too; a plain conversion would stop
        // at the first one.
        EXPECT_EQ(std::u16string(units, 4), row.stored);

        CByteWriter stored;
        for (char16_t unit : row.field) stored.U16(unit);
        CByteReader reader(stored.Data());
        reader.Utf16Field(units, 4);
        EXPECT_EQ(std::u16string(units, 4), row.stored);
    }
}
