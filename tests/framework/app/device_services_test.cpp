/*
 * Covers three services: the serial number read through a telephony line, the memory status words
 * and the application's message loop. The serial number tests supply the value in an environment
 * variable, can make a chosen telephony step fail, and count the lines and line applications still
 * open afterwards. The loop test runs on virtual time and ends itself with a timer.
 */
#include "platform/telephony.h"
#include "platform/clock.h"
#include "platform/timers.h"
#include "tests/framework/support/test_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class SerialNumberTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("KUVO_SERIAL_NUMBER", "KV-0042", 1); }
    void TearDown() override
    {
        unsetenv("KUVO_SERIAL_NUMBER");
        // The faults are global, so one left set would make later serial number reads fail.
        SetTelephonyFaults(STelephonyFaults{});
    }
    CAppFixture m_fixture;
};

TEST_F(SerialNumberTest, ReadsTheSettingThroughTheLineAndClosesIt)
{
    WCHAR buffer[64];
    buffer[0] = u'x';
    EXPECT_EQ(GetDeviceSerialNumber(buffer), 1);
    EXPECT_EQ(std::u16string(buffer), u"KV-0042");
    EXPECT_EQ(OpenLines(), 0);
    EXPECT_EQ(OpenLineApplications(), 0);
}

TEST_F(SerialNumberTest, AFailedStepAnswersEmptyAndClosesOnlyWhatItOpened)
{
    const struct {
        const char* name;
        STelephonyFaults faults;
    } rows[] = {
        {"initialize", {.initialize = true}},
        {"negotiate", {.negotiate = true}},
        {"open", {.open = true}},
        {"general information", {.generalInfo = true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetTelephonyFaults(row.faults);
        // Stale text in the buffer proves that the call itself writes the empty answer.
        WCHAR buffer[64] = {u'x', u'y', u'z'};
        EXPECT_EQ(GetDeviceSerialNumber(buffer), 0);
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(OpenLines(), 0);
        EXPECT_EQ(OpenLineApplications(), 0);
    }
}

TEST_F(SerialNumberTest, ALongSerialNumberIsCutInsideTheCallersBuffer)
{
    setenv("KUVO_SERIAL_NUMBER", std::string(100, '7').c_str(), 1);
    // A WCHAR takes 2 bytes, so 128 bytes are 64 elements: at most 63 characters and a terminator
    // at index 63. Index 64 is the first that must keep its '#'.
    WCHAR buffer[80];
    for (WCHAR& character : buffer) {
        character = u'#';
    }
    GetDeviceSerialNumber(buffer);
    const std::u16string text(buffer);
    EXPECT_LE(text.size(), 63u);  // 128 bytes with the terminator.
    EXPECT_EQ(buffer[64], u'#');  // Nothing written past 128 bytes.
}

TEST(MemoryStatus, SevenWordsInThePlatformsOrder)
{
    DWORD status[7] = {};
    GetMemoryStatus(status);
    EXPECT_GT(status[1], 0u);
    EXPECT_LE(status[2], status[1]);
    EXPECT_LE(status[0], 100u);
}

struct IdleCountingApp : CTestApp {
    int OnIdle(int idleCount) override
    {
        ++idleCalls;
        return 0;
    }
    int idleCalls = 0;
};

TEST(MessageLoop, RunsUntilQuitAndIdlesOncePerBatch)
{
    CHeadlessHarness harness;
    CTempDeviceRoot root;
    IdleCountingApp app;
    // Both messages are queued before Run, so they form one batch and lead to one OnIdle call, not
    // two.
    PostMessageW(nullptr, WM_USER + 1, 0, 0);
    PostMessageW(nullptr, WM_USER + 2, 0, 0);
    // The loop idles once after the batch, then blocks until the timer (virtual time) ends it.
    SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(3); });
    const DWORD start = GetTickCount();
    EXPECT_EQ(app.Run(), 3);
    EXPECT_EQ(app.idleCalls, 1);
    EXPECT_GE(GetTickCount() - start, 100u);
}

}  // namespace
