/*
 * Puts the application through focus changes, rotation, capture, screen replacement and shutdown,
 * and checks which messages reach the current screen and in what order. The fixture installs a
 * test screen that logs to m_seen, and the tests compare that log with the expected sequence. Sent
 * messages can be checked at once, while posted ones wait until the harness runs the queue. The
 * CreateParams tests do without the fixture and check how the start-up texts are filled in and
 * cut.
 */
#include "framework/app/app_globals.h"
#include "framework/app/entry.h"
#include "framework/app/framework_messages.h"
#include "platform/window.h"
#include "tests/framework/support/test_app.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

class AppLifecycleTest : public ::testing::Test {
protected:
    AppLifecycleTest()
    {
        m_screen = new CTestScreen(1, MakeRect(0, 0, 320, 240), &m_seen);
        m_fixture.App().SetCurrentScreen<CKtObject>(m_screen);
        // Drops whatever the screen logged while being made current, so a test sees only what it
        // causes itself.
        m_seen.clear();
    }

    // Reduces the log to message ids, one for each entry in the same order, so a whole sequence
    // can be compared in one check.
    std::vector<UINT> Messages() const
    {
        std::vector<UINT> messages;
        for (const CSeenMessage& seen : m_seen) {
            messages.push_back(seen.message);
        }
        return messages;
    }

    CAppFixture m_fixture;
    std::vector<CSeenMessage> m_seen;
    CTestScreen* m_screen = nullptr;  // Owned by the application.
};

TEST_F(AppLifecycleTest, FocusLossSuspendsAfterTellingTheScreenAndGainResumesBeforeTellingIt)
{
    m_fixture.Harness().SetFocus(false);
    ASSERT_FALSE(m_seen.empty());
    EXPECT_EQ(m_seen.front().message, KTM_KILLFOCUS);
    // These flags were noted when the message arrived: the screen hears of the loss while the
    // display is still active, and the suspension checked below follows.
    EXPECT_TRUE(m_seen.front().displayActive);
    EXPECT_FALSE(m_seen.front().suspended);
    EXPECT_TRUE(m_fixture.App().IsSuspended());
    EXPECT_FALSE(m_fixture.App().IsDisplayActive());
    EXPECT_TRUE(m_fixture.Harness().Backend().IsWindowMinimised());

    m_seen.clear();
    CAppFixture::SetRotationAngle(270);  // The rotation changes while the program is away.
    m_fixture.Harness().SetFocus(true);
    const std::vector<UINT> messages = Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front(), KTM_ROTATION);
    // The 270 degrees set above arrive as 2.
    EXPECT_EQ(m_seen.front().wParam, 2u);
    const auto told = std::find(messages.begin(), messages.end(), KTM_SETFOCUS);
    // Has to stop the test when the message is absent, as the index taken from it would then lie
    // past the end of m_seen.
    ASSERT_NE(told, messages.end());
    const CSeenMessage& setFocus = m_seen[static_cast<std::size_t>(told - messages.begin())];
    EXPECT_TRUE(setFocus.displayActive);
    EXPECT_FALSE(setFocus.suspended);
    // Then the window, back from its icon, is painted whole.
    EXPECT_EQ(messages.back(), WM_PAINT);
    EXPECT_FALSE(m_fixture.Harness().Backend().IsWindowMinimised());
}

TEST_F(AppLifecycleTest, ARotationChangeSendsRotationThenPaintAndTheSettingChangeGoesOn)
{
    CAppFixture::SetRotationAngle(270);
    SendMessageW(m_fixture.Window(), WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(Messages(), (std::vector<UINT>{KTM_ROTATION, WM_PAINT, WM_SETTINGCHANGE}));
    m_seen.clear();
    // The angle has not changed since the last notice, so neither a rotation nor a paint goes out
    // this time.
    SendMessageW(m_fixture.Window(), WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SETTINGCHANGE}));
}

TEST_F(AppLifecycleTest, ACaptureScreenOffTheOverlayChainLosesTheCapture)
{
    // A log of its own shows which of the two screens received a message.
    std::vector<CSeenMessage> overlaySeen;
    CTestScreen overlay(2, MakeRect(40, 30, 100, 100), &overlaySeen);
    m_screen->SetOverlay(&overlay);
    overlay.SetCapture(nullptr);
    ASSERT_EQ(m_fixture.App().GetCaptureObject(), &overlay);
    m_fixture.Harness().Tap(50, 60);
    ASSERT_FALSE(overlaySeen.empty());
    // The overlay gets the point in its own coordinates, the screen below gets nothing.
    EXPECT_EQ(GET_X_LPARAM(overlaySeen.front().lParam), 10);
    // The overlay's top edge is at 30, so 60 becomes 30; in the same way 50 less its left edge of
    // 40 gives the 10 above.
    EXPECT_EQ(GET_Y_LPARAM(overlaySeen.front().lParam), 30);
    EXPECT_TRUE(m_seen.empty());

    m_screen->SetOverlay(nullptr);  // Hidden without releasing the capture.
    overlaySeen.clear();
    m_fixture.Harness().Tap(50, 60);
    EXPECT_TRUE(overlaySeen.empty());
    // With the overlay out of the chain, both the press and the release fall to the current
    // screen, and the capture is gone afterwards.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(m_fixture.App().GetCaptureObject(), nullptr);
}

TEST_F(AppLifecycleTest, ADeletedOrReplacedCaptureScreenIsForgotten)
{
    auto* other = new CTestScreen(3, MakeRect(0, 0, 320, 240), &m_seen);
    // This screen is never made current, so the test still owns it and deletes it itself.
    other->SetCapture(nullptr);
    delete other;
    // Deleting the screen must be enough to clear the capture, or the application would keep a
    // pointer to a freed object.
    EXPECT_EQ(m_fixture.App().GetCaptureObject(), nullptr);

    m_screen->SetCapture(nullptr);
    auto* next = new CTestScreen(4, MakeRect(0, 0, 320, 240), &m_seen);
    // SetCurrentScreen hands back the screen it replaced, and the caller deletes it. Here that is
    // the screen holding the capture.
    delete m_fixture.App().SetCurrentScreen<CKtObject>(next);
    EXPECT_EQ(m_fixture.App().GetCaptureObject(), nullptr);
    m_screen = next;
}

TEST_F(AppLifecycleTest, MakingAScreenCurrentDropsQueuedInput)
{
    // The key and the press were meant for the old screen and must not act on the new one; the
    // network message is no input and has to survive the change.
    PostMessageW(m_fixture.Window(), WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(m_fixture.Window(), WM_LBUTTONDOWN, 0, 0);
    PostMessageW(m_fixture.Window(), KTM_NETPACKAGE, 0, 0);
    auto* next = new CTestScreen(4, MakeRect(0, 0, 320, 240), &m_seen);
    delete m_fixture.App().SetCurrentScreen<CKtObject>(next);
    m_screen = next;
    m_fixture.Harness().RunUntilIdle();
    EXPECT_EQ(Messages(), (std::vector<UINT>{KTM_NETPACKAGE}));
}

TEST_F(AppLifecycleTest, CloseAllScreensReachesTheScreenAndDestroyingEndsTheLoop)
{
    CloseAllScreens();
    // Checked without running the queue, so the close must reach the screen within the call
    // itself.
    EXPECT_EQ(Messages(), (std::vector<UINT>{KTM_CLOSE}));
    PostMessageW(m_fixture.Window(), WM_CLOSE, 0, 0);
    m_fixture.Harness().RunUntilIdle();
    EXPECT_TRUE(m_fixture.Harness().QuitReceived());
    EXPECT_FALSE(IsWindow(m_fixture.Window()));
}

// The main window's end posts the quit; code that drops queued messages as the program unwinds
// (a screen made current, a network link closed) must leave it for the program's loop.
TEST_F(AppLifecycleTest, DroppingQueuedMessagesLeavesTheQuitForTheLoop)
{
    PostMessageW(m_fixture.Window(), WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(m_fixture.Window(), KTM_NETPACKAGE, 0, 0);
    // A code other than 0 lets the last check show that this very quit came through.
    PostQuitMessage(5);
    auto* next = new CTestScreen(4, MakeRect(0, 0, 320, 240), &m_seen);
    delete m_fixture.App().SetCurrentScreen<CKtObject>(next);
    m_screen = next;
    // The screen change drops the key but leaves the network message, which goes here. On Windows
    // a PeekMessageW call can return WM_QUIT whatever message range it asks for, so removal by
    // range can swallow the quit.
    RemoveQueuedMessages(m_fixture.Window(), KTM_NETPACKAGE, KTM_NETPACKAGE);
    m_fixture.Harness().RunUntilIdle();
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(m_fixture.Harness().QuitReceived());
    EXPECT_EQ(m_fixture.Harness().QuitCode(), 5);
}

// Closing all screens when none is current (the last one hid itself first) ends the program too.
TEST_F(AppLifecycleTest, CloseAllScreensWithNoScreenShownDestroysTheWindow)
{
    delete m_fixture.App().SetCurrentScreen<CKtObject>(nullptr);
    m_screen = nullptr;
    CloseAllScreens();
    // The window must be gone before any queued message runs; the quit is then picked up by the
    // loop.
    EXPECT_FALSE(IsWindow(m_fixture.Window()));
    m_fixture.Harness().RunUntilIdle();
    EXPECT_TRUE(m_fixture.Harness().QuitReceived());
}

// However the quit got lost, the program's loop does not outlive its window.
TEST_F(AppLifecycleTest, TheLoopEndsOnceTheMainWindowIsGoneEvenWithoutItsQuit)
{
    DestroyWindow(m_fixture.Window());
    MSG quit;
    // Takes the quit out of the queue by hand, so that Run has only the missing window to tell it
    // to stop.
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    ASSERT_EQ(quit.message, WM_QUIT);
    EXPECT_EQ(m_fixture.App().Run(), 0);
}

TEST(CreateParams, TextsAreCopiedIntoBoundedBuffers)
{
    struct LongNameApp : CTestApp {
        void GetCreateParams(KtCreateParams* params) override
        {
            // Kept in a member so that the text outlives this call and can still be read when it
            // is copied. Its 300 characters are more than the 255 that are kept.
            m_title.assign(300, u'T');
            params->title = m_title.c_str();
            params->windowClass = u"Short";
        }
        std::u16string m_title;
    };
    CHeadlessHarness harness;
    LongNameApp app;
    const KtCreateParams params = PrepareCreateParams(&app);
    EXPECT_EQ(std::u16string(params.title), std::u16string(255, u'T'));
    EXPECT_EQ(std::u16string(params.windowClass), u"Short");
    // The log name is made from the title and cut the same way.
    const std::u16string log(params.logFile);
    // The leading backslash takes one of the 255 places, so at most 254 letters of the title fit.
    EXPECT_EQ(log.size(), 255u);
    EXPECT_EQ(log.substr(0, 2), u"\\T");
}

TEST(CreateParams, DefaultsFromTheDeviceAndTheLogNamedAfterTheTitle)
{
    CHeadlessHarness harness;
    struct DefaultsApp : CTestApp {
        // Copies the parameters as they arrive and sets nothing, which shows the defaults an
        // application is given to start from.
        void GetCreateParams(KtCreateParams* params) override { seen = *params; }
        KtCreateParams seen;
    } app;
    const KtCreateParams params = PrepareCreateParams(&app);
    EXPECT_EQ(app.seen.width, 320);
    EXPECT_EQ(app.seen.height, 240);
    EXPECT_EQ(app.seen.style, WS_VISIBLE);
    EXPECT_EQ(std::u16string(params.title), u"KTZ Dravik default application");
    // Formed from a backslash, the default title and ".log", as the application supplied no name.
    EXPECT_EQ(std::u16string(params.logFile), u"\\KTZ Dravik default application.log");
}

}  // namespace
