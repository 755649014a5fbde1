/*
 * Runs the message loop on one shared CUserState, which holds the posted and sent messages, the
 * quit request, the windows and the timers. Its mutex guards that state, and functions ending in
 * Locked expect the caller to hold it. Window procedures and the host's event wait run with it
 * released, so that they and other threads can post meanwhile. Each post, send or quit request
 * raises state.generation through NotifyChangedLocked; a waiting loop compares that number with
 * the one it saw last to tell whether something came.
 */
#include "platform/messages.h"

#include "platform/backend.h"
#include "platform/base/log.h"
#include "platform/clock.h"
#include "platform/handle.h"
#include "platform/user_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <utility>

namespace {

// How long (real time) a virtual-clock message loop with nothing to do waits for another thread
// before it declares that it would block forever.
constexpr auto kVirtualIdleGrace = std::chrono::seconds(2);

// The longest a real-clock loop sleeps without a timer due; only a lost wake-up would need it.
constexpr std::uint64_t kLongestWaitMs = 1000;

void DefaultBlockedForever(const std::string& queueDump)
{
    LogLine("the message loop would wait forever (virtual clock, nothing queued, no timer)");
    std::fputs(queueDump.c_str(), stderr);
    std::abort();
}

BlockedForeverHandler g_blockedForever = DefaultBlockedForever;

bool InRange(UINT message, UINT first, UINT last)
{
    // The pair 0, 0 means no limit; otherwise both ends count, so WM_KEYFIRST to WM_KEYLAST lets
    // WM_CHAR (0x0102) through but not WM_TIMER (0x0113).
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool MatchesWindow(HWND messageWindow, HWND filter) { return filter == nullptr || messageWindow == filter; }

WNDPROC ProcedureOf(HWND window)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    // The handle may outlive its window, so it is checked under the lock before it is followed.
    return IsLiveWindowLocked(state, window) ? window->procedure : nullptr;
}

LRESULT CallProcedure(const MSG& message)
{
    WNDPROC procedure = ProcedureOf(message.hwnd);
    // The mutex is free again here, so the procedure can post or send without deadlock. A window
    // that has gone gives 0.
    return procedure ? procedure(message.hwnd, message.message, message.wParam, message.lParam) : 0;
}

// Runs the messages other threads sent to this thread's windows. Called with the lock held.
void RunSentMessagesLocked(CUserState& state, std::unique_lock<std::mutex>& lock)
{
    while (!state.sent.empty()) {
        // The entry lives on the sender's stack. It leaves the queue before it runs, so a nested
        // message loop in the procedure cannot run it twice.
        CSentMessage* sent = state.sent.front();
        state.sent.pop_front();
        lock.unlock();
        const LRESULT result = CallProcedure(sent->message);
        lock.lock();
        // The result is stored before done, both under the lock; once the lock is released after
        // that, the sender may return and the entry is gone.
        sent->result = result;
        sent->done = true;
        state.changed.notify_all();
    }
}

bool FindMessageLocked(CUserState& state, HWND filter, UINT first, UINT last, bool remove, MSG* out)
{
    for (auto it = state.posted.begin(); it != state.posted.end(); ++it) {
        if (MatchesWindow(it->hwnd, filter) && InRange(it->message, first, last)) {
            *out = *it;
            if (remove) {
                // The erase invalidates the iterator, so the message was copied out before and the
                // loop is left at once.
                state.posted.erase(it);
            }
            return true;
        }
    }
    // Checked without the filter, but only after no posted message matched it.
    if (state.quitPosted) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(state.quitCode);
        if (remove) {
            state.quitPosted = false;
        }
        return true;
    }
    if (InRange(WM_PAINT, first, last)) {
        for (KtWindow* window : state.windows) {
            if (window->invalid && !window->foreign && MatchesWindow(window, filter)) {
                *out = MSG{};
                out->hwnd = window;
                out->message = WM_PAINT;
                // Taking the paint validates the window, so a procedure that paints without
                // validating gets one WM_PAINT per invalidation instead of an endless stream that
                // would starve the timers.
                if (remove) {
                    window->invalid = false;
                }
                return true;
            }
        }
    }
    // Timers come last, so a tick waits while anything else matches.
    return TakeTimerMessageLocked(state, filter, first, last, remove, out);
}

void Stamp(MSG* message)
{
    // Records when the message was taken, not posted. The 32-bit time wraps after about 49.7 days.
    // The caller must have released the mutex, which is locked again below.
    message->time = static_cast<DWORD>(CPlatformClock::NowMs());
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    state.lastMessageTime = message->time;
}

}  // namespace

CUserState& UserState()
{
    static CUserState* state = new CUserState;  // Never destroyed: other threads may post at exit.
    return *state;
}

void NotifyChangedLocked(CUserState& state)
{
    // The number is what waiters trust: a change made just before a wait begins is still seen,
    // where a notification alone would be missed.
    ++state.generation;
    state.changed.notify_all();
    if (state.waitingBackend != nullptr) {
        // Clearing the pointer as it is read means that several posts in a row wake the host wait
        // once.
        std::exchange(state.waitingBackend, nullptr)->WakeUp();
    }
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CUserState& state = UserState();
    std::unique_lock lock(state.mutex);
    // A null window is allowed, as it makes a thread message.
    if (window != nullptr && !IsLiveWindowLocked(state, window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (window != nullptr && window->foreign) {
        // Another program's window: only a close request can reach it.
        lock.unlock();
        // Other messages to such a window are dropped, yet reported as posted.
        return message == WM_CLOSE ? DestroyWindow(window) : TRUE;
    }
    MSG posted;
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    state.posted.push_back(posted);
    NotifyChangedLocked(state);
    return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CUserState& state = UserState();
    std::unique_lock lock(state.mutex);
    if (!IsLiveWindowLocked(state, window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (window->foreign) {
        lock.unlock();
        if (message == WM_CLOSE) {
            DestroyWindow(window);
        }
        return 0;
    }
    WNDPROC procedure = window->procedure;
    // The window's own thread calls directly: if it queued the message, it would wait for itself.
    if (window->owner == std::this_thread::get_id()) {
        lock.unlock();
        return procedure ? procedure(window, message, wParam, lParam) : 0;
    }
    CSentMessage sent;
    sent.message.hwnd = window;
    sent.message.message = message;
    sent.message.wParam = wParam;
    sent.message.lParam = lParam;
    // A pointer to a local is queued, which holds because this call does not return before done is
    // set.
    state.sent.push_back(&sent);
    NotifyChangedLocked(state);
    // All changes share this condition variable, so the wait checks this message's own flag.
    state.changed.wait(lock, [&] { return sent.done; });
    return sent.result;
}

void PostQuitMessage(int exitCode)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    // This is a flag, not a queued message: a second request before the first is taken only
    // replaces the exit code.
    state.quitPosted = true;
    state.quitCode = exitCode;
    NotifyChangedLocked(state);
}

BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last)
{
    CUserState& state = UserState();
    for (;;) {
        // Host events are read anew on each pass, with the mutex free so that they can be posted.
        Backend().PumpEvents();
        std::unique_lock lock(state.mutex);
        RunSentMessagesLocked(state, lock);
        // Noted under the same lock as the search, so WaitMessageTimeout can notice whatever
        // arrives after this look.
        state.lookedGeneration = state.generation;
        if (FindMessageLocked(state, window, first, last, true, message)) {
            lock.unlock();
            Stamp(message);
            return message->message == WM_QUIT ? FALSE : TRUE;
        }
        const std::uint64_t due = NextTimerDueLocked(state, window, first, last);
        const std::uint64_t generation = state.generation;
        if (CPlatformClock::Mode() == EClockMode::Virtual) {
            if (due != std::numeric_limits<std::uint64_t>::max()) {
                lock.unlock();
                // Virtual time jumps instead of passing: at 120 ms with a timer due at 500, the
                // clock goes to 500 and the next pass looks for its WM_TIMER.
                CPlatformClock::AdvanceTo(due);
                continue;
            }
            // Only another thread can wake this loop now.
            if (!state.changed.wait_for(lock, kVirtualIdleGrace, [&] { return state.generation != generation; })) {
                // DescribeMessageQueue locks the mutex itself. If the handler returns, the loop
                // simply looks again.
                lock.unlock();
                g_blockedForever(DescribeMessageQueue());
            }
            continue;
        }
        const std::uint64_t now = CPlatformClock::NowMs();
        // A timer due at 1500 gives 80 ms at 1420. One already due gives 0 and another pass; the
        // comparison keeps the unsigned subtraction from wrapping.
        const std::uint64_t waitMs = due == std::numeric_limits<std::uint64_t>::max() ? kLongestWaitMs
                                                                                   : (due > now ? due - now : 0);
        if (waitMs == 0) {
            continue;
        }
        IBackend& backend = Backend();
        if (backend.WaitsForEvents()) {
            // Host events and the queue are waited on together: a post from another thread wakes
            // the host wait, so the loop sleeps until something happens or the next timer is due.
            state.waitingBackend = &backend;
            // The backend is registered before the unlock, so a post from then on finds it to
            // wake.
            lock.unlock();
            backend.WaitForEvents(static_cast<int>(std::min<std::uint64_t>(waitMs, kLongestWaitMs)));
            lock.lock();
            // A wait ended by a host event or the time-out leaves the pointer set, so it is
            // cleared here.
            state.waitingBackend = nullptr;
            continue;
        }
        state.changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return state.generation != generation; });
    }
}

BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT removeFlags)
{
    if ((removeFlags & PM_QS_POSTMESSAGE) == 0) {
        Backend().PumpEvents();
    }
    CUserState& state = UserState();
    std::unique_lock lock(state.mutex);
    RunSentMessagesLocked(state, lock);
    state.lookedGeneration = state.generation;
    // Without PM_REMOVE the post, the quit request and the window's invalid state all stay as they
    // were.
    if (!FindMessageLocked(state, window, first, last, (removeFlags & PM_REMOVE) != 0, message)) {
        return FALSE;
    }
    lock.unlock();
    // A message merely looked at must not change GetMessageTime.
    if (removeFlags & PM_REMOVE) {
        Stamp(message);
    }
    return TRUE;
}

BOOL WaitMessageTimeout(DWORD timeoutMs)
{
    CUserState& state = UserState();
    const std::uint64_t deadline = CPlatformClock::NowMs() + timeoutMs;
    std::unique_lock lock(state.mutex);
    for (bool first = true;; first = false) {
        // Compared with the last look, not with the start of this call, so a message posted in
        // between returns at once.
        if (state.generation != state.lookedGeneration) {
            return TRUE;
        }
        const std::uint64_t now = CPlatformClock::NowMs();
        const std::uint64_t left = deadline > now ? deadline - now : 0;
        // The first pass goes on even with no time left, so a time-out of 0 still reads the host's
        // events once.
        if (left == 0 && !first) {
            return FALSE;
        }
        if (CPlatformClock::Mode() == EClockMode::Virtual) {
            lock.unlock();
            Sleep(static_cast<DWORD>(left));
            lock.lock();
            continue;
        }
        IBackend& backend = Backend();
        if (backend.WaitsForEvents()) {
            // A post from another thread wakes the host wait, as in GetMessageW.
            state.waitingBackend = &backend;
            lock.unlock();
            // Long waits go in slices: 2500 ms is waited as 1000, 1000 and 500, with the
            // generation checked between them.
            backend.WaitForEvents(static_cast<int>(std::min(left, kLongestWaitMs)));
            lock.lock();
            state.waitingBackend = nullptr;
            continue;
        }
        const std::uint64_t generation = state.generation;
        state.changed.wait_for(lock, std::chrono::milliseconds(left), [&] { return state.generation != generation; });
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* message)
{
    // Tested before the window, so a timer procedure runs even when the timer has no window.
    if (message->message == WM_TIMER && message->lParam != 0) {
        auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        procedure(message->hwnd, WM_TIMER, static_cast<UINT_PTR>(message->wParam), static_cast<DWORD>(CPlatformClock::NowMs()));
        return 0;
    }
    // A thread message has no procedure to run, so it is dropped.
    if (message->hwnd == nullptr) {
        return 0;
    }
    return CallProcedure(*message);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT:
        // Matters for a WM_PAINT seen without PM_REMOVE, which leaves the window invalid.
        ValidateRect(window, nullptr);
        return 0;
    default:
        return 0;
    }
}

DWORD GetMessageTime()
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    return state.lastMessageTime;
}

std::string DescribeMessageQueue()
{
    CUserState& state = UserState();
    // Locks the mutex, so it must not be called with it held.
    std::lock_guard lock(state.mutex);
    std::ostringstream out;
    out << "message queue at " << CPlatformClock::NowMs() << " ms:\n";
    for (const MSG& message : state.posted) {
        // std::hex stays in force on the stream, so std::dec is needed to print the later counts
        // and times in decimal.
        out << "  posted window=" << static_cast<const void*>(message.hwnd) << " message=0x" << std::hex << message.message
            << " wParam=0x" << message.wParam << " lParam=0x" << message.lParam << std::dec << "\n";
    }
    out << "  " << state.sent.size() << " sent message(s) waiting" << (state.quitPosted ? ", quit posted" : "") << "\n";
    for (const KtWindow* window : state.windows) {
        out << "  window " << static_cast<const void*>(window) << (window->visible ? " visible" : " hidden")
            << (window->minimised ? " minimised" : "") << (window->invalid ? " needs paint" : "")
            << (window == state.focus ? " focused" : "") << "\n";
    }
    for (const CTimerEntry& timer : state.timers) {
        out << "  timer window=" << static_cast<const void*>(timer.window) << " id=" << timer.id << " period=" << timer.periodMs
            << " due=" << timer.dueMs << "\n";
    }
    return out.str();
}

void SetBlockedForeverHandler(BlockedForeverHandler handler)
{
    // Null brings back the default, so the pointer can be called unchecked.
    g_blockedForever = handler ? handler : DefaultBlockedForever;
}
