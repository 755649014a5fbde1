// Internal to platform/: the state shared by the message queue, the windows and the timers, under
// one lock. Window procedures and timer procedures are always called with the lock released.
#pragma once

#include "platform/base/types.h"
#include "platform/messages.h"
#include "platform/timers.h"
#include "platform/window.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct KtWindow {
    std::u16string className;
    std::u16string title;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    RECT rect;
    HINSTANCE instance = nullptr;
    std::thread::id owner;
    bool visible = false;
    bool minimised = false;
    bool invalid = false;
    RECT invalidRect;
    bool destroying = false;
    // A proxy for another process's main window, found through the instance channel.
    bool foreign = false;
};

struct CTimerEntry {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT periodMs = 0;
    TIMERPROC procedure = nullptr;
    std::uint64_t dueMs = 0;
    std::uint64_t serial = 0;  // Arming order, for ties between timers due at the same time.
};

struct CSentMessage {
    MSG message;
    LRESULT result = 0;
    bool done = false;
};

struct CUserState {
    std::mutex mutex;
    std::condition_variable changed;  // Signalled on every post, send, quit and timer change.
    std::uint64_t generation = 0;     // Counts those changes, so a waiter can tell that one happened.
    std::uint64_t lookedGeneration = 0;  // The count when the queue was last looked at (WaitMessageTimeout).
    std::deque<MSG> posted;
    std::deque<CSentMessage*> sent;
    bool quitPosted = false;
    int quitCode = 0;
    std::map<std::u16string, WNDCLASSW> classes;
    std::vector<KtWindow*> windows;  // Live windows, in creation order.
    std::vector<CTimerEntry> timers;
    std::uint64_t timerSerial = 0;
    UINT_PTR nextThreadTimerId = 1;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND foreground = nullptr;
    DWORD lastMessageTime = 0;
    // The backend the user-interface thread waits in for host events, woken by every change.
    class IBackend* waitingBackend = nullptr;
};

CUserState& UserState();
// With the lock held: records a change and wakes the waiting message loop.
void NotifyChangedLocked(CUserState& state);

// With the lock held.
bool IsLiveWindowLocked(const CUserState& state, HWND window);
// Moves the focus and sends WM_KILLFOCUS/WM_SETFOCUS; takes the lock itself.
void ChangeFocus(HWND window);
// Forgets every window, class, timer and queued message (tests).
void ResetUserStateForTesting();
// The next due time of the timers matching the filter, or UINT64_MAX.
std::uint64_t NextTimerDueLocked(const CUserState& state, HWND filter, UINT first, UINT last);
// Takes a due timer tick as WM_TIMER; with `remove` the timer restarts its period.
bool TakeTimerMessageLocked(CUserState& state, HWND filter, UINT first, UINT last, bool remove, MSG* out);
// Removes every timer of the window.
void RemoveWindowTimersLocked(CUserState& state, HWND window);
