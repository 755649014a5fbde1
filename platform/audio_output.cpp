#include "platform/audio_output.h"

#include "platform/silent_audio_stream.h"
#include "platform/sync.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Writes of one period that a recovered stream may fail again before the period is dropped.
constexpr int kWriteAttempts = 3;
// A device plays a second's frames in a second, and takes at most its queue more at a start or
// after an underrun: twice that in a second is a device that keeps no time.
constexpr auto kPaceWindow = std::chrono::seconds(1);
constexpr long kMostFramesPerWindow = 2L * IAudioStream::kSampleRate;

}  // namespace

int PeriodsToWrite(long queuedFrames)
{
    queuedFrames = std::max(queuedFrames, 0L);
    if (queuedFrames > IAudioStream::kWakeFrames) return 0;
    const long room = long{IAudioStream::kQueuedPeriods} * IAudioStream::kPeriodFrames - queuedFrames;
    return static_cast<int>(room / IAudioStream::kPeriodFrames);
}

CAudioOutput::CAudioOutput(OpenFunction open, MixFunction mix, WaitFunction waitForSound)
    : m_open(std::move(open)), m_mix(std::move(mix)), m_waitForSound(std::move(waitForSound))
{
    m_thread = std::thread([this] { Run(); });
}

CAudioOutput::~CAudioOutput()
{
    m_stop = true;
    {
        std::lock_guard lock(m_streamMutex);
        if (m_stream) m_stream->Interrupt();
    }
    m_thread.join();
}

void CAudioOutput::Run()
{
    NameCurrentThread("kuvo-sound");
    std::unique_ptr<IAudioStream> stream = m_open();
    ReplaceStream(stream ? std::move(stream) : std::make_unique<CSilentAudioStream>());
    bool playing = false;
    while (!m_stop) {
        if (!playing) {
            if (!m_waitForSound()) break;
            playing = true;
            m_silentFrames = 0;
        }
        const long periods = m_stream->WaitForRoom();
        if (periods < 0) {
            if (m_stop) break;
            RecoverFrom(static_cast<int>(periods));
            continue;
        }
        if (!PlayPeriods(periods)) break;
        if (!KeepsPace(periods)) FallBackToSilence("it takes sound faster than it plays it");
        // Once the stream holds nothing but silence, nothing more is heard until a voice is
        // written to: stop it and sleep.
        if (m_silentFrames >= IAudioStream::kQueuedPeriods * IAudioStream::kPeriodFrames) {
            m_stream->Pause();
            playing = false;
        }
    }
    ReplaceStream(nullptr);
}

void CAudioOutput::ReplaceStream(std::unique_ptr<IAudioStream> stream)
{
    std::lock_guard lock(m_streamMutex);
    m_stream = std::move(stream);
}

bool CAudioOutput::PlayPeriods(long periods)
{
    // Mixed in one go: the voices' lock is taken and their finished buffers handed back once per
    // wake-up, not once per period.
    periods = std::min<long>(periods, IAudioStream::kQueuedPeriods);
    const int frames = static_cast<int>(periods) * IAudioStream::kPeriodFrames;
    const bool sound = m_mix(m_periods.data(), frames);
    m_silentFrames = sound ? 0 : m_silentFrames + frames;
    for (long i = 0; i < periods; ++i) {
        if (m_stop) return false;
        WritePeriod(m_periods.data() + i * IAudioStream::kPeriodFrames * IAudioStream::kChannels);
    }
    return true;
}

void CAudioOutput::WritePeriod(const std::int16_t* period)
{
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        const int result = m_stream->Write(period);
        if (result >= 0 || !RecoverFrom(result)) return;
    }
}

bool CAudioOutput::RecoverFrom(int error)
{
    if (m_stream->Recover(error)) return true;
    FallBackToSilence(std::strerror(-error));
    return false;
}

bool CAudioOutput::KeepsPace(long periods)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_paceWindowStart >= kPaceWindow) {
        m_paceWindowStart = now;
        m_paceWindowFrames = 0;
    }
    m_paceWindowFrames += periods * IAudioStream::kPeriodFrames;
    return m_paceWindowFrames <= kMostFramesPerWindow;
}

void CAudioOutput::FallBackToSilence(const char* reason)
{
    std::fprintf(stderr, "kuvo: the sound device failed (%s); sound goes on in silence\n", reason);
    ReplaceStream(std::make_unique<CSilentAudioStream>());
    m_paceWindowFrames = 0;
}
