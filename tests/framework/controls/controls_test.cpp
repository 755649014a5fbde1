/*
 * Feeds controls on a test screen simulated pen, key and timer input, then checks the
 * notifications they send and the pixels they draw. A control's first constructor argument is the
 * id that comes back in its notifications, paired with a code. Pen input goes through the harness,
 * so hit testing takes part, while key and hover messages are sent straight to one widget. The
 * screen's log gathers across a test, so tests that need a fresh count clear it.
 */
#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/animation.h"
#include "framework/controls/button.h"
#include "framework/controls/check_box.h"
#include "framework/controls/hot_spot.h"
#include "framework/controls/image_map.h"
#include "framework/controls/label.h"
#include "framework/controls/picture.h"
#include "framework/controls/scroll_picture.h"
#include "framework/render/surface.h"
#include "tests/framework/support/control_screen_fixture.h"
#include "tests/framework/support/test_surfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr COLORREF kNormal = 0x000080;
constexpr COLORREF kActive = 0x008000;
constexpr COLORREF kHover = 0x800000;
constexpr COLORREF kDisabled = 0x808080;

class ControlsTest : public ControlScreenTest {};

using Clicks = std::vector<std::pair<int, int>>;

TEST_F(ControlsTest, ButtonClicksOnlyWhenThePenIsReleasedOverIt)
{
    // The button covers x 20..59 and y 30..49; the platform's hit rule leaves out x 59 and y 49.
    struct Case {
        const char* name;
        POINT down;
        POINT up;
        int clicks;
    };
    const Case kCases[] = {
        {"released inside", {30, 35}, {31, 36}, 1},
        {"dragged off and released outside", {30, 35}, {100, 100}, 0},
        {"released on the last column", {30, 35}, {59, 35}, 0},
        {"released just inside the last column", {30, 35}, {58, 48}, 1},
        {"pressed outside, released inside", {100, 100}, {30, 35}, 0},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        // The rows share one screen, so without this the clicks of earlier rows would be counted
        // again.
        m_log.clear();
        auto* button = Add(10, new CKtButton(5, 20, 30, 40, 20, m_screen));
        Harness().PenDown(row.down.x, row.down.y);
        Harness().PenMove(row.up.x, row.up.y);
        Harness().PenUp(row.up.x, row.up.y);
        EXPECT_EQ(m_screen->Notifications().size(), static_cast<std::size_t>(row.clicks));
        if (row.clicks > 0) {
            EXPECT_EQ(m_screen->Notifications().front(), std::make_pair(5, KTN_CLICKED));
        }
        EXPECT_FALSE(button->IsPressed());
        EXPECT_EQ(m_screen->GetCapture(), nullptr);
        // RemoveChild does not delete the button. It is taken off the screen first, so the screen
        // is not left holding a pointer to freed memory.
        m_screen->RemoveChild(button);
        delete button;
    }
}

TEST_F(ControlsTest, ButtonClicksWhenEnterIsReleased)
{
    auto* button = Add(10, new CKtButton(5, 20, 30, 40, 20, m_screen));
    int handled = 0;
    // Key down only presses the button and marks the message handled; the click waits for key up.
    SendToWidget(button, WM_KEYDOWN, VK_RETURN, 1, &handled);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(m_screen->Notifications().empty());
    SendToWidget(button, WM_KEYUP, VK_RETURN, 1, &handled);
    EXPECT_EQ(m_screen->Notifications(), (Clicks{{5, KTN_CLICKED}}));
    EXPECT_FALSE(button->IsPressed());
}

TEST_F(ControlsTest, ButtonShowsThePictureOfItsState)
{
    auto normal = MakeSurface(40, 20, 3, kNormal);
    auto active = MakeSurface(40, 20, 3, kActive);
    auto hover = MakeSurface(40, 20, 3, kHover);
    auto disabled = MakeSurface(40, 20, 3, kDisabled);
    auto* button = Add(10, new CKtButton(5, 20, 30, 40, 20, m_screen));
    button->SetImage(normal.get());
    button->SetActiveImage(active.get());
    button->SetDisabledImage(disabled.get());
    int handled = 0;

    button->Draw(Canvas());
    EXPECT_EQ(PixelAt(20, 30), kNormal);
    // (59, 49) is the last pixel of the 40 x 20 picture placed at (20, 30). It is drawn although
    // the hit rule leaves that column and row out.
    EXPECT_EQ(PixelAt(59, 49), kNormal);
    EXPECT_EQ(PixelAt(60, 50), kBackground);

    SendToWidget(button, KTM_MOUSEENTER, 0, 0, &handled);  // Highlighted, no hover picture.
    EXPECT_EQ(PixelAt(30, 35), kActive);
    button->SetHoverImage(hover.get());
    button->Draw(Canvas());
    EXPECT_EQ(PixelAt(30, 35), kHover);
    SendToWidget(button, KTM_MOUSELEAVE, 0, 0, &handled);
    // There is no Draw call before this check: the leave message itself repaints the button.
    EXPECT_EQ(PixelAt(30, 35), kNormal);

    Harness().PenDown(30, 35);  // Pressed: redrawn at once.
    EXPECT_EQ(PixelAt(30, 35), kActive);
    Harness().PenUp(30, 35);

    button->SetDisabled(true);
    button->Draw(Canvas());
    EXPECT_EQ(PixelAt(30, 35), kDisabled);

    button->SetColorKey(kDisabled);  // The finished button is copied with its key.
    // The key equals the disabled picture's only colour, so no pixel should be copied. Without the
    // clear, grey from the previous draw would still be there and the check would fail.
    ClearCanvas();
    button->Draw(Canvas());
    EXPECT_EQ(PixelAt(30, 35), kBackground);
}

// Records the state as the notification arrives, so the box has to toggle before it notifies. The
// casts hold only when target is a vector of bool and the control is a CKtCheckBox.
LRESULT RecordChecked(void* target, CKtApp*, CKtControl* control, int code)
{
    static_cast<std::vector<bool>*>(target)->push_back(static_cast<CKtCheckBox*>(control)->IsChecked());
    return 1;
}

TEST_F(ControlsTest, CheckBoxTogglesOnEveryCompletedClick)
{
    auto* box = Add(10, new CKtCheckBox(6, 0, 0, 30, 30, m_screen));
    std::vector<bool> seen;
    box->SetNotify(&seen, &RecordChecked);
    Harness().Tap(10, 10);
    Harness().Tap(10, 10);
    Harness().PenDown(10, 10);
    Harness().PenUp(200, 200);  // Released outside: no toggle.
    int handled = 0;
    SendToWidget(box, WM_KEYDOWN, VK_RETURN, 1, &handled);
    SendToWidget(box, WM_KEYUP, VK_RETURN, 1, &handled);
    // Four gestures give three entries: on, off, nothing for the release outside, then on again
    // through Enter.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(box->IsChecked());
}

TEST_F(ControlsTest, LabelsAndPicturesNeverTakeThePen)
{
    // All three controls cover the same 100 x 100 area, so the tap reaches the button only if the
    // picture and the label let it through.
    auto* button = Add(1, new CKtButton(5, 0, 0, 100, 100, m_screen));
    auto picture = MakeSurface(100, 100, 3, kHover);
    Add(50, new CKtPicture(7, 0, 0, 100, 100, picture.get(), m_screen));
    Add(60, new CKtLabel(8, 0, 0, 100, 100, m_screen));
    Harness().Tap(50, 50);
    EXPECT_EQ(m_screen->Notifications(), (Clicks{{5, KTN_CLICKED}}));
    EXPECT_FALSE(button->IsPressed());

    m_screen->Draw(Canvas());  // The picture lies over the button.
    EXPECT_EQ(PixelAt(50, 50), kHover);
}

TEST_F(ControlsTest, LabelTextRectangle)
{
    const RECT rect{10, 10, 109, 29};
    CKtLabel fromRect(7, &rect, m_screen);
    // The RECT form takes one off the right and bottom: 109 to 108 and 29 to 28. For the same area
    // the size form gives 10 + 100 - 1 = 109 and 10 + 20 - 1 = 29.
    EXPECT_EQ(fromRect.TextRect().right, 108);
    EXPECT_EQ(fromRect.TextRect().bottom, 28);
    EXPECT_EQ(fromRect.TextRect().left, 10);
    CKtLabel fromSize(8, 10, 10, 100, 20, m_screen);
    EXPECT_EQ(fromSize.TextRect().right, 109);
    EXPECT_EQ(fromSize.TextRect().bottom, 29);
}

TEST_F(ControlsTest, HotSpotClicksOnPenUpWhereverThePenWentDown)
{
    Add(1, new CKtHotSpot(9, 100, 100, 50, 50, m_screen));
    // (10, 10) is outside the spot's 100..149 square, so the screen gets this press. Unlike a
    // button, the spot clicks on a release without a press of its own.
    Harness().PenDown(10, 10);
    EXPECT_TRUE(m_screen->Notifications().empty());
    Harness().PenUp(120, 120);
    EXPECT_EQ(m_screen->Notifications(), (Clicks{{9, KTN_CLICKED}}));
    Harness().PenDown(120, 120);  // A press alone is taken without a click.
    EXPECT_EQ(m_screen->Notifications().size(), 1u);
    EXPECT_EQ(m_screen->CountOf(WM_LBUTTONDOWN), 1);  // Only the press outside reached the screen.
}

TEST_F(ControlsTest, ImageMapReportsTheColourUnderThePen)
{
    constexpr COLORREF kIgnored = 0x000000;
    constexpr COLORREF kKey = 0x0000F8;
    // A 40 x 40 map: the left half is the ignored colour, the right half a key.
    auto map = MakeSurface(40, 40, 3, kIgnored);
    for (int y = 0; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            map->SetPixel(x, y, kKey);
    // The control is 100 x 100 but its map only 40 x 40, so part of it has no map pixel under the
    // pen.
    const RECT rect{0, 0, 99, 99};
    auto* imageMap = Add(1, new CKtImageMap(4, &rect, map.get(), kIgnored, m_screen));

    Harness().PenDown(30, 10);
    Harness().PenMove(31, 10);
    Harness().PenUp(32, 10);
    EXPECT_EQ(m_screen->Notifications(), (Clicks{{4, KTN_CLICKED}, {4, KTN_MOVED}, {4, KTN_RELEASED}}));
    EXPECT_EQ(imageMap->GetColor(), kKey);

    // The ignored colour is left unhandled, so the screen sees the pen; outside the map nobody does.
    m_log.clear();
    Harness().PenDown(5, 5);
    EXPECT_TRUE(m_screen->Notifications().empty());
    EXPECT_EQ(m_screen->CountOf(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(imageMap->GetColor(), kKey);
    // (60, 60) is inside the control but beyond the map: no notification goes out, and the release
    // does not reach the screen either.
    Harness().PenUp(60, 60);
    EXPECT_TRUE(m_screen->Notifications().empty());
    EXPECT_EQ(m_screen->CountOf(WM_LBUTTONUP), 0);
}

TEST_F(ControlsTest, AnimationStepsThroughItsFramesOnItsTimer)
{
    const COLORREF colours[] = {0x0000F0, 0x00F000, 0xF00000};
    // AddFrame is handed raw pointers; this vector owns the surfaces and must keep them alive
    // while the animation draws.
    std::vector<std::unique_ptr<CSurface>> frames;
    auto* animation = Add(1, new CKtAnimation(3, 10, 10, 8, 8, m_screen));
    for (COLORREF colour : colours) {
        frames.push_back(MakeSurface(8, 8, 3, colour));
        animation->AddFrame(frames.back().get());
    }
    animation->Start();
    EXPECT_EQ(animation->Draw(Canvas()), 0);  // Nothing before the first tick.
    EXPECT_EQ(PixelAt(12, 12), kBackground);

    std::vector<int> shown;
    // One period is one tick. The first tick shows frame 0, the next two show 1 and 2, and the
    // fourth wraps to 0.
    for (int tick = 0; tick < 4; ++tick) {
        Harness().AdvanceTime(CKtAnimation::kDefaultPeriodMs);
        shown.push_back(animation->CurrentFrame());
        animation->Draw(Canvas());
        EXPECT_EQ(PixelAt(12, 12), colours[animation->CurrentFrame()]);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));

    animation->Stop();
    Harness().AdvanceTime(1000);
    EXPECT_EQ(animation->CurrentFrame(), 0);
    animation->Start();  // Starting again goes on from where it stood.
    Harness().AdvanceTime(CKtAnimation::kDefaultPeriodMs);
    EXPECT_EQ(animation->CurrentFrame(), 1);
}

TEST_F(ControlsTest, ScrollPictureStopsAtTopAndBottomAndSaysSo)
{
    struct Case {
        const char* name;
        int pictureHeight;
        int viewportHeight;
        int startY;
        int dy;
        int moved;
        int endY;
        Clicks notifications;
    };
    // The origin stays between 0 and picture height minus viewport height, here 100 - 40 = 60, or
    // at 0 when the picture is shorter. Scroll returns the distance really moved, without sign:
    // from 5 by -10 it stops at 0 and returns 5.
    const Case kCases[] = {
        {"down past the bottom", 100, 40, 0, 100, 60, 60, {{2, KTN_SCROLLBOTTOM}}},
        {"down within", 100, 40, 0, 10, 10, 10, {}},
        {"down exactly to the bottom", 100, 40, 50, 10, 10, 60, {{2, KTN_SCROLLBOTTOM}}},
        {"up past the top", 100, 40, 5, -10, 5, 0, {{2, KTN_SCROLLTOP}}},
        {"up within", 100, 40, 20, -5, 5, 15, {}},
        {"nothing at the top", 100, 40, 0, 0, 0, 0, {{2, KTN_SCROLLTOP}}},
        {"picture shorter than its viewport", 20, 40, 0, 10, 0, 0, {{2, KTN_SCROLLBOTTOM}}},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        m_log.clear();
        auto picture = MakeSurface(50, row.pictureHeight, 3, kNormal);
        const RECT viewport{0, 0, 49, row.viewportHeight - 1};
        CKtScrollPicture scroll(2, &viewport, picture.get(), m_screen);
        const POINT start{0, row.startY};
        // SetOrigin must send no notification of its own, as the whole list is compared after
        // Scroll.
        scroll.SetOrigin(&start);
        EXPECT_EQ(scroll.Scroll(row.dy), row.moved);
        EXPECT_EQ(scroll.Origin().y, row.endY);
        EXPECT_EQ(m_screen->Notifications(), row.notifications);
    }
}

TEST_F(ControlsTest, ScrollPictureShowsThePartAtItsOrigin)
{
    // Rows 0..59 in one colour, 60..119 in another; the viewport is 40 rows high.
    auto picture = MakeSurface(50, 120, 3, kNormal);
    for (int y = 60; y < 120; ++y)
        for (int x = 0; x < 50; ++x)
            picture->SetPixel(x, y, kActive);
    const RECT viewport{0, 0, 49, 39};
    CKtScrollPicture scroll(2, &viewport, picture.get(), m_screen);
    scroll.Draw(Canvas());
    EXPECT_EQ(PixelAt(10, 39), kNormal);
    // The furthest origin is 120 - 40 = 80, so 50 is not cut short. Viewport row r now shows
    // picture row 50 + r: row 9 shows 59, and row 10 shows 60, where the second colour starts.
    scroll.Scroll(50);
    scroll.Draw(Canvas());
    EXPECT_EQ(PixelAt(10, 9), kNormal);
    EXPECT_EQ(PixelAt(10, 10), kActive);
    EXPECT_EQ(PixelAt(10, 40), kBackground);  // Nothing below the viewport.
}

}  // namespace
