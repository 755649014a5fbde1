// A deadline of its own for a test that plays whole games on the virtual clock. A fault that keeps
// a game going (a box nobody answers, a game that never ends) must end the test by its assertion
// rather than by the suite's time limit: once the virtual clock has gone further than the games
// could take, or the real time is up, a watch thread asks the program's message loops to quit,
// again and again until the deadline goes, so that every loop, a box's own included, comes back to
// the test, which then sees Passed() and fails.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CRunDeadline {
public:
    CRunDeadline(std::chrono::milliseconds virtualTime, std::chrono::milliseconds realTime);
    ~CRunDeadline();
    CRunDeadline(const CRunDeadline&) = delete;
    CRunDeadline& operator=(const CRunDeadline&) = delete;

    bool Passed() const { return m_passed.load(); }
    // Which of the two times ran out, for the test's message.
    std::string Why() const;

private:
    void Watch();

    const std::uint64_t m_virtualEndMs;
    const std::uint64_t m_virtualMs;
    const std::chrono::steady_clock::time_point m_realEnd;
    const std::chrono::milliseconds m_realTime;
    std::atomic<bool> m_passed{false};
    std::atomic<bool> m_byVirtualTime{false};
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_thread;
};
