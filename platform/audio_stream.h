// Where the audio output's periods go: a sound device (platform/alsa_audio_stream.h), or silence
// that takes each period's time (platform/silent_audio_stream.h). Every period is kPeriodFrames
// frames of interleaved 16-bit stereo at kSampleRate.
#pragma once

#include <cstdint>

class IAudioStream {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    // About 23 ms: a new sound waits at most kQueuedPeriods of these before it is heard.
    static constexpr int kPeriodFrames = 1024;
    // What the output keeps queued ahead of the device at most: a new sound is heard after what
    // is queued.
    static constexpr int kQueuedPeriods = 4;
    // The periods mixed and written each time the output wakes: it wakes when no more than
    // kQueuedPeriods - kPeriodsPerWake are left, which is what a late thread has in hand.
    static constexpr int kPeriodsPerWake = 3;
    // The frames left queued when the output wakes.
    static constexpr long kWakeFrames = long{kQueuedPeriods - kPeriodsPerWake} * kPeriodFrames;

    virtual ~IAudioStream() = default;
    // Blocks until no more than kWakeFrames are queued; answers how many periods to write now (at
    // least one), or a negative errno value (-EINTR once Interrupt was called).
    virtual long WaitForRoom() = 0;
    // Writes one period: 0, or a negative errno value.
    virtual int Write(const std::int16_t* period) = 0;
    // After an error of WaitForRoom or Write: true when the stream plays on (it came back from
    // an underrun or a suspend), false when it is lost.
    virtual bool Recover(int error) = 0;
    // Drops what is queued (silence by then) and stands still until the next write.
    virtual void Pause() = 0;
    // From another thread: ends the current and every later WaitForRoom at once, so the output
    // stops without waiting for the device.
    virtual void Interrupt() = 0;
};

// The whole periods to write when `queuedFrames` are queued: none while more than kWakeFrames
// are, else as many as bring the queue back to kQueuedPeriods periods.
int PeriodsToWrite(long queuedFrames);
