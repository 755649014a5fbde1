// The avatar store over the real avatar skin container and a fresh device root.
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "game/app/player_notices.h"
#include "game/avatars/avatar_store.h"
#include "platform/headless/harness.h"
#include "tests/platform/support/device_root_env.h"
#include "tests/platform/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class AvatarStoreTest : public ::testing::Test {
protected:
    AvatarStoreTest() { m_skin.Load(nullptr, 105); }

    std::string StoragePath() const { return m_root.Root() + "/My Documents/Kuvoavatar.storage"; }
    std::uintmax_t StorageSize() const
    {
        std::error_code error;
        return std::filesystem::file_size(StoragePath(), error);
    }

    // A user picture whose every pixel holds the given blue, green and the row as red.
    static CSurface* Picture(BYTE blue, BYTE green)
    {
        auto* picture = new CSurface(nullptr, CSurface::KIND_MEMORY, 68, 50, 3, 0);
        picture->AllocPixels();
        for (int row = 0; row < 50; ++row) {
            for (int column = 0; column < 68; ++column) {
                BYTE* pixel = picture->GetRows()[row] + column * 3;
                pixel[0] = blue;
                pixel[1] = green;
                pixel[2] = static_cast<BYTE>(row);
            }
        }
        return picture;
    }

    static void AddUserPicture(CAvatarStore& store, BYTE blue)
    {
        CSurface* large = Picture(blue, 7);
        store.AddLarge(large);
        store.AddSmall(CAvatarStore::MakeSmallFrom(large));
    }

    CHeadlessHarness m_harness;
    CDeviceRootEnv m_root;
    CKtSkinData m_skin;
};

TEST_F(AvatarStoreTest, AFirstStartHoldsTheTwelveBuiltInAvatarsAndLeavesAnEmptyFile)
{
    {
        CAvatarStore store(&m_skin);
        EXPECT_EQ(store.GetCount(), 12);
        EXPECT_EQ(store.GetSmall(0), m_skin.GetBitmap("avatar00"));
        EXPECT_EQ(store.GetLarge(11), m_skin.GetBitmap("avatar11L"));
        // An index that does not exist shows the first avatar; a missing slot shows none.
        EXPECT_EQ(store.GetSmall(12), store.GetSmall(0));
        EXPECT_EQ(store.GetLarge(-5), store.GetLarge(0));
        EXPECT_EQ(store.GetOnlineSmall(0), nullptr);
        EXPECT_EQ(store.GetOnlineLarge(2), nullptr);
        EXPECT_EQ(store.GetOnlineCount(), 2);
        EXPECT_FALSE(store.DeleteUserAvatar(3));
        EXPECT_FALSE(store.DeleteUserAvatar(12));
        EXPECT_TRUE(std::filesystem::exists(StoragePath()));
    }
    EXPECT_EQ(StorageSize(), 0u);
}

TEST_F(AvatarStoreTest, UserPicturesComeBackInOrderAfterTheNextStart)
{
    {
        CAvatarStore store(&m_skin);
        for (BYTE blue : {10, 20, 30})
            AddUserPicture(store, blue);
        EXPECT_EQ(store.GetCount(), 15);
    }
    EXPECT_EQ(StorageSize(), 30600u);

    CAvatarStore store(&m_skin);
    ASSERT_EQ(store.GetCount(), 15);
    const BYTE blues[] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) {
        CSurface* large = store.GetLarge(12 + i);
        ASSERT_NE(large, nullptr);
        EXPECT_EQ(large->GetWidth(), 68);
        EXPECT_EQ(large->GetRows()[49][67 * 3 + 0], blues[i]);
        EXPECT_EQ(large->GetRows()[49][67 * 3 + 2], 49);
        CSurface* small = store.GetSmall(12 + i);
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(small->GetWidth(), 39);
        EXPECT_EQ(small->GetHeight(), 29);
        // The stretch covers columns 0 to 37 and rows 0 to 27; the last column and row repeat
        // their neighbours, so the small picture has no dark edge.
        EXPECT_EQ(small->GetRows()[27][37 * 3 + 0], blues[i]);
        EXPECT_EQ(small->GetRows()[0][0], blues[i]);
        for (int y = 0; y < 29; ++y)
            EXPECT_EQ(small->GetPixel(38, y), small->GetPixel(37, y)) << y;
        for (int x = 0; x < 39; ++x)
            EXPECT_EQ(small->GetPixel(x, 28), small->GetPixel(x, 27)) << x;
    }
}

TEST_F(AvatarStoreTest, DeletingAUserPictureMovesTheLaterOnesDown)
{
    {
        CAvatarStore store(&m_skin);
        AddUserPicture(store, 10);
        AddUserPicture(store, 20);
        ASSERT_EQ(store.GetCount(), 14);
        EXPECT_FALSE(store.DeleteUserAvatar(14));
        EXPECT_TRUE(store.DeleteUserAvatar(12));
        EXPECT_EQ(store.GetCount(), 13);
        EXPECT_EQ(store.GetLarge(12)->GetRows()[0][0], 20);
    }
    EXPECT_EQ(StorageSize(), 10200u);
}

// As at a new start of the game: nothing waits, and anything may be told again.
void ForgetNotices()
{
    PlayerNotices().Take();
    PlayerNotices().StartRun();
}

// The files in the storage file's folder, by name.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(AvatarStoreTest, AFileTheStoreCannotReadWholeIsKeptAsideAndNeverWrittenOver)
{
    const std::string record(10200, '\x05');
    struct SCase {
        const char* name;
        std::string content;         // Written as the storage file (or, with a link, as the file it points to).
        std::uint64_t sparseSize;    // Non-zero: the file is then stretched to this size.
        bool linkOutOfRoot;
        int pictures;                // User pictures the store holds.
        std::uint64_t storedAfter;   // Size of the storage file after the store ended.
        const char16_t* notice;
    };
    const SCase kCases[] = {
        {"stray bytes after the records", record + std::string(4000, '\x09'), 0, false, 1, 10200,
         kPicturesKeptAsideNotice},
        {"25,000 bytes", record + record + std::string(4600, '\x09'), 0, false, 2, 20400, kPicturesKeptAsideNotice},
        // Its size's low 32 bits say two records.
        {"larger than 4 GiB", record, (std::uint64_t{1} << 32) + 20400, false, CAvatarStore::kMaxStoredPictures,
         std::uint64_t{10200} * CAvatarStore::kMaxStoredPictures, kPicturesKeptAsideNotice},
        {"a link out of the device root", record + record, 0, true, 0, 0, kPicturesUnreadableNotice},
    };
    for (const SCase& row : kCases) {
        SCOPED_TRACE(row.name);
        CDeviceRootEnv root;
        const std::string folder = root.Root() + "/My Documents";
        const std::string storage = folder + "/Kuvoavatar.storage";
        const std::string outside = root.Outside() + "/pictures";
        std::filesystem::create_directories(folder);
        const std::string written = row.linkOutOfRoot ? outside : storage;
        std::ofstream(written, std::ios::binary) << row.content;
        if (row.sparseSize != 0) std::filesystem::resize_file(written, row.sparseSize);
        if (row.linkOutOfRoot) std::filesystem::create_symlink(outside, storage);
        const std::uint64_t originalSize = std::filesystem::file_size(written);
        ForgetNotices();
        {
            CAvatarStore store(&m_skin);
            EXPECT_EQ(store.GetCount(), CAvatarStore::kBuiltInCount + row.pictures);
            if (row.pictures > 0) {
                EXPECT_EQ(store.GetLarge(12)->GetRows()[10][10], 5);
            }
            EXPECT_EQ(PlayerNotices().Pending(), std::vector<std::u16string>{row.notice});
        }
        if (row.linkOutOfRoot) {
            // The link and what it points to are as they were.
            EXPECT_TRUE(std::filesystem::is_symlink(storage));
            EXPECT_EQ(ReadAll(outside), row.content);
            EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"Kuvoavatar.storage"});
            continue;
        }
        EXPECT_EQ(std::filesystem::file_size(storage), row.storedAfter);
        // Beside the storage file only the one kept aside, whole.
        const std::vector<std::string> entries = FolderEntries(folder);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0], "Kuvoavatar.storage");
        EXPECT_EQ(entries[1].rfind("Kuvoavatar.storage.damaged-", 0), 0u) << entries[1];
        EXPECT_EQ(std::filesystem::file_size(folder + "/" + entries[1]), originalSize);
        if (row.sparseSize == 0) {
            EXPECT_EQ(ReadAll(folder + "/" + entries[1]), row.content);
        }
    }
    PlayerNotices().Take();
}

TEST_F(AvatarStoreTest, ASaveThatCannotBeWrittenKeepsTheOldFileAndIsTold)
{
    {
        CAvatarStore store(&m_skin);
        AddUserPicture(store, 10);
    }
    ASSERT_EQ(StorageSize(), 10200u);
    ForgetNotices();
    {
        CAvatarStore store(&m_skin);
        AddUserPicture(store, 20);
        AddUserPicture(store, 30);
        // A full disk, as far as this process can tell: no file may grow past 15,000 bytes.
        {
            const CFileSizeLimit limit(15000);
            ASSERT_TRUE(limit.Held());
            EXPECT_FALSE(store.Save());
        }
        EXPECT_EQ(PlayerNotices().Pending(), std::vector<std::u16string>{kPicturesNotSavedNotice});
        EXPECT_EQ(StorageSize(), 10200u);
        EXPECT_EQ(FolderEntries(m_root.Root() + "/My Documents"), std::vector<std::string>{"Kuvoavatar.storage"});
    }
    EXPECT_EQ(StorageSize(), 30600u);  // Saved at the end, with room again.
    PlayerNotices().Take();
}

TEST_F(AvatarStoreTest, SavesCutShortLeaveNothingBehindTheNextStart)
{
    const std::string folder = m_root.Root() + "/My Documents";
    std::filesystem::create_directories(folder);
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    std::ofstream(folder + "/.Kuvoavatar.storage.tmp-" + std::to_string(ended) + "-0") << "cut short";
    {
        CAvatarStore store(&m_skin);
        AddUserPicture(store, 10);
    }
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"Kuvoavatar.storage"});
    EXPECT_EQ(StorageSize(), 10200u);
}

}  // namespace
