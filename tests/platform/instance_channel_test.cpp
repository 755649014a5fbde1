/*
 * Tests CInstanceChannel, which combines a lock, held by one instance per window class and folder,
 * with a local socket that carries requests to the holder. An instance calls Acquire, then Serve
 * with a handler; another channel object calls Send and gets the handler's answer as its result.
 * The tests use threads, forked children and hand-made sockets to cover holders that crash, are
 * killed, are busy or have stopped listening. Each test has its own CTempDir, so locks and sockets
 * of different tests do not meet.
 */
#include "platform/instance_channel.h"
#include "platform/runtime_dir.h"

#include "tests/platform/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char16_t kClass[] = u"Kuvo_Velnor.";

// Records the requests a serving channel receives; answers with `accept`.
struct CRecorder {
    // Guards requests: the handler runs on a thread other than the test's, as Send waits for the
    // answer on the test's thread.
    std::mutex mutex;
    std::vector<EInstanceRequest> requests;
    bool accept = true;

    // The handler keeps a pointer to this recorder, so the tests declare the recorder before the
    // serving channel, which makes it outlive that channel.
    CInstanceChannel::Handler Handler()
    {
        return [this](EInstanceRequest request) {
            std::lock_guard lock(mutex);
            requests.push_back(request);
            return accept;
        };
    }
    // Returns a copy made under the lock, so the caller can compare it while requests still
    // arrive.
    std::vector<EInstanceRequest> Taken()
    {
        std::lock_guard lock(mutex);
        return requests;
    }
};

// A socket file whose listener has gone, as a crashed instance leaves it.
void LeaveStaleSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds; the zeroed address keeps the last byte as
    // terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    // Closing does not remove the socket file that bind created, so the path stays while
    // connecting to it fails.
    close(fd);
}

}  // namespace

TEST(InstanceChannel, OnlyOneInstanceHoldsTheLock)
{
    CTempDir dir;
    CInstanceChannel first(kClass, dir.Path());
    CInstanceChannel second(kClass, dir.Path());
    CInstanceChannel otherClass(u"Other class", dir.Path());

    EXPECT_FALSE(second.IsHeld());
    ASSERT_TRUE(first.Acquire());
    EXPECT_TRUE(second.IsHeld());
    EXPECT_FALSE(second.Acquire());
    EXPECT_FALSE(second.IsHeld() && second.IsOwner());
    EXPECT_TRUE(otherClass.Acquire()) << "another window class has its own lock";

    first.Release();
    EXPECT_FALSE(second.IsHeld());
    // A time-out of 0 is enough, since the lock is free already and no waiting is needed.
    EXPECT_TRUE(second.WaitUntilReleased(0));
    EXPECT_TRUE(second.Acquire());
}

TEST(InstanceChannel, RequestsReachTheHandlerAndItsAnswerComesBack)
{
    CTempDir dir;
    CRecorder recorder;
    CInstanceChannel running(kClass, dir.Path());
    ASSERT_TRUE(running.Acquire());
    ASSERT_TRUE(running.Serve(recorder.Handler()));

    CInstanceChannel asker(kClass, dir.Path());
    EXPECT_TRUE(asker.Send(EInstanceRequest::Show));
    EXPECT_TRUE(asker.Send(EInstanceRequest::Close));
    recorder.accept = false;
    EXPECT_FALSE(asker.Send(EInstanceRequest::Close)) << "a refused request reports failure";
    EXPECT_EQ(recorder.Taken(),
              (std::vector{EInstanceRequest::Show, EInstanceRequest::Close, EInstanceRequest::Close}));

    // Ends the listening but keeps the lock, so the two states can be told apart.
    running.StopServing();
    EXPECT_TRUE(asker.IsHeld());
    EXPECT_FALSE(asker.Send(EInstanceRequest::Show, 50)) << "held but not listening: gives up after the time-out";
}

TEST(InstanceChannel, StaleSocketOfACrashedInstanceIsHandled)
{
    CTempDir dir;
    CInstanceChannel asker(kClass, dir.Path());
    LeaveStaleSocket(asker.SocketPath());

    EXPECT_FALSE(asker.IsHeld());
    EXPECT_FALSE(asker.Send(EInstanceRequest::Show, 5000)) << "nobody holds the lock, so no waiting";

    CRecorder recorder;
    CInstanceChannel running(kClass, dir.Path());
    ASSERT_TRUE(running.Acquire());
    ASSERT_TRUE(running.Serve(recorder.Handler())) << "the stale socket file is replaced";
    EXPECT_TRUE(asker.Send(EInstanceRequest::Show));
}

TEST(InstanceChannel, FolderOpenToOthersIsRefused)
{
    CTempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    CInstanceChannel channel(kClass, dir.Path());
    EXPECT_FALSE(channel.Acquire());
    EXPECT_FALSE(channel.Send(EInstanceRequest::Show, 10));
    // The reason names the folder and its mode, for the tools to print and the game to tell.
    EXPECT_NE(channel.Problem().find(dir.Path()), std::string::npos) << channel.Problem();
    EXPECT_NE(channel.Problem().find("0755"), std::string::npos) << channel.Problem();
    // Named mutexes refuse the same folder, so the program and the tools agree.
    setenv("KUVO_RUNTIME_DIR", dir.Path().c_str(), 1);
    EXPECT_EQ(RuntimeDirectory(), "");
    // With 0700 the same folder is accepted, and the channel's earlier problem is gone without
    // making a new object.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0700), 0);
    EXPECT_EQ(RuntimeDirectory(), dir.Path());
    EXPECT_EQ(channel.Problem(), "");
    // The environment belongs to the whole process, so the variable must not reach later tests.
    unsetenv("KUVO_RUNTIME_DIR");
}

TEST(InstanceChannel, AnotherProcessClosesTheInstanceAndSeesItsLockGo)
{
    CTempDir dir;
    // The child writes one byte once it serves, or has failed to; the parent waits for it before
    // asking anything.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The running instance: serve until asked to close, then end as a program would.
        std::atomic<bool> closeAsked{false};
        CInstanceChannel running(kClass, dir.Path());
        const bool ok = running.Acquire() && running.Serve([&](EInstanceRequest request) {
            if (request == EInstanceRequest::Close) closeAsked = true;
            return true;
        });
        const char state = ok ? 1 : 0;
        (void)!write(ready[1], &state, 1);
        while (ok && !closeAsked) usleep(1000);
        running.Release();
        _exit(ok ? 0 : 1);
    }
    // The parent must drop its write end: if the child died without writing, read then returns 0
    // at end of file instead of blocking for good.
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    ASSERT_EQ(state, 1);

    CInstanceChannel installer(kClass, dir.Path());
    EXPECT_TRUE(installer.IsHeld());
    // Send reports that the request was accepted; the lock goes later, when the child has left its
    // loop, hence the wait.
    EXPECT_TRUE(installer.Send(EInstanceRequest::Close));
    EXPECT_TRUE(installer.WaitUntilReleased(10000));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(InstanceChannel, KilledInstanceReleasesItsLock)
{
    CTempDir dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CInstanceChannel running(kClass, dir.Path());
        const bool ok = running.Acquire() && running.Serve([](EInstanceRequest) { return true; });
        const char state = ok ? 1 : 0;
        (void)!write(ready[1], &state, 1);
        // Holds the lock and serves until the signal; SIGKILL cannot be caught, so no cleanup code
        // runs.
        for (;;) pause();
    }
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    ASSERT_EQ(state, 1);
    kill(child, SIGKILL);
    // Once the child is reaped, the kernel has closed its descriptors, so the wait below may use a
    // time-out of 0.
    waitpid(child, nullptr, 0);

    CInstanceChannel next(kClass, dir.Path());
    EXPECT_TRUE(next.WaitUntilReleased(0));
    EXPECT_FALSE(next.Send(EInstanceRequest::Show, 5000));
    ASSERT_TRUE(next.Acquire());
    // The killed child left its socket file behind, and Serve must replace it.
    ASSERT_TRUE(next.Serve([](EInstanceRequest) { return true; }));
    CInstanceChannel asker(kClass, dir.Path());
    EXPECT_TRUE(asker.Send(EInstanceRequest::Show));
}

TEST(InstanceChannel, ProcessOfAnotherUserGetsNoAnswer)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    CTempDir dir;
    CRecorder recorder;
    CInstanceChannel running(kClass, dir.Path());
    ASSERT_TRUE(running.Acquire());
    ASSERT_TRUE(running.Serve(recorder.Handler()));
    // Open the way to the socket, so only the uid check stands between the other user and it.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(running.SocketPath().c_str(), 0666), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because setuid gives up the right to change it. The exit codes 2,
        // 3 and 4 tell which step went wrong.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, running.SocketPath().c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
        (void)!send(fd, "close\n", 6, MSG_NOSIGNAL);  // The server may already have hung up.
        char reply[8] = {};
        const ssize_t got = read(fd, reply, sizeof reply);
        _exit(got <= 0 ? 0 : 4);  // Closed (or reset) without an answer.
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A missing answer alone would not show that the request was ignored, so the recorder must be
    // empty too.
    EXPECT_TRUE(recorder.Taken().empty());
}

TEST(InstanceChannel, RequestWhoseSenderGaveUpIsDropped)
{
    CTempDir dir;
    std::mutex mutex;
    std::condition_variable changed;
    // firstArrived tells the test that the handler is busy; releaseFirst lets the handler finish.
    // mutex guards both, and taken as well.
    bool firstArrived = false;
    bool releaseFirst = false;
    std::vector<EInstanceRequest> taken;
    CInstanceChannel running(kClass, dir.Path());
    ASSERT_TRUE(running.Acquire());
    ASSERT_TRUE(running.Serve([&](EInstanceRequest request) {
        std::unique_lock lock(mutex);
        taken.push_back(request);
        firstArrived = true;
        changed.notify_all();
        // Waiting releases the mutex, so the test can take it to set releaseFirst. Afterwards the
        // flag stays true, and later requests return at once.
        changed.wait(lock, [&] { return releaseFirst; });  // Busy with the first request.
        return true;
    }));

    std::thread first([&] { EXPECT_TRUE(CInstanceChannel(kClass, dir.Path()).Send(EInstanceRequest::Show)); });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return firstArrived; });
    }
    // While the instance is busy, a second sender asks to close and gives up (hangs up).
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, running.SocketPath().c_str(), sizeof address.sun_path - 1);
    // connect succeeds although the handler is busy, because the kernel queues connections for a
    // listening socket.
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(send(fd, "close\n", 6, MSG_NOSIGNAL), 6);
    close(fd);
    {
        std::lock_guard lock(mutex);
        releaseFirst = true;
        changed.notify_all();
    }
    first.join();
    EXPECT_TRUE(CInstanceChannel(kClass, dir.Path()).Send(EInstanceRequest::Show)) << "later requests still work";
    std::lock_guard lock(mutex);
    // Close is absent here, because its sender had hung up before the handler was free.
    EXPECT_EQ(taken, (std::vector{EInstanceRequest::Show, EInstanceRequest::Show}));
}
