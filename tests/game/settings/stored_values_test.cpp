// Stored values the game cannot read whole, and registry saves that fail: the whole game started
// over them keeps each value aside (never writing over it), uses what it can read, and tells the
// player in its own message box.
#include "game/app/message_box.h"
#include "game/app/player_notices.h"
#include "game/settings/options_record.h"
#include "game/settings/settings.h"
#include "game/stats/player_stats.h"
#include "platform/device_root.h"
#include "platform/registry.h"
#include "platform/registry_file.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The game key's values whose names start with the prefix, read from the registry file itself.
std::vector<std::vector<std::uint8_t>> ValuesNamed(const std::u16string& prefix)
{
    std::ifstream file(DeviceSystemFolder() + "/registry", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<std::vector<std::uint8_t>> found;
    const auto data = ParseRegistry(bytes);
    if (!data) return found;
    const auto key = data->find(FoldRegistryName(u"HKLM\\" + std::u16string(kGameRegistryKey)));
    if (key == data->end()) return found;
    for (const auto& [folded, value] : key->second.values)
        if (value.name.rfind(prefix, 0) == 0) found.push_back(value.data);
    return found;
}

class StoredValuesTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerNotices().Take(); }
    void TearDown() override { PlayerNotices().Take(); }
};

TEST_F(StoredValuesTest, AValueLongerThanItsRecordIsKeptAsideReadAsFarAsItGoesAndThePlayerIsTold)
{
    OptionsRecord advanced;
    advanced.advanced = 1;
    advanced.sound = 0;
    std::vector<std::uint8_t> longOptions = WriteOptionsRecord(advanced);
    longOptions.resize(3000, 0xEE);
    std::vector<std::uint8_t> longStats = WritePlayerStats(PlayerStats{7, 3, 12, 40, 1, 2, 3, 4});
    longStats.resize(40, 0xEE);
    struct SCase {
        const char* name;
        const char16_t* value;
        std::vector<std::uint8_t> stored;
        std::size_t recordSize;
        const char16_t* notice;
    };
    const SCase kCases[] = {
        {"Options of 3,000 bytes", kOptionsValue, longOptions, kOptionsRecordSize, kOptionsKeptAsideNotice},
        {"PlayerStats of 40 bytes", kPlayerStatsValue, longStats, kPlayerStatsSize, kStatsKeptAsideNotice},
    };
    for (const SCase& row : kCases) {
        SCOPED_TRACE(row.name);
        CGameFixture game;
        WriteGameValue(row.value, row.stored);
        ASSERT_TRUE(game.Start());
        if (std::u16string(row.value) == kPlayerStatsValue) game.App().RecordComputerGame(true, 1);
        CMessageBoxAnswerer boxes(game);
        game.RunToMainMenu();
        game.Harness().AdvanceTime(100);
        EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{row.notice});
        // What could be read is used.
        if (std::u16string(row.value) == kOptionsValue) {
            EXPECT_EQ(game.App().m_nAiLevel, 1);
            EXPECT_EQ(game.App().m_bSound, 0);
        }
        game.Close();
        // The whole value is kept aside, and what stays under the name is the game's own record.
        const auto aside = ValuesNamed(std::u16string(row.value) + u".damaged-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0], row.stored);
        const std::vector<std::uint8_t> kept = ReadGameValue(row.value);
        ASSERT_EQ(kept.size(), row.recordSize);
        if (std::u16string(row.value) == kPlayerStatsValue) {
            PlayerStats stats;
            ReadPlayerStats(kept, stats);
            EXPECT_EQ(stats.wins, 8u);  // The stored 7 and the game just won.
            EXPECT_EQ(stats.advancedLosses, 5u);
        } else {
            EXPECT_EQ(kept[486], 1);
        }
    }
}

TEST_F(StoredValuesTest, AnUnusableRegistryLockLeavesTheStoredValuesAloneAndTheSaveFailureIsTold)
{
    CGameFixture game;
    OptionsRecord advanced;
    advanced.advanced = 1;
    WriteGameValue(kOptionsValue, WriteOptionsRecord(advanced));
    const std::vector<std::uint8_t> stored = ReadGameValue(kOptionsValue);
    // The lock's name taken by a folder: no process can lock the registry any more.
    const std::string lock = DeviceSystemFolder() + "/registry.lock";
    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    ASSERT_TRUE(game.Start());
    CMessageBoxAnswerer boxes(game);
    game.RunToMainMenu();
    game.Harness().AdvanceTime(100);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{kOptionsUnreadableNotice}));
    // A finished game's statistics cannot be saved either: told at once.
    game.App().RecordComputerGame(true, 0);
    game.Harness().AdvanceTime(100);
    const std::vector<std::u16string> told{kOptionsUnreadableNotice, kStatsUnreadableNotice, kStatsNotSavedNotice};
    EXPECT_EQ(boxes.Texts(), told);
    // The next game fails alike and is not told again.
    game.App().RecordComputerGame(false, 0);
    game.Harness().AdvanceTime(100);
    EXPECT_EQ(boxes.Texts(), told);
    // Closing saves the settings while the window is still there to say that it failed.
    game.Close();
    EXPECT_EQ(boxes.Texts().back(), kSettingsNotSavedNotice);
    EXPECT_TRUE(PlayerNotices().IsEmpty());
    std::filesystem::remove(lock);
    EXPECT_EQ(ReadGameValue(kOptionsValue), stored);
}

}  // namespace

namespace {

TEST(RuntimeFolder, AFolderOpenToOthersIsToldToThePlayer)
{
    CGameFixture game;
    // The fixture's private runtime folder, opened to other users before the start.
    const std::string runtime = std::getenv("KUVO_RUNTIME_DIR");
    ASSERT_EQ(chmod(runtime.c_str(), 0755), 0);
    PlayerNotices().Take();
    ASSERT_TRUE(game.Start());
    CMessageBoxAnswerer boxes(game);
    game.RunToMainMenu();
    game.Harness().AdvanceTime(100);
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{kNotFindableNotice});
    game.Close();
    chmod(runtime.c_str(), 0700);
}

}  // namespace

namespace {

TEST(DamagedRegistry, AFileThatDoesNotParseIsKeptAsideAndThePlayerIsTold)
{
    CGameFixture game;
    ASSERT_TRUE(EnsureDeviceRoot());
    const std::string file = DeviceSystemFolder() + "/registry";
    std::ofstream(file, std::ios::binary) << "not a registry";
    PlayerNotices().Take();
    TakeRegistryFilesSetAside();
    ASSERT_TRUE(game.Start());
    CMessageBoxAnswerer boxes(game);
    game.RunToMainMenu();
    game.Harness().AdvanceTime(100);
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{kRegistryKeptAsideNotice});
    game.Close();
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DeviceSystemFolder())) {
        if (entry.path().filename().string().rfind("registry.damaged-", 0) != 0) continue;
        ++aside;
        std::ifstream kept(entry.path(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a registry");
    }
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(ReadGameValue(kOptionsValue).size(), kOptionsRecordSize);  // A sound registry again.
}

}  // namespace
