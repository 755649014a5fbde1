// Runs the real program in its own processes: headless, or without a usable display.
#include "game/settings/options_record.h"
#include "game/settings/settings.h"
#include "platform/errors.h"
#include "platform/instance_channel.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Looks beside the test's own executable, so the folder the test is started from does not matter.
std::string ProgramPath()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Kuvo").string();
}

// One started Kuvo with its stderr in a pipe.
class CKuvoProcess {
public:
    // Starts the program with exactly the given "NAME=value" entries; nothing of the test's own
    // environment is passed on. When the pipe or the start fails m_pid stays or becomes -1, which
    // Started() reports.
    explicit CKuvoProcess(const std::vector<std::string>& environment)
    {
        int pipeFds[2];
        // Close-on-exec keeps both pipe ends out of the started program. The copy made on
        // descriptor 2 does not carry the flag, so its stderr stays open.
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        const std::string program = ProgramPath();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        std::vector<char*> envp;
        for (const std::string& entry : environment) {
            envp.push_back(const_cast<char*>(entry.c_str()));
        }
        envp.push_back(nullptr);
        // posix_spawn returns the error instead of setting errno, and after a failure the pid's
        // content is unspecified, hence the reset to -1.
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        m_errFd = pipeFds[0];
        // Reading must not block, or a silent program would keep WaitForOutput from checking its
        // deadline.
        fcntl(m_errFd, F_SETFL, O_NONBLOCK);
    }

    // Ends a program that is still running, so a test left early by a failed ASSERT leaves no
    // process behind. The m_exited check matters because a pid already waited for may belong to
    // another process by now.
    ~CKuvoProcess()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_errFd >= 0) {
            close(m_errFd);
        }
    }

    bool Started() const { return m_pid > 0; }
    // Call this only after Started() is true and before the exit was collected: kill with pid -1
    // addresses every process the caller may signal.
    void Signal(int number) const { kill(m_pid, number); }

    // The exit code, or -1 when it did not exit in time.
    int WaitForExit(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // WNOHANG makes this a poll, so the deadline is kept. A successful call also reaps the
            // process, which the destructor has to know.
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                // Death by signal is reported as shells do it, for example 128 + 15 = 143 for
                // SIGTERM, so it cannot pass for a clean exit with 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

    // Waits for the text to appear after `from` bytes of output.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit, std::size_t from = 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            char buffer[256];
            const ssize_t count = read(m_errFd, buffer, sizeof buffer);
            if (count > 0) {
                m_output.append(buffer, static_cast<std::size_t>(count));
            }
            // The search covers everything collected since `from`, not just the latest piece, so a
            // text split over two reads is still found.
            if (m_output.size() >= from && m_output.find(text, from) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Holds only what WaitForOutput has read so far; it does not read the pipe itself.
    const std::string& Output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_errFd = -1;
    bool m_exited = false;
    std::string m_output;
};

// Gives each test its own temporary folder for runtime files, device root and home, so its
// instance lock and settings are shared only with the programs that test starts.
class KuvoInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/kuvo-instance-XXXXXX";
        m_dir = mkdtemp(pattern);
        std::filesystem::create_directory(m_dir + "/run");
        // Mode 0700, as the XDG rules ask of a runtime folder; one display case below uses it as
        // such.
        std::filesystem::permissions(m_dir + "/run", std::filesystem::perms::owner_all);
        m_environment = {"KUVO_HEADLESS=1", "KUVO_RUNTIME_DIR=" + m_dir + "/run", "KUVO_DEVICE_ROOT=" + m_dir + "/device",
                         "HOME=" + m_dir, "PATH=/usr/bin:/bin"};
    }

    void TearDown() override
    {
        // With an error code remove_all reports a failed cleanup without throwing. The processes
        // are locals of the test body and are gone by now.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // Waits until the first instance listens on its channel.
    bool WaitUntilServing(const CInstanceChannel& channel)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            // The lock alone is not enough, since a request also needs the socket to exist.
            if (channel.IsHeld() && std::filesystem::exists(channel.SocketPath())) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    void ExpectClosedWithSettingsSaved(int signal);

    std::string m_dir;
    std::vector<std::string> m_environment;
};

TEST_F(KuvoInstanceTest, ASecondStartHandsTheFocusToTheFirstAndTheFirstClosesOnRequest)
{
    CKuvoProcess first(m_environment);
    ASSERT_TRUE(first.Started());
    const CInstanceChannel channel(u"Kuvo_Velnor.", m_dir + "/run");
    ASSERT_TRUE(WaitUntilServing(channel)) << first.Output();
    // Starting up shows the window and raises it once; both happen before the channel serves.
    ASSERT_TRUE(first.WaitForOutput("kuvo: window raised", 10s)) << first.Output();
    // Marks the end of the startup output. Without it the first "window raised" would satisfy the
    // wait after the second start.
    const std::size_t started = first.Output().size();

    CKuvoProcess second(m_environment);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitForExit(10s), 0) << second.Output();
    EXPECT_TRUE(first.WaitForOutput("kuvo: window raised", 10s, started)) << first.Output();

    ASSERT_TRUE(channel.Send(EInstanceRequest::Close));
    EXPECT_EQ(first.WaitForExit(10s), 0) << first.Output();
    EXPECT_FALSE(channel.IsHeld());
}

// Started without a usable display (and without KUVO_HEADLESS), the game says so and ends at once
// with a non-zero status instead of running unseen with the single-instance lock, so the next
// start (headless here) is not taken for a second one.
TEST_F(KuvoInstanceTest, WithoutAUsableDisplayTheGameSaysSoAndEndsLeavingTheLockFree)
{
    const struct {
        const char* name;
        std::vector<std::string> display;
    } cases[] = {
        {"no display named", {}},
        {"an X display with no server", {"DISPLAY=/nonexistent/socket:0"}},
        {"a Wayland display with no compositor", {"WAYLAND_DISPLAY=kuvo-nonexistent-wayland", "XDG_RUNTIME_DIR=" + m_dir + "/run"}},
    };
    std::vector<std::string> headless = m_environment;
    std::vector<std::string> desktop;
    for (const std::string& entry : m_environment)
        if (entry.rfind("KUVO_HEADLESS=", 0) != 0) desktop.push_back(entry);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> environment = desktop;
        environment.insert(environment.end(), row.display.begin(), row.display.end());
        CKuvoProcess unseen(environment);
        ASSERT_TRUE(unseen.Started());
        const int status = unseen.WaitForExit(10s);
        EXPECT_NE(status, 0);
        // -1 is also non-zero, so a program that hangs needs its own check. A crash would pass
        // both, which is why the message is looked for as well.
        EXPECT_NE(status, -1) << "still running";
        EXPECT_TRUE(unseen.WaitForOutput("kuvo: no usable display", 1s)) << unseen.Output();

        CKuvoProcess next(headless);
        ASSERT_TRUE(next.Started());
        const CInstanceChannel channel(u"Kuvo_Velnor.", m_dir + "/run");
        ASSERT_TRUE(WaitUntilServing(channel)) << next.Output();
        // The program has to be gone before the next row, which uses the same runtime folder and
        // lock.
        ASSERT_TRUE(channel.Send(EInstanceRequest::Close));
        EXPECT_EQ(next.WaitForExit(10s), 0) << next.Output();
    }
}

// A close request through the channel, SIGTERM and SIGINT all end the game through its own exit.
TEST_F(KuvoInstanceTest, CloseRequestsAndSignalsRunTheGamesExitSoTheSettingsAreSaved)
{
    struct Case {
        const char* name;
        int signal;  // 0: the channel's close request.
    };
    for (const Case& c : {Case{"close request", 0}, Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}}) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case saved, so an old record cannot satisfy the check.
        std::filesystem::remove_all(m_dir + "/device");
        ExpectClosedWithSettingsSaved(c.signal);
    }
}

void KuvoInstanceTest::ExpectClosedWithSettingsSaved(int signal)
{
    CKuvoProcess game(m_environment);
    ASSERT_TRUE(game.Started());
    const CInstanceChannel channel(u"Kuvo_Velnor.", m_dir + "/run");
    ASSERT_TRUE(WaitUntilServing(channel)) << game.Output();
    if (signal == 0) {
        ASSERT_TRUE(channel.Send(EInstanceRequest::Close));
    } else {
        game.Signal(signal);
    }
    // A signal left to its default action would give 143 for SIGTERM or 130 for SIGINT, so 0 shows
    // that the program handled it.
    ASSERT_EQ(game.WaitForExit(10s), 0) << game.Output();

    // The game's own exit wrote the settings record and the avatar storage file.
    const char* previous = std::getenv("KUVO_DEVICE_ROOT");
    // Copied because the setenv below may invalidate the pointer getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("KUVO_DEVICE_ROOT", (m_dir + "/device").c_str(), 1);
    HKEY key = nullptr;
    DWORD size = 0;
    DWORD type = 0;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameRegistryKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    // With no data buffer the call only reports the type and size of the value.
    EXPECT_EQ(RegQueryValueExW(key, kOptionsValue, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    if (previous != nullptr) {
        setenv("KUVO_DEVICE_ROOT", saved.c_str(), 1);
    } else {
        // A variable that was not set is removed again rather than left as an empty one.
        unsetenv("KUVO_DEVICE_ROOT");
    }
    EXPECT_EQ(size, kOptionsRecordSize);
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/device/My Documents/Kuvoavatar.storage"));
}

}  // namespace
