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

TEST(LoginScrambler, RefusesCharactersOutsidePrintable7BitTextAndTextsWhoseScrambledFormBreaksTheFrame)
{
    using enum ELoginTextProblem;
    struct Row {
        std::string text;
        ELoginTextProblem problem;
    };
    const Row rows[] = {
        {"alice", None},
        {"", None},
        {"correct horse", None},
        {" !~", None},                    // Space and '~' are the ends of the range.
        {";", None},                      // ';' + 1 is '<': harmless alone.
        {"pass7", None},                  // Scrambled "qcvw<".
        {";p>", None},                    // Scrambled "<r@".
        {"abcdez", Frame},                // 'z' + 6 wraps to zero.
        {"a~", Frame},                    // '~' + 2 wraps to zero.
        {";-m:", Frame},                  // Scrambled "</p>": the chunk would end there.
        {UnscrambledLogin("x<g44>"), Frame},
        {UnscrambledLogin("</g44>y"), Frame},
        {UnscrambledLogin("<p>"), None},  // A chunk may hold "<p>".
        {std::string(1, '\x7f'), Character},
        {std::string("\xff", 1), Character},
        {"bob.m\xc3\xbcller@x", Character},  // UTF-8: the server would see "bob.mC<ller@x".
        {"m\xfcller", Character},             // The game's code page: it would arrive as "m|ller".
        {"pass\tword", Character},
        {"line\n", Character},
        {"\x1f", Character},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(LoginTextProblem(row.text), row.problem);
        EXPECT_EQ(IsSendableLogin(row.text), row.problem == None);
    }
    // Every printable 7-bit character alone can be sent, and no other byte can.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(IsSendableLogin(std::string(1, static_cast<char>(c))), c >= 0x20 && c <= 0x7e) << c;
}
