// The table screen's small widgets: shot speed, turn timer, repeating arrows, power bar, the soft
// colour-key copies, the frame animation and the toolbar's two layouts.
#include "engine/drawing/ball_drawing.h"
#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/check_box.h"
#include "framework/render/surface.h"
#include "game/table/frame_animation.h"
#include "game/table/game_board_screen.h"
#include "game/table/game_toolbar.h"
#include "game/table/power_bar.h"
#include "game/table/press_button.h"
#include "game/table/soft_blit.h"
#include "game/table/turn_timer.h"
#include "tests/game/support/table_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ShotSpeed, FollowsThePowerRuleWithItsSteps)
{
    struct Case {
        int power, spinX, spinY;
        float speed;
    };
    const Case cases[] = {{4, 0, 0, 0.693f}, {9, 0, 0, 1.170f}, {10, 0, 0, 0.289f}, {17, 0, 0, 0.835f},
        {18, 0, 0, 0.312f}, {35, 0, 0, 1.180f}, {89, 0, 0, 7.629f}, {89, 6, 6, 1.867f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.power);
        EXPECT_NEAR(ShotSpeed(c.power, c.spinX, c.spinY), c.speed, 0.001f);
    }
    EXPECT_GT(ShotSpeed(9, 0, 0), ShotSpeed(10, 0, 0));
}

// A parent for widgets tested on their own: a screen that only records notifications.
class CNotifiedScreen : public CKtScreen {
public:
    CNotifiedScreen() : CKtScreen(1, 0, 0, 320, 240, nullptr) {}
    // The recorded code is the high half of wParam; the low half is dropped. Nothing is passed on
    // to CKtScreen's own handler and handled stays as it came, so a widget under test gets no
    // reaction from its parent.
    LRESULT OnMessage(CKtApp*, UINT message, WPARAM wParam, LPARAM, int* handled) override
    {
        if (message == KTM_NOTIFY) codes.push_back(static_cast<int>(wParam >> 16));
        if (message == WM_TURN_TIMEOUT) ++timeouts;
        return 0;
    }
    std::vector<int> codes;
    int timeouts = 0;
};

TEST(TurnTimer, CountsFourPercentASecondWarnsLateAndTimesOutAfterTheLimit)
{
    CTableFixture fixture;
    auto* screen = new CNotifiedScreen();
    screen->Show();
    auto* timer = new CTurnTimer(23, 37, 3, 100, 7, screen);
    screen->AddChild(23, timer);
    std::vector<int> progress;
    int warnings = 0;
    // The drawer also ends the turn: it reads the shared g_nTurnElapsed and g_nTurnLimit on each
    // draw, and at the limit it stops the timer and posts the timeout itself. It holds references
    // to the test's locals, so the screen is deleted while they still exist.
    timer->SetDrawer([&](CKtCanvas*) {
        progress.push_back(g_nTurnProgress);
        if (g_nTurnElapsed >= g_nTurnLimit) {
            timer->Stop();
            PostAppMessage(WM_TURN_TIMEOUT, 0, 0);
        }
        return 1;
    });
    timer->SetWarning([&] { ++warnings; });
    timer->SetTurnTime(31);
    timer->Start();
    // Drops whatever was drawn up to now, so that the three seconds below account for the whole
    // list: 4 x 1 + 1 = 5, then 9, then 13.
    progress.clear();
    fixture.Harness().AdvanceTime(3000);
    EXPECT_EQ(progress, (std::vector<int>{5, 9, 13}));

    // Ten seconds paused count nothing.
    timer->Pause(true);
    fixture.Harness().AdvanceTime(10000);
    EXPECT_EQ(g_nTurnElapsed, 3);
    timer->Pause(false);
    // 3 seconds before the pause and 27 now make 30, one short of the limit of 31; the single
    // second after that brings the timeout.
    fixture.Harness().AdvanceTime(27000);
    EXPECT_EQ(screen->timeouts, 0);
    fixture.Harness().AdvanceTime(1000);
    EXPECT_EQ(screen->timeouts, 1);
    EXPECT_FALSE(timer->IsVisible());
    // Progress passes 87 % at the 22nd second: the warning sounds from there to the end.
    EXPECT_EQ(warnings, 10);
    delete screen;
}

TEST(PressButton, RepeatsItsClickEvery200MsWhileHeld)
{
    CTableFixture fixture;
    auto* screen = new CNotifiedScreen();
    screen->Show();
    auto* arrow = new CPressButton(4, 249, 213, 15, 18, screen);
    screen->AddChild(4, arrow);
    fixture.Harness().PenDown(255, 220);
    fixture.Harness().AdvanceTime(1000);
    fixture.Harness().PenUp(255, 220);
    // Time runs on after the release and must add nothing: a repeat left running would bring five
    // more codes.
    fixture.Harness().AdvanceTime(1000);
    EXPECT_EQ(screen->codes.size(), 6u);  // The press, then five repeats.
    delete screen;
}

TEST(PowerBar, SetsTheLevelFromThePenUnlessFiltered)
{
    CTableFixture fixture;
    auto* screen = new CNotifiedScreen();
    screen->Show();
    auto* bar = new CPowerBar(15, screen);
    screen->AddChild(15, bar);
    bool ignore = false;
    bar->SetPenFilter([&] { return ignore; });
    struct Case {
        int x;
        int level;
    };
    bar->SetLevel(50);
    // The level is x - 117, so 118 gives 1 and 204 gives 87. At 117 that would be 0, and the bar
    // keeps the 50 set above instead, which is why this case comes first.
    for (const Case c : {Case{117, 50}, Case{118, 1}, Case{204, 87}}) {
        SCOPED_TRACE(c.x);
        fixture.Harness().Tap(c.x, 220);
        EXPECT_EQ(bar->Level(), c.level);
    }
    // The filter reads ignore by reference, so setting the variable is enough. The tap at 150
    // would mean 150 - 117 = 33, but the level stays at 87 from the last case.
    ignore = true;
    fixture.Harness().Tap(150, 220);
    EXPECT_EQ(bar->Level(), 87);
    delete screen;
}

// An off-screen picture for the pixel tests. Its colours have red in the low byte, so 0x0000FF is
// red here, while the table fixture's Pixel gives 0xRRGGBB and reads the same red as 0xFF0000.
struct Picture {
    Picture(int w, int h) : canvas(w, h) {}
    void Fill(std::uint32_t bgr) { canvas.FillRect(0, 0, canvas.GetWidth() - 1, canvas.GetHeight() - 1, bgr, bgr, 100); }
    void Set(int x, int y, COLORREF c) { canvas.GetSurface()->SetPixel(x, y, c); }
    COLORREF Get(int x, int y) const { return canvas.GetSurface()->GetPixel(x, y); }
    PixelRows Rows() const { return RowsOf(canvas); }
    CKtCanvas canvas;
};

TEST(SoftBlits, SkipTheKeyAndBlendEdgesByDistanceOrNeighbours)
{
    constexpr COLORREF kRed = 0x0000FF;
    constexpr COLORREF kTable = 0x204060;
    Picture table(8, 8);
    table.Fill(kTable);
    Picture box(3, 1);
    box.Fill(0x000000);
    // The row is now key, black, black. The middle pixel is the one that borders the key, and with
    // the box put at 2, 2 it lands on 3, 2.
    box.Set(0, 0, kRed);
    SoftBackdropCopy(table.Rows(), box.Rows(), 2, 2, kRed, 1, 1000);
    EXPECT_EQ(table.Get(2, 2), kTable);  // The key pixel never lands.
    // Black next to the key: d = 255, A = 93, so 93/128 of the table stays.
    const COLORREF blended = table.Get(3, 2);
    // Black adds nothing of its own, so what is left is the table's share, rounded down: red 96 x
    // 93 / 128 = 69, green 64 x 93 / 128 = 46.
    EXPECT_EQ(blended & 0xFF, (0x60u * 93) / 128);
    EXPECT_EQ((blended >> 8) & 0xFF, (0x40u * 93) / 128);

    // Radius 0: a plain colour-key copy.
    Picture frame(2, 1);
    frame.Set(0, 0, 0x123456);
    frame.Set(1, 0, kRed);
    table.Fill(kTable);
    BlitSoftColorKey(table.Rows(), frame.Rows(), 0, 0, kRed, 0);
    EXPECT_EQ(table.Get(0, 0), 0x123456u);
    EXPECT_EQ(table.Get(1, 0), kTable);
    // Clipped at the destination's edge without writing outside it.
    BlitSoftColorKey(table.Rows(), frame.Rows(), 7, 7, kRed, 1);
    SoftBackdropCopy(table.Rows(), box.Rows(), -2, 7, kRed, 1, 1000);
}

TEST(FrameAnimation, PlaysBlockingOnlyWithFramesAndLeavesTheLastOne)
{
    CTableFixture fixture;
    CFrameAnimation empty(1, 10, 10, 20, 20, nullptr);
    EXPECT_FALSE(empty.PlayBlocking());

    Picture red(4, 4);
    red.Fill(0x0000FF);
    Picture blue(4, 4);
    blue.Fill(0xFF0000);
    CFrameAnimation animation(598, 10, 10, 4, 4, nullptr);
    animation.AddFrame(red.canvas.GetSurface());
    animation.AddFrame(blue.canvas.GetSurface());
    EXPECT_TRUE(animation.PlayBlocking());
    EXPECT_EQ(animation.m_current, 1);
    EXPECT_EQ(fixture.Pixel(11, 11), 0x0000FFu);  // Blue, as 0xRRGGBB.
    // Wipes the played frame, so the blue found afterwards has to come from Draw, which still
    // paints the last frame.
    fixture.Canvas()->FillRect(0, 0, 319, 239, 0, 0, 100);
    animation.Draw(fixture.Canvas());
    EXPECT_EQ(fixture.Pixel(11, 11), 0x0000FFu);
}

TEST(FrameAnimation, ALoopingAnimationKeepsCountingWhileItMayNotShow)
{
    CTableFixture fixture;
    Picture red(4, 4);
    red.Fill(0x0000FF);
    auto* screen = new CNotifiedScreen();
    screen->Show();
    auto* animation = new CFrameAnimation(41, 10, 10, 4, 4, screen);
    screen->AddChild(41, animation);
    // The frames are all alike, so the pixel tells whether the animation was drawn, whichever
    // frame is due.
    for (int i = 0; i < 3; ++i) animation->AddFrame(red.canvas.GetSurface());
    bool canShow = false;
    animation->SetCanShow([&] { return canShow; });
    animation->SetMode(CFrameAnimation::MODE_LOOP);
    animation->Start();
    // Blackened after Start, so the 0 read after 500 ms means no frame was drawn, although
    // m_current has moved on to 1.
    fixture.Canvas()->FillRect(0, 0, 319, 239, 0, 0, 100);
    fixture.Harness().AdvanceTime(500);
    EXPECT_EQ(animation->m_current, 1);
    EXPECT_EQ(fixture.Pixel(11, 11), 0u);
    canShow = true;
    fixture.Harness().AdvanceTime(250);
    EXPECT_EQ(fixture.Pixel(11, 11), 0xFF0000u);
    // A tap stops it.
    fixture.Harness().Tap(11, 11);
    EXPECT_FALSE(animation->m_running);
    delete screen;
}

TEST(GameToolBar, HasItsModesButtonsAndReportsTheirCommands)
{
    CTableFixture fixture;
    struct Case {
        bool online;
        std::vector<int> present;
        std::vector<int> absent;
    };
    const Case cases[] = {{false, {8, 10, 12, 13, 15, 16, 18}, {9, 11}}, {true, {8, 9, 10, 11, 13, 15, 18}, {12, 16}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.online);
        CNotifiedScreen screen;
        CGameToolBar toolbar(18, c.online, fixture.Shell(), &screen);
        for (int id : c.present) EXPECT_NE(toolbar.FindChild(id), nullptr) << id;
        for (int id : c.absent) EXPECT_EQ(toolbar.FindChild(id), nullptr) << id;
    }
    // Stand-alone: main menu, options, table info, hint, sound rows, 13 pixels apart.
    CNotifiedScreen screen;
    screen.Show();
    auto* toolbar = new CGameToolBar(18, false, fixture.Shell(), &screen);
    screen.AddChild(18, toolbar);
    std::vector<int> rows;
    for (int id : {8, 10, 18, 12, 13}) rows.push_back(toolbar->FindChild(id)->GetRect()->top);
    EXPECT_EQ(rows, (std::vector<int>{0, 13, 26, 39, 52}));
    // The sound button and its check box report 15; the check box follows the setting when drawn.
    POINT at{};
    for (int id : {13, 15}) {
        // A tap needs screen coordinates, hence GetScreenPos here and not the GetRect used for the
        // rows.
        toolbar->FindChild(id)->GetScreenPos(&at);
        fixture.Harness().Tap(at.x + 2, at.y + 2);
    }
    EXPECT_EQ(screen.codes, (std::vector<int>{15, 15}));
    // The taps only reported their code to a screen that does nothing with it, so the test changes
    // the setting itself; the check box takes it up in Draw.
    fixture.Shell().m_sound = true;
    toolbar->Draw(fixture.Canvas());
    EXPECT_TRUE(static_cast<CKtCheckBox*>(toolbar->FindChild(15))->IsChecked());
    screen.Hide();
}

}  // namespace
