// An audio stream that plays nothing, yet takes each period's time on the real clock as a sound
// device would. The output mixes every period as it would for a device, so sound costs the same
// with or without a sound card, and voices hand their buffers back at the pace they are heard.
#pragma once

#include "platform/audio_stream.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CSilentAudioStream : public IAudioStream {
public:
    long WaitForRoom() override;
    int Write(const std::int16_t* period) override;
    bool Recover(int) override { return true; }
    void Pause() override { m_started = false; }
    void Interrupt() override;

private:
    using Clock = std::chrono::steady_clock;

    // The frames the silent device has played by `now`.
    std::int64_t PlayedFrames(Clock::time_point now) const;
    static Clock::duration FramesToDuration(std::int64_t frames);

    std::mutex m_interruptMutex;
    std::condition_variable m_interrupted;
    bool m_interrupt = false;  // Guarded by m_interruptMutex.
    bool m_started = false;
    Clock::time_point m_origin;      // When the first frame counted in m_writtenFrames began.
    std::int64_t m_writtenFrames = 0;
};
