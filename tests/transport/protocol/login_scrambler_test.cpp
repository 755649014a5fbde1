#include "transport/client/net_client.h"
#include "transport/protocol/login_scrambler.h"

#include <gtest/gtest.h>

#include <string>

TEST(LoginScrambler, SevenBitTextRoundTripsAndTheZeroStays)
{
    std::string text = "Player One ~ 0123 {x}";
    std::string all7bit;
    for (int c = 1; c < 128; ++c)
        all7bit.push_back(static_cast<char>(c));
    for (std::string sample : {text, all7bit}) {
        SCOPED_TRACE(sample.size());
        std::string buffer = sample + '\0';
        CNetClient::Encode(buffer.data(), static_cast<int>(sample.size()));
        EXPECT_NE(buffer.substr(0, sample.size()), sample);
        EXPECT_EQ(buffer.back(), '\0');
        CNetClient::Decode(buffer.data(), static_cast<int>(sample.size()));
        EXPECT_EQ(buffer, sample + '\0');
    }
}

TEST(LoginScrambler, PositionDependentValues)
{
    EXPECT_EQ(ScrambledLogin("aaa"), "bcd");
    EXPECT_EQ(ScrambledLogin(std::string(1, '\x7f')), std::string(1, '\0'));  // 127 + 1 wraps to zero.
    EXPECT_EQ(UnscrambledLogin("bcd"), "aaa");
}

TEST(LoginScrambler, RefusesTextsWhoseScrambledFormBreaksTheFrame)
{
    struct Row {
        std::string text;
        bool sendable;
    };
    const Row rows[] = {
        {"alice", true},
        {"", true},
        {std::string(1, '\x7f'), false},  // Would become a zero and cut the chunk.
        {";", true},                      // ';' + 1 is '<': harmless alone.
        {"pass7", true},                  // Scrambled "qcvw<".
        {";p>", true},                    // Scrambled "<r@".
        {"abcdez", false},                // 'z' + 6 wraps to zero.
        {";-m:", false},                  // Scrambled "</p>": the chunk would end there.
        {UnscrambledLogin("x<g44>"), false},
        {UnscrambledLogin("</g44>y"), false},
        {UnscrambledLogin("<p>"), true},  // A chunk may hold "<p>".
        {std::string("\xff", 1), false},  // 255 + 1 wraps to zero.
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(IsSendableLogin(row.text), row.sendable);
    }
}
