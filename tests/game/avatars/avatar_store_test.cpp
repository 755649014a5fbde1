// The avatar store over the real avatar skin container and a fresh device root.
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "game/avatars/avatar_store.h"
#include "platform/headless/harness.h"
#include "tests/platform/support/device_root_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
        // The stretch covers columns 0 to 37 and rows 0 to 27.
        EXPECT_EQ(small->GetRows()[27][37 * 3 + 0], blues[i]);
        EXPECT_EQ(small->GetRows()[0][0], blues[i]);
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

TEST_F(AvatarStoreTest, ATrailingPartOfARecordIsIgnoredAndTheFileIsReplacedWhole)
{
    std::filesystem::create_directories(m_root.Root() + "/My Documents");
    {
        std::ofstream file(StoragePath(), std::ios::binary);
        const std::string record(10200, '\x05');
        file << record << std::string(4000, '\x09');
    }
    {
        CAvatarStore store(&m_skin);
        EXPECT_EQ(store.GetCount(), 13);
        EXPECT_EQ(store.GetLarge(12)->GetRows()[10][10], 5);
    }
    EXPECT_EQ(StorageSize(), 10200u);
    // Nothing but the storage file is left in the folder (the new file was written beside it).
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_root.Root() + "/My Documents"))
        ++entries;
    EXPECT_EQ(entries, 1);
}

}  // namespace
