// The desktop's sound output: it mixes the open voices a period at a time for a sound device
// (platform/audio_device.h), which asks for each period from its own thread at the pace it plays.
// Without a device (none asked for, none opens yet, or the one in use went away) the output's own
// thread asks instead, at the pace a device would, and the periods go nowhere: voices hand their
// buffers back at the pace they would be heard either way. Exactly one of them mixes at a time.
//
// Devices open and close on threads of their own, as a sound server may keep an open waiting for
// long: neither the output's creator nor its destroyer ever waits for one. A device that fails to
// open, or goes away, is tried again on a slow timer while there is sound to play.
//
// Between sounds the output stops asking (the device plays silence of its own) and sleeps until a
// voice is written to; once it has been quiet for a while it closes the device, and opens one
// again for the next sound.
#pragma once

#include "platform/audio_device.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class CAudioOutputCore;

class CAudioOutput {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    // About 70 ms, what a device asks for at a time: a new sound waits for the next period asked
    // for and for what the device holds, about 90 ms on average through PulseAudio. The sound
    // server's client wakes about four times per period (its requests come at a quarter of its
    // target latency, which SDL sets to one period), so a shorter one costs more: 2,048 frames
    // took 0.7 % of a processor through PulseAudio, 4,096 frames 0.33 %, but a sound waited up to
    // 180 ms.
    static constexpr int kPeriodFrames = 3072;
    // Without a device nothing is heard, so the output's thread mixes two periods at each wake-up.
    static constexpr int kSilentPeriodFrames = 2 * kPeriodFrames;

    // Fills `frames` stereo frames; false when no voice had anything queued (silence).
    using MixFunction = std::function<bool(std::int16_t* out, int frames)>;

    struct STimings {
        // The wait before a device is tried again after it failed or went away; it doubles after
        // each failure up to `longestRetry`.
        std::chrono::milliseconds firstRetry{1000};
        std::chrono::milliseconds longestRetry{16000};
        // A device that stopped asking for this long is closed, and opened again for the next
        // sound: SDL 2 goes on feeding a stopped device silence, through a sound server about as
        // often as it plays.
        std::chrono::milliseconds closeWhenQuiet{3000};
    };

    // `opener` null: no device, only silence at a device's pace. The first device is opened at once.
    CAudioOutput(std::shared_ptr<IAudioDeviceOpener> opener, MixFunction mix, STimings timings);
    CAudioOutput(std::shared_ptr<IAudioDeviceOpener> opener, MixFunction mix)
        : CAudioOutput(std::move(opener), std::move(mix), STimings{})
    {
    }
    // Returns once nothing mixes any more; a device still opening or open is closed on a thread
    // of its own.
    ~CAudioOutput();
    CAudioOutput(const CAudioOutput&) = delete;
    CAudioOutput& operator=(const CAudioOutput&) = delete;

    // A voice was written to: a sleeping output starts asking for sound. Any thread, under any lock.
    void SoundWritten();

    // Tests: waits until no device of any output is opening or closing on a thread of its own;
    // false when some still is after `timeout`.
    static bool WaitForDeviceThreads(std::chrono::milliseconds timeout);

private:
    std::shared_ptr<CAudioOutputCore> m_core;
    std::thread m_thread;
};
