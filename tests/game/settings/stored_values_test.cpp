// Stored values the game cannot read whole, and registry saves that fail: the whole game started
// over them keeps each value aside (never writing over it), uses what it can read, and tells the
// player in its own message box.
#include "framework/render/surface.h"
#include "game/app/message_box.h"
#include "game/app/player_notices.h"
#include "game/avatars/avatar_store.h"
#include "game/settings/options_record.h"
#include "game/settings/settings.h"
#include "game/stats/player_stats.h"
#include "platform/device_root.h"
#include "platform/registry.h"
#include "platform/registry_file.h"
#include "platform/utf8.h"
#include "tests/game/support/game_fixture.h"
#include "tests/platform/support/device_root_env.h"
#include "tests/platform/support/file_size_limit.h"
#include "tests/platform/support/read_only_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The game key's values whose names start with the prefix, read from the registry file itself.
std::vector<std::vector<std::uint8_t>> ValuesNamed(const std::u16string& prefix)
{
    const std::vector<std::uint8_t> bytes = FileBytes(DeviceSystemFolder() + "/registry");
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

// Leaves in the device root the registry an earlier run of the game would have left, with the
// stored options given (and the password "s3cret" sealed when they remember it). It is made in a
// root of its own and copied in, so that the registry of this process has not opened this root
// yet, as at a real start.
void LeaveRegistryOfAnEarlierRun(const std::vector<std::uint8_t>& options, const std::vector<std::uint8_t>& stats = {})
{
    const std::string target = DeviceSystemFolder();
    CDeviceRootEnv earlier;
    CSettings settings;
    settings.SetPassword(u"s3cret");
    settings.SetRememberMe(options.size() > kOptionsRememberOffset ? options[kOptionsRememberOffset] : 0);
    settings.Serialize(true);
    WriteGameValue(kOptionsValue, options);
    if (!stats.empty()) WriteGameValue(kPlayerStatsValue, stats);
    std::filesystem::copy_file(DeviceSystemFolder() + "/registry", target + "/registry");
    if (settings.GetRememberMe())
        std::filesystem::copy_file(DeviceSystemFolder() + "/device.key", target + "/device.key");
}

// Options with the Advanced level and the sound off, and with something after the terminators of
// its texts and in its reserved bytes, as a later version may keep there.
std::vector<std::uint8_t> OptionsWithUnitsAfterTerminators()
{
    OptionsRecord record;
    record.advanced = 1;
    record.sound = 0;
    std::vector<std::uint8_t> bytes = WriteOptionsRecord(record);
    const auto put = [&bytes](std::size_t offset, std::uint16_t unit) {
        bytes[offset] = static_cast<std::uint8_t>(unit);
        bytes[offset + 1] = static_cast<std::uint8_t>(unit >> 8);
    };
    put(kOptionsUserNameOffset, u'B');
    put(kOptionsUserNameOffset + 4, 0x4B31);
    put(kOptionsUserNameOffset + 158, 0x00FF);  // The field's last unit.
    put(kOptionsGuestNameOffset + 100, 0xD83D);
    put(kOptionsPhrasesOffset + 120 * 19 + 118, u'z');  // Behind the last phrase's terminator.
    bytes[kOptionsRememberOffset + 1] = 0x5A;
    bytes[kOptionsAvatarOffset - 1] = 0xA5;
    bytes[kOptionsReservedTailOffset + 3] = 0x7E;
    return bytes;
}

// Checks that of the notices about stored values that could not be read or saved, the ones said
// (on stderr, where a close request says them) are exactly these.
void ExpectSaidExactly(const std::string& said, const std::vector<std::u16string>& expected)
{
    for (const char16_t* notice : {kSettingsNotSavedNotice, kPicturesNotSavedNotice, kStatsNotSavedNotice,
                                   kOptionsUnreadableNotice, kPicturesUnreadableNotice, kStatsUnreadableNotice}) {
        const bool wanted = std::find(expected.begin(), expected.end(), notice) != expected.end();
        EXPECT_EQ(said.find("kuvo: " + Utf16ToUtf8(notice)) != std::string::npos, wanted)
            << Utf16ToUtf8(notice) << " in:\n" << said;
    }
}

enum class ERoot {
    Writable,
    ReadOnly,             // Its registry lock is there, but nothing can be written.
    ReadOnlyWithoutLock,  // Not even the lock file is there.
    FullWhileStarting,    // No room for another copy of the value until the game has started.
};

TEST_F(StoredValuesTest, StoredOptionsAreReadAsFarAsTheyCanBeAndNeverLostWhateverTheRootAllows)
{
    const std::vector<std::uint8_t> options = OptionsWithUnitsAfterTerminators();
    const std::vector<std::uint8_t> shorter(options.begin(), options.begin() + kOptionsPhrasesOffset);
    std::vector<std::uint8_t> longer = options;
    longer.resize(3000, 0xEE);
    std::vector<std::uint8_t> remembered = options;
    remembered[kOptionsRememberOffset] = 1;
    std::vector<std::uint8_t> changedNineBall = options;
    changedNineBall[487] = 1;
    std::vector<std::uint8_t> shorterChanged = WriteOptionsRecord(CSettings().Record());
    std::copy(shorter.begin(), shorter.end(), shorterChanged.begin());
    shorterChanged[487] = 1;
    const std::vector<std::u16string> none;

    struct SCase {
        const char* name;
        std::vector<std::uint8_t> stored;
        ERoot root;
        bool changeNineBall;  // The player chooses 9-ball during the run.
        bool usesStored;      // The game plays with the stored level and sound.
        std::vector<std::u16string> toldAtStart;
        std::vector<std::u16string> toldAtClose;  // Said on stderr when the game is asked to close.
        std::vector<std::uint8_t> storedAfter;
        std::vector<std::vector<std::uint8_t>> keptAside;
    };
    const SCase kCases[] = {
        {"text units after a terminator", options, ERoot::Writable, true, true, none, none, changedNineBall, {}},
        {"read-only root, nothing changed", options, ERoot::ReadOnly, false, true, none, none, options, {}},
        {"read-only root, a password remembered, nothing changed", remembered, ERoot::ReadOnly, false, true, none, none,
         remembered, {}},
        {"read-only root, an option changed", options, ERoot::ReadOnly, true, true, none, {kSettingsNotSavedNotice},
         options, {}},
        {"read-only root without a lock file, an option changed", options, ERoot::ReadOnlyWithoutLock, true, true,
         none, {kSettingsNotSavedNotice}, options, {}},
        {"read-only root without a registry, nothing changed", {}, ERoot::ReadOnlyWithoutLock, false, false, none,
         none, {}, {}},
        {"read-only root without a registry, an option changed", {}, ERoot::ReadOnlyWithoutLock, true, false, none,
         {kSettingsNotSavedNotice}, {}, {}},
        {"a record shorter than the game's", shorter, ERoot::Writable, true, true, {kOptionsShortKeptAsideNotice}, none,
         shorterChanged, {shorter}},
        {"read-only root, a record shorter than the game's, nothing changed", shorter, ERoot::ReadOnly, false, true,
         none, none, shorter, {}},
        {"read-only root, a record longer than the game's, an option changed", longer, ERoot::ReadOnly, true, true,
         none, {kSettingsNotSavedNotice}, longer, {}},
        {"a record too long to read whole that cannot be kept aside, an option changed", longer,
         ERoot::FullWhileStarting, true, true, none, {kSettingsNotSavedNotice}, longer, {}},
    };
    for (const SCase& row : kCases) {
        SCOPED_TRACE(row.name);
        PlayerNotices().Take();
        CGameFixture game;
        ASSERT_TRUE(EnsureDeviceRoot());
        if (!row.stored.empty()) LeaveRegistryOfAnEarlierRun(row.stored);
        // The picture file is there from any earlier run (the root may not let the game make it).
        std::ofstream(DeviceRootPath() + "/My Documents/Kuvoavatar.storage");
        if (row.root == ERoot::ReadOnly) std::ofstream(DeviceSystemFolder() + "/registry.lock");
        std::optional<CReadOnlyFolder> readOnly;
        if (row.root == ERoot::ReadOnly || row.root == ERoot::ReadOnlyWithoutLock) {
            readOnly.emplace(DeviceRootPath());
            ASSERT_TRUE(readOnly->Held());
        }
        std::optional<CFileSizeLimit> full;
        if (row.root == ERoot::FullWhileStarting) {
            full.emplace(std::filesystem::file_size(DeviceSystemFolder() + "/registry") + 1000);
            ASSERT_TRUE(full->Held());
        }
        const auto sealed = ValuesNamed(kSavedPasswordValue);
        ASSERT_TRUE(game.Start());
        CMessageBoxAnswerer boxes(game);
        game.RunToMainMenu();
        game.Harness().AdvanceTime(100);
        full.reset();  // Room again: what the game does not write over now, it never will.
        EXPECT_EQ(boxes.Texts(), row.toldAtStart);
        EXPECT_EQ(game.App().m_nAiLevel, row.usesStored ? 1 : 0);
        EXPECT_EQ(game.App().m_bSound, row.usesStored ? 0 : 1);
        const bool remembers = row.usesStored && row.stored[kOptionsRememberOffset] != 0;
        EXPECT_EQ(std::u16string(game.App().m_Settings.GetPassword()), remembers ? u"s3cret" : u"");
        if (row.changeNineBall) game.App().m_Settings.SetNineBall(1);
        testing::internal::CaptureStderr();
        game.Close();
        const std::string said = testing::internal::GetCapturedStderr();
        // A close request waits on no box: what could not be saved then is said on stderr.
        EXPECT_EQ(boxes.Texts(), row.toldAtStart);
        ExpectSaidExactly(said, row.toldAtClose);
        readOnly.reset();
        EXPECT_EQ(ReadGameValue(kOptionsValue), row.storedAfter);
        EXPECT_EQ(ValuesNamed(std::u16string(kOptionsValue) + u".damaged-"), row.keptAside);
        EXPECT_EQ(ValuesNamed(kSavedPasswordValue), sealed);
    }
}

TEST_F(StoredValuesTest, OnARootThatCannotBeChangedPicturesAndStatisticsAreReadAndOnlyChangesAreToldNotSaved)
{
    const std::vector<std::uint8_t> picture(static_cast<std::size_t>(CAvatarStore::GetRecordSize()), 0x05);
    std::vector<std::uint8_t> strayBytes = picture;
    strayBytes.resize(picture.size() + 4000, 0x09);
    const std::vector<std::uint8_t> stats = WritePlayerStats(PlayerStats{7, 3, 12, 40, 1, 2, 3, 4});
    std::vector<std::uint8_t> longStats = stats;
    longStats.resize(40, 0xEE);
    const std::vector<std::uint8_t> noFile;  // No picture file, or no registry at all.
    const std::vector<std::u16string> none;

    enum class EChange { Nothing, PictureAdded, PictureRemoved, GamePlayed };
    struct SCase {
        const char* name;
        std::vector<std::uint8_t> pictureFile;
        std::vector<std::uint8_t> storedStats;  // Empty: no registry, and so no game key.
        EChange change;
        int pictures;                               // User pictures the game reads.
        std::uint32_t wins;                         // Games won the game reads.
        std::vector<std::u16string> toldWhilePlaying;  // In the game's own box.
        std::vector<std::u16string> toldAtClose;      // On stderr: a close request waits on no box.
    };
    const SCase kCases[] = {
        {"pictures and statistics stored, nothing changed", picture, stats, EChange::Nothing, 1, 7, none, none},
        {"nothing stored yet, nothing changed", noFile, noFile, EChange::Nothing, 0, 0, none, none},
        {"a picture added", picture, stats, EChange::PictureAdded, 1, 7, none, {kPicturesNotSavedNotice}},
        {"a picture added where no picture file is", noFile, stats, EChange::PictureAdded, 0, 7, none,
         {kPicturesNotSavedNotice}},
        {"a picture file with stray bytes, nothing changed", strayBytes, stats, EChange::Nothing, 1, 7, none, none},
        {"a picture file with stray bytes, its picture removed", strayBytes, stats, EChange::PictureRemoved, 1, 7, none,
         {kPicturesNotSavedNotice}},
        {"a game played", picture, stats, EChange::GamePlayed, 1, 7, {kStatsNotSavedNotice}, none},
        {"a game played where no game key is", picture, noFile, EChange::GamePlayed, 1, 0, {kStatsNotSavedNotice}, none},
        {"statistics longer than the record, nothing changed", picture, longStats, EChange::Nothing, 1, 7, none, none},
        {"statistics longer than the record, a game played", picture, longStats, EChange::GamePlayed, 1, 7,
         {kStatsNotSavedNotice}, none},
    };
    for (const SCase& row : kCases) {
        SCOPED_TRACE(row.name);
        PlayerNotices().Take();
        CGameFixture game;
        ASSERT_TRUE(EnsureDeviceRoot());
        const bool registry = !row.storedStats.empty();
        if (registry) {
            LeaveRegistryOfAnEarlierRun(OptionsWithUnitsAfterTerminators(), row.storedStats);
            std::ofstream(DeviceSystemFolder() + "/registry.lock");
        }
        const std::string pictures = DeviceRootPath() + "/My Documents/Kuvoavatar.storage";
        if (!row.pictureFile.empty()) {
            std::ofstream(pictures, std::ios::binary)
                .write(reinterpret_cast<const char*>(row.pictureFile.data()),
                       static_cast<std::streamsize>(row.pictureFile.size()));
        }
        const auto statsBefore = ValuesNamed(kPlayerStatsValue);
        std::optional<CReadOnlyFolder> readOnly(DeviceRootPath());
        ASSERT_TRUE(readOnly->Held());
        ASSERT_TRUE(game.Start());
        CMessageBoxAnswerer boxes(game);
        game.RunToMainMenu();
        game.Harness().AdvanceTime(100);
        EXPECT_EQ(boxes.Texts(), none);
        CAvatarStore& store = *game.App().m_pAvatarStore;
        EXPECT_EQ(store.GetCount(), CAvatarStore::kBuiltInCount + row.pictures);
        CPlayerStats read;
        read.LoadSave(false);
        EXPECT_EQ(read.Record().wins, row.wins);
        EXPECT_EQ(read.Record().advancedLosses, row.wins != 0 ? 4u : 0u);
        if (row.change == EChange::PictureAdded) {
            auto* large = new CSurface(nullptr, CSurface::KIND_MEMORY, CAvatarStore::kLargeWidth,
                                       CAvatarStore::kLargeHeight, 3, 0);
            large->AllocPixels();
            std::memset(large->GetPixels(), 0x33, static_cast<std::size_t>(large->GetSize()));
            store.AddLarge(large);
            store.AddSmall(CAvatarStore::MakeSmallFrom(large));
        }
        if (row.change == EChange::PictureRemoved) {
            EXPECT_TRUE(store.DeleteUserAvatar(CAvatarStore::kBuiltInCount));
        }
        if (row.change == EChange::GamePlayed) game.App().RecordComputerGame(true, 1);
        game.Harness().AdvanceTime(100);
        // A game's statistics are saved when it ends: a failure is told then.
        EXPECT_EQ(boxes.Texts(), row.toldWhilePlaying);
        testing::internal::CaptureStderr();
        game.Close();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(boxes.Texts(), row.toldWhilePlaying);
        ExpectSaidExactly(said, row.toldAtClose);
        readOnly.reset();
        // Nothing was written over.
        EXPECT_EQ(std::filesystem::exists(pictures), !row.pictureFile.empty());
        EXPECT_EQ(FileBytes(pictures), row.pictureFile);
        EXPECT_EQ(ValuesNamed(kPlayerStatsValue), statsBefore);
        EXPECT_EQ(ValuesNamed(std::u16string(kPlayerStatsValue) + u".damaged-"), decltype(statsBefore){});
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
    // A close request saves the settings and ends the game without waiting on a box: the failure
    // is said on stderr.
    testing::internal::CaptureStderr();
    game.Close();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(boxes.Texts(), told);
    EXPECT_NE(said.find("kuvo: Your settings could not be saved."), std::string::npos) << said;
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
