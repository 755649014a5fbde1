/*
 * Watches a virtual and a real time limit from a second thread, which starts with the object and
 * is joined when it goes. Once either limit is passed, the thread keeps posting quit messages
 * until the destructor stops it.
 */
#include "tests/game/support/run_deadline.h"

#include "platform/clock.h"
#include "platform/messages.h"

CRunDeadline::CRunDeadline(std::chrono::milliseconds virtualTime, std::chrono::milliseconds realTime)
    : m_virtualEndMs(CPlatformClock::NowMs() + static_cast<std::uint64_t>(virtualTime.count())),
      m_virtualMs(static_cast<std::uint64_t>(virtualTime.count())),
      m_realEnd(std::chrono::steady_clock::now() + realTime),
      m_realTime(realTime),
      m_thread([this] { Watch(); })
{
}

CRunDeadline::~CRunDeadline()
{
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the thread's
        // check and its wait.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    m_thread.join();
}

std::string CRunDeadline::Why() const
{
    if (!Passed()) return "";
    return m_byVirtualTime ? "the games went on for more than " + std::to_string(m_virtualMs / 1000) + " s of game time"
                           : "the games were still running after " + std::to_string(m_realTime.count() / 1000) +
                                 " s of real time";
}

void CRunDeadline::Watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (!m_passed) {
            if (CPlatformClock::NowMs() > m_virtualEndMs) {
                // Set before m_passed, so that a caller who sees the deadline passed also reads
                // the right reason.
                m_byVirtualTime = true;
                m_passed = true;
            } else if (std::chrono::steady_clock::now() >= m_realEnd) {
                m_passed = true;
            }
        }
        // Each nested loop takes one quit and posts it again as it ends; the test's own loop
        // takes the last. Asking again catches a box opened after that.
        if (m_passed) PostQuitMessage(0);
        // The wait releases the mutex, which lets the destructor in between rounds.
        m_stopped.wait_for(lock, std::chrono::milliseconds(5));
    }
}
