// The sleeps of a shot's replay and pauses (SleepUnlessClosing) on a desktop: they sleep in the
// host's wait until their time is up or something arrives, and read the host's events only then,
// rather than reading them every few milliseconds; a close request ends them however it comes.
#include "framework/app/app_globals.h"
#include "platform/clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/messages.h"
#include "tests/framework/support/test_app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A desktop whose connection brings nothing, or the window's close button on a given wait: as
// the SDL backend does, its wait turns what arrives into posted messages.
class CQuietDesktop : public CHeadlessBackend {
public:
    explicit CQuietDesktop(HWND window) : m_window(window) {}

    bool WaitsForEvents() const override { return true; }
    void PumpEvents() override { ++pumps; }
    void WaitForEvents(int timeoutMs) override
    {
        std::unique_lock lock(m_mutex);
        ++waits;
        if (waits == closeButtonOnWait) {
            lock.unlock();
            PostMessageW(m_window, WM_CLOSE, 0, 0);
            return;
        }
        m_woken.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_wake; });
        m_wake = false;
    }
    void WakeUp() override
    {
        std::lock_guard lock(m_mutex);
        m_wake = true;
        m_woken.notify_all();
    }

    int pumps = 0;
    int waits = 0;
    int closeButtonOnWait = 0;

private:
    const HWND m_window;
    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_wake = false;
};

class CloseAwareSleep : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto desktop = std::make_unique<CQuietDesktop>(m_fixture.Window());
        m_desktop = desktop.get();
        InstallBackend(std::move(desktop));
        CPlatformClock::SetMode(EClockMode::Real);
    }
    void TearDown() override
    {
        CPlatformClock::SetMode(EClockMode::Virtual);
        InstallBackend(std::make_unique<CHeadlessBackend>());
    }

    CAppFixture m_fixture;
    CQuietDesktop* m_desktop = nullptr;
};

// A replay frame's sleep with nothing arriving is one wait on the desktop, which reads nothing;
// a frame already late still looks at the desktop once, without waiting.
TEST_F(CloseAwareSleep, ASleepWithNothingArrivingWaitsOnceAndReadsNothing)
{
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(SleepUnlessClosing(60));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 59ms);
    EXPECT_EQ(m_desktop->pumps, 0);
    EXPECT_EQ(m_desktop->waits, 1);

    EXPECT_TRUE(SleepUnlessClosing(0));
    EXPECT_EQ(m_desktop->pumps, 0);
    EXPECT_EQ(m_desktop->waits, 2);
}

// A close request ends a long sleep at once, whether another thread posts it (the instance
// channel, a signal) or the desktop's events bring it (the window's close button).
TEST_F(CloseAwareSleep, ACloseRequestEndsTheSleepHoweverItComes)
{
    const auto started = std::chrono::steady_clock::now();
    std::thread channel([&] {
        std::this_thread::sleep_for(50ms);
        PostMessageW(m_fixture.Window(), WM_CLOSE, 0, 0);
    });
    EXPECT_FALSE(SleepUnlessClosing(60'000));
    channel.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    MSG close;
    ASSERT_TRUE(PeekMessageW(&close, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE));

    m_desktop->waits = 0;
    m_desktop->closeButtonOnWait = 1;
    EXPECT_FALSE(SleepUnlessClosing(60'000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

// What else arrives meanwhile (a network package) wakes the sleep, which sleeps on to its time.
TEST_F(CloseAwareSleep, OtherMessagesDoNotEndTheSleep)
{
    const auto started = std::chrono::steady_clock::now();
    std::thread network([&] {
        std::this_thread::sleep_for(20ms);
        PostMessageW(m_fixture.Window(), WM_USER + 1, 0, 0);
    });
    EXPECT_TRUE(SleepUnlessClosing(100));
    network.join();
    EXPECT_GE(std::chrono::steady_clock::now() - started, 99ms);
    EXPECT_EQ(m_desktop->pumps, 0);
}

}  // namespace
