// The desktop's sound output: a thread of its own that mixes the open voices a period at a time and
// writes each period to an audio stream, blocking in the stream until the device has room, so
// nothing polls. When no voice has anything to play it lets the stream play out what it holds,
// pauses it and sleeps until a voice is written to.
#pragma once

#include "platform/audio_stream.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CAudioOutput {
public:
    // Opens the stream, on the output thread (opening a device may take a while); null for none.
    using OpenFunction = std::function<std::unique_ptr<IAudioStream>()>;
    // Fills one period; false when no voice had anything queued (the period is silence).
    using MixFunction = std::function<bool(std::int16_t* period, int frames)>;
    // Blocks until a voice has something queued (true) or the output is to end (false).
    using WaitFunction = std::function<bool()>;

    CAudioOutput(OpenFunction open, MixFunction mix, WaitFunction waitForSound);
    // Interrupts the stream's wait and joins the thread: the caller first makes the wait function
    // answer false.
    ~CAudioOutput();
    CAudioOutput(const CAudioOutput&) = delete;
    CAudioOutput& operator=(const CAudioOutput&) = delete;

private:
    void Run();
    // Mixes the periods the stream has room for (at most kQueuedPeriods) and writes them; false
    // when the output is to end.
    bool PlayPeriods(long periods);
    // Writes one period, recovering from underruns and suspends; a stream that is lost is
    // replaced by silence that keeps the pace.
    void WritePeriod(const std::int16_t* period);
    // Handles an error of the stream; true when it plays on.
    bool RecoverFrom(int error);
    // Whether the stream took no more than it can play: a device that takes periods as fast as
    // they come (ALSA's null device behind its plug layer) would keep this thread mixing flat out.
    bool KeepsPace(long periods);
    void FallBackToSilence(const char* reason);
    void ReplaceStream(std::unique_ptr<IAudioStream> stream);

    OpenFunction m_open;
    MixFunction m_mix;
    WaitFunction m_waitForSound;
    // Replaced only by the output thread, under the mutex, which the destructor takes to interrupt
    // the stream.
    std::mutex m_streamMutex;
    std::unique_ptr<IAudioStream> m_stream;
    std::vector<std::int16_t> m_periods = std::vector<std::int16_t>(
        std::size_t{IAudioStream::kQueuedPeriods} * IAudioStream::kPeriodFrames * IAudioStream::kChannels);
    int m_silentFrames = 0;  // Silence mixed since the last sound.
    std::chrono::steady_clock::time_point m_paceWindowStart;
    long m_paceWindowFrames = 0;  // Written since the pace window started.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
