/*
 * Keeps one millisecond count that runs either on the host's steady clock or on an atomic counter
 * moved only by calls. The mode picks the source on each read. In virtual mode Sleep adds its
 * duration without waiting, and repeated tick-count reads push the counter on. Calendar time comes
 * from the host's system clock in both modes.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

std::atomic<EClockMode> g_mode{EClockMode::Real};
std::atomic<std::uint64_t> g_virtualMs{1000};
std::atomic<std::uint64_t> g_lastPolledMs{0};
std::atomic<int> g_pollsAtSameTime{0};

std::uint64_t RealNowMs()
{
    // Fixed by the first call, so that call answers about 1000 whatever the machine's uptime.
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Starts at one second so a tick count of 0 never means "now".
    return 1000 + static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void FillSystemTime(const std::tm& parts, int milliseconds, SYSTEMTIME* time)
{
    // std::tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    time->wYear = static_cast<WORD>(parts.tm_year + 1900);
    time->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    time->wDay = static_cast<WORD>(parts.tm_mday);
    time->wHour = static_cast<WORD>(parts.tm_hour);
    time->wMinute = static_cast<WORD>(parts.tm_min);
    time->wSecond = static_cast<WORD>(parts.tm_sec);
    time->wMilliseconds = static_cast<WORD>(milliseconds);
}

void WallClock(std::time_t* seconds, int* milliseconds)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    *seconds = static_cast<std::time_t>(ms / 1000);
    *milliseconds = static_cast<int>(ms % 1000);
}

// The wall clock now, split into calendar fields by gmtime_r (UTC) or localtime_r (local time).
void ReadWallClock(SYSTEMTIME* time, std::tm* (*split)(const std::time_t*, std::tm*))
{
    std::time_t seconds = 0;
    int milliseconds = 0;
    WallClock(&seconds, &milliseconds);
    std::tm parts{};
    split(&seconds, &parts);
    FillSystemTime(parts, milliseconds, time);
}

}  // namespace

EClockMode CPlatformClock::Mode() { return g_mode.load(); }

void CPlatformClock::SetMode(EClockMode mode, std::uint64_t startMs)
{
    // The mode is stored last, so a thread that sees the switch to virtual also sees the new start
    // time.
    g_virtualMs = startMs;
    g_pollsAtSameTime = 0;
    g_mode = mode;
}

std::uint64_t CPlatformClock::NowMs()
{
    return g_mode.load() == EClockMode::Virtual ? g_virtualMs.load() : RealNowMs();
}

void CPlatformClock::AdvanceTo(std::uint64_t ms)
{
    std::uint64_t current = g_virtualMs.load();
    // A failed exchange reloads current, so the loop ends once another thread has moved the clock
    // to ms or beyond.
    while (current < ms && !g_virtualMs.compare_exchange_weak(current, ms)) {
    }
}

void CPlatformClock::AdvanceBy(std::uint64_t ms) { g_virtualMs += ms; }

DWORD GetTickCount()
{
    if (g_mode.load() == EClockMode::Virtual) {
        const std::uint64_t now = g_virtualMs.load();
        // The first read at 1000 records it and the next 16 are counted; the 17th still answers
        // 1000 but moves the clock to 1001.
        if (g_lastPolledMs.exchange(now) != now) {
            g_pollsAtSameTime = 0;
        } else if (++g_pollsAtSameTime >= CPlatformClock::kPollsPerStep) {
            g_pollsAtSameTime = 0;
            CPlatformClock::AdvanceBy(1);
        }
        return static_cast<DWORD>(now);
    }
    return static_cast<DWORD>(RealNowMs());
}

void Sleep(DWORD milliseconds)
{
    if (g_mode.load() == EClockMode::Virtual) {
        CPlatformClock::AdvanceBy(milliseconds);
        // Gives other threads a turn, since no real time passes here.
        std::this_thread::yield();
        return;
    }
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void GetSystemTime(SYSTEMTIME* time) { ReadWallClock(time, gmtime_r); }

void GetLocalTime(SYSTEMTIME* time) { ReadWallClock(time, localtime_r); }
