// How much one device may have relayed to the devices of its table, and how much of another
// device's outbox its frames may fill: a sender is held to a budget of its own, and a receiver is
// never let go for what others sent it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

class CRelayBudget {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        // A shared picture of 64 pieces of 2 KB goes out at once, several times when players and
        // watchers come to the table together (each time a second time over when a receiver has
        // no room for it), beside the shots, the table states and the chat; in play a device
        // sends a few frames a second.
        double bytesPerSecond = 256 * 1024;
        double burstBytes = 2 * 1024 * 1024;
        double framesPerSecond = 256;
        double burstFrames = 1024;
        // Frames refused once the budget is spent that make the sender go; one refused frame is
        // forgotten in this many seconds' time.
        double refusalsBeforeCut = 64;
        double refusalsForgivenPerSecond = 4;
    };
    enum class EVerdict { Relay, Refuse, Cut };

    // A frame of the given size to relay now: relayed while the budget lasts, otherwise refused,
    // and the sender cut once it goes on past its budget.
    EVerdict Take(const Limits& limits, std::size_t bytes, Clock::time_point now = Clock::now())
    {
        Refill(limits, now);
        const auto size = static_cast<double>(bytes);
        if (m_frames >= 1.0 && m_bytes >= size) {
            m_frames -= 1.0;
            m_bytes -= size;
            return EVerdict::Relay;
        }
        m_refusals += 1.0;
        return m_refusals > limits.refusalsBeforeCut ? EVerdict::Cut : EVerdict::Refuse;
    }

    // A relayed frame that a receiver had no room for costs its sender once more, as far as the
    // budget goes: a sender whose frames are held back runs out of it sooner.
    void Charge(const Limits& limits, std::size_t bytes, Clock::time_point now = Clock::now())
    {
        Refill(limits, now);
        m_frames = std::max(0.0, m_frames - 1.0);
        m_bytes = std::max(0.0, m_bytes - static_cast<double>(bytes));
    }

private:
    void Refill(const Limits& limits, Clock::time_point now)
    {
        if (!m_started) {
            m_started = true;
            m_bytes = limits.burstBytes;
            m_frames = limits.burstFrames;
        } else if (now > m_last) {
            const double seconds = std::chrono::duration<double>(now - m_last).count();
            m_bytes = std::min(limits.burstBytes, m_bytes + seconds * limits.bytesPerSecond);
            m_frames = std::min(limits.burstFrames, m_frames + seconds * limits.framesPerSecond);
            m_refusals = std::max(0.0, m_refusals - seconds * limits.refusalsForgivenPerSecond);
        }
        m_last = std::max(m_last, now);
    }

    double m_bytes = 0;
    double m_frames = 0;
    double m_refusals = 0;
    Clock::time_point m_last;
    bool m_started = false;
};

// Whether a relayed frame may join what a receiver has not yet been sent. A seated player's frames
// (the shots, the table state, its picture) may fill the outbox but for an eighth kept for the
// server's own answers and notices; a watcher's (chat, requests) a quarter of it. A frame that
// does not fit is held back from that receiver, which stays: only what it asked for itself, left
// unread, or nothing read at all for long, lets it go.
inline bool RelayFits(std::size_t unsent, std::size_t frameBytes, bool fromPlayer, std::size_t outboxBytes)
{
    const std::size_t room = fromPlayer ? outboxBytes - outboxBytes / 8 : outboxBytes / 4;
    return unsent + frameBytes <= room;
}
