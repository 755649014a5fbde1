// The help screen over the main menu on the headless device: paging, scrolling with the arrows'
// enabled states following the body, the arrow keys, and Back ending the modal run.
#include "game/help/help_screen.h"

#include "framework/controls/scroll_picture.h"
#include "game/app/screen_factories.h"
#include "game/menu/main_menu_screen.h"
#include "platform/messages.h"
#include "framework/app/app_globals.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Three pages: a short body, a long one, and a third page whose areas come from the second.
std::u16string ThreePages()
{
    std::u16string longText;
    for (int i = 0; i < 40; ++i) longText += u"Many words make a tall body. ";
    return u"<help><page><header X=\"8\" Y=\"30\" Width=\"280\" Height=\"18\"><font FaceName=\"Arial\" "
           u"Height=\"14\">One </font></header><body X=\"8\" Y=\"50\" Width=\"280\" Height=\"150\"><font "
           u"FaceName=\"Arial\" Height=\"12\">Short. </font></body></page>"
           u"<page><header><font>Two </font></header><body><font>" +
           longText +
           u"</font></body></page>"
           u"<page><header><font>Three </font></header><body><font>End. </font></body></page></help>";
}

class HelpScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_game.Start());
        m_game.RunToMainMenu();
        ASSERT_NE(m_game.App().m_pMainMenu, nullptr);
    }
    void TearDown() override
    {
        m_game.Close();
    }

    static bool Enabled(CHelpScreen& screen, int id) { return !screen.FindChild(id)->IsDisabled(); }
    static int BodyTop(CHelpScreen& screen)
    {
        return static_cast<CKtScrollPicture*>(screen.FindChild(CHelpScreen::ID_BODY))->Origin().y;
    }

    CGameFixture m_game;
};

TEST_F(HelpScreenTest, PageArrowsFollowThePageShown)
{
    const std::u16string text = ThreePages();
    CHelpScreen screen(m_game.App().m_pMainMenu, nullptr, &text);
    ASSERT_EQ(screen.Book().PageCount(), 3);
    const std::size_t clicksBefore = m_game.Effects().m_played.size();
    screen.OnPrevPage();  // Nothing on the first page, not even a click.
    EXPECT_EQ(screen.CurrentPage(), 0);
    EXPECT_EQ(m_game.Effects().m_played.size(), clicksBefore);
    EXPECT_FALSE(Enabled(screen, CHelpScreen::ID_PREV_PAGE));
    EXPECT_TRUE(Enabled(screen, CHelpScreen::ID_NEXT_PAGE));

    screen.OnNextPage();
    screen.OnNextPage();
    EXPECT_EQ(screen.CurrentPage(), 2);
    EXPECT_TRUE(Enabled(screen, CHelpScreen::ID_PREV_PAGE));
    EXPECT_FALSE(Enabled(screen, CHelpScreen::ID_NEXT_PAGE));
    screen.OnNextPage();
    EXPECT_EQ(screen.CurrentPage(), 2);
    EXPECT_EQ(m_game.Effects().m_played.size(), clicksBefore + 2);
}

TEST_F(HelpScreenTest, ScrollArrowsFollowTheBody)
{
    const std::u16string text = ThreePages();
    CHelpScreen screen(m_game.App().m_pMainMenu, nullptr, &text);
    // A body shorter than its area: scroll down starts disabled and stays so.
    EXPECT_FALSE(Enabled(screen, CHelpScreen::ID_SCROLL_DOWN));
    EXPECT_FALSE(Enabled(screen, CHelpScreen::ID_SCROLL_UP));
    screen.OnScrollDown();
    EXPECT_EQ(BodyTop(screen), 0);
    EXPECT_FALSE(Enabled(screen, CHelpScreen::ID_SCROLL_DOWN));

    screen.OnNextPage();
    const int step = screen.Book().Page(1)->lineHeight;
    EXPECT_TRUE(Enabled(screen, CHelpScreen::ID_SCROLL_DOWN));
    EXPECT_FALSE(Enabled(screen, CHelpScreen::ID_SCROLL_UP));
    screen.OnScrollDown();
    EXPECT_EQ(BodyTop(screen), step);
    EXPECT_TRUE(Enabled(screen, CHelpScreen::ID_SCROLL_UP));
    // Back at the top the body's notification disables scroll up; down again enables it.
    screen.OnScrollUp();
    EXPECT_EQ(BodyTop(screen), 0);
    EXPECT_FALSE(Enabled(screen, CHelpScreen::ID_SCROLL_UP));
    screen.OnScrollDown();
    EXPECT_TRUE(Enabled(screen, CHelpScreen::ID_SCROLL_UP));
    // Scrolling to the bottom disables scroll down.
    for (int i = 0; i < 200 && Enabled(screen, CHelpScreen::ID_SCROLL_DOWN); ++i) screen.OnScrollDown();
    EXPECT_FALSE(Enabled(screen, CHelpScreen::ID_SCROLL_DOWN));
    // The view shows whole lines and every step is a whole line, so the last one leaves no part of
    // a line at the top.
    const CHelpPage& page = *screen.Book().Page(1);
    const int shown = (page.bodyRect.bottom - page.bodyRect.top + 1) / step * step;
    EXPECT_EQ(BodyTop(screen), page.bodyPicture->GetHeight() - shown);
    EXPECT_EQ(BodyTop(screen) % step, 0);
    // A new page starts at its top.
    screen.OnNextPage();
    EXPECT_EQ(BodyTop(screen), 0);
}

TEST_F(HelpScreenTest, ArrowKeysPressTheEnabledButtons)
{
    const std::u16string text = ThreePages();
    CHelpScreen screen(m_game.App().m_pMainMenu, nullptr, &text);
    int handled = 0;
    screen.OnMessage(&m_game.App(), WM_KEYDOWN, VK_LEFT, 0, &handled);
    EXPECT_EQ(screen.CurrentPage(), 0);
    screen.OnMessage(&m_game.App(), WM_KEYDOWN, VK_RIGHT, 0, &handled);
    EXPECT_EQ(screen.CurrentPage(), 1);
    screen.OnMessage(&m_game.App(), WM_KEYDOWN, VK_DOWN, 0, &handled);
    EXPECT_GT(BodyTop(screen), 0);
    screen.OnMessage(&m_game.App(), WM_KEYDOWN, VK_UP, 0, &handled);
    EXPECT_EQ(BodyTop(screen), 0);
    screen.OnMessage(&m_game.App(), WM_KEYDOWN, VK_LEFT, 0, &handled);
    EXPECT_EQ(screen.CurrentPage(), 0);
}

TEST_F(HelpScreenTest, TextWithoutPagesShowsAnEmptyBook)
{
    for (const std::u16string& text : {std::u16string(), std::u16string(u"<help><font>stray </font></help>")}) {
        CHelpScreen screen(m_game.App().m_pMainMenu, nullptr, &text);
        EXPECT_EQ(screen.Book().PageCount(), 0);
        for (int id : {CHelpScreen::ID_PREV_PAGE, CHelpScreen::ID_NEXT_PAGE, CHelpScreen::ID_SCROLL_UP,
                       CHelpScreen::ID_SCROLL_DOWN})
            EXPECT_FALSE(Enabled(screen, id)) << id;
        screen.OnNextPage();
        screen.OnScrollDown();
        int handled = 0;
        screen.OnMessage(&m_game.App(), WM_KEYDOWN, VK_RIGHT, 0, &handled);
        EXPECT_EQ(screen.CurrentPage(), 0);
        EXPECT_EQ(BodyTop(screen), 0);
    }
}

TEST_F(HelpScreenTest, HeldScrollArrowKeepsScrolling)
{
    const std::u16string text = ThreePages();
    CHelpScreen screen(m_game.App().m_pMainMenu, nullptr, &text);
    screen.OnNextPage();
    screen.Show();  // Modeless, over the menu.
    const int step = screen.Book().Page(1)->lineHeight;
    const RECT down = *screen.FindChild(CHelpScreen::ID_SCROLL_DOWN)->GetRect();
    m_game.Harness().PenDown(down.left + 4, down.top + 4);
    EXPECT_EQ(BodyTop(screen), step);
    m_game.Harness().AdvanceTime(2 * 200 + 50);
    EXPECT_EQ(BodyTop(screen), 3 * step);
    m_game.Harness().PenUp(down.left + 4, down.top + 4);
    m_game.Harness().AdvanceTime(1000);
    EXPECT_EQ(BodyTop(screen), 3 * step);
    screen.Hide();
}

TEST_F(HelpScreenTest, MainMenuRunsTheShippedHelpUntilBack)
{
    ASSERT_NE(ScreenFactories().runHelp, nullptr);
    // A tap on Back, queued before the modal run starts, is the run's first input.
    PostAppMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(30, 224));
    PostAppMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 224));
    EXPECT_EQ(ScreenFactories().runHelp(&m_game.App(), m_game.App().m_pMainMenu), 1);
    EXPECT_EQ(m_game.App().m_pMainMenu->GetOverlay(), nullptr);
}

}  // namespace
