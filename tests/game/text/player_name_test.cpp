// Players' names as the game shows them: a guest's identity reads "Guest" and its number, and a
// name cut for a narrow place keeps a guest's number.
#include "game/text/player_name.h"

#include <gtest/gtest.h>

TEST(PlayerName, AGuestsIdentityReadsGuestAndTheRest)
{
    struct Case {
        std::u16string name;
        bool guest;
        std::u16string shown;
    };
    const Case cases[] = {
        {u"GUEST_12", true, u"Guest12"},
        {u"xGUEST_5", true, u"xGuest5"},
        {u"Guest3", false, u"Guest3"},  // The server's own form of a guest's name.
        {u"Sam", false, u"Sam"},
        {u"guest_1", false, u"guest_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(HoldsGuestIdentity(c.name), c.guest);
        EXPECT_EQ(ShownGuestName(c.name), c.shown);
    }
}

TEST(PlayerName, ACutNameKeepsAGuestsNumber)
{
    struct Case {
        std::u16string name;
        std::u16string cut;
    };
    const Case cases[] = {
        {u"Alexander", u"Alexa"},
        {u"Ann", u"Ann"},
        {u"Guest12", u"Guest12"},
        {u"Guest1234", u"Guest1234"},
        {u"Guestbook", u"Guest"},  // Not a guest's number.
        {u"Guest", u"Guest"},
        {u"Guest1a", u"Guest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(ShortPlayerName(c.name, 5), c.cut);
    }
}
