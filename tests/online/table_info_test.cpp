/*
 * Checks how comma-separated table text is split into pieces, and how a table's three such strings
 * become its number, settings and two seats.
 */
#include "online/table_info.h"

#include <gtest/gtest.h>

using Pieces = std::vector<std::string>;

TEST(TableInfo, SplitStringKeepsEmptyPieces)
{
    struct Case { const char* text; Pieces pieces; };
    const Case cases[] = {
        {"", {}}, {"a,,b", {"a", "", "b"}}, {"a,", {"a", ""}}, {",", {"", ""}}, {"abc", {"abc"}},
    };
    for (const Case& row : cases) {
        // The list starts with one entry because SplitString appends and returns the list's whole
        // size: "a,,b" gives 3 pieces and a result of 4, while empty text adds nothing and gives
        // 1.
        Pieces list {"kept"};
        EXPECT_EQ(SplitString(row.text, ",", list), static_cast<int>(row.pieces.size()) + 1) << row.text;
        list.erase(list.begin());
        EXPECT_EQ(list, row.pieces) << row.text;
    }
}

TEST(TableInfo, ReadsNumberSettingsAndSeats)
{
    struct Case {
        const char* table;
        const char* settings;
        const char* seats;
        int number;
        std::size_t settingCount;
        std::u16string seat1;
        std::u16string seat2;
    };
    // Seats come as number and name pairs. A repeated seat keeps the later name, seat 3 is
    // ignored, and a trailing "2" without a name leaves seat 2 empty. The 84-character name is cut
    // to 79, and "lonely", having no second piece, gets number 0.
    const Case cases[] = {
        {"x,17", "9,60", "2,Ann", 17, 2, u"", u"Ann"},
        {"t,3", "8,30,extra", "", 3, 3, u"", u""},
        {"t,3", "8,0", "1,Ann,1,Ben", 3, 2, u"Ben", u""},
        {"t,3", "8,0", "3,Ann,2", 3, 2, u"", u""},
        {"t,4", "8,0", "1,GUEST_7Q,2,BOT_Strong", 4, 2, u"Guest7Q", u"BOT_Strong"},
        {"lonely", "", "1,abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdef", 0, 0,
         std::u16string(u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdef").substr(0, 79),
         u""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.seats);
        const TableInfo table(row.table, row.settings, row.seats);
        EXPECT_EQ(table.m_sText, row.table);
        EXPECT_EQ(table.m_nNumber, row.number);
        EXPECT_EQ(table.m_nSeatCount, 2);
        EXPECT_EQ(table.m_Settings.size(), row.settingCount);
        ASSERT_EQ(table.m_Seats.size(), 2u);
        EXPECT_EQ(table.m_Seats[0].m_sName, row.seat1);
        // The flag must agree with the name: 1 exactly when the seat has none.
        EXPECT_EQ(table.m_Seats[0].m_bEmpty, row.seat1.empty() ? 1 : 0);
        EXPECT_EQ(table.m_Seats[1].m_sName, row.seat2);
        EXPECT_EQ(table.m_Seats[1].m_bEmpty, row.seat2.empty() ? 1 : 0);
    }
}
