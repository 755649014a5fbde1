/*
 * Exercises windows on the headless backend: registration, focus, lookup, pen input, closing,
 * another program's window and message boxes. In the fixture tests Record logs a few chosen
 * messages in g_messages and hands every message on to DefWindowProcW, so the tests can compare
 * what arrived and in which order. SetUp empties the log before creating the window, which makes
 * the creation messages its first entries. The last two tests build their own harness and set
 * environment variables that they remove afterwards.
 */
#include "platform/headless/harness.h"
#include "platform/input.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<UINT> g_messages;

LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_SHOWWINDOW || message == WM_DESTROY ||
        message == WM_LBUTTONDOWN) {
        g_messages.push_back(message);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_messages.clear();
        WNDCLASSW windowClass;
        windowClass.lpfnWndProc = Record;
        windowClass.lpszClassName = u"Main";
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        EXPECT_EQ(RegisterClassW(&windowClass), 0);  // A class name is registered once.
        m_window = CreateWindowExW(0, u"Main", u"Title", WS_VISIBLE, 0, 0, 320, 320, nullptr, nullptr, nullptr, nullptr);
    }

    CHeadlessHarness m_harness;
    HWND m_window = nullptr;
};

TEST_F(WindowTest, AVisibleWindowTakesTheFocusAndMinimisingTakesItAway)
{
    // Nothing has pumped messages since SetUp, so both must arrive during CreateWindowExW itself.
    EXPECT_EQ(g_messages, (std::vector<UINT>{WM_SHOWWINDOW, WM_SETFOCUS}));
    EXPECT_EQ(GetFocus(), m_window);
    g_messages.clear();
    ShowWindow(m_window, SW_MINIMIZE);
    EXPECT_EQ(g_messages, std::vector<UINT>{WM_KILLFOCUS});
    EXPECT_TRUE(m_harness.Backend().IsWindowMinimised());
    g_messages.clear();
    SetForegroundWindow(m_window);
    EXPECT_EQ(g_messages, std::vector<UINT>{WM_SETFOCUS});
    EXPECT_FALSE(IsIconic(m_window));
    EXPECT_GT(m_harness.Backend().RaiseCount(), 0);
}

TEST_F(WindowTest, FindsOwnWindowsByClassAndTitle)
{
    EXPECT_EQ(FindWindowW(u"Main", u"Title"), m_window);
    EXPECT_EQ(FindWindowW(u"Main", nullptr), m_window);
    EXPECT_EQ(FindWindowW(u"Main", u"Other"), nullptr);
}

TEST_F(WindowTest, PenInputGoesToTheCapturingWindowAndClosingDestroys)
{
    m_harness.Tap(10, 10);
    // Record does not log WM_LBUTTONUP, so the press stays the last entry even when a release
    // follows it.
    EXPECT_EQ(g_messages.back(), WM_LBUTTONDOWN);
    PostMessageW(m_window, WM_CLOSE, 0, 0);  // The default procedure destroys the window.
    m_harness.RunUntilIdle();
    EXPECT_EQ(g_messages.back(), WM_DESTROY);
    EXPECT_FALSE(IsWindow(m_window));
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, ARunWithNothingLeftToHappenFailsWithADumpInsteadOfHanging)
{
    // The condition can never hold, so the run has to give up by itself and leave its dump in
    // LastFailure.
    EXPECT_FALSE(m_harness.RunUntil([] { return false; }, 1000));
    EXPECT_NE(m_harness.LastFailure().find("message queue"), std::string::npos);
}

}  // namespace

#include "platform/instance_channel.h"
#include "platform/message_box.h"
#include "tests/platform/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

TEST(ForeignWindow, AnotherProgramsWindowIsReachedThroughItsChannel)
{
    CHeadlessHarness harness;
    CTempDir runtime;
    setenv("KUVO_RUNTIME_DIR", runtime.Path().c_str(), 1);
    // Atomic because the handler runs while the test thread only sleeps and polls in the loop
    // below.
    std::atomic<int> shows{0}, closes{0};
    {
        // The inner scope ends the channel while its directory, the variable and the counters
        // captured by reference still exist.
        CInstanceChannel running(u"Other_Program.");
        ASSERT_TRUE(running.Acquire());
        ASSERT_TRUE(running.Serve([&](EInstanceRequest request) {
            // The conditional yields the counter itself, so Show raises shows and any other
            // request raises closes.
            ++(request == EInstanceRequest::Show ? shows : closes);
            return true;
        }));
        EXPECT_EQ(FindWindowW(u"Not_Running.", nullptr), nullptr);
        // The title does not decide here, unlike for the program's own windows, where a wrong
        // title finds nothing.
        HWND proxy = FindWindowW(u"Other_Program.", u"Any title");
        ASSERT_NE(proxy, nullptr);
        EXPECT_TRUE(SetForegroundWindow(proxy));
        EXPECT_TRUE(PostMessageW(proxy, WM_CLOSE, 0, 0));
        EXPECT_FALSE(IsWindow(proxy));  // The proxy goes with the close request.
        // Real time, not the harness's clock: the requests are handled asynchronously, so wait up
        // to five seconds for both.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((shows == 0 || closes == 0) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    unsetenv("KUVO_RUNTIME_DIR");
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(closes, 1);
}

TEST(SystemMessageBox, HeadlessAnswersQueuedThenConfiguredThenDefaultButtons)
{
    CHeadlessHarness harness;
    harness.AnswerMessageBox(IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"Quit?", u"Kuvo", MB_YESNO), IDNO);
    // The queued IDNO was used up by the first box, so this one falls back to its default button,
    // Yes.
    EXPECT_EQ(MessageBoxW(nullptr, u"Quit?", u"Kuvo", MB_YESNO), IDYES);
    // The value is a button id as text: 2 is IDCANCEL, which differs from the default, Retry, and
    // so shows that the variable decided.
    setenv("KUVO_MESSAGEBOX_ANSWER", "2", 1);
    EXPECT_EQ(MessageBoxW(nullptr, u"Retry?", u"Kuvo", MB_RETRYCANCEL), IDCANCEL);
    unsetenv("KUVO_MESSAGEBOX_ANSWER");
    const auto shown = harness.Backend().ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, u"Quit?");
    EXPECT_EQ(shown[0].caption, u"Kuvo");
    EXPECT_EQ(shown[2].type, MB_RETRYCANCEL);
}

}  // namespace
