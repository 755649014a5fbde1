/*
 * Runs the program's start and end on a headless display: Start opens the window and leads to
 * OnInit, a close message destroys the window and quits the loop, and after Finish the exit has
 * been counted and the instance channel is free. CRecordingApp keeps what OnInit saw for the
 * checks that follow. The fixture gives each test a runtime directory of its own.
 */
#include "framework/app/entry.h"
#include "platform/instance_channel.h"
#include "platform/window.h"
#include "tests/framework/support/test_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class CRecordingApp : public CTestApp {
public:
    int OnInit(GXDisplayProperties* display) override
    {
        m_display = *display;
        m_initWindow = GetWindow();
        return 1;
    }
    int OnExit() override
    {
        ++m_exits;
        return 0;
    }

    GXDisplayProperties m_display;
    HWND m_initWindow = nullptr;
    int m_exits = 0;
};

class StartupTest : public ::testing::Test {
protected:
    StartupTest()
    {
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array,
        // not a pointer to a literal.
        char pattern[] = "/tmp/kuvo-startup-XXXXXX";
        m_runtime = mkdtemp(pattern);
        setenv("KUVO_RUNTIME_DIR", m_runtime.c_str(), 1);
    }
    ~StartupTest() override
    {
        unsetenv("KUVO_RUNTIME_DIR");
        std::error_code ignored;
        // With an error_code, a failed removal is reported there instead of thrown out of the
        // destructor.
        std::filesystem::remove_all(m_runtime, ignored);
    }

    CHeadlessHarness m_harness;
    CTempDeviceRoot m_root;
    std::string m_runtime;
};

TEST_F(StartupTest, StartsRunsAndEndsLikeTheProgram)
{
    CRecordingApp app;
    CKtStartup startup;
    // Start is not handed the application but finds the one already constructed, so app must come
    // first.
    ASSERT_EQ(startup.Start(nullptr, nullptr), EStartResult::Started);
    HWND window = app.GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(app.m_initWindow, window);
    // OnInit gets the logical screen in the display's physical orientation.
    EXPECT_EQ(app.m_display.cxWidth, 240u);
    EXPECT_EQ(app.m_display.cyHeight, 320u);
    EXPECT_EQ(GetFocus(), window);
    const CInstanceChannel channel(u"TestApplication");
    EXPECT_TRUE(channel.IsHeld());

    // A second start in the same session finds the window and brings it to the front.
    const int raisedBefore = m_harness.Backend().RaiseCount();
    CKtStartup second;
    EXPECT_EQ(second.Start(nullptr, nullptr), EStartResult::AlreadyRunning);
    EXPECT_GT(m_harness.Backend().RaiseCount(), raisedBefore);

    PostMessageW(window, WM_CLOSE, 0, 0);
    m_harness.RunUntilIdle();
    EXPECT_TRUE(m_harness.QuitReceived());
    EXPECT_FALSE(IsWindow(window));
    startup.Finish();
    EXPECT_EQ(app.m_exits, 1);
    EXPECT_FALSE(channel.IsHeld());
}

TEST_F(StartupTest, WithoutAnApplicationNothingStarts)
{
    CKtStartup startup;
    EXPECT_EQ(startup.Start(nullptr, nullptr), EStartResult::Failed);
}

}  // namespace
