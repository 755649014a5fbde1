/*
 * Tests a thread's message queue through the Win32-style calls, with a fixture that gives each
 * test two windows of one class whose procedure writes down what reaches it. Posted messages are
 * checked by taking them off the queue without dispatching them, so the record in g_received shows
 * only what was sent straight to a window. The later half swaps in a backend that really sleeps,
 * to check that a post from another thread ends the sleep. The record is global, so it has to be
 * emptied before each test.
 */
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/headless/harness.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::vector<MSG> g_received;
std::atomic<bool> g_sentArrived{false};

// Notes each call, then answers 1234 to WM_USER + 50 and leaves the rest to DefWindowProcW. The
// odd answer lets a sender on another thread prove that its result came from here.
LRESULT RecordMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG record;
    record.hwnd = window;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    g_received.push_back(record);
    if (message == WM_USER + 50) {
        // Set only after the record is stored, so whoever sees the flag knows the message has been
        // handled.
        g_sentArrived = true;
    }
    return message == WM_USER + 50 ? 1234 : DefWindowProcW(window, message, wParam, lParam);
}

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_received.clear();
        WNDCLASSW windowClass;
        windowClass.lpfnWndProc = RecordMessage;
        windowClass.lpszClassName = u"TestWindow";
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        m_first = CreateWindowExW(0, u"TestWindow", u"first", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        m_second = CreateWindowExW(0, u"TestWindow", u"second", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_first && m_second);
        // Creating the windows may itself call the procedure; the second clear drops those records
        // so that a test sees only its own.
        g_received.clear();
    }

    // Takes messages until none match and returns their numbers in order of arrival. A null filter
    // takes those of both windows and thread messages too. Nothing is dispatched, so the window
    // procedure does not run for them.
    std::vector<UINT> Drain(HWND filter = nullptr)
    {
        std::vector<UINT> taken;
        MSG message;
        while (PeekMessageW(&message, filter, 0, 0, PM_REMOVE)) {
            taken.push_back(message.message);
        }
        return taken;
    }

    CHeadlessHarness m_harness;
    HWND m_first = nullptr;
    HWND m_second = nullptr;
};

TEST_F(MessageQueueTest, PeekRemovesOnlyTheGivenRangeAndKeepsTheRestInOrder)
{
    PostMessageW(m_first, WM_KEYDOWN, VK_LEFT, 0);
    PostMessageW(m_first, WM_USER + 1, 0, 0);
    PostMessageW(m_first, WM_LBUTTONDOWN, 0, 0);
    PostMessageW(m_first, WM_USER + 2, 0, 0);
    PostMessageW(m_first, WM_KEYUP, VK_LEFT, 0);

    MSG message;
    // The two loops take keys first and then mouse messages, though they were posted interleaved
    // with the user messages; what is left must still be in posting order.
    while (PeekMessageW(&message, m_first, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&message, m_first, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

TEST_F(MessageQueueTest, FilteredGetLeavesOtherWindowsMessagesQueued)
{
    PostMessageW(m_second, WM_USER + 1, 0, 0);
    PostMessageW(m_first, WM_USER + 2, 0, 0);
    PostMessageW(nullptr, WM_USER + 3, 0, 0);  // A thread message: only unfiltered gets take it.

    MSG message;
    // The message for m_second was posted earlier, yet the filter has to pass over it and leave it
    // in place.
    ASSERT_TRUE(GetMessageW(&message, m_first, 0, 0));
    EXPECT_EQ(message.message, WM_USER + 2u);
    EXPECT_EQ(Drain(m_first), std::vector<UINT>{});
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
}

TEST_F(MessageQueueTest, QuitComesAfterPostedMessagesWhateverTheFilter)
{
    // Quit is requested before the post, and the filter on m_second matches neither. Quit still
    // ends the wait with its exit code 7, while the message for m_first stays queued.
    PostQuitMessage(7);
    PostMessageW(m_first, WM_USER + 1, 0, 0);
    MSG message;
    ASSERT_TRUE(GetMessageW(&message, m_second, 0, 0) == FALSE);  // Quit reaches a loop filtered on another window.
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(Drain(), std::vector<UINT>{WM_USER + 1});
}

TEST_F(MessageQueueTest, PostingToADestroyedWindowFailsAndItsQueuedMessagesGo)
{
    PostMessageW(m_first, WM_USER + 1, 0, 0);
    PostMessageW(m_second, WM_USER + 2, 0, 0);
    DestroyWindow(m_first);
    EXPECT_FALSE(PostMessageW(m_first, WM_USER + 3, 0, 0));
    EXPECT_EQ(Drain(), std::vector<UINT>{WM_USER + 2});
}

TEST_F(MessageQueueTest, SendFromAnotherThreadRunsOnTheWindowsThread)
{
    LRESULT answer = 0;
    g_sentArrived = false;
    std::thread sender([&] { answer = SendMessageW(m_first, WM_USER + 50, 1, 2); });
    MSG message;
    // The loop runs the sent message while it waits; a posted message then ends the wait.
    std::thread poster([&] {
        // Posting earlier could end GetMessageW before the sent message had run, and the sender
        // would then wait on a thread that no longer takes messages.
        while (!g_sentArrived) {
            std::this_thread::yield();
        }
        PostMessageW(m_first, WM_USER + 1, 0, 0);
    });
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    // The join comes before answer is read, because the sender's thread writes it.
    sender.join();
    poster.join();
    EXPECT_EQ(answer, 1234);
    ASSERT_FALSE(g_received.empty());
    EXPECT_EQ(g_received.front().message, WM_USER + 50u);
}

TEST_F(MessageQueueTest, PaintComesAfterPostedMessagesOncePerInvalidation)
{
    // Two invalidations must give a single WM_PAINT, and it comes last although it was asked for
    // first.
    InvalidateRect(m_first, nullptr, FALSE);
    InvalidateRect(m_first, nullptr, FALSE);
    PostMessageW(m_first, WM_USER + 1, 0, 0);
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER + 1, WM_PAINT}));
}

}  // namespace

namespace {

// A backend with host events of its own, like SDL's: the loop waits in it, and it records the
// wake-ups it is given.
class CWaitingBackend : public CHeadlessBackend {
public:
    bool WaitsForEvents() const override { return true; }
    void WaitForEvents(int timeoutMs) override
    {
        // The lock is held from setting waiting until wait_for releases it, so a WakeUp cannot
        // slip in between. One that came earlier is kept in m_woken and ends the wait at once.
        std::unique_lock lock(m_mutex);
        waiting = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_woken; });
        m_woken = false;
        waiting = false;
    }
    void WakeUp() override
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
        ++wakeUps;
        m_changed.notify_all();
    }
    // Blocks the calling thread until the loop is inside WaitForEvents, so that its post meets a
    // sleeping loop and not one still on its way there.
    void WaitUntilWaiting()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return waiting; });
    }

    bool waiting = false;
    int wakeUps = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
};

}  // namespace

// With the real clock the loop sleeps in the backend's wait for host events (no polling); a post
// from another thread wakes it.
TEST_F(MessageQueueTest, APostFromAnotherThreadWakesTheWaitForHostEvents)
{
    auto backend = std::make_unique<CWaitingBackend>();
    // Ownership moves into InstallBackend, so this plain pointer is the test's only way to the
    // backend; it is not used after the replacement at the end.
    CWaitingBackend* waiting = backend.get();
    InstallBackend(std::move(backend));
    CPlatformClock::SetMode(EClockMode::Real);
    std::thread poster([&] {
        waiting->WaitUntilWaiting();
        PostMessageW(m_first, WM_USER + 7, 0, 0);
    });
    MSG message;
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    poster.join();
    EXPECT_EQ(message.message, WM_USER + 7u);
    EXPECT_EQ(waiting->wakeUps, 1);
    // Leaves virtual time and a plain headless backend behind, so that a later test does not sleep
    // for real.
    CPlatformClock::SetMode(EClockMode::Virtual);
    InstallBackend(std::make_unique<CHeadlessBackend>());
}
