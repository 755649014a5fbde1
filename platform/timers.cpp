/*
 * Keeps the armed timers in the shared user state and turns a due one into a WM_TIMER message only
 * when a caller asks for it; nothing here calls a timer procedure. SetTimer and KillTimer take the
 * state's lock themselves, so they must not be called with it held, while the functions ending in
 * "Locked" rely on the caller holding it. Arming and killing go through NotifyChangedLocked, so a
 * waiting loop wakes and can work out its deadline again.
 */
#include "platform/timers.h"

#include "platform/clock.h"
#include "platform/handle.h"
#include "platform/user_state.h"

#include <algorithm>
#include <limits>

namespace {

// Both bounds zero mean no message filter; otherwise WM_TIMER itself must lie between them, ends
// included.
bool TimerInRange(UINT first, UINT last) { return (first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last); }

// A null filter accepts window timers and thread timers alike, so it cannot pick out thread timers
// alone.
bool TimerMatches(const CTimerEntry& timer, HWND filter) { return filter == nullptr || timer.window == filter; }

}  // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC procedure)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    if (window != nullptr && !IsLiveWindowLocked(state, window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto found = std::find_if(state.timers.begin(), state.timers.end(),
                              [&](const CTimerEntry& timer) { return timer.window == window && timer.id == id; });
    if (window == nullptr && found == state.timers.end()) {
        id = state.nextThreadTimerId++;  // A thread timer gets a new id unless it re-arms its own.
    }
    CTimerEntry* timer = nullptr;
    if (found != state.timers.end()) {
        timer = &*found;
    } else {
        state.timers.push_back(CTimerEntry{});
        timer = &state.timers.back();
        timer->window = window;
        timer->id = id;
    }
    // At least 1 ms, so that taking a tick moves the due time past the present; with 0 the timer
    // would stay due.
    timer->periodMs = std::max<UINT>(periodMs, 1);
    timer->procedure = procedure;
    timer->dueMs = CPlatformClock::NowMs() + timer->periodMs;
    // Re-arming draws a new serial too, which puts the timer behind others due at the same
    // millisecond.
    timer->serial = ++state.timerSerial;
    NotifyChangedLocked(state);
    // 0 means failure, so a window timer with id 0 answers 1, although it stays stored under 0 and
    // is killed by 0.
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    auto found = std::find_if(state.timers.begin(), state.timers.end(),
                              [&](const CTimerEntry& timer) { return timer.window == window && timer.id == id; });
    if (found == state.timers.end()) {
        return FALSE;
    }
    state.timers.erase(found);
    NotifyChangedLocked(state);
    return TRUE;
}

std::uint64_t NextTimerDueLocked(const CUserState& state, HWND filter, UINT first, UINT last)
{
    std::uint64_t due = std::numeric_limits<std::uint64_t>::max();
    if (!TimerInRange(first, last)) {
        return due;
    }
    for (const CTimerEntry& timer : state.timers) {
        if (TimerMatches(timer, filter)) {
            due = std::min(due, timer.dueMs);
        }
    }
    return due;
}

bool TakeTimerMessageLocked(CUserState& state, HWND filter, UINT first, UINT last, bool remove, MSG* out)
{
    if (!TimerInRange(first, last)) {
        return false;
    }
    const std::uint64_t now = CPlatformClock::NowMs();
    CTimerEntry* next = nullptr;
    for (CTimerEntry& timer : state.timers) {
        if (!TimerMatches(timer, filter) || timer.dueMs > now) {
            continue;
        }
        // The longest overdue timer wins, so a short period cannot starve the others.
        if (!next || timer.dueMs < next->dueMs || (timer.dueMs == next->dueMs && timer.serial < next->serial)) {
            next = &timer;
        }
    }
    if (!next) {
        return false;
    }
    *out = MSG{};
    out->hwnd = next->window;
    out->message = WM_TIMER;
    out->wParam = next->id;
    out->lParam = reinterpret_cast<LPARAM>(next->procedure);
    // Without remove the timer stays due and the next call finds it again. With it, a period of
    // 100 due at 1000 and taken at 1350 is next due at 1450.
    if (remove) {
        // The next tick counts from now: ticks missed while busy are not made up.
        next->dueMs = now + next->periodMs;
    }
    return true;
}

void RemoveWindowTimersLocked(CUserState& state, HWND window)
{
    std::erase_if(state.timers, [&](const CTimerEntry& timer) { return timer.window == window; });
}
