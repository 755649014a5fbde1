// The platform clock: tick count, sleeps and system time. Every timer, wait and sleep of the
// platform reads this clock, so the headless backend can run it virtually: a sleep advances it, an
// idle message loop jumps it to the next timer, and a busy poll of the tick count moves it on in
// small steps, which makes a whole game run in milliseconds and the same every time.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

inline constexpr DWORD INFINITE = 0xFFFFFFFF;

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// Milliseconds since the clock started, wrapping at 2^32 like the handheld's.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);
void GetSystemTime(SYSTEMTIME* time);  // UTC
void GetLocalTime(SYSTEMTIME* time);

enum class EClockMode { Real, Virtual };

// Clock control for the backends and the test harness.
class CPlatformClock {
public:
    static EClockMode Mode();
    // Switching modes restarts the virtual clock at `startMs`.
    static void SetMode(EClockMode mode, std::uint64_t startMs = 1000);
    // Milliseconds since start, never wrapping; the clock every timer and wait reads.
    static std::uint64_t NowMs();
    // Virtual mode only: moves the clock forward (never back).
    static void AdvanceTo(std::uint64_t ms);
    static void AdvanceBy(std::uint64_t ms);
    // Number of consecutive tick-count reads at one virtual time after which the clock moves on
    // by one millisecond (so a loop that polls the tick count ends).
    static constexpr int kPollsPerStep = 16;
};
