// What a user name and a password may hold: the same rule refuses a text and says what the text
// may hold, so the login screen's refusal and its check cannot disagree.
#include "transport/protocol/login_text_rule.h"

#include <gtest/gtest.h>

TEST(LoginTextRule, ANameHoldsNoBlankAPasswordMayAndNeitherHoldsWhatNoLoginCarries)
{
    using enum ELoginTextProblem;
    struct Row {
        std::string text;
        ELoginTextProblem asName;
        ELoginTextProblem asPassword;
    };
    const Row rows[] = {
        {"alice", None, None},
        {"Bob_the-2nd!~", None, None},
        {"al ice", Character, None},
        {" alice", Character, None},
        {"alice ", Character, None},
        {" ", Character, None},
        {"correct horse battery", Character, None},
        {"al\tice", Character, Character},
        {"bob.m\xc3\xbcller@x", Character, Character},  // UTF-8: the login keeps 7 bits of each byte.
        {"m\xfcller", Character, Character},
        {std::string(1, '\x7f'), Character, Character},
        {"abcdez", Frame, Frame},  // The "z" scrambles to a zero, which would cut the chunk.
        {";-m:", Frame, Frame},    // Scrambled "</p>".
        {"a }", Character, Frame},  // The "}" scrambles to a zero.
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CLoginTextRule::UserName().Problem(row.text), row.asName);
        EXPECT_EQ(CLoginTextRule::Password().Problem(row.text), row.asPassword);
    }
    for (char32_t c = 0; c < 0x180; ++c) {
        EXPECT_EQ(CLoginTextRule::UserName().MayHold(c), c >= U'!' && c <= U'~') << static_cast<int>(c);
        EXPECT_EQ(CLoginTextRule::Password().MayHold(c), c >= U' ' && c <= U'~') << static_cast<int>(c);
    }
}

TEST(LoginTextRule, WhatThePlayerAndTheServerAreToldFollowsTheRule)
{
    EXPECT_EQ(CLoginTextRule::UserName().Told(),
              "A user name may use only letters A-Z without accents, digits and English punctuation, and no spaces.");
    EXPECT_EQ(CLoginTextRule::Password().Told(),
              "A password may use only letters A-Z without accents, digits, spaces and English punctuation.");
    EXPECT_EQ(CLoginTextRule::UserName().Characters(), "printable 7-bit text without spaces (! to ~)");
    EXPECT_EQ(CLoginTextRule::Password().Characters(), "printable 7-bit text (space to ~)");
}
