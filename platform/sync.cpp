/*
 * Provides the Win32 events, semaphores, mutexes, threads, critical sections and interlocked
 * operations on top of C++ and POSIX primitives. Waitable objects sit behind handles; setting an
 * event, releasing a semaphore or mutex and ending a thread change their state under g_waitMutex
 * and then wake every waiter. WaitForMultipleObjects tests its objects again under the same lock
 * after each wake. Named mutexes also use file locks shared with other processes, whose changes
 * send no wake, so waits on them poll. Critical sections stand apart as plain recursive mutexes
 * that cannot be waited on through handles.
 */
#include "platform/sync.h"

#include "platform/base/log.h"
#include "platform/runtime_dir.h"
#include "platform/utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One lock and one condition for every wait: objects change state rarely, and one condition
// makes waiting on several objects at once simple.
std::mutex g_waitMutex;
std::condition_variable g_waitChanged;

// How often a wait looks again at objects another process may change (named mutexes).
constexpr auto kPollInterval = std::chrono::milliseconds(5);
// Virtual clock: how long (real time) a timed wait gives other threads before its time runs out.
constexpr auto kVirtualWaitGrace = std::chrono::milliseconds(20);

// Ids start at 1 because 0 means "no id yet" in t_threadId and "no owner" in a mutex.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

// A wait calls CanAcquire and then Acquire without letting go of g_waitMutex in between, so no
// other thread of the process can take the object after the test.
class CWaitableObject : public CKernelObject {
public:
    // Called with g_waitMutex held.
    virtual bool CanAcquire() = 0;
    // Empty for objects that a successful wait leaves unchanged, such as a finished thread.
    virtual void Acquire() {}
    virtual bool NeedsPolling() const { return false; }
};

// A manual-reset event stays signalled and lets every waiter through until it is reset. An
// auto-reset event is cleared by the first wait it satisfies, so setting it twice before a wait
// lets only one through.
class CEvent : public CWaitableObject {
public:
    CEvent(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}
    bool CanAcquire() override { return m_signalled; }
    void Acquire() override
    {
        if (!m_manualReset) {
            m_signalled = false;
        }
    }
    void Set(bool signalled) { m_signalled = signalled; }

private:
    bool m_manualReset = false;
    bool m_signalled = false;
};

class CSemaphore : public CWaitableObject {
public:
    CSemaphore(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) {}
    bool CanAcquire() override { return m_count > 0; }
    // Valid only after CanAcquire answered true, which keeps the count from going below 0.
    void Acquire() override { --m_count; }
    bool Release(LONG count, LONG* previous)
    {
        // Comparing with the room left avoids overflow in m_count + count. With count 3 and
        // maximum 5, releasing 2 succeeds, while releasing 3 is refused and changes nothing.
        if (count <= 0 || count > m_maximum - m_count) {
            return false;
        }
        if (previous) {
            *previous = m_count;
        }
        m_count += count;
        return true;
    }

private:
    LONG m_count = 0;
    LONG m_maximum = 0;
};

// The part of a named mutex shared with other processes: two lock files in the runtime directory.
// Every process holding the name keeps a shared lock on "<name>.mutex" (so a newcomer can tell the
// name exists), and the owning process holds an exclusive lock on "<name>.owner".
class CNamedLock {
public:
    // Closing a descriptor also gives up the lock held through it. After a failed Open some
    // descriptors may still be -1.
    ~CNamedLock()
    {
        for (int fd : {m_presenceFd, m_ownerFd}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    // Answers false when the files cannot be used; sets existed when another process holds the name.
    bool Open(std::u16string_view name, bool* existed)
    {
        const std::string directory = RuntimeDirectory();
        if (directory.empty()) {
            return false;
        }
        const std::string base = directory + "/" + RuntimeFileName(name, "");
        const int gateFd = OpenLockFile(base + ".gate");
        m_presenceFd = OpenLockFile(base + ".mutex");
        m_ownerFd = OpenLockFile(base + ".owner");
        if (gateFd < 0 || m_presenceFd < 0 || m_ownerFd < 0) {
            // Only the gate is closed here; the destructor closes whichever of the other two did
            // open.
            if (gateFd >= 0) {
                close(gateFd);
            }
            return false;
        }
        // The gate makes the test-then-share step atomic between processes opening the name.
        flock(gateFd, LOCK_EX);
        *existed = flock(m_presenceFd, LOCK_EX | LOCK_NB) != 0;
        // Turns the exclusive lock of a successful test into a shared one, or joins the processes
        // that already share it. It is held until the descriptor closes, which is how later
        // processes find the name in use.
        flock(m_presenceFd, LOCK_SH);
        flock(gateFd, LOCK_UN);
        close(gateFd);
        return true;
    }

    // Must not block: it is called with g_waitMutex held, and waiting here for another process
    // would stall every wait in this one.
    bool TryLockOwner() { return flock(m_ownerFd, LOCK_EX | LOCK_NB) == 0; }
    void UnlockOwner() { flock(m_ownerFd, LOCK_UN); }

private:
    static int OpenLockFile(const std::string& path)
    {
        // O_CLOEXEC matters because a program started from this process would otherwise inherit
        // the descriptor and keep its lock alive.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            LogLine("cannot open lock file %s: %s", path.c_str(), std::strerror(errno));
        }
        return fd;
    }

    int m_presenceFd = -1;
    int m_ownerFd = -1;
};

// A mutex that its owning thread can take repeatedly. m_owner and m_recursion decide between the
// threads of this process, and the owner file, if there is one, decides between processes.
class CMutexObject : public CWaitableObject {
public:
    explicit CMutexObject(std::unique_ptr<CNamedLock> named) : m_named(std::move(named)) {}
    ~CMutexObject() override
    {
        if (m_recursion > 0 && m_named) {
            m_named->UnlockOwner();
        }
    }

    // For a named mutex that is free in this process, the test itself takes the owner file's lock,
    // and Acquire then only records the thread. While the mutex is held here the file is not
    // touched: the owner may take it again and other threads are refused.
    bool CanAcquire() override
    {
        if (m_recursion > 0) {
            return m_owner == GetCurrentThreadId();
        }
        return !m_named || m_named->TryLockOwner();
    }
    void Acquire() override
    {
        m_owner = GetCurrentThreadId();
        ++m_recursion;
    }
    bool NeedsPolling() const override { return m_named != nullptr; }
    bool Release()
    {
        if (m_recursion == 0 || m_owner != GetCurrentThreadId()) {
            return false;
        }
        // Only the outermost release frees the mutex: after two successful waits the first release
        // leaves it owned, and the second also unlocks the file for other processes.
        if (--m_recursion == 0) {
            m_owner = 0;
            if (m_named) {
                m_named->UnlockOwner();
            }
        }
        return true;
    }

private:
    std::unique_ptr<CNamedLock> m_named;
    DWORD m_owner = 0;
    int m_recursion = 0;
};

class CThreadObject : public CWaitableObject {
public:
    bool CanAcquire() override { return m_finished; }
    void Finish(DWORD exitCode)
    {
        m_exitCode = exitCode;
        m_finished = true;
    }
    // The stored code counts only once Finish has run; until then the thread reports STILL_ACTIVE.
    DWORD ExitCode() const { return m_finished ? m_exitCode : STILL_ACTIVE; }

private:
    bool m_finished = false;
    DWORD m_exitCode = 0;
};

// Named mutexes of this process, so that a second CreateMutexW of a name shares the object.
std::mutex g_namedMutex;
// A second set of lock files opened in this process would compete with the first as if it belonged
// to another process, so one object per name is needed. The weak pointers let the object, and with
// it the locks, go when its last user does.
std::map<std::u16string, std::weak_ptr<CMutexObject>> g_namedMutexes;

// The returned pointer keeps the object alive while the caller uses it, even if the handle is
// closed meanwhile. On null the last error is already set.
template <typename TObject>
std::shared_ptr<TObject> Lookup(HANDLE handle)
{
    auto object = LookupHandleAs<TObject>(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return object;
}

// Called with g_waitMutex held, after the state has changed, so a waiter cannot miss the change
// between its test and its sleep. All waiters are woken because they share one condition, and a
// single wake could reach one that waits for something else.
void Changed()
{
    g_waitChanged.notify_all();
}

}  // namespace

// The mutex lives on the heap until DeleteCriticalSection. A thread already inside may enter again
// and must leave as many times as it entered.
void InitializeCriticalSection(CRITICAL_SECTION* section) { section->lock = new std::recursive_mutex; }

void DeleteCriticalSection(CRITICAL_SECTION* section)
{
    // No thread may still be inside the section or waiting for it.
    delete static_cast<std::recursive_mutex*>(section->lock);
    section->lock = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) { static_cast<std::recursive_mutex*>(section->lock)->lock(); }

void LeaveCriticalSection(CRITICAL_SECTION* section) { static_cast<std::recursive_mutex*>(section->lock)->unlock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section)
{
    return static_cast<std::recursive_mutex*>(section->lock)->try_lock() ? TRUE : FALSE;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR)
{
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(std::make_shared<CEvent>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event)
{
    auto object = Lookup<CEvent>(event);
    if (!object) {
        return FALSE;
    }
    std::lock_guard lock(g_waitMutex);
    object->Set(true);
    Changed();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto object = Lookup<CEvent>(event);
    if (!object) {
        return FALSE;
    }
    std::lock_guard lock(g_waitMutex);
    // Waiters are not woken, as clearing an event cannot let any of them through.
    object->Set(false);
    return TRUE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(std::make_shared<CSemaphore>(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount)
{
    auto object = Lookup<CSemaphore>(semaphore);
    if (!object) {
        return FALSE;
    }
    std::lock_guard lock(g_waitMutex);
    if (!object->Release(releaseCount, previousCount)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Changed();
    return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
    std::shared_ptr<CMutexObject> object;
    bool existed = false;
    if (name != nullptr && name[0] != 0) {
        const std::u16string key(name, WideLength(name));
        std::lock_guard named(g_namedMutex);
        // A name not seen before gets an empty entry here, and an entry whose object is gone also
        // gives null, so both take the path that opens the lock files.
        object = g_namedMutexes[key].lock();
        if (object) {
            existed = true;
        } else {
            auto lockFiles = std::make_unique<CNamedLock>();
            if (!lockFiles->Open(key, &existed)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            object = std::make_shared<CMutexObject>(std::move(lockFiles));
            g_namedMutexes[key] = object;
        }
    } else {
        object = std::make_shared<CMutexObject>(nullptr);
    }
    // A mutex that already existed is not taken even when the caller asked to own it. The caller
    // learns this from ERROR_ALREADY_EXISTS and has to wait for it.
    if (initialOwner && !existed) {
        std::lock_guard lock(g_waitMutex);
        // CanAcquire has to come first, since for a named mutex it is what takes the owner file's
        // lock.
        if (object->CanAcquire()) {
            object->Acquire();
        }
    }
    HANDLE handle = RegisterHandle(object);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = Lookup<CMutexObject>(mutex);
    if (!object) {
        return FALSE;
    }
    std::lock_guard lock(g_waitMutex);
    if (!object->Release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    Changed();
    return TRUE;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, DWORD, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD, DWORD* threadId)
{
    auto object = std::make_shared<CThreadObject>();
    // The id is chosen here and not in the new thread, so it can be reported before that thread
    // has run.
    const DWORD id = g_nextThreadId++;
    try {
        // The thread holds its own reference to the object, so it can record its exit code after
        // the handle is closed. It is detached because waiting goes through the object, not
        // through a join; if it ends before the handle is registered, a later wait succeeds at
        // once.
        std::thread([object, start, parameter, id] {
            t_threadId = id;
            const DWORD exitCode = start(parameter);
            std::lock_guard lock(g_waitMutex);
            object->Finish(exitCode);
            Changed();
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId) {
        *threadId = id;
    }
    return RegisterHandle(object);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    auto object = Lookup<CThreadObject>(thread);
    if (!object || !exitCode) {
        return FALSE;
    }
    std::lock_guard lock(g_waitMutex);
    *exitCode = object->ExitCode();
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    // Threads not started by CreateThread, such as the main one, get their id the first time they
    // ask.
    if (t_threadId == 0) {
        t_threadId = g_nextThreadId++;
    }
    return t_threadId;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) { return WaitForMultipleObjects(1, &handle, FALSE, timeoutMs); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references keep the objects alive for the whole wait.
    std::vector<std::shared_ptr<CWaitableObject>> objects;
    bool polling = false;
    for (DWORD i = 0; i < count; ++i) {
        auto object = Lookup<CWaitableObject>(handles[i]);
        if (!object) {
            return WAIT_FAILED;
        }
        polling = polling || object->NeedsPolling();
        objects.push_back(std::move(object));
    }
    const bool infinite = timeoutMs == INFINITE;
    // The deadline is in the platform clock's time, which may be virtual. For an infinite wait it
    // is not used.
    const std::uint64_t deadline = CPlatformClock::NowMs() + (infinite ? 0 : timeoutMs);
    std::unique_lock lock(g_waitMutex);
    for (;;) {
        if (waitAll) {
            if (std::all_of(objects.begin(), objects.end(), [](auto& object) { return object->CanAcquire(); })) {
                for (auto& object : objects) {
                    object->Acquire();
                }
                return WAIT_OBJECT_0;
            }
        } else {
            // When several objects are ready, the one with the lowest index is taken and the
            // others are left for later waits.
            for (DWORD i = 0; i < count; ++i) {
                if (objects[i]->CanAcquire()) {
                    objects[i]->Acquire();
                    return WAIT_OBJECT_0 + i;
                }
            }
        }
        const std::uint64_t now = CPlatformClock::NowMs();
        // Checked after the objects, so a timeout of 0 tests them once without sleeping, and an
        // object that is ready at the deadline still counts.
        if (!infinite && now >= deadline) {
            return WAIT_TIMEOUT;
        }
        if (!infinite && CPlatformClock::Mode() == EClockMode::Virtual) {
            // Give other threads a moment in real time; then the wait's virtual time runs out.
            if (g_waitChanged.wait_for(lock, kVirtualWaitGrace) == std::cv_status::timeout) {
                // Only a full grace period without a wake moves the clock. A 500 ms wait begun at
                // virtual time 1000 moves it to 1500 after 20 real ms; the loop then tests the
                // objects once more before it reports a timeout.
                CPlatformClock::AdvanceTo(deadline);
            }
            continue;
        }
        // A polling wait with 12 ms left sleeps about 5, 5 and 2 ms. An infinite wait without
        // polling merely goes round again every second.
        auto slice = infinite ? std::chrono::milliseconds(polling ? kPollInterval.count() : 1000)
                              : std::chrono::milliseconds(deadline - now);
        if (polling) {
            slice = std::min<std::chrono::milliseconds>(slice, kPollInterval);
        }
        // Gives up g_waitMutex while asleep so that other threads can change the objects. Why it
        // woke does not matter, as the loop tests everything again.
        g_waitChanged.wait_for(lock, slice);
    }
}

LONG InterlockedIncrement(LONG volatile* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }

LONG InterlockedDecrement(LONG volatile* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }

LONG InterlockedExchange(LONG volatile* target, LONG value) { return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST); }

// Returns the value found, whether or not it was exchanged. With 5 in the target, comparand 5 and
// exchange 9, the target becomes 9 and 5 is returned. With 7 in the target it stays 7, and the
// builtin writes 7 into the local comparand, which is returned.
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

void NameCurrentThread(const char* name)
{
    // Linux allows 16 bytes including the terminator and refuses longer names, so the name is cut
    // to 15. The zeroed array supplies the terminator, which strncpy leaves out when it cuts.
    char shortName[16] = {};
    std::strncpy(shortName, name, sizeof(shortName) - 1);
    pthread_setname_np(pthread_self(), shortName);
}
