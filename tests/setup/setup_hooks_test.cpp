/*
 * Calls the setup hooks and checks their answer (0 to go on, 1 to cancel), the warning shown and
 * what became of the running game. The fixture points the hooks at a private runtime folder and
 * records message boxes, so a hook finds only a game the test started there. The first tests use a
 * fake instance that closes, refuses or hangs; the later ones spawn the real program and wait
 * until it answers before calling a hook. One test in between loads the library and looks the
 * hooks up by name.
 */
#include "setup/setup_hooks.h"

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/instance_channel.h"
#include "platform/message_box.h"
#include "setup/running_game.h"
#include "tests/platform/support/device_root_env.h"
#include "tests/platform/support/fake_instance.h"
#include "tests/platform/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Install_Init warns with the first text and Uninstall_Init with the second, so a mix-up between
// the two hooks fails the comparison.
constexpr char16_t kPreviousVersionText[] = u"The previous version is running. Please close it and try again";
constexpr char16_t kExitText[] = u"Please exit Kuvo and try again";

// Cuts the file name off the path of the running test, so "/build/bin/tests" gives "/build/bin".
// readlink writes no terminating zero, hence the string is built from the returned length; a
// failed call gives an empty folder.
std::string BinaryFolder()
{
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return self.substr(0, self.rfind('/'));
}

// Every test gets its own runtime folder (where the instance lock lives) and device root, a short
// close time-out, and a headless backend that records message boxes. Processes it starts itself
// (the program Kuvo) are killed at the end if still running.
class SetupHooksTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("KUVO_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
        setenv("KUVO_SETUP_CLOSE_TIMEOUT_MS", "300", 1);
        auto backend = std::make_unique<CHeadlessBackend>();
        // Taken before the move, which leaves the local pointer empty. The installed backend owns
        // the object, so m_boxes must be set anew whenever another backend is installed.
        m_boxes = backend.get();
        InstallBackend(std::move(backend));
    }
    void TearDown() override
    {
        // SIGKILL also ends a process that is stopped, and waitpid then collects it so that no
        // zombie stays behind.
        for (pid_t child : m_children) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        InstallBackend(nullptr);
        unsetenv("KUVO_RUNTIME_DIR");
        unsetenv("KUVO_SETUP_CLOSE_TIMEOUT_MS");
    }

    // Waits for the process to end and answers its exit status (-1 when it was killed).
    int ExitStatus(pid_t child)
    {
        // Waits without a limit, so call it only for a process that is ending or has been told to
        // close.
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        // The id is free for reuse once the process has been collected; left in the list, TearDown
        // could kill a stranger.
        std::erase(m_children, child);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // With WNOHANG, 0 means the child has not ended, and a stopped child counts as running too. A
    // call that finds the child ended also collects it, after which ExitStatus can no longer get
    // its status.
    bool IsRunning(pid_t child) const { return waitpid(child, nullptr, WNOHANG) == 0; }

    void ExpectWarning(const char16_t* text)
    {
        // Exactly one box is expected since the backend was installed, so a test with several
        // warnings needs a new backend for each. The assertion returns before boxes[0] is touched
        // when there is none.
        const auto boxes = m_boxes->ShownMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, u"Warning");
        EXPECT_EQ(boxes[0].text, text);
        // The mask keeps only the choice of buttons, so the box's icon and other flags are not
        // compared.
        EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_OKCANCEL);
    }

    CTempDir m_runtime;
    CDeviceRootEnv m_device;
    CHeadlessBackend* m_boxes = nullptr;
    std::vector<pid_t> m_children;
};

}  // namespace

TEST_F(SetupHooksTest, FreshInstallationContinuesWithoutLooking)
{
    // A game that closes when asked makes the check below meaningful: had the hook sent a request,
    // the game would have ended.
    CFakeInstance game(kGameWindowClass, EFakeInstance::Closes);
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(Install_Init(nullptr, TRUE, FALSE, u"\\Program Files\\Kuvo"), 0);
    EXPECT_TRUE(game.IsRunning()) << "the game was not asked to close";
    EXPECT_TRUE(m_boxes->ShownMessageBoxes().empty());
}

TEST_F(SetupHooksTest, ContinueWhenTheGameIsNotRunning)
{
    struct Case { const char* name; BOOL firstCall; BOOL previouslyInstalled; };
    // Each row changes one flag of the fresh installation's pair TRUE, FALSE.
    const Case cases[] = {{"second call", FALSE, FALSE}, {"over a previous copy", TRUE, TRUE}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Install_Init(nullptr, row.firstCall, row.previouslyInstalled, nullptr), 0);
    }
    EXPECT_EQ(Uninstall_Init(nullptr, nullptr), 0);
    EXPECT_EQ(Install_Exit(nullptr, nullptr, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Uninstall_Exit(nullptr), 0);
    EXPECT_TRUE(m_boxes->ShownMessageBoxes().empty());
}

TEST_F(SetupHooksTest, RunningGameIsAskedToCloseAndBothHooksContinue)
{
    setenv("KUVO_SETUP_CLOSE_TIMEOUT_MS", "20000", 1);  // The game ends at once; a slow machine must not matter.
    CFakeInstance first(kGameWindowClass, EFakeInstance::Closes);
    ASSERT_TRUE(first.Started());
    EXPECT_EQ(Install_Init(nullptr, FALSE, TRUE, nullptr), 0);
    EXPECT_EQ(first.Wait(), 0) << "the game ended by itself";

    // The first game has ended by now, so the uninstall hook needs one of its own.
    CFakeInstance second(kGameWindowClass, EFakeInstance::Closes);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(Uninstall_Init(nullptr, nullptr), 0);
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_TRUE(m_boxes->ShownMessageBoxes().empty());
}

TEST_F(SetupHooksTest, GameThatDoesNotCloseGetsTheWarningAndCancelsEvenOnOk)
{
    struct Case { const char* name; EFakeInstance game; bool install; const char16_t* text; };
    const Case cases[] = {
        {"install, game refuses", EFakeInstance::Refuses, true, kPreviousVersionText},
        {"install, game hangs", EFakeInstance::Hangs, true, kPreviousVersionText},
        {"uninstall, game refuses", EFakeInstance::Refuses, false, kExitText},
        {"uninstall, game hangs", EFakeInstance::Hangs, false, kExitText},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new backend for each row starts with no recorded boxes, as ExpectWarning needs. The OK
        // is queued to show that the hook still returns 1 when the user does not press Cancel.
        auto backend = std::make_unique<CHeadlessBackend>();
        m_boxes = backend.get();
        m_boxes->QueueMessageBoxAnswer(IDOK);
        InstallBackend(std::move(backend));
        CFakeInstance game(kGameWindowClass, row.game);
        ASSERT_TRUE(game.Started());
        const int result = row.install ? Install_Init(nullptr, FALSE, TRUE, nullptr) : Uninstall_Init(nullptr, nullptr);
        EXPECT_EQ(result, 1);
        ExpectWarning(row.text);
        EXPECT_TRUE(game.IsRunning());
    }
}

TEST(SetupLibrary, ExportsTheFourHooksByName)
{
    // RTLD_NOW resolves the functions the library needs at once, so a missing one fails here and
    // not at the first call of a hook.
    void* library = dlopen((BinaryFolder() + "/libTovrin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"Install_Init", "Install_Exit", "Uninstall_Init", "Uninstall_Exit"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(dlsym(library, name), nullptr);
    }
    EXPECT_EQ(dlsym(library, "CheckRunningGame"), nullptr) << "nothing but the hooks is exported";
    // Calling through the pointer shows that the name leads to a working function. This has to
    // happen before dlclose, which may unmap its code.
    auto uninstallExit = reinterpret_cast<UninstallExitHook>(dlsym(library, "Uninstall_Exit"));
    ASSERT_NE(uninstallExit, nullptr);
    EXPECT_EQ(uninstallExit(nullptr), 0);
    dlclose(library);
}

// The same hooks against the real program, started headless in its own process.
class SetupAgainstKuvoTest : public SetupHooksTest {
protected:
    // Starts the program with an environment built for it and returns once it answers requests, so
    // a hook called afterwards meets a game that is ready.
    pid_t StartKuvo(const char* messageBoxAnswer = nullptr)
    {
        const std::string program = BinaryFolder() + "/Kuvo";
        EXPECT_EQ(access(program.c_str(), X_OK), 0) << "build the program Kuvo before its tests";
        std::vector<std::string> settings = {"KUVO_HEADLESS=1", "KUVO_RUNTIME_DIR=" + m_runtime.Path(),
                                             "KUVO_DEVICE_ROOT=" + m_device.Root()};
        if (messageBoxAnswer != nullptr) settings.push_back(std::string("KUVO_MESSAGEBOX_ANSWER=") + messageBoxAnswer);
        // Only variables without the KUVO_ prefix are inherited. The program thus gets no setting
        // twice and none meant for the hooks, such as the close time-out from SetUp.
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("KUVO_", 0) != 0) settings.push_back(text);
        }
        std::vector<char*> environment;
        // These pointers lead into the strings of settings, so nothing may be added to settings
        // from here on. posix_spawn finds the end of the list by the null pointer.
        for (std::string& entry : settings) environment.push_back(entry.data());
        environment.push_back(nullptr);
        std::string name = "Kuvo";
        char* arguments[] = {name.data(), nullptr};
        pid_t child = -1;
        EXPECT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environment.data()), 0);
        m_children.push_back(child);
        // Started once it holds its instance lock and listens.
        const CInstanceChannel channel(kGameWindowClass);
        // Show serves as the probe because it leaves the game running, and it is sent only once
        // the lock is held. Only the sleeps count towards the 20,000 ms, so time spent in Send
        // comes on top.
        for (int waited = 0; waited < 20000 && !(channel.IsHeld() && channel.Send(EInstanceRequest::Show, 100)); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(channel.IsHeld()) << "Kuvo did not start";
        return child;
    }
};

TEST_F(SetupAgainstKuvoTest, FreshInstallationLeavesTheGameRunning)
{
    const pid_t kuvo = StartKuvo();
    EXPECT_EQ(Install_Init(nullptr, TRUE, FALSE, nullptr), 0);
    EXPECT_TRUE(IsRunning(kuvo));
}

TEST_F(SetupAgainstKuvoTest, RunningGameClosesAndTheHookContinues)
{
    setenv("KUVO_SETUP_CLOSE_TIMEOUT_MS", "20000", 1);  // The program's own exit, however slow the machine.
    const pid_t kuvo = StartKuvo();
    EXPECT_EQ(Install_Init(nullptr, FALSE, TRUE, nullptr), 0);
    // Status 0 tells an exit of its own from a kill, for which ExitStatus gives -1.
    EXPECT_EQ(ExitStatus(kuvo), 0) << "the game went through its own exit";
    EXPECT_TRUE(m_boxes->ShownMessageBoxes().empty());
}

TEST_F(SetupAgainstKuvoTest, GameThatCannotCloseGetsTheWarning)
{
    const pid_t kuvo = StartKuvo();
    kill(kuvo, SIGSTOP);  // A game that does not answer at all.
    int status = 0;
    // WUNTRACED makes waitpid report the stop as well; it does not collect the process, so
    // ExitStatus still works later.
    ASSERT_EQ(waitpid(kuvo, &status, WUNTRACED), kuvo);  // Stopped for sure before the hook asks.
    ASSERT_TRUE(WIFSTOPPED(status));
    m_boxes->QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(Uninstall_Init(nullptr, nullptr), 1);
    ExpectWarning(kExitText);
    // A stopped process cannot handle the close request, and ExitStatus would then wait for it
    // forever.
    kill(kuvo, SIGCONT);
    const CInstanceChannel channel(kGameWindowClass);
    EXPECT_TRUE(channel.Send(EInstanceRequest::Close, 20000)) << "the game still runs and answers once it can";
    EXPECT_EQ(ExitStatus(kuvo), 0);
}

TEST_F(SetupAgainstKuvoTest, AnUnusableRuntimeFolderIsToldAndNothingIsInstalledOverTheRunningGame)
{
    const pid_t kuvo = StartKuvo();
    // The folder opened to other users while the game runs: nobody may trust what it holds.
    ASSERT_EQ(chmod(m_runtime.Path().c_str(), 0755), 0);

    // kuvo-ask says it cannot tell instead of "no running program".
    const std::string ask = BinaryFolder() + "/kuvo-ask";
    std::string name = "kuvo-ask";
    std::string request = "close";
    char* arguments[] = {name.data(), request.data(), nullptr};
    pid_t asker = -1;
    // The asker inherits this process's whole environment, so it looks in the same runtime folder
    // as the game, unlike the program started by StartKuvo, whose KUVO_ settings are picked by
    // hand.
    ASSERT_EQ(posix_spawn(&asker, ask.c_str(), nullptr, nullptr, arguments, environ), 0);
    m_children.push_back(asker);
    EXPECT_EQ(ExitStatus(asker), 3);

    m_boxes->QueueMessageBoxAnswer(IDOK);
    // Not being able to tell counts as a running game: the hook cancels with the usual warning
    // instead of going on.
    EXPECT_EQ(Install_Init(nullptr, FALSE, TRUE, nullptr), 1);
    ExpectWarning(kPreviousVersionText);
    EXPECT_TRUE(IsRunning(kuvo));

    // The folder is closed to others again first, so that the request below can reach the game and
    // ExitStatus has an end to wait for.
    ASSERT_EQ(chmod(m_runtime.Path().c_str(), 0700), 0);
    const CInstanceChannel channel(kGameWindowClass);
    EXPECT_TRUE(channel.Send(EInstanceRequest::Close, 20000));
    EXPECT_EQ(ExitStatus(kuvo), 0);
}
