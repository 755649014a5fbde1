/*
 * Checks the Base64 encoder and decoder against fixed texts and against each other. Encoding
 * writes a closing zero and counts it, while decoding yields three bytes for each group of four
 * characters, padded or not. A decoded payload can therefore be up to two zero bytes longer than
 * what was encoded, and a caller that needs the exact length has to know it from elsewhere.
 */
#include "transport/protocol/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Base64, EncodesTheStandardVectorsWithItsZero)
{
    struct Row {
        std::string input;
        std::string encoded;
    };
    const Row rows[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.encoded);
        // One input byte gives a buffer of 5, just enough for four characters and the zero. The
        // 'z' fill makes a missing zero visible.
        std::vector<char> output(2 * row.input.size() + 3, 'z');
        const std::uint32_t count = CBase64().Encode(reinterpret_cast<const std::uint8_t*>(row.input.data()),
                                                     static_cast<std::uint32_t>(row.input.size()), output.data());
        EXPECT_EQ(count, row.encoded.size() + 1);  // The zero is counted.
        EXPECT_EQ(std::string(output.data()), row.encoded);
    }
}

TEST(Base64, DecodedLengthCountsWholeGroups)
{
    struct Row {
        std::string text;
        std::vector<std::uint8_t> bytes;
    };
    // In "YW*j" the values are 24, 22, 0 and 35, which pack into 97, 96 and 35.
    const Row rows[] = {
        {"YQ==", {97, 0, 0}},            // Pad characters stand for zero bytes.
        {"YWI=", {97, 98, 0}},
        {"YWJj", {97, 98, 99}},
        {"YQ", {97, 0, 0}},              // A short group reads as if padded.
        {"", {}},
        {"YW*j", {97, 96, 35}},          // Outside the alphabet counts as zero bits.
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CBase64::DecodeText(row.text), row.bytes);
    }
}

TEST(Base64, RoundTripsEveryByteValue)
{
    std::vector<std::uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    bytes.push_back(1);  // 257 bytes: a final group of two.
    std::vector<std::uint8_t> decoded = CBase64::DecodeText(CBase64::EncodeText(bytes.data(), 257));
    // 257 bytes fill 85 groups and part of another, so 86 groups decode to 258 bytes. The extra
    // one is the zero from the pad character, removed below before comparing.
    ASSERT_EQ(decoded.size(), 258u);
    EXPECT_EQ(decoded.back(), 0);
    decoded.pop_back();
    EXPECT_EQ(decoded, bytes);
}
