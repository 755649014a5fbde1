/*
 * Runs screens, popups and skin dialogs in a headless application and checks who receives input
 * and how a modal run ends. DoModal blocks while it pumps messages, so a test first schedules the
 * taps, keys or closing calls with RunLater and then starts the run. The recording screens and
 * popups write what they receive into one shared log, and its order and counts tell which of them
 * saw a message. The skin dialog tests build on the same fixture and add a small container of
 * solid pictures.
 */
#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/animation.h"
#include "framework/controls/button.h"
#include "framework/controls/picture.h"
#include "framework/render/surface.h"
#include "framework/screens/popup.h"
#include "framework/screens/skin_dialog.h"
#include "framework/skins/skin_data.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/window.h"
#include "tests/framework/support/screen_test_support.h"
#include "tests/framework/support/skin_container_writer.h"
#include "tests/framework/support/test_app.h"
#include "tests/framework/support/test_surfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kBlack = 0x000000;

// The base of the tests below: a 320 x 240 canvas and one top-level screen with id 1 that fills
// it. Popups get the log's address too, so m_log holds the messages of several screens in order of
// arrival.
class ScreensTest : public ::testing::Test {
protected:
    ScreensTest()
    {
        m_fixture.App().SetCanvas(new CKtCanvas(320, 240));
        m_screen = new CRecordingScreen(1, 0, 0, 320, 240, nullptr, &m_log);
        m_screen->Show();  // The application owns it from here on.
        // A tap after long idleness repaints the screen first; setting the tick to now keeps that
        // extra paint out of tests that are not about it.
        CKtScreen::SetLastInputTick(GetTickCount());
        // Showing the screen has already logged messages, and the tests count from an empty log.
        m_log.clear();
    }
    // Scheduled actions may refer to popups and locals of the test body, so none may be left to
    // run after it.
    ~ScreensTest() override { ForgetLaterActions(); }

    CHeadlessHarness& Harness() { return m_fixture.Harness(); }
    // Posts the pen going down and up together, in canvas coordinates, once the time has passed;
    // DoModal finds both in the queue.
    static void TapLater(std::uint64_t afterMs, int x, int y)
    {
        RunLater(afterMs, [x, y] {
            PostPenMessage(WM_LBUTTONDOWN, x, y);
            PostPenMessage(WM_LBUTTONUP, x, y);
        });
    }
    int CountFor(int screenId, UINT message) const
    {
        int count = 0;
        for (const CScreenEvent& event : m_log)
            if (event.screenId == screenId && event.message == message) ++count;
        return count;
    }

    CAppFixture m_fixture;
    std::vector<CScreenEvent> m_log;
    CRecordingScreen* m_screen = nullptr;
};

TEST_F(ScreensTest, ModalRunKeepsTapsFromTheScreenBelowButNotItsTimers)
{
    m_screen->AddChild(1, new CKtButton(5, 0, 0, 320, 240, m_screen));
    auto frame = MakeSurface(4, 4, 3, kBlack);
    auto* animation = new CKtAnimation(6, 0, 0, 4, 4, m_screen);
    animation->AddFrame(frame.get());
    animation->AddFrame(frame.get());
    animation->AddFrame(frame.get());
    m_screen->AddChild(2, animation);
    animation->Start();

    CRecordingPopup dialog(20, 100, 80, 60, 40, m_screen, &m_log);
    TapLater(100, 10, 10);     // On the screen's button, outside the dialog.
    TapLater(200, 110, 90);    // On the dialog, which does not handle it.
    // The run ends between the second tick at 500 ms and a third at 750 ms, which fixes the frame
    // expected below.
    RunLater(600, [&dialog] { dialog.EndModal(42); });
    EXPECT_EQ(dialog.DoModal(), 42);

    // Both taps count: during the run the dialog also receives the one that falls outside its own
    // area.
    EXPECT_EQ(CountFor(20, WM_LBUTTONDOWN), 2);
    EXPECT_EQ(CountFor(1, WM_LBUTTONDOWN), 0);
    EXPECT_TRUE(m_screen->Notifications().empty());
    // The first tick shows frame 0 and the second frame 1.
    EXPECT_EQ(animation->CurrentFrame(), 1);  // Ticks at 250 and 500 ms went on below the dialog.
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(m_screen->GetOverlay(), nullptr);
    ASSERT_EQ(CountFor(1, KTM_CHILDCLOSED), 1);

    Harness().Tap(10, 10);  // With the dialog gone the button is reachable again.
    EXPECT_EQ(m_screen->Notifications(), (std::vector<std::pair<int, int>>{{5, KTN_CLICKED}}));
}

TEST_F(ScreensTest, ModelessOverlayTakesTheInputUntilItHides)
{
    CRecordingPopup overlay(20, 100, 100, 50, 50, m_screen, &m_log);
    overlay.Show();
    EXPECT_EQ(m_screen->GetOverlay(), &overlay);
    ASSERT_GE(CountFor(20, KTM_ACTIVATE), 1);
    // The overlay covers 100 to 149 both ways, so (10, 10) misses it, while (110, 120) becomes
    // (10, 20) in its own coordinates.
    Harness().Tap(10, 10);    // Outside the overlay: nobody below sees it.
    Harness().Tap(110, 120);  // Inside: the overlay gets it in its own coordinates.
    EXPECT_EQ(CountFor(1, WM_LBUTTONDOWN), 0);
    ASSERT_EQ(CountFor(20, WM_LBUTTONDOWN), 2);
    // Both taps are logged for the overlay; the loop keeps the later one, which is the one inside.
    const CScreenEvent* last = nullptr;
    for (const CScreenEvent& event : m_log)
        if (event.screenId == 20 && event.message == WM_LBUTTONDOWN) last = &event;
    EXPECT_EQ(GET_X_LPARAM(last->lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(last->lParam), 20);

    overlay.Hide();
    EXPECT_EQ(m_screen->GetOverlay(), nullptr);
    ASSERT_EQ(CountFor(1, KTM_CHILDCLOSED), 1);
    // The same point as the first tap, which now reaches the screen because nothing covers it.
    Harness().Tap(10, 10);
    EXPECT_EQ(CountFor(1, WM_LBUTTONDOWN), 1);
}

TEST_F(ScreensTest, ClosingAllScreensEndsInnerThenOuterRunThenTheWindow)
{
    CRecordingPopup outer(20, 10, 10, 200, 200, m_screen, &m_log);
    CRecordingPopup inner(21, 10, 10, 100, 100, &outer, &m_log);
    std::vector<std::string> order;
    // The inner run starts from an action that the outer run's loop carries out, so it sits above
    // the outer one on the call stack. The outer DoModal can return only after the inner one has,
    // hence the expected order.
    RunLater(50, [&] {
        const int result = inner.DoModal();
        order.push_back("inner " + std::to_string(result));
    });
    RunLater(100, [] { CloseAllScreens(); });
    const int result = outer.DoModal();
    order.push_back("outer " + std::to_string(result));
    EXPECT_EQ(order, (std::vector<std::string>{"inner 0", "outer 0"}));
    // Ending the two runs does not destroy the window yet; that takes one more message, handled
    // below.
    EXPECT_TRUE(IsWindow(m_fixture.Window()));

    Harness().RunUntilIdle();  // The last close request reaches the top-level screen.
    EXPECT_FALSE(IsWindow(m_fixture.Window()));
    EXPECT_TRUE(Harness().QuitReceived());
}

TEST_F(ScreensTest, QuitOrDestroyedWindowEndsTheRunAndTheQuitReachesTheLoop)
{
    {
        CRecordingPopup dialog(20, 0, 0, 50, 50, m_screen, &m_log);
        // The modal loop must end on the quit message yet not swallow it: the harness loop
        // afterwards still has to see it with its code 3.
        RunLater(50, [] { PostQuitMessage(3); });
        EXPECT_EQ(dialog.DoModal(), 0);
        Harness().RunUntilIdle();
        EXPECT_TRUE(Harness().QuitReceived());
        EXPECT_EQ(Harness().QuitCode(), 3);
    }
    {
        CRecordingPopup dialog(21, 0, 0, 50, 50, m_screen, &m_log);
        CRecordingPopup inner(22, 0, 0, 20, 20, &dialog, &m_log);
        RunLater(50, [&] { inner.DoModal(); });
        // The window goes away while two runs are nested. Both have to notice it, or DoModal would
        // wait for input that can no longer come. This case stands last because it uses up the
        // fixture's window.
        RunLater(80, [this] { DestroyWindow(m_fixture.Window()); });
        EXPECT_EQ(dialog.DoModal(), 0);
        EXPECT_FALSE(inner.IsShown());
        EXPECT_FALSE(IsWindow(m_fixture.Window()));
    }
}

TEST_F(ScreensTest, ModalRunWithoutParentAnswersZeroAtOnce)
{
    CRecordingPopup orphan(20, 0, 0, 50, 50, nullptr, &m_log);
    // Nothing is scheduled to end this run, so a DoModal that entered its loop would not come
    // back.
    EXPECT_EQ(orphan.DoModal(), 0);
    EXPECT_FALSE(orphan.IsShown());
}

TEST_F(ScreensTest, TimeOutEndsTheRunAndIsKilledWhenTheRunEndsOtherwise)
{
    CRecordingPopup popup(20, 0, 0, 50, 50, m_screen, &m_log);
    const std::uint64_t start = Harness().NowMs();
    EXPECT_EQ(popup.DoModalTimeout(300), 0);
    EXPECT_GE(Harness().NowMs() - start, 300u);

    // Ended after 50 ms with a time-out of 1000 ms pending. Had the timer stayed, it would fire
    // about 950 ms into the next run, well before the 2000 ms at which EndModal(8) is due.
    RunLater(50, [&popup] { popup.EndModal(7); });
    EXPECT_EQ(popup.DoModalTimeout(1000), 7);
    EXPECT_FALSE(m_fixture.App().WidgetTimers().contains(CKtApp::WidgetTimerId(&popup, CKtPopup::kTimeoutTimerId)));
    // A left-over time-out would end this run early with 0.
    RunLater(2000, [&popup] { popup.EndModal(8); });
    EXPECT_EQ(popup.DoModal(), 8);
}

TEST_F(ScreensTest, CloseModesEndTheRunOnPenOrKey)
{
    CRecordingPopup popup(20, 0, 0, 50, 50, m_screen, &m_log);
    popup.SetCloseMode(CKtPopup::CLOSE_ON_PEN);
    // The point lies outside the 50 x 50 popup: with this mode a pen press anywhere closes it.
    TapLater(50, 200, 200);
    EXPECT_EQ(popup.DoModalTimeout(5000), 0);
    EXPECT_LT(Harness().NowMs(), 5000u + 1000u);
    popup.SetCloseMode(CKtPopup::CLOSE_ON_KEY);
    RunLater(50, [] { PostKeyMessage(WM_KEYDOWN, VK_ESCAPE); });
    const std::uint64_t start = Harness().NowMs();
    EXPECT_EQ(popup.DoModalTimeout(5000), 0);
    // A closing key and an expired time-out both give 0, so the elapsed time has to show which of
    // them ended the run.
    EXPECT_LT(Harness().NowMs() - start, 1000u);
}

TEST_F(ScreensTest, PopupDrawsItsBoxOverAWhiteVeil)
{
    CKtCanvas canvas(320, 240);
    canvas.FillRect(0, 0, 319, 239, kBlack, kBlack, 100);
    CRecordingPopup popup(20, 100, 80, 60, 40, m_screen, &m_log);
    popup.Draw(&canvas);
    const COLORREF veil = canvas.GetSurface()->GetPixel(10, 10);
    for (int shift : {0, 8, 16}) {
        const int channel = static_cast<int>((veil >> shift) & 0xFF);
        // White at 30 percent over black is 255 * 30 / 100 = 76 in each channel, with some room
        // for rounding.
        EXPECT_NEAR(channel, 255 * 30 / 100, 3) << "channel at bit " << shift;
    }
    EXPECT_EQ(canvas.GetSurface()->GetPixel(100, 80), 0xC0C0C0u);
    // The box runs from (100, 80) to (159, 119), so this is its last pixel and (160, 120) is
    // already veil.
    EXPECT_EQ(canvas.GetSurface()->GetPixel(159, 119), 0xC0C0C0u);
    EXPECT_EQ(canvas.GetSurface()->GetPixel(160, 120), veil);

    // With a background picture in layer 1 there is no grey box.
    auto background = MakeSurface(60, 40, 3, 0x0000FF);
    popup.AddChild(1, new CKtPicture(11, 0, 0, 60, 40, background.get(), &popup));
    popup.Show();
    // Black again, so that the second drawing does not put its veil on top of the first one.
    canvas.FillRect(0, 0, 319, 239, kBlack, kBlack, 100);
    popup.Draw(&canvas);
    EXPECT_EQ(canvas.GetSurface()->GetPixel(130, 100), 0x0000FFu);
    popup.Hide();
}

TEST_F(ScreensTest, TapAfterLongIdlenessRepaintsTheScreenFirst)
{
    // Gives the message logged just before the first one of the asked kind, or 0 when that kind is
    // missing or came first.
    auto previousOf = [this](UINT message) {
        UINT previous = 0;
        for (const CScreenEvent& event : m_log) {
            if (event.message == message) return previous;
            previous = event.message;
        }
        return UINT{0};
    };
    Harness().AdvanceTime(10500);
    m_log.clear();
    Harness().Tap(5, 5);
    EXPECT_EQ(previousOf(WM_LBUTTONDOWN), WM_PAINT);
    m_log.clear();
    Harness().AdvanceTime(5000);
    // Drops whatever was logged while the time passed, so that a paint found below can come only
    // from the tap. After 5000 ms idle there must be none, unlike after 10500 ms.
    m_log.clear();
    Harness().Tap(5, 5);
    EXPECT_EQ(m_screen->CountOf(WM_PAINT), 0);
}

// Adds a skin with a blue background and two buttons, each with a normal and a pressed picture in
// colours that can be told apart by a single pixel.
class SkinDialogTest : public ScreensTest {
protected:
    SkinDialogTest()
    {
        CSkinContainerWriter writer;
        writer.AddItem("bg", writer.AddSolidImage(100, 60, 0x001F));
        writer.AddItem("yes", writer.AddSolidImage(30, 20, 0xF800), 0x00FC00);
        writer.AddItem("yesDown", writer.AddSolidImage(30, 20, 0x07E0));
        writer.AddItem("no", writer.AddSolidImage(30, 20, 0xFFFF));
        writer.AddItem("noDown", writer.AddSolidImage(30, 20, 0x0000));
        // An EXPECT because the fatal ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(m_skin.LoadFromMemory(writer.Build()));
    }
    CKtSkinData m_skin;
};

TEST_F(SkinDialogTest, ButtonsAndHotkeysEndTheRunWithTheButtonsId)
{
    CKtSkinDialog dialog(40, 50, 50, 100, 60, nullptr, m_screen);
    dialog.AddSkinPicture(&m_skin, "bg");
    dialog.AddSkinButton(1, 10, 30, &m_skin, "yes", "yesDown", VK_F1);
    dialog.AddSkinButton(2, 60, 30, &m_skin, "no", "noDown", VK_F2);
    dialog.AddSkinButton(3, 0, 0, &m_skin, "no", "noDown", VK_F1);  // Hotkey taken: nothing added.
    EXPECT_EQ(dialog.FindChild(3), nullptr);
    ASSERT_NE(dialog.FindChild(1), nullptr);
    // The call gave no size; the button takes it from its picture, which is 30 wide.
    EXPECT_EQ(dialog.FindChild(1)->GetWidth(), 30);

    RunLater(50, [] {
        PostKeyMessage(WM_KEYDOWN, VK_F2);
        PostKeyMessage(WM_KEYUP, VK_F2);
    });
    EXPECT_EQ(dialog.DoModal(), 2);

    // Dialog origin plus button origin plus 5 pixels, which gives (65, 85), inside button 1. The
    // same dialog object is run again here and once more below.
    TapLater(50, 50 + 10 + 5, 50 + 30 + 5);
    EXPECT_EQ(dialog.DoModal(), 1);

    // A key that is no hotkey does nothing; the run goes on until a button ends it.
    RunLater(50, [] {
        PostKeyMessage(WM_KEYDOWN, VK_F3);
        PostKeyMessage(WM_KEYUP, VK_F3);
    });
    // Had F3 ended the run at 50 ms, this tap at 100 ms on button 2 could not supply the result.
    TapLater(100, 50 + 60 + 5, 50 + 30 + 5);
    EXPECT_EQ(dialog.DoModal(), 2);
    // The clicks were used up by the dialog and not passed on to its parent screen.
    EXPECT_TRUE(m_screen->Notifications().empty());
}

TEST_F(SkinDialogTest, DialogPaintsAsPartOfItsParentScreen)
{
    CKtSkinDialog dialog(40, 50, 50, 100, 60, nullptr, m_screen);
    dialog.AddSkinPicture(&m_skin, "bg");
    dialog.AddSkinButton(1, 10, 30, &m_skin, "yes", "yesDown", 0);
    dialog.SetLabel(5, 5, 90, 20, u"Hello", 0xFFFFFF, 0x805);
    dialog.AddAnimation(70, 5, &m_skin, CKtSkinDialog::kAnimationLayer, {"no", "noDown"});
    dialog.StartAnimation();
    dialog.Show();
    CKtCanvas* canvas = GetAppCanvas();
    canvas->FillRect(0, 0, 319, 239, kBlack, kBlack, 100);
    // Only the parent is asked to draw: the shown dialog has to be painted along with it, veil
    // included.
    m_screen->Draw(canvas);
    // Two pixels in from the dialog's corner, before the label that begins at 55. In a COLORREF
    // blue is the high byte, so it reads 0xF80000.
    EXPECT_EQ(canvas->GetSurface()->GetPixel(52, 52), 0xF80000u);   // The blue background.
    EXPECT_EQ(canvas->GetSurface()->GetPixel(62, 85), 0x0000F8u);   // The red button.
    EXPECT_NEAR(static_cast<int>(canvas->GetSurface()->GetPixel(10, 10) & 0xFF), 76, 3);  // The veil below.
    // The animation shows its first picture after one period, not at the start.
    Harness().AdvanceTime(CKtAnimation::kDefaultPeriodMs);
    m_screen->Draw(canvas);
    // The animation begins at (50 + 70, 50 + 5) = (120, 55), so this point is five pixels inside
    // the white "no" picture.
    EXPECT_EQ(canvas->GetSurface()->GetPixel(125, 60), 0xF8FCF8u);  // First frame of the animation.
    dialog.UpdateLabel(u"Bye", 0xFFFFFFFF, -1);
    dialog.RemoveAnimation();
    EXPECT_EQ(dialog.FindChild(CKtSkinDialog::kAnimationId), nullptr);
    dialog.Hide();
}

}  // namespace
