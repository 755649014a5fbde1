/*
 * Checks what the player types hold by themselves: names at construction, cutting of long names,
 * the chat colour behind an index, and the name prefix that marks a server bot. Each test builds
 * its own players, so no state passes between them.
 */
#include "engine/players/computer_player.h"
#include "engine/players/network_player.h"
#include "engine/players/player.h"

#include <gtest/gtest.h>

#include <string>

TEST(Player, NamesAtConstruction)
{
    EXPECT_EQ(std::u16string(CPlayer().GetName()), u"Player1");
    EXPECT_EQ(std::u16string(CComputerPlayer().GetName()), u"Computer");
    EXPECT_EQ(std::u16string(CNetworkPlayer().GetName()), u"NetworkPlayer");
    const CPlayer player;
    EXPECT_FALSE(player.myTurn);
    EXPECT_FALSE(player.shooter);
    EXPECT_EQ(player.consecutiveFouls, 0);
    EXPECT_EQ(std::u16string(player.GetNameText()), u"");
}

TEST(Player, SetNameKeepsAtMostTwentyFiveCharacters)
{
    struct Case {
        std::u16string given;
        std::u16string kept;
    };
    // The last row holds five characters with a zero after "ab": the name ends at the zero, so two
    // are kept.
    const Case cases[] = {
        {u"", u""},
        {u"Anna", u"Anna"},
        {std::u16string(25, u'x'), std::u16string(25, u'x')},
        {std::u16string(40, u'y'), std::u16string(25, u'y')},
        {std::u16string(u"ab\0cd", 5), u"ab"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.given.size());
        CPlayer player;
        // Sets 27 characters first, so that leftovers of an older, longer name would show behind a
        // shorter or empty one.
        player.SetName(u"a previous longer name here");
        player.SetName(row.given);
        EXPECT_EQ(std::u16string(player.GetName()), row.kept);
    }
}

TEST(Player, ChatColourFollowsIndex)
{
    CPlayer player;
    EXPECT_EQ(player.ColourIndex(), -1);
    // The index starts at -1, which has no colour, so the colour is still 0.
    EXPECT_EQ(player.ChatColour(), 0u);
    player.SetColourIndex(2);
    EXPECT_EQ(player.ChatColour(), RGB(0, 0, 128));
    player.SetColourIndex(5);
    EXPECT_EQ(player.ChatColour(), RGB(128, 0, 128));
    player.SetColourIndex(9);  // Out of the table: the index is kept, the colour is not changed.
    EXPECT_EQ(player.ColourIndex(), 9);
    EXPECT_EQ(player.ChatColour(), RGB(128, 0, 128));
}

TEST(Player, ServerBotIsRecognisedByPrefixOnly)
{
    struct Case {
        std::u16string name;
        bool bot;
    };
    const Case cases[] = {
        {u"Bot_", true}, {u"Bot_Strong", true}, {u"MyBot_", false}, {u"Robot_Fan", false},
        {u"BOT_x", false}, {u"Bot", false}, {u"", false},
    };
    // The comparison is case-sensitive and needs the underscore: "BOT_x" and "Bot" are both
    // refused.
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.name.begin(), row.name.end()));
        EXPECT_EQ(IsServerBotName(row.name), row.bot);
    }
}
