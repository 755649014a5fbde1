/*
 * Exercises waitable objects through Win32-style calls: events, semaphores, threads and mutexes
 * inside one process, then named mutexes across processes. Most waits have a zero timeout, so they
 * poll the state at that moment, but a successful poll also takes what an auto-reset event, a
 * semaphore or a mutex offers. The steps of a test therefore build on each other and can't be
 * reordered freely. The cross-process test starts this same program again with a filter for one
 * disabled test, hands it the expected state through the environment and reads the verdict from
 * its exit status.
 */
#include "platform/headless/harness.h"
#include "platform/sync.h"
#include "tests/platform/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Points the runtime directory (locks of named objects) at a fresh folder.
class CRuntimeDirEnv {
public:
    // The body runs after m_dir is built, so the path is ready. Child processes inherit the
    // variable and so look for the locks in the same folder.
    CRuntimeDirEnv() { setenv("KUVO_RUNTIME_DIR", m_dir.Path().c_str(), 1); }
    // Runs before m_dir is destroyed. The variable is removed, not put back to an earlier value.
    ~CRuntimeDirEnv() { unsetenv("KUVO_RUNTIME_DIR"); }

private:
    CTempDir m_dir;
};

TEST(SyncObjects, AutoResetEventsWakeOneWaitManualResetEventsStaySet)
{
    // The second argument selects manual reset, the third the initial state: both events start set
    // and differ only in how they reset.
    HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(automatic);
    CloseHandle(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);  // A closed handle is refused.
    EXPECT_FALSE(CloseHandle(manual));
}

TEST(SyncObjects, SemaphoresCountAndRefuseReleasesPastTheirMaximum)
{
    // Starts at 1 with a maximum of 2. The first wait brings it to 0, the release of 2 to the
    // maximum, and one more would make 3, so it is refused.
    HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 2, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    CloseHandle(semaphore);
}

TEST(SyncObjects, WaitingForAllTakesNothingUntilEveryObjectIsReady)
{
    HANDLE handles[2] = {CreateSemaphoreW(nullptr, 1, 1, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_OBJECT_0);  // The semaphore was not taken above.
    // The wait for any took the only count, so this brings the semaphore back from 0 to 1.
    ReleaseSemaphore(handles[0], 1, nullptr);
    SetEvent(handles[1]);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_OBJECT_0);
    // The wait for all took both objects: the count is 0 again and the event has reset itself.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_TIMEOUT);
    CloseHandle(handles[0]);
    CloseHandle(handles[1]);
}

TEST(SyncObjects, ATimedWaitOnTheVirtualClockRunsOutInVirtualTime)
{
    CHeadlessHarness harness;
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const DWORD start = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_TIMEOUT);
    // The unsigned difference stays right even if the tick count wraps between the two readings.
    EXPECT_GE(GetTickCount() - start, 5000u);
    CloseHandle(event);
}

DWORD SignalAndReturn(LPVOID parameter)
{
    SetEvent(static_cast<HANDLE>(parameter));
    return 42;
}

TEST(SyncObjects, ThreadsSignalTheirHandleWhenTheyEnd)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, SignalAndReturn, event, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, GetCurrentThreadId());
    // Waiting for the thread first means that SetEvent has run and the exit code is final, so both
    // can be checked below without waiting.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &exitCode));
    EXPECT_EQ(exitCode, 42u);
    CloseHandle(thread);
    CloseHandle(event);
}

TEST(SyncObjects, MutexesAreRecursiveAndOwnedByOneThread)
{
    // TRUE makes the creator the owner, a first hold. The wait below adds a second, so two
    // releases succeed and the third is refused.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // Again, by its owner.
    DWORD otherResult = 0;
    std::thread other([&] {
        otherResult = WaitForSingleObject(mutex, 0);
        EXPECT_FALSE(ReleaseMutex(mutex));  // Not the owner.
    });
    // The join makes the write to otherResult visible here, and this thread holds the mutex until
    // after it.
    other.join();
    EXPECT_EQ(otherResult, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(NamedMutex, ASecondOpenInThisProcessSeesItExists)
{
    CRuntimeDirEnv runtime;
    HANDLE first = CreateMutexW(nullptr, FALSE, u"Kuvo_Velnor.");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexW(nullptr, FALSE, u"Kuvo_Velnor.");
    // Creation succeeds either way, and only the last error tells new from existing, so it is read
    // before any other call can change it.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_NE(first, second);
    CloseHandle(first);
    CloseHandle(second);
    HANDLE again = CreateMutexW(nullptr, FALSE, u"Kuvo_Velnor.");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // Every handle closed: the name is free again.
    CloseHandle(again);
}

// Runs the probe below in a fresh process of this test program and answers whether it passed.
bool ProbeInAnotherProcess(const char* expectation)
{
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> arguments = {program, "--gtest_also_run_disabled_tests",
                                          "--gtest_filter=NamedMutexProbe.DISABLED_OpenAndTryToTake"};
    std::vector<char*> argv;
    // By reference, because argv points into these strings: a copy would leave dangling pointers,
    // and the vector must stay unchanged until the spawn.
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // Set before the spawn, which passes environ on. The child has its own copy, so it can be
    // removed here straight afterwards.
    setenv("KUVO_PROBE_EXPECT", expectation, 1);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    unsetenv("KUVO_PROBE_EXPECT");
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr const char16_t* kSharedName = u"shared name/with\\odd:chars";

TEST(NamedMutex, ExistenceAndOwnershipReachOtherProcesses)
{
    CRuntimeDirEnv runtime;
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kSharedName);
    ASSERT_NE(mutex, nullptr);
    // The probe runs to its end while this thread waits, so the mutex stays owned throughout.
    EXPECT_TRUE(ProbeInAnotherProcess("exists, owned"));
    ReleaseMutex(mutex);
    EXPECT_TRUE(ProbeInAnotherProcess("exists, free"));
    CloseHandle(mutex);
    EXPECT_TRUE(ProbeInAnotherProcess("new"));
}

// Run only by the test above, in another process.
TEST(NamedMutexProbe, DISABLED_OpenAndTryToTake)
{
    const std::string expectation = std::getenv("KUVO_PROBE_EXPECT") ? std::getenv("KUVO_PROBE_EXPECT") : "";
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kSharedName);
    ASSERT_NE(mutex, nullptr);
    // "exists, owned" expects ERROR_ALREADY_EXISTS and a timeout, "exists, free" the same error
    // but a successful wait, "new" no error and a successful wait.
    EXPECT_EQ(GetLastError(), expectation == "new" ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), expectation == "exists, owned" ? WAIT_TIMEOUT : WAIT_OBJECT_0);
}

}  // namespace
