// How often other devices may make a device send what costs it most: its picture, which it sends
// to the whole table whoever asks, and the table's state, which it sends to the one asking. What
// a device sends counts against its own relay budget, so without this bound anyone at its table
// could spend that budget for it by asking.
#pragma once

#include "tools/kuvo-server/rate_bucket.h"

class CAskLimit {
public:
    using Clock = CRateBucket::Clock;

    struct Limits {
        // Players and watchers coming to the table together each ask once.
        double pictureBurst = 4;
        double picturesPerSecond = 0.5;
        double stateBurst = 32;
        double statesPerSecond = 8;
    };
    enum class EKind { Picture, State };
    // Forward: passed on now. Owe: passed on once the pace allows; the picture it asks for goes to
    // the whole table, so one owed request answers every request made meanwhile. Drop: not passed
    // on (a table state is sent only to the device asking, so requests are not merged).
    enum class EVerdict { Forward, Owe, Drop };

    EVerdict Admit(const Limits& limits, EKind kind, Clock::time_point now = Clock::now())
    {
        if (kind == EKind::State)
            return m_states.Take(limits.statesPerSecond, limits.stateBurst, now) ? EVerdict::Forward : EVerdict::Drop;
        if (!m_owed && m_pictures.Take(limits.picturesPerSecond, limits.pictureBurst, now)) return EVerdict::Forward;
        m_owed = true;
        return EVerdict::Owe;
    }

    // True, once, when an owed picture request may now be passed on.
    bool PayOwed(const Limits& limits, Clock::time_point now = Clock::now())
    {
        if (!m_owed || !m_pictures.Take(limits.picturesPerSecond, limits.pictureBurst, now)) return false;
        m_owed = false;
        return true;
    }

private:
    CRateBucket m_pictures;
    CRateBucket m_states;
    bool m_owed = false;
};
