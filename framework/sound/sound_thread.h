// Waits of the sound code. The sound code's own waits (a play waiting for the device, the music
// thread between fade steps) block on a condition that the device's completions, stops and new
// plays notify, so nothing polls. The threads the sound code runs on besides the program's own
// (the music thread, the platform's completion callbacks) never move the virtual clock: their
// sounds take the time the program's own thread lets pass, so a headless run gives the same timings
// whether sound is on or off.
#pragma once

#include "platform/base/types.h"
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Marks the calling thread as one of the sound code's own.
void MarkSoundThread();
bool IsSoundThread();

class CKtSoundSignal {
public:
    static constexpr std::uint64_t kNoDeadline = ~std::uint64_t{0};

    // Wakes every wait; call after changing what a wait's condition reads.
    void Notify()
    {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }

    // Waits until done() holds (true) or the platform clock reaches deadlineMs (false). On the
    // program's own thread under the virtual clock nothing else would move the clock, so the wait
    // lets virtual time pass in sleeps of at most 10 ms, as the program would; a sound thread under
    // the virtual clock looks again every real millisecond, since the clock moves without a notify.
    template <typename TDone>
    bool WaitUntil(TDone done, std::uint64_t deadlineMs = kNoDeadline)
    {
        const bool virtualClock = CPlatformClock::Mode() == EClockMode::Virtual;
        const bool programThread = virtualClock && !IsSoundThread();
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (done()) return true;
            const std::uint64_t now = CPlatformClock::NowMs();
            if (deadlineMs != kNoDeadline && now >= deadlineMs) return false;
            if (programThread) {
                lock.unlock();
                Sleep(static_cast<DWORD>(deadlineMs == kNoDeadline ? 10 : std::min<std::uint64_t>(10, deadlineMs - now)));
                lock.lock();
            } else if (virtualClock) {
                m_changed.wait_for(lock, std::chrono::milliseconds(1));
            } else if (deadlineMs == kNoDeadline) {
                m_changed.wait(lock);
            } else {
                m_changed.wait_for(lock, std::chrono::milliseconds(deadlineMs - now));
            }
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};
