// A walk through every screen of the game as a player would take it, on the headless device: each
// screen's presented picture is taken, checked for colour-key pixels reaching the display, and
// laid out on a contact sheet in the build folder (screen-review/screens.png).
#include "framework/app/app_globals.h"
#include "framework/screens/screen.h"
#include "framework/widgets/control.h"
#include "game/app/message_box.h"
#include "game/app/game_app.h"
#include "game/help/help_screen.h"
#include "game/menu/main_menu_screen.h"
#include "game/options/options_screen.h"
#include "game/table/game_board_screen.h"
#include "platform/window.h"
#include "tests/framework/support/later_actions.h"
#include "tests/game/support/game_fixture.h"
#include "tests/online/support/screen_album.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>

namespace {

// The deepest screen shown: the current screen, or the overlay over it, or the one over that.
CKtScreen* TopScreen()
{
    CKtScreen* screen = GetApp()->GetCurrentScreen();
    while (screen != nullptr && screen->GetOverlay() != nullptr)
        screen = screen->GetOverlay();
    return screen;
}

void PostTap(int x, int y)
{
    PostAppMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
    PostAppMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Taps the middle of the top screen's child with this id; false when it has none.
bool TapChild(int id)
{
    CKtScreen* screen = TopScreen();
    CKtControl* control = screen != nullptr ? screen->FindChild(id) : nullptr;
    if (control == nullptr)
        return false;
    POINT position;
    control->GetScreenPos(&position);
    PostTap(position.x + control->GetWidth() / 2, position.y + control->GetHeight() / 2);
    return true;
}

// A walk: steps run one after another from a timer, a fixed stretch of virtual time apart, so
// they go on inside whatever modal run the previous step started. A step only posts input or takes
// a picture; it never blocks.
class CWalk {
public:
    explicit CWalk(CScreenAlbum& album) : m_album(album) {}

    CWalk& Do(std::function<void()> step)
    {
        m_steps.push_back(std::move(step));
        return *this;
    }
    CWalk& Tap(int x, int y) { return Do([x, y] { PostTap(x, y); }); }
    CWalk& TapId(int id, const char* what)
    {
        return Do([id, what] { EXPECT_TRUE(TapChild(id)) << "no " << what << " on the screen shown"; });
    }
    CWalk& Take(const std::string& name) { return Do([this, name] { m_album.Take(name); }); }
    // Lets about this much virtual time pass.
    CWalk& Wait(std::uint64_t ms)
    {
        for (std::uint64_t waited = 0; waited < ms; waited += kStepMs)
            Do([] {});
        return *this;
    }

    // Runs every step; answers whether all of them ran.
    bool Run(CHeadlessHarness& harness)
    {
        ScheduleNext();
        return harness.RunUntil([this] { return m_steps.empty() && m_done; }, 600000);
    }

private:
    void ScheduleNext()
    {
        if (m_steps.empty()) {
            m_done = true;
            return;
        }
        RunLater(kStepMs, [this] {
            std::function<void()> step = std::move(m_steps.front());
            m_steps.pop_front();
            ScheduleNext();
            step();
        });
    }

    static constexpr std::uint64_t kStepMs = 400;
    CScreenAlbum& m_album;
    std::deque<std::function<void()>> m_steps;
    bool m_done = false;
};

std::string ReviewFolder()
{
    const std::string folder = std::string(KUVO_BUILD_DIR) + "/screen-review";
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(ScreenWalk, EveryScreenIsFreeOfKeyColoursAndGoesOnTheContactSheet)
{
    CGameFixture game;
    ASSERT_TRUE(game.Start());
    CScreenAlbum album(game.Harness());
    game.Harness().AdvanceTime(300);
    game.Harness().RunUntilIdle();
    album.Take("splash");
    game.RunToMainMenu();
    game.Harness().RunUntilIdle();

    CWalk walk(album);
    walk.Take("main menu")
        .TapId(CMainMenuScreen::ID_EXIT, "Exit")
        .Take("exit box")
        .Do([] { TapChild(IDNO); })
        .TapId(CMainMenuScreen::ID_HELP, "Help")
        .Take("help 1");
    for (int page = 2; page <= 8; ++page)
        walk.TapId(CHelpScreen::ID_NEXT_PAGE, "next page").Take("help " + std::to_string(page));
    walk.TapId(CHelpScreen::ID_SCROLL_DOWN, "scroll down")
        .TapId(CHelpScreen::ID_SCROLL_DOWN, "scroll down")
        .Take("help scrolled")
        .TapId(CHelpScreen::ID_BACK, "Back")
        .TapId(CMainMenuScreen::ID_OPTIONS, "Options")
        .Take("options")
        .TapId(COptionsScreen::ID_BACK, "Back")
        .TapId(CMainMenuScreen::ID_STANDALONE, "Play the device")
        .Take("table")
        .TapId(CGameBoardScreen::ID_SHOOT, "GO")
        .Wait(8000)
        .Take("table after the break")
        .Wait(20000)
        .Take("table later");
    ASSERT_TRUE(walk.Run(game.Harness()));

    for (const CScreenAlbum::CShot& shot : album.Shots()) {
        const std::vector<std::string> keyed = ColourKeyPixels(shot);
        EXPECT_TRUE(keyed.empty()) << shot.name << ": key-coloured pixels at " << ::testing::PrintToString(keyed);
    }
    const std::string folder = ReviewFolder();
    EXPECT_TRUE(album.WriteContactSheet(folder + "/screens.png"));
    for (std::size_t i = 0; i < album.Shots().size(); ++i)
        album.WriteShot(i, folder + "/" + std::to_string(i + 1) + ".png");
    game.Close();
}

}  // namespace
