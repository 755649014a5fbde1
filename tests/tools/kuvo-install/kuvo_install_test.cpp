#include "tests/platform/support/device_root_env.h"
#include "tests/platform/support/fake_instance.h"
#include "tests/platform/support/temp_dir.h"
#include "tests/platform/support/update_test_key.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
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

// The text signed into an update package with the test key.
std::string Package(const std::string& text, const UpdateSigningKey& key = TestUpdateSigningKey())
{
    const std::vector<std::uint8_t> package = MakeUpdatePackage({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, key);
    return std::string(package.begin(), package.end());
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
        setenv("KUVO_UPDATE_KEY", TestUpdatePublicKeyHex().c_str(), 1);
        std::filesystem::create_directories(m_device.Root() + "/Temp");
        WritePackage("Kuvo_44.cab", Package("build 44"));
    }
    void TearDown() override
    {
        for (const char* name : {"KUVO_RUNTIME_DIR", "KUVO_HEADLESS", "KUVO_MESSAGEBOX_ANSWER", "KUVO_SETUP_CLOSE_TIMEOUT_MS", "KUVO_UPDATE_KEY"})
            unsetenv(name);
    }
    void WritePackage(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_device.Root() + "/Temp/" + name, std::ios::binary) << bytes;
    }

    // The installer's exit status; -1 when it did not end by itself within 30 s (longer than any
    // close time-out the tests give the setup hooks), and it is killed.
    int Run(std::vector<std::string> arguments)
    {
        const std::string program = BinaryFolder() + "/kuvo-install";
        arguments.insert(arguments.begin(), "kuvo-install");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = -1;
        if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
                ADD_FAILURE() << "kuvo-install did not end within 30 s";
                return -1;
            }
            usleep(1000);
        }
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
        WritePackage("Kuvo_45.cab", Package("build 45"));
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
        // The installer went on only once the game had let its instance go, so it ends at once.
        EXPECT_EQ(game.Wait(), 0) << "the game was not asked to close";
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

TEST_F(KuvoInstallTest, RefusesAPackageWithoutTheTrustedSignature)
{
    UpdateSigningKey otherKey {};
    UpdatePublicKey otherPublic {};
    crypto_sign_keypair(otherPublic.data(), otherKey.data());
    std::string broken = Package("build 44");
    broken.back() ^= 1;  // The installation file changed after signing.
    std::string badSignature = Package("build 44");
    badSignature[20] ^= 1;
    struct Case {
        const char* name;
        std::string bytes;
        const char* trustedKey;  // Null: the built-in release key.
    };
    const std::string testKey = TestUpdatePublicKeyHex();
    const Case cases[] = {
        {"no signature at all", "build 44", testKey.c_str()},
        {"a header but no file", Package("").substr(0, kUpdatePackageHeaderBytes - 1), testKey.c_str()},
        {"the file changed", broken, testKey.c_str()},
        {"the signature changed", badSignature, testKey.c_str()},
        {"signed by another key", Package("build 44", otherKey), testKey.c_str()},
        {"the test key is not trusted by default", Package("build 44"), nullptr},
        {"a trusted key setting that is no key", Package("build 44"), "5b75"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.trustedKey != nullptr)
            setenv("KUVO_UPDATE_KEY", row.trustedKey, 1);
        else
            unsetenv("KUVO_UPDATE_KEY");
        WritePackage("Kuvo_46.cab", row.bytes);
        EXPECT_EQ(Run({"\\Temp\\Kuvo_46.cab"}), 3);
        EXPECT_FALSE(std::filesystem::exists(m_device.Root() + "/Program Files")) << "nothing installed";
    }
}
