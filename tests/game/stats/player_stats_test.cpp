// The stored statistics record and how finished games and turns change it.
#include "game/settings/settings.h"
#include "game/stats/player_stats.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a headless platform and a device root of its own, without starting the game.
class PlayerStatsTest : public ::testing::Test {
protected:
    // Loads the record through a new object, so a test sees what was really saved and not what an
    // object still holds in memory.
    static PlayerStats Stored()
    {
        CPlayerStats stats;
        stats.LoadSave(false);
        return stats.Record();
    }

    CHeadlessHarness m_harness;
    CDeviceRootEnv m_root;
};

TEST_F(PlayerStatsTest, TheRecordIsThirtyTwoLittleEndianBytesAndMissingReadsAsZeros)
{
    EXPECT_EQ(Stored().wins, 0u);  // No game key yet: created, and the counters stay zero.
    PlayerStats stats;
    // Four different bytes reveal the byte order: the lowest, 0x04, must come first.
    // advancedLosses is the last of the eight counters, at offset 28.
    stats.wins = 0x01020304;
    stats.advancedLosses = 7;
    const std::vector<std::uint8_t> bytes = WritePlayerStats(stats);
    ASSERT_EQ(bytes.size(), kPlayerStatsSize);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[28], 7);

    // A short stored value fills the record from its start.
    WriteGameValue(kPlayerStatsValue, {5, 0, 0, 0, 9});
    const PlayerStats loaded = Stored();
    EXPECT_EQ(loaded.wins, 5u);
    EXPECT_EQ(loaded.losses, 9u);
    EXPECT_EQ(loaded.turns, 0u);
}

TEST_F(PlayerStatsTest, TheAverageTurnTimeIsTruncatedAndSavedAtOnce)
{
    CPlayerStats stats;
    // The first turn makes the average 10; the second gives (10 * 1 + 21) / 2 = 15.5, cut to 15.
    stats.AddTurnTime(10);
    stats.AddTurnTime(21);
    EXPECT_EQ(stats.Record().averageTurn, 15u);
    EXPECT_EQ(Stored().averageTurn, 15u);
    EXPECT_EQ(Stored().turns, 2u);

    // A long history does not overflow the sum.
    stats.Record().averageTurn = 4000000000u;
    stats.Record().turns = 4;
    // (4000000000 * 4 + 0) / 5 is 3200000000. The product, 16000000000, does not fit in 32 bits,
    // so the sum needs a wider type.
    stats.AddTurnTime(0);
    EXPECT_EQ(stats.Record().averageTurn, 3200000000u);
}

TEST_F(PlayerStatsTest, FinishedComputerGamesCountForThePlayerAndTheLevel)
{
    struct Case {
        bool won;
        int level;
        PlayerStats expected;
    };
    // Each game changes two counters, the player's and the computer's at that level. A win at
    // level 1 adds to wins and to advancedLosses, the last field.
    const Case cases[] = {
        {true, 1, {1, 0, 0, 0, 0, 0, 0, 1}},
        {true, 0, {1, 0, 0, 0, 0, 1, 0, 0}},
        {false, 1, {0, 1, 0, 0, 0, 0, 1, 0}},
        {false, 0, {0, 1, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Zeroes the stored record before the app is made, so earlier cases do not add up.
        WriteGameValue(kPlayerStatsValue, std::vector<std::uint8_t>(kPlayerStatsSize, 0));
        CTestGameApp app;
        app.RecordComputerGame(c.won, c.level);
        EXPECT_EQ(WritePlayerStats(Stored()), WritePlayerStats(c.expected)) << c.won << c.level;
    }
}

TEST_F(PlayerStatsTest, AWatchersTurnsNeverChangeTheRecord)
{
    CTestGameApp app;
    // Seat -1 watches, so its turn is ignored; any real seat, such as 2 below, counts.
    app.m_nOwnSeat = -1;
    app.AddTurnTime(30);
    EXPECT_EQ(Stored().turns, 0u);
    app.m_nOwnSeat = 2;
    app.AddTurnTime(30);
    EXPECT_EQ(Stored().turns, 1u);
    EXPECT_EQ(Stored().averageTurn, 30u);
}

}  // namespace
