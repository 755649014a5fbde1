/*
 * Checks window timers against a virtual clock. The fixture tests arm timers on a window created
 * afresh in SetUp, move time through the harness or the clock itself, then inspect g_ticks. Ticks
 * reach that shared list either as WM_TIMER through the window procedure or through a callback
 * given to SetTimer, so SetUp empties it before each test. Expected times are counted from
 * m_start, read once the window exists.
 */
#include "platform/clock.h"
#include "platform/headless/harness.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Tick {
    UINT_PTR id;
    std::uint64_t atMs;
    bool viaCallback;
};
std::vector<Tick> g_ticks;

LRESULT TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        g_ticks.push_back({wParam, CPlatformClock::NowMs(), false});
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TimerCallback(HWND, UINT, UINT_PTR id, DWORD) { g_ticks.push_back({id, CPlatformClock::NowMs(), true}); }

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ticks.clear();
        WNDCLASSW windowClass;
        windowClass.lpfnWndProc = TimerWindowProc;
        windowClass.lpszClassName = u"TimerWindow";
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, u"TimerWindow", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        m_start = m_harness.NowMs();
    }

    CHeadlessHarness m_harness;
    HWND m_window = nullptr;
    std::uint64_t m_start = 0;
};

TEST_F(TimerTest, ThreeMillisecondPeriodTicksOnTime)
{
    SetTimer(m_window, 1, 3, nullptr);
    m_harness.AdvanceTime(10);
    // Ticks fall at 3, 6 and 9 ms; the next, at 12, lies beyond the 10 ms advance.
    ASSERT_EQ(g_ticks.size(), 3u);
    for (std::size_t i = 0; i < g_ticks.size(); ++i) {
        EXPECT_EQ(g_ticks[i].atMs - m_start, 3 * (i + 1));
        EXPECT_FALSE(g_ticks[i].viaCallback);
    }
}

TEST_F(TimerTest, RearmingKeepsOneTimerWithTheNewPeriodAndProcedure)
{
    SetTimer(m_window, 5, 100, nullptr);
    m_harness.AdvanceTime(50);
    // Setting id 5 again at 50 ms counts the new period from that moment: ticks at 70 and 90, with
    // the advance ending at 95.
    SetTimer(m_window, 5, 20, TimerCallback);
    m_harness.AdvanceTime(45);
    ASSERT_EQ(g_ticks.size(), 2u);
    EXPECT_EQ(g_ticks[0].atMs - m_start, 70u);
    EXPECT_EQ(g_ticks[1].atMs - m_start, 90u);
    EXPECT_TRUE(g_ticks[0].viaCallback);
}

TEST_F(TimerTest, ABusyProgramGetsOneTickNotABacklog)
{
    SetTimer(m_window, 1, 10, nullptr);
    CPlatformClock::AdvanceBy(95);  // Busy, not pumping, for nine and a half periods.
    m_harness.RunUntilIdle();
    EXPECT_EQ(g_ticks.size(), 1u);
}

TEST_F(TimerTest, KillAnswersWhetherATimerWasArmed)
{
    EXPECT_FALSE(KillTimer(m_window, 9));
    SetTimer(m_window, 9, 10, nullptr);
    EXPECT_TRUE(KillTimer(m_window, 9));
    // Long enough for five periods, so a timer that survived the kill would show up in g_ticks.
    m_harness.AdvanceTime(50);
    EXPECT_TRUE(g_ticks.empty());
}

TEST_F(TimerTest, AnIdleLoopJumpsTheVirtualClockToTheNextTimer)
{
    SetTimer(m_window, 4, 250, nullptr);
    MSG message;
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_EQ(m_harness.NowMs() - m_start, 250u);
}

TEST_F(TimerTest, DestroyingTheWindowKillsItsTimers)
{
    SetTimer(m_window, 1, 10, nullptr);
    DestroyWindow(m_window);
    EXPECT_FALSE(KillTimer(m_window, 1));
}

TEST(VirtualClock, SleepAdvancesAndBusyPollingMovesOn)
{
    CHeadlessHarness harness;
    const DWORD start = GetTickCount();
    Sleep(40);
    EXPECT_EQ(GetTickCount() - start, 40u);
    DWORD now = GetTickCount();
    // Nothing sleeps here, so reading the clock must itself move it on; the cap of 10000 ends the
    // loop if it does not.
    for (int i = 0; i < 10000 && now - start < 45; ++i) {
        now = GetTickCount();
    }
    EXPECT_GE(now - start, 45u);
}

}  // namespace
