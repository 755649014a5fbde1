#include "platform/audio_output.h"

#include "platform/base/log.h"
#include "platform/sync.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Who mixes: the output's own thread (silence at a device's pace), a device by its number, or
// nobody once the output ends.
constexpr unsigned kSilence = 0;
constexpr unsigned kNobody = ~0u;

// Once this much silence has been mixed, everything a voice had is with the device.
constexpr int kIdleFrames = 2 * CAudioOutput::kPeriodFrames;
// A device plays a second's frames in a second, and may take its buffer more at a start: twice
// that in a second is a device that keeps no time, which would keep the mixing going flat out.
constexpr auto kPaceWindow = std::chrono::seconds(1);
constexpr long kMostFramesPerWindow = 2L * CAudioOutput::kSampleRate;
// A device opens in tens of milliseconds: sound written meanwhile waits for it that long, rather
// than go to silence. Only an open that takes longer (a sound server that does not answer) loses it.
constexpr auto kOpenGrace = std::chrono::milliseconds(500);

Clock::duration FramesToDuration(std::int64_t frames)
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(frames * 1000000000 / CAudioOutput::kSampleRate));
}

// The threads that open and close devices, counted so tests can wait for them.
class CDeviceThreads {
public:
    static CDeviceThreads& Instance()
    {
        // Never destroyed: a thread may still be closing a device while the program ends.
        static auto* threads = new CDeviceThreads;
        return *threads;
    }
    template <typename TWork>
    void Start(const char* name, TWork work)
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_running;
        }
        std::thread([this, name, work = std::move(work)]() mutable {
            NameCurrentThread(name);
            work();
            // The work's captures (a device, the output's core) go before the count does.
            { auto done = std::move(work); }
            std::lock_guard lock(m_mutex);
            --m_running;
            m_ended.notify_all();
        }).detach();
    }
    bool WaitUntilNone(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_ended.wait_for(lock, timeout, [this] { return m_running == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    int m_running = 0;
};

void CloseInBackground(std::unique_ptr<IAudioDevice> device)
{
    if (!device) return;
    CDeviceThreads::Instance().Start("kuvo-sound-close", [device = std::move(device)]() mutable { device.reset(); });
}

}  // namespace

// Shared by the output, its thread, the threads that open its devices and the devices themselves,
// so whichever ends last frees it.
class CAudioOutputCore : public std::enable_shared_from_this<CAudioOutputCore> {
public:
    CAudioOutputCore(std::shared_ptr<IAudioDeviceOpener> opener, CAudioOutput::MixFunction mix,
                     CAudioOutput::STimings timings)
        : m_opener(std::move(opener)), m_mix(std::move(mix)), m_timings(timings), m_retryDelay(timings.firstRetry)
    {
    }

    void Run();
    void End()
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        m_changed.notify_all();
    }
    void SoundWritten()
    {
        m_writes.fetch_add(1, std::memory_order_acq_rel);
        std::lock_guard lock(m_mutex);
        if (m_playing || m_ending) return;
        m_wakeRequested = true;
        m_changed.notify_all();
    }

    // A device's thread.
    void Pull(unsigned device, std::int16_t* out, int frames) { MixAs(device, out, frames); }
    void Lost(unsigned device, bool tryAgain)
    {
        std::lock_guard lock(m_mutex);
        if (device <= m_lostDevice) return;
        m_lostDevice = device;
        m_lostTryAgain = tryAgain;
        m_changed.notify_all();
    }
    // An opening thread.
    void Opened(unsigned device, std::unique_ptr<IAudioDevice> opened, std::string error)
    {
        std::unique_lock lock(m_mutex);
        if (m_ending) {
            lock.unlock();
            return;  // The device closes on this thread, as the opening thread ends.
        }
        m_opened = std::move(opened);
        m_openedNumber = device;
        m_openError = std::move(error);
        m_openDone = true;
        m_changed.notify_all();
    }

private:
    // The events the output's thread handles; each answers with the lock held again.
    bool EventPending() const
    {
        return m_ending || m_openDone || m_lostDevice > m_handledLost || m_idleRequested || m_wakeRequested;
    }
    void HandleEvents(std::unique_lock<std::mutex>& lock);
    void OnOpened(unsigned device, std::unique_ptr<IAudioDevice> opened, const std::string& error);
    void OnLost(unsigned device, bool tryAgain);
    void StartOpening();
    void ScheduleRetry();
    bool RetryWanted() const { return m_opener && m_retryPending && !m_giveUp && !m_device && !m_opening; }
    // Asking for sound, or not.
    void Wake();
    void Sleep();
    void CloseWhileQuiet();
    void SetMixer(unsigned mixer)
    {
        std::lock_guard lock(m_mixing);
        m_mixer = mixer;
        m_silentFrames = 0;
        m_paceWindowFrames = 0;
        m_paceWindowStart = Clock::now();
    }
    // Mixes for `mixer` when it is the one that mixes, else fills silence.
    void MixAs(unsigned mixer, std::int16_t* out, int frames);
    // The output's own thread, without a device: mixes every period whose time has come.
    void PaceSilence();
    bool KeepsTime(int frames);

    const std::shared_ptr<IAudioDeviceOpener> m_opener;
    const CAudioOutput::MixFunction m_mix;
    const CAudioOutput::STimings m_timings;
    std::atomic<std::uint64_t> m_writes{0};  // SoundWritten calls.

    // Held while mixing; guards who mixes and what the mixes found.
    std::mutex m_mixing;
    unsigned m_mixer = kSilence;
    int m_silentFrames = 0;
    Clock::time_point m_paceWindowStart;
    long m_paceWindowFrames = 0;

    // Taken last, never held while calling out.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ending = false;
    bool m_playing = false;         // The mixer asks for sound.
    bool m_wakeRequested = false;
    bool m_idleRequested = false;
    std::uint64_t m_idleWrites = 0;  // The writes counted before the silent mix that asked to sleep.
    bool m_opening = false;
    bool m_openDone = false;
    unsigned m_openedNumber = 0;
    std::unique_ptr<IAudioDevice> m_opened;
    std::string m_openError;
    unsigned m_lostDevice = 0;
    unsigned m_handledLost = 0;
    bool m_lostTryAgain = true;

    // The output's thread only.
    unsigned m_devices = 0;  // Devices tried so far; each is known by its number.
    std::unique_ptr<IAudioDevice> m_device;
    unsigned m_deviceNumber = 0;
    bool m_pacing = false;
    // While a device opens that sound waits for (the first, or one closed while quiet).
    std::optional<Clock::time_point> m_awaitedOpenUntil;
    bool m_closedWhileQuiet = false;
    Clock::time_point m_quietSince;  // When the device stopped asking.
    Clock::time_point m_paceOrigin;
    std::int64_t m_pacedFrames = 0;
    std::vector<std::int16_t> m_silentPeriod;
    bool m_retryPending = false;
    bool m_giveUp = false;
    bool m_silenced = false;  // A device failed or went away since the last one opened.
    Clock::time_point m_retryAt;
    std::chrono::milliseconds m_retryDelay;
};

namespace {

// What a device calls: the output's core, as the device it opened.
class CDevicePull : public IAudioPull {
public:
    CDevicePull(std::shared_ptr<CAudioOutputCore> core, unsigned device) : m_core(std::move(core)), m_device(device) {}
    void Pull(std::int16_t* out, int frames) override { m_core->Pull(m_device, out, frames); }
    void Lost() override { m_core->Lost(m_device, true); }

private:
    std::shared_ptr<CAudioOutputCore> m_core;
    unsigned m_device;
};

}  // namespace

void CAudioOutputCore::Run()
{
    NameCurrentThread("kuvo-sound");
    if (m_opener) {
        m_awaitedOpenUntil = Clock::now() + kOpenGrace;
        StartOpening();
    }
    std::unique_lock lock(m_mutex);
    while (!m_ending) {
        if (EventPending()) {
            HandleEvents(lock);
            continue;
        }
        if (m_playing && RetryWanted() && Clock::now() >= m_retryAt) {
            lock.unlock();
            StartOpening();
            lock.lock();
            continue;
        }
        if (!m_playing && m_device && Clock::now() >= m_quietSince + m_timings.closeWhenQuiet) {
            lock.unlock();
            CloseWhileQuiet();
            lock.lock();
            continue;
        }
        if (m_pacing) {
            lock.unlock();
            PaceSilence();
            lock.lock();
            if (EventPending()) continue;
        }
        std::optional<Clock::time_point> deadline;
        if (m_pacing) deadline = m_paceOrigin + FramesToDuration(m_pacedFrames);
        if (m_playing && RetryWanted()) deadline = deadline ? std::min(*deadline, m_retryAt) : m_retryAt;
        if (!m_playing && m_device) deadline = m_quietSince + m_timings.closeWhenQuiet;
        if (deadline) {
            m_changed.wait_until(lock, *deadline, [this] { return EventPending(); });
        } else {
            m_changed.wait(lock, [this] { return EventPending(); });
        }
    }
    std::unique_ptr<IAudioDevice> opened = std::move(m_opened);
    lock.unlock();
    SetMixer(kNobody);
    // The devices hold this core: they go on threads of their own, as closing may block.
    CloseInBackground(std::move(m_device));
    CloseInBackground(std::move(opened));
}

void CAudioOutputCore::HandleEvents(std::unique_lock<std::mutex>& lock)
{
    if (m_openDone) {
        m_openDone = false;
        m_opening = false;
        std::unique_ptr<IAudioDevice> opened = std::move(m_opened);
        const unsigned number = m_openedNumber;
        const std::string error = m_openError;
        lock.unlock();
        OnOpened(number, std::move(opened), error);
        lock.lock();
        return;
    }
    if (m_lostDevice > m_handledLost) {
        m_handledLost = m_lostDevice;
        const unsigned device = m_lostDevice;
        const bool tryAgain = m_lostTryAgain;
        lock.unlock();
        OnLost(device, tryAgain);
        lock.lock();
        return;
    }
    if (m_idleRequested) {
        m_idleRequested = false;
        // A voice written to since the silent mix that asked has something to play.
        if (!m_playing || m_writes.load(std::memory_order_acquire) != m_idleWrites) return;
        m_playing = false;
        lock.unlock();
        Sleep();
        lock.lock();
        return;
    }
    if (m_wakeRequested) {
        m_wakeRequested = false;
        if (m_playing) return;
        m_playing = true;
        lock.unlock();
        Wake();
        lock.lock();
    }
}

void CAudioOutputCore::StartOpening()
{
    {
        std::lock_guard lock(m_mutex);
        m_opening = true;
    }
    m_retryPending = false;
    const unsigned number = ++m_devices;
    CDeviceThreads::Instance().Start("kuvo-sound-open", [core = shared_from_this(), opener = m_opener, number] {
        std::string error;
        std::unique_ptr<IAudioDevice> device = opener->Open(std::make_shared<CDevicePull>(core, number), error);
        core->Opened(number, std::move(device), std::move(error));
    });
}

void CAudioOutputCore::OnOpened(unsigned device, std::unique_ptr<IAudioDevice> opened, const std::string& error)
{
    m_awaitedOpenUntil.reset();
    if (!opened) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true)) {
            LogLine("no sound device opened (%s); sound goes on in silence", error.c_str());
        }
        m_silenced = true;
        ScheduleRetry();
        return;
    }
    if (m_silenced) LogLine("sound plays on a device again");
    m_silenced = false;
    m_retryDelay = m_timings.firstRetry;
    m_device = std::move(opened);
    m_deviceNumber = device;
    m_quietSince = Clock::now();  // A device opens stopped.
    m_pacing = false;
    SetMixer(device);
    bool playing = false;
    {
        std::lock_guard lock(m_mutex);
        playing = m_playing;
    }
    if (playing) m_device->SetPlaying(true);
}

void CAudioOutputCore::OnLost(unsigned device, bool tryAgain)
{
    if (!m_device || device != m_deviceNumber) return;
    LogLine("the sound device %s; sound goes on in silence",
            tryAgain ? "went away" : "takes sound faster than it plays it");
    m_silenced = true;
    SetMixer(kSilence);
    CloseInBackground(std::move(m_device));
    bool playing = false;
    {
        std::lock_guard lock(m_mutex);
        playing = m_playing;
    }
    if (playing) Wake();
    if (tryAgain) {
        ScheduleRetry();
    } else {
        m_giveUp = true;
    }
}

void CAudioOutputCore::ScheduleRetry()
{
    m_retryPending = true;
    m_retryAt = Clock::now() + m_retryDelay;
    m_retryDelay = std::min(m_retryDelay * 2, m_timings.longestRetry);
}

void CAudioOutputCore::Wake()
{
    {
        std::lock_guard lock(m_mixing);
        m_silentFrames = 0;
    }
    if (m_device) {
        m_device->SetPlaying(true);
        return;
    }
    if (m_closedWhileQuiet) {
        m_closedWhileQuiet = false;
        m_awaitedOpenUntil = Clock::now() + kOpenGrace;
        StartOpening();
    }
    m_pacing = true;
    m_paceOrigin = m_awaitedOpenUntil ? std::max(Clock::now(), *m_awaitedOpenUntil) : Clock::now();
    m_pacedFrames = 0;
}

void CAudioOutputCore::Sleep()
{
    m_pacing = false;
    m_quietSince = Clock::now();
    if (m_device) m_device->SetPlaying(false);
}

void CAudioOutputCore::CloseWhileQuiet()
{
    SetMixer(kSilence);
    CloseInBackground(std::move(m_device));
    m_closedWhileQuiet = true;
}

void CAudioOutputCore::PaceSilence()
{
    const Clock::time_point now = Clock::now();
    // Late by more than a period (a busy machine): go on from now, as a device that ran dry would.
    if (now - (m_paceOrigin + FramesToDuration(m_pacedFrames)) > FramesToDuration(CAudioOutput::kSilentPeriodFrames)) {
        m_paceOrigin = now - FramesToDuration(m_pacedFrames);
    }
    std::vector<std::int16_t>& period = m_silentPeriod;
    period.resize(std::size_t{CAudioOutput::kSilentPeriodFrames} * CAudioOutput::kChannels);
    while (m_pacing && now >= m_paceOrigin + FramesToDuration(m_pacedFrames)) {
        MixAs(kSilence, period.data(), CAudioOutput::kSilentPeriodFrames);
        m_pacedFrames += CAudioOutput::kSilentPeriodFrames;
        std::lock_guard lock(m_mutex);
        if (EventPending()) return;
    }
}

void CAudioOutputCore::MixAs(unsigned mixer, std::int16_t* out, int frames)
{
    const std::uint64_t writes = m_writes.load(std::memory_order_acquire);
    bool idle = false;
    bool keepsTime = true;
    {
        std::lock_guard lock(m_mixing);
        if (m_mixer != mixer) {
            std::memset(out, 0, std::size_t(frames) * CAudioOutput::kChannels * sizeof(std::int16_t));
            return;
        }
        const bool sound = m_mix(out, frames);
        m_silentFrames = sound ? 0 : m_silentFrames + frames;
        idle = m_silentFrames >= kIdleFrames;
        if (mixer != kSilence) keepsTime = KeepsTime(frames);
    }
    if (!keepsTime) {
        Lost(mixer, false);
        return;
    }
    if (!idle) return;
    std::lock_guard lock(m_mutex);
    if (!m_playing) return;
    m_idleRequested = true;
    m_idleWrites = writes;
    m_changed.notify_all();
}

bool CAudioOutputCore::KeepsTime(int frames)
{
    const Clock::time_point now = Clock::now();
    if (now - m_paceWindowStart >= kPaceWindow) {
        m_paceWindowStart = now;
        m_paceWindowFrames = 0;
    }
    m_paceWindowFrames += frames;
    return m_paceWindowFrames <= kMostFramesPerWindow;
}

CAudioOutput::CAudioOutput(std::shared_ptr<IAudioDeviceOpener> opener, MixFunction mix, STimings timings)
    : m_core(std::make_shared<CAudioOutputCore>(std::move(opener), std::move(mix), timings))
{
    m_thread = std::thread([core = m_core] { core->Run(); });
}

CAudioOutput::~CAudioOutput()
{
    m_core->End();
    m_thread.join();
}

void CAudioOutput::SoundWritten() { m_core->SoundWritten(); }

bool CAudioOutput::WaitForDeviceThreads(std::chrono::milliseconds timeout)
{
    return CDeviceThreads::Instance().WaitUntilNone(timeout);
}
