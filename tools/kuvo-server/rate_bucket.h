// A token bucket: allows a burst, then a steady rate.
#pragma once

#include <algorithm>
#include <chrono>

class CRateBucket {
public:
    using Clock = std::chrono::steady_clock;

    // True, and one token taken, when the rate and burst allow one more now.
    bool Take(double perSecond, double burst, Clock::time_point now = Clock::now())
    {
        if (!m_started) {
            m_tokens = burst;
            m_started = true;
        } else {
            const double seconds = std::chrono::duration<double>(now - m_last).count();
            m_tokens = std::min(burst, m_tokens + seconds * perSecond);
        }
        m_last = now;
        if (m_tokens < 1.0) return false;
        m_tokens -= 1.0;
        return true;
    }

private:
    double m_tokens = 0;
    Clock::time_point m_last;
    bool m_started = false;
};
