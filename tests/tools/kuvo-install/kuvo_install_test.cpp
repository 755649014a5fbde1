#include "tests/platform/support/device_root_env.h"
#include "tests/platform/support/fake_instance.h"
#include "tests/platform/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr char16_t kGameClass[] = u"Kuvo_Velnor.";

std::string BinaryFolder()
{
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string self(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return self.substr(0, self.rfind('/'));
}

std::string ReadHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the installer with the test's device root and runtime folder, headless, answering OK to
// any box; answers its exit status.
class KuvoInstallTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("KUVO_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
        setenv("KUVO_HEADLESS", "1", 1);
        setenv("KUVO_MESSAGEBOX_ANSWER", "1", 1);
        setenv("KUVO_SETUP_CLOSE_TIMEOUT_MS", "300", 1);
        std::filesystem::create_directories(m_device.Root() + "/Temp");
        std::ofstream(m_device.Root() + "/Temp/Kuvo_44.cab", std::ios::binary) << "build 44";
    }
    void TearDown() override
    {
        for (const char* name : {"KUVO_RUNTIME_DIR", "KUVO_HEADLESS", "KUVO_MESSAGEBOX_ANSWER", "KUVO_SETUP_CLOSE_TIMEOUT_MS"})
            unsetenv(name);
    }

    int Run(std::vector<std::string> arguments)
    {
        const std::string program = BinaryFolder() + "/kuvo-install";
        arguments.insert(arguments.begin(), "kuvo-install");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = -1;
        if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Installed(const std::string& name) const { return ReadHost(m_device.Root() + "/Program Files/Kuvo/" + name); }

    CTempDir m_runtime;
    CDeviceRootEnv m_device;
};

}  // namespace

TEST_F(KuvoInstallTest, InstallsUpdatesAndRemovesAroundTheHooks)
{
    EXPECT_EQ(Run({"\\Temp\\Kuvo_44.cab"}), 0);
    EXPECT_EQ(Installed("Kuvo_44.cab"), "build 44");
    EXPECT_EQ(Installed("installed"), "Kuvo_44.cab");

    {
        // An update over the installed copy while the game runs and will not close: cancelled.
        CFakeInstance game(kGameClass, EFakeInstance::Refuses);
        ASSERT_TRUE(game.Started());
        std::ofstream(m_device.Root() + "/Temp/Kuvo_45.cab", std::ios::binary) << "build 45";
        EXPECT_EQ(Run({"\\Temp\\Kuvo_45.cab"}), 1);
        EXPECT_EQ(Installed("installed"), "Kuvo_44.cab");
        EXPECT_EQ(Run({"--uninstall"}), 1);
        EXPECT_EQ(Installed("Kuvo_44.cab"), "build 44");
    }
    {
        // The same update while the game runs and closes when asked: it goes through.
        CFakeInstance game(kGameClass, EFakeInstance::Closes);
        ASSERT_TRUE(game.Started());
        setenv("KUVO_SETUP_CLOSE_TIMEOUT_MS", "20000", 1);  // It ends at once; a slow machine must not matter.
        EXPECT_EQ(Run({"\\Temp\\Kuvo_45.cab"}), 0);
        EXPECT_EQ(game.Wait(), 0);
        EXPECT_EQ(Installed("installed"), "Kuvo_45.cab");
    }
    EXPECT_EQ(Run({"--uninstall"}), 0);
    EXPECT_EQ(access((m_device.Root() + "/Program Files/Kuvo").c_str(), F_OK), -1);
}

TEST_F(KuvoInstallTest, RefusesWrongUse)
{
    struct Case { const char* name; std::vector<std::string> arguments; };
    const Case cases[] = {
        {"no package", {}},
        {"missing package", {"\\Temp\\none.cab"}},
        {"package outside the device", {"\\..\\etc\\passwd"}},
        {"two arguments", {"\\Temp\\Kuvo_44.cab", "extra"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Run(row.arguments), 2);
    }
    EXPECT_EQ(access((m_device.Root() + "/Program Files/Kuvo").c_str(), F_OK), -1) << "nothing installed";
}
