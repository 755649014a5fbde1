// The avatar browse screen over the main menu on the headless device, with pictures written into
// the device's "My Documents" by the test: what the search takes, pages, check marks across pages,
// and Set adding the checked pictures to the avatar store.
#include "online/avatar_browse_screen.h"

#include "framework/controls/button.h"
#include "framework/controls/label.h"
#include "game/menu/main_menu_screen.h"
#include "framework/lists/image_grid.h"
#include "framework/render/surface.h"
#include "game/avatars/avatar_store.h"
#include "game/options/options_seams.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/picture_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

PictureColour Red(int, int) { return {250, 0, 0}; }

class AvatarBrowseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_game.Start());
        m_game.RunToMainMenu();
        ASSERT_NE(m_game.App().m_pAvatarStore, nullptr);
    }
    void TearDown() override { m_game.Close(); }

    std::string Documents(const std::string& name) const { return m_game.Root().Root() + "/My Documents/" + name; }
    void AddBmp(const std::string& name, int width = 8, int height = 6)
    {
        WriteHostFile(Documents(name), MakeBmp24(width, height, Red));
    }
    std::unique_ptr<CAvatarBrowseScreen> OpenAndSearch()
    {
        auto screen = std::make_unique<CAvatarBrowseScreen>(m_game.App().m_pMainMenu);
        EXPECT_TRUE(screen->IsSearchPending());
        screen->Search();
        return screen;
    }
    static std::vector<std::u16string> Names(const CAvatarBrowseScreen& screen)
    {
        std::vector<std::u16string> names;
        for (const PictureFileEntry& entry : screen.Entries())
            names.push_back(entry.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    CGameFixture m_game;
};

TEST_F(AvatarBrowseTest, SearchTakesBmpAndJpegFilesOfEveryFolderBelow)
{
    WriteHostFile(Documents("trip/day1/photo.JPG"), MakeJpeg(16, 16, Red));
    WriteHostFile(Documents("photo.Jpg"), MakeJpeg(16, 16, Red));  // Mixed case: found by no form.
    WriteHostFile(Documents("image.png"), MakeBmp24(4, 4, Red));    // Found, never decoded.
    AddBmp("wide.bmp", 800, 600);                                     // Over 700 one way only.
    AddBmp("huge.bmp", 800, 800);                                     // Over 700 both ways: read at half.
    WriteHostFile(Documents("camera/IMG_0001.JPG"), MakeJpeg(1024, 768, Red));  // A photo: read at half.
    WriteHostFile(Documents("broken.bmp"), {'B', 'M', 1, 2, 3});
    AddBmp(".hidden.bmp");
    WriteHostFile(Documents("notes.txt"), {1, 2, 3});

    auto screen = OpenAndSearch();
    EXPECT_EQ(Names(*screen), (std::vector<std::u16string>{u"IMG_0001.JPG", u"huge.bmp", u"photo.JPG", u"wide.bmp"}));
    EXPECT_EQ(screen->PageCount(), 1);
    EXPECT_EQ(screen->Grid()->GetItemCount(), 4);
    EXPECT_FALSE(screen->Button(5)->IsDisabled());  // Back.
    EXPECT_TRUE(screen->Button(6)->IsDisabled());   // Set waits for a check mark.
}

TEST_F(AvatarBrowseTest, LinksBackToFoldersOnTheWayAreSearchedOnceAndTheDepthIsBounded)
{
    AddBmp("top.bmp");
    AddBmp("inner/deep.bmp");
    // Two links to the folder itself and one to the device root above it: followed blindly they
    // never end.
    std::filesystem::create_directory_symlink(".", Documents("self"));
    std::filesystem::create_directory_symlink(".", Documents("inner/again"));
    std::filesystem::create_directory_symlink("..", Documents("inner/up"));
    std::filesystem::create_directory_symlink("../..", Documents("inner/root"));
    // A real chain of folders deeper than the search goes.
    std::string chain;
    for (int level = 1; level <= CAvatarBrowseScreen::kMaxFolderDepth + 2; ++level) {
        chain += "d" + std::to_string(level) + "/";
        if (level == CAvatarBrowseScreen::kMaxFolderDepth) AddBmp(chain + "reached.bmp");
    }
    AddBmp(chain + "too-deep.bmp");

    auto screen = OpenAndSearch();
    EXPECT_EQ(Names(*screen), (std::vector<std::u16string>{u"deep.bmp", u"reached.bmp", u"top.bmp"}));
}

TEST_F(AvatarBrowseTest, EmptyFolderSaysSoAndOnlyBackWorks)
{
    auto screen = OpenAndSearch();
    EXPECT_EQ(screen->StatusText(), u"Folder is empty!");
    EXPECT_EQ(screen->PageCount(), 0);
    for (const int id : {6, 7, 8, 9, 16})
        EXPECT_TRUE(screen->Button(id)->IsDisabled()) << id;
    EXPECT_FALSE(screen->Button(5)->IsDisabled());
}

TEST_F(AvatarBrowseTest, ChecksSurvivePageChangesAndSetAddsEveryCheckedPictureInOrder)
{
    const int perPage = CAvatarBrowseScreen(static_cast<CKtObject*>(m_game.App().m_pMainMenu)).PerPage();
    ASSERT_GE(perPage, 2);
    for (int i = 0; i < perPage + 1; ++i)
        AddBmp("p" + std::to_string(100 + i) + ".bmp");
    auto screen = OpenAndSearch();
    ASSERT_EQ(screen->PageCount(), 2);
    EXPECT_EQ(screen->PageLabel()->Text(), u"1 of 2");
    EXPECT_TRUE(screen->Button(8)->IsDisabled());  // Previous on page 1.
    EXPECT_FALSE(screen->Button(9)->IsDisabled());

    const std::u16string first = screen->Grid()->GetKeyAt(1);
    screen->Grid()->SetChecked(first.c_str(), true);
    screen->OnSelectionChanged();
    EXPECT_FALSE(screen->Button(6)->IsDisabled());
    screen->OnNextPage();
    EXPECT_EQ(screen->PageLabel()->Text(), u"2 of 2");
    ASSERT_EQ(screen->Grid()->GetItemCount(), 1);
    EXPECT_TRUE(screen->Button(9)->IsDisabled());
    const std::u16string last = screen->Grid()->GetKeyAt(0);
    screen->Grid()->SetChecked(last.c_str(), true);
    screen->OnPrevPage();
    EXPECT_TRUE(screen->Grid()->IsChecked(first.c_str()));

    CAvatarStore& store = *m_game.App().m_pAvatarStore;
    const int before = store.GetCount();
    screen->OnSet();
    EXPECT_EQ(screen->GetModalResult(), CPicturePagesScreen::kResultSet);
    ASSERT_EQ(store.GetCount(), before + 2);
    EXPECT_EQ(store.GetLarge(before)->GetPixel(10, 10), RGB(250, 0, 0));
    EXPECT_EQ(store.GetSmall(before + 1)->GetPixel(0, 0), RGB(250, 0, 0));
}

// A red picture of any size becomes avatars red to their edges: no dark last row or column in
// the large or the small one, whether the picture is shrunk or stretched.
TEST_F(AvatarBrowseTest, AnAddedPictureFillsBothAvatarsToTheirEdges)
{
    const std::pair<int, int> kSizes[] = {{200, 150}, {201, 151}, {68, 49}, {68, 50}, {69, 51}, {640, 30}, {2, 2}, {1, 1}};
    CAvatarStore& store = *m_game.App().m_pAvatarStore;
    for (const auto& [width, height] : kSizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::filesystem::remove_all(Documents(""));
        AddBmp("picture.bmp", width, height);
        auto screen = OpenAndSearch();
        ASSERT_EQ(screen->Grid()->GetItemCount(), 1);
        screen->Grid()->SetChecked(screen->Grid()->GetKeyAt(0), true);
        const int added = store.GetCount();
        screen->OnSet();
        ASSERT_EQ(store.GetCount(), added + 1);
        for (CSurface* avatar : {store.GetLarge(added), store.GetSmall(added)}) {
            int notRed = 0;
            for (int y = 0; y < avatar->GetHeight(); ++y)
                for (int x = 0; x < avatar->GetWidth(); ++x)
                    notRed += avatar->GetPixel(x, y) != RGB(250, 0, 0) ? 1 : 0;
            EXPECT_EQ(notRed, 0) << "of " << avatar->GetWidth() << " x " << avatar->GetHeight();
        }
    }
}

TEST_F(AvatarBrowseTest, PhotosLargerThanTheLimitBecomeAvatarsOfTheWholePicture)
{
    // Four quarters of distinct colours: the avatar made from a reduced photo still shows each in
    // its own corner, so the whole picture was read, not a part of it.
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case c : {Case{"photo.jpg", 1024, 768}, Case{"scan.bmp", 1600, 1500}, Case{"big.jpg", 4032, 3024}}) {
        SCOPED_TRACE(c.name);
        const PicturePixels corners = [&c](int x, int y) -> PictureColour {
            const bool right = x >= c.width / 2;
            const bool bottom = y >= c.height / 2;
            return {static_cast<std::uint8_t>(right ? 240 : 10), static_cast<std::uint8_t>(bottom ? 240 : 10), 120};
        };
        std::filesystem::remove_all(Documents(""));
        const std::string name = c.name;
        WriteHostFile(Documents(name), name.ends_with(".bmp") ? MakeBmp24(c.width, c.height, corners)
                                                              : MakeJpeg(c.width, c.height, corners));
        auto screen = OpenAndSearch();
        ASSERT_EQ(screen->Grid()->GetItemCount(), 1);
        screen->Grid()->SetChecked(screen->Grid()->GetKeyAt(0), true);
        CAvatarStore& store = *m_game.App().m_pAvatarStore;
        const int added = store.GetCount();
        screen->OnSet();
        ASSERT_EQ(store.GetCount(), added + 1);
        CSurface* avatar = store.GetLarge(added);
        const struct {
            int x, y;
            bool right, bottom;
        } probes[] = {{8, 8, false, false}, {60, 8, true, false}, {8, 42, false, true}, {60, 42, true, true}};
        for (const auto& probe : probes) {
            const COLORREF pixel = avatar->GetPixel(probe.x, probe.y);
            EXPECT_NEAR(GetRValue(pixel), probe.right ? 240 : 10, 16) << probe.x << "," << probe.y;
            EXPECT_NEAR(GetGValue(pixel), probe.bottom ? 240 : 10, 16) << probe.x << "," << probe.y;
        }
    }
}

TEST_F(AvatarBrowseTest, ModalRunSearchesAfterItsFirstDrawAndBackAnswersTwo)
{
    AddBmp("a.bmp");
    CAvatarBrowseScreen screen(static_cast<CKtObject*>(m_game.App().m_pMainMenu));
    bool searched = false;
    RunLater(100, [&] {
        searched = !screen.IsSearchPending() && screen.Entries().size() == 1;
        screen.OnBack();
    });
    EXPECT_EQ(screen.DoModal(), CPicturePagesScreen::kResultBack);
    EXPECT_TRUE(searched);
}

// On the screen, a thumbnail stands clear of the list's top border as it does of its left one.
TEST_F(AvatarBrowseTest, ThumbnailsStandClearOfTheListsTopBorder)
{
    AddBmp("a.bmp", 80, 60);
    CAvatarBrowseScreen screen(static_cast<CKtObject*>(m_game.App().m_pMainMenu));
    std::vector<std::uint16_t> frame;
    RunLater(100, [&] {
        frame = m_game.Harness().FrameBuffer();
        screen.OnBack();
    });
    screen.DoModal();
    ASSERT_FALSE(frame.empty());
    // The landscape screen lies turned on the upright 240 x 320 display: logical (x, y) is display
    // pixel (y, 319 - x). Red (250, 0, 0) is 0xF800 there.
    auto isRed = [&frame](int x, int y) { return frame[static_cast<std::size_t>(319 - x) * 240 + static_cast<std::size_t>(y)] == 0xF800; };
    POINT list {};
    screen.Grid()->GetScreenPos(&list);
    int top = 240;
    int left = 320;
    for (int y = list.y; y < list.y + screen.Grid()->GetHeight(); ++y)
        for (int x = list.x; x < list.x + screen.Grid()->GetWidth(); ++x)
            if (isRed(x, y)) {
                top = std::min(top, y - list.y);
                left = std::min(left, x - list.x);
            }
    ASSERT_LT(top, 240) << "no thumbnail on the screen";
    EXPECT_GE(top, 8) << "rows above the thumbnail";
    EXPECT_GE(3 * top, 2 * left) << top << " rows above the thumbnail, " << left << " columns left of it";
}

TEST_F(AvatarBrowseTest, OptionsBrowseRunsTheScreen)
{
    EXPECT_EQ(OptionsSeams().runAvatarBrowse, &RunAvatarBrowse);
}

}  // namespace
