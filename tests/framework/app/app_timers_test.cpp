/*
 * Checks the application's timers, both those with a callback and those delivered to widgets as
 * messages, on a clock the test moves with AdvanceTime. Callback ticks collect in the global
 * g_appTicks, which SetUp empties, while widget ticks are read from the message list a recording
 * widget fills. A typical test arms timers, advances the time and compares the ticks; others look
 * at return values or at the timers still registered.
 */
#include "framework/app/framework_messages.h"
#include "platform/timers.h"
#include "tests/framework/support/test_app.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct AppTick {
    char callback;
    UINT id;
};
std::vector<AppTick> g_appTicks;

// The signature has no parameter for the test's own data, so the ticks go to a global.
void CallbackA(CKtApp*, UINT id, DWORD) { g_appTicks.push_back({'A', id}); }
void CallbackB(CKtApp*, UINT id, DWORD) { g_appTicks.push_back({'B', id}); }

class AppTimerTest : public ::testing::Test {
protected:
    void SetUp() override { g_appTicks.clear(); }

    // Ticks seen by a recording widget, as (widget id, local timer id).
    static std::vector<std::pair<int, WPARAM>> TimerTicks(const std::vector<CSeenMessage>& seen)
    {
        std::vector<std::pair<int, WPARAM>> ticks;
        for (const CSeenMessage& message : seen) {
            if (message.message == KTM_TIMER) {
                ticks.emplace_back(message.id, message.wParam);
            }
        }
        return ticks;
    }

    // Must stay above m_app, whose initialiser calls App() on it: members are built in declaration
    // order.
    CAppFixture m_fixture;
    CKtApp& m_app = m_fixture.App();
};

TEST_F(AppTimerTest, RearmingKeepsTheFirstCallbackAndTakesTheNewPeriod)
{
    ASSERT_TRUE(m_app.SetTimer(1, 100, CallbackA));
    ASSERT_TRUE(m_app.SetTimer(1, 3, CallbackB));
    // In 10 ms a period of 3 ticks at 3, 6 and 9, so three ticks prove the new period; the old one
    // of 100 would give none.
    m_fixture.Harness().AdvanceTime(10);
    ASSERT_EQ(g_appTicks.size(), 3u);
    for (const AppTick& tick : g_appTicks) {
        EXPECT_EQ(tick.callback, 'A');
        EXPECT_EQ(tick.id, 1u);
    }
}

TEST_F(AppTimerTest, KillingAnUnknownIdAnswersFalse)
{
    EXPECT_FALSE(m_app.KillTimer(28));
    std::vector<CSeenMessage> seen;
    CRecordingControl widget(4, MakeRect(0, 0, 10, 10), nullptr, &seen);
    EXPECT_FALSE(m_app.KillWidgetTimer(&widget, 1));
    // The clock is not moved here, so this timer never ticks; it only has to exist for the first
    // kill to succeed and the second to fail.
    ASSERT_TRUE(m_app.SetTimer(28, 180000, CallbackA));
    EXPECT_TRUE(m_app.KillTimer(28));
    EXPECT_FALSE(m_app.KillTimer(28));
}

TEST_F(AppTimerTest, WidgetTimersArriveAsTimerMessagesWithTheLocalId)
{
    std::vector<CSeenMessage> seen;
    CRecordingControl widget(0x8004, MakeRect(0, 0, 10, 10), nullptr, &seen);
    ASSERT_TRUE(SetWidgetTimer(&widget, 1, 250));
    EXPECT_EQ(CKtApp::WidgetTimerId(&widget, 1), 0x80040001u);  // Bit 15 of the widget id is dropped.
    m_fixture.Harness().AdvanceTime(500);
    EXPECT_EQ(TimerTicks(seen), (std::vector<std::pair<int, WPARAM>>{{0x8004, 1}, {0x8004, 1}}));
}

TEST_F(AppTimerTest, AStaleTickIsNotDeliveredAndKillsItsPlatformTimer)
{
    std::vector<CSeenMessage> seen;
    CRecordingControl widget(4, MakeRect(0, 0, 10, 10), nullptr, &seen);
    const UINT id = CKtApp::WidgetTimerId(&widget, 1);
    // A platform timer whose entry is gone, as when a kill and a tick cross.
    ASSERT_NE(::SetTimer(m_fixture.Window(), id, 10, &CKtApp::TimerProc), 0u);
    ASSERT_NE(::SetTimer(m_fixture.Window(), 5, 10, &CKtApp::TimerProc), 0u);
    m_fixture.Harness().AdvanceTime(10);
    EXPECT_TRUE(TimerTicks(seen).empty());
    // A false answer shows that TimerProc already removed the platform timer when it ticked;
    // otherwise it would go on firing with no entry behind it.
    EXPECT_FALSE(::KillTimer(m_fixture.Window(), id));
    EXPECT_FALSE(::KillTimer(m_fixture.Window(), 5));
}

TEST_F(AppTimerTest, TwoWidgetsWithOneIdShareOneTimerOwnedByTheFirst)
{
    std::vector<CSeenMessage> firstSeen, secondSeen;
    CRecordingControl first(7, MakeRect(0, 0, 10, 10), nullptr, &firstSeen);
    CRecordingControl second(7, MakeRect(0, 0, 10, 10), nullptr, &secondSeen);
    // Both widgets have id 7 and use local id 1, so both calls lead to the same platform id; the
    // second finds the existing entry and leaves its owner alone.
    ASSERT_TRUE(SetWidgetTimer(&first, 1, 100));
    ASSERT_TRUE(SetWidgetTimer(&second, 1, 100));
    EXPECT_EQ(m_app.WidgetTimers().size(), 1u);
    m_fixture.Harness().AdvanceTime(100);
    EXPECT_EQ(TimerTicks(firstSeen).size(), 1u);
    EXPECT_TRUE(TimerTicks(secondSeen).empty());
    // Killing through the second kills the shared timer.
    EXPECT_TRUE(KillWidgetTimer(&second, 1));
    m_fixture.Harness().AdvanceTime(300);
    EXPECT_EQ(TimerTicks(firstSeen).size(), 1u);
}

TEST_F(AppTimerTest, ADeletedWidgetTakesItsTimersWithIt)
{
    std::vector<CSeenMessage> seen;
    auto* widget = new CRecordingControl(9, MakeRect(0, 0, 10, 10), nullptr, &seen);
    ASSERT_TRUE(SetWidgetTimer(widget, 1, 50));
    ASSERT_TRUE(SetWidgetTimer(widget, 2, 70));
    // Taken before the delete, since it is worked out from the live widget.
    const UINT id = CKtApp::WidgetTimerId(widget, 1);
    delete widget;
    EXPECT_TRUE(m_app.WidgetTimers().empty());
    EXPECT_FALSE(::KillTimer(m_fixture.Window(), id));
    m_fixture.Harness().AdvanceTime(200);  // Nothing may reach the deleted widget.
    EXPECT_TRUE(TimerTicks(seen).empty());
}

}  // namespace
