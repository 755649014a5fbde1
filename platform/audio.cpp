#include "platform/audio.h"

#include "platform/audio_output.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/sdl_audio_device.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// One open device. Everything here is guarded by the engine's mutex.
struct KtWaveOut {
    WAVEFORMATEX format;
    LPWAVEOUTPROC callback = nullptr;
    DWORD_PTR instance = 0;
    std::deque<WAVEHDR*> queue;      // Written and not yet consumed, in playing order.
    DWORD volume = 0xFFFFFFFF;
    int callbacksRunning = 0;        // WOM_DONE calls of this device in progress on the callback thread.
    // Null sink: when the head buffer will have been consumed, and when the last consumed one ended.
    std::uint64_t headDueUs = 0;
    std::uint64_t consumedUntilUs = 0;
    // Mixed sinks: the position in the head buffer, in source frames (fractional when resampling).
    double framePosition = 0.0;
};

namespace {

constexpr DWORD kFullVolume = 0xFFFFFFFF;

std::uint64_t NowUs() { return CPlatformClock::NowMs() * 1000; }

std::uint64_t DurationUs(const KtWaveOut& device, const WAVEHDR& header)
{
    return static_cast<std::uint64_t>(header.dwBufferLength) * 1000000u / device.format.nAvgBytesPerSec;
}

bool IsPlayableFormat(const WAVEFORMATEX& format)
{
    if (format.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (format.nChannels != 1 && format.nChannels != 2) return false;
    if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
    if (format.nSamplesPerSec < 4000 || format.nSamplesPerSec > 96000) return false;
    if (format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8) return false;
    return format.nAvgBytesPerSec == format.nBlockAlign * format.nSamplesPerSec;
}

// A sample of the given channel of one frame, as 16-bit signed.
int SampleAt(const WAVEFORMATEX& format, const BYTE* frame, int channel)
{
    if (format.nChannels == 1) channel = 0;
    if (format.wBitsPerSample == 8) return (static_cast<int>(frame[channel]) - 128) * 256;
    const BYTE* sample = frame + channel * 2;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sample[0] | (sample[1] << 8)));
}

struct SDoneBuffer {
    KtWaveOut* device = nullptr;
    WAVEHDR* header = nullptr;
};

// A channel's gain in 1/65,536: the voice's volume times the system volume, each 0xFFFF at full
// volume, so full volume is exactly 65,536 and leaves samples as they are.
constexpr std::int32_t kUnityGain = 65536;

struct SGains {
    std::int32_t left = kUnityGain;
    std::int32_t right = kUnityGain;
};

std::int32_t ChannelGain(DWORD voiceVolume, DWORD systemVolume, int shift)
{
    constexpr std::uint64_t kFull = std::uint64_t{0xFFFF} * 0xFFFF;
    const std::uint64_t voice = (voiceVolume >> shift) & 0xFFFF;
    const std::uint64_t system = (systemVolume >> shift) & 0xFFFF;
    return static_cast<std::int32_t>((voice * system * kUnityGain + kFull / 2) / kFull);
}

// Rounded to the nearest; a gain of at most 65,536 keeps every 16-bit sample within 32 bits and
// within 16 bits, so one voice alone needs no clamping.
int Scale(int sample, std::int32_t gain) { return (sample * gain + 0x8000) >> 16; }

// One voice alone is written straight into the output period.
struct SStoreInto {
    std::int16_t* out;
    void Put(int frame, int left, int right)
    {
        out[frame * 2] = static_cast<std::int16_t>(left);
        out[frame * 2 + 1] = static_cast<std::int16_t>(right);
    }
    void Copy(int frame, const BYTE* frames, int count) { std::memcpy(out + frame * 2, frames, std::size_t(count) * 4); }
};

// Several voices are added up first and clamped once.
struct SAddInto {
    std::int32_t* sum;
    void Put(int frame, int left, int right)
    {
        sum[frame * 2] += left;
        sum[frame * 2 + 1] += right;
    }
    void Copy(int frame, const BYTE* frames, int count)
    {
        for (int i = 0; i < count * 2; ++i) sum[frame * 2 + i] += LoadSample(frames + i * 2);
    }
    static int LoadSample(const BYTE* bytes)
    {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes, 2);
        return sample;
    }
};

// 16-bit stereo at the output's rate, the format of every sound the program plays: a straight
// run of frames, copied at full volume and scaled in one pass otherwise.
template <typename TTarget>
void MixNativeFrames(const BYTE* frames, int count, SGains gains, TTarget& target, int at)
{
    static_assert(std::endian::native == std::endian::little, "wave data is little-endian");
    if (gains.left == kUnityGain && gains.right == kUnityGain) {
        target.Copy(at, frames, count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::int16_t sample[2];
        std::memcpy(sample, frames + i * 4, 4);
        target.Put(at + i, Scale(sample[0], gains.left), Scale(sample[1], gains.right));
    }
}

class CAudioEngine {
public:
    MMRESULT Open(LPHWAVEOUT result, const WAVEFORMATEX& format, LPWAVEOUTPROC callback, DWORD_PTR instance)
    {
        std::lock_guard lifecycle(m_lifecycleMutex);
        auto device = std::make_unique<KtWaveOut>();
        device->format = format;
        device->callback = callback;
        device->instance = instance;
        bool first = false;
        {
            std::lock_guard lock(m_mutex);
            first = m_devices.empty();
        }
        if (first) StartSink();
        KtWaveOut* handle = device.get();
        {
            std::lock_guard lock(m_mutex);
            m_devices.push_back(std::move(device));
        }
        *result = handle;
        if (callback) callback(handle, WOM_OPEN, instance, 0, 0);
        return MMSYSERR_NOERROR;
    }

    MMRESULT Close(HWAVEOUT handle)
    {
        std::lock_guard lifecycle(m_lifecycleMutex);
        std::unique_ptr<KtWaveOut> device;
        bool last = false;
        {
            std::unique_lock lock(m_mutex);
            auto found = Find(handle);
            if (found == m_devices.end()) return MMSYSERR_INVALHANDLE;
            if (!handle->queue.empty() || HasDoneBuffers(handle)) return WAVERR_STILLPLAYING;
            m_idle.wait(lock, [handle] { return handle->callbacksRunning == 0; });
            device = std::move(*found);
            m_devices.erase(found);
            last = m_devices.empty();
        }
        if (device->callback) device->callback(handle, WOM_CLOSE, device->instance, 0, 0);
        if (last) StopSink();
        return MMSYSERR_NOERROR;
    }

    MMRESULT Prepare(HWAVEOUT handle, LPWAVEHDR header, bool prepare)
    {
        std::lock_guard lock(m_mutex);
        if (Find(handle) == m_devices.end()) return MMSYSERR_INVALHANDLE;
        if (!header) return MMSYSERR_INVALPARAM;
        if (prepare) {
            if (!header->lpData && header->dwBufferLength > 0) return MMSYSERR_INVALPARAM;
            header->dwFlags |= WHDR_PREPARED;
            return MMSYSERR_NOERROR;
        }
        if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        header->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }

    MMRESULT Write(HWAVEOUT handle, LPWAVEHDR header)
    {
        {
            std::lock_guard lock(m_mutex);
            if (Find(handle) == m_devices.end()) return MMSYSERR_INVALHANDLE;
            if (!header) return MMSYSERR_INVALPARAM;
            if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
            if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
            header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
            if (handle->queue.empty()) {
                handle->framePosition = 0.0;
                handle->headDueUs = std::max(NowUs(), handle->consumedUntilUs) + DurationUs(*handle, *header);
            }
            handle->queue.push_back(header);
            // Under the lock: the output lives while a device with a queued buffer is open.
            if (m_output) m_output->SoundWritten();
        }
        m_wake.notify_all();
        return MMSYSERR_NOERROR;
    }

    MMRESULT Reset(HWAVEOUT handle)
    {
        std::vector<WAVEHDR*> returned;
        LPWAVEOUTPROC callback = nullptr;
        DWORD_PTR instance = 0;
        {
            std::unique_lock lock(m_mutex);
            if (Find(handle) == m_devices.end()) return MMSYSERR_INVALHANDLE;
            // Buffers already consumed but not yet handed back come first: they are older.
            for (auto it = m_done.begin(); it != m_done.end();) {
                if (it->device == handle) {
                    returned.push_back(it->header);
                    it = m_done.erase(it);
                } else {
                    ++it;
                }
            }
            returned.insert(returned.end(), handle->queue.begin(), handle->queue.end());
            handle->queue.clear();
            handle->headDueUs = 0;
            handle->consumedUntilUs = 0;
            handle->framePosition = 0.0;
            for (WAVEHDR* header : returned) header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            // A WOM_DONE of this device may be running on the callback thread: let it finish, so
            // that no callback of the device runs after the reset.
            m_idle.wait(lock, [handle] { return handle->callbacksRunning == 0; });
            callback = handle->callback;
            instance = handle->instance;
        }
        if (callback) {
            for (WAVEHDR* header : returned) callback(handle, WOM_DONE, instance, reinterpret_cast<DWORD_PTR>(header), 0);
        }
        return MMSYSERR_NOERROR;
    }

    MMRESULT GetVolume(HWAVEOUT handle, LPDWORD volume)
    {
        std::lock_guard lock(m_mutex);
        if (!volume) return MMSYSERR_INVALPARAM;
        if (!handle) {
            *volume = m_systemVolume;
            return MMSYSERR_NOERROR;
        }
        if (Find(handle) == m_devices.end()) return MMSYSERR_INVALHANDLE;
        *volume = handle->volume;
        return MMSYSERR_NOERROR;
    }

    MMRESULT SetVolume(HWAVEOUT handle, DWORD volume)
    {
        std::lock_guard lock(m_mutex);
        if (!handle) {
            m_systemVolume = volume;
            return MMSYSERR_NOERROR;
        }
        if (Find(handle) == m_devices.end()) return MMSYSERR_INVALHANDLE;
        handle->volume = volume;
        return MMSYSERR_NOERROR;
    }

    bool SetSink(EAudioSink sink)
    {
        std::lock_guard lifecycle(m_lifecycleMutex);
        std::lock_guard lock(m_mutex);
        if (!m_devices.empty()) return false;
        m_requested = sink;
        return true;
    }

    EAudioSink ActiveSink()
    {
        std::lock_guard lock(m_mutex);
        return m_active;
    }

    bool MixPulled(std::int16_t* out, int frames)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_active != EAudioSink::Pull) return false;
        }
        Mix(out, frames);
        return true;
    }

    void SetTap(AudioTap tap)
    {
        std::lock_guard lock(m_mutex);
        m_tap = std::make_shared<AudioTap>(std::move(tap));
    }

    void WaitForNullSink()
    {
        std::unique_lock lock(m_mutex);
        // A round that ends after this point began its look at the clock after it, so it consumed
        // and handed back everything due by now.
        const std::uint64_t round = m_sinkRounds;
        m_wake.notify_all();
        m_idle.wait(lock, [&] { return m_active != EAudioSink::Null || m_quit || m_sinkRounds > round; });
    }

private:
    using DeviceList = std::vector<std::unique_ptr<KtWaveOut>>;

    DeviceList::iterator Find(HWAVEOUT handle)
    {
        return std::find_if(m_devices.begin(), m_devices.end(), [handle](const auto& d) { return d.get() == handle; });
    }

    bool AnyQueued() const
    {
        return std::any_of(m_devices.begin(), m_devices.end(), [](const auto& d) { return !d->queue.empty(); });
    }

    bool HasDoneBuffers(HWAVEOUT handle) const
    {
        return std::any_of(m_done.begin(), m_done.end(), [handle](const SDoneBuffer& d) { return d.device == handle; });
    }

    // Called with the lifecycle mutex held and no device open.
    void StartSink()
    {
        EAudioSink sink = m_requested;
        if (sink == EAudioSink::Automatic) {
            const IBackend* backend = CurrentBackend();
            const bool heard = backend && backend->PlaysSound();
            sink = (heard && CPlatformClock::Mode() == EClockMode::Real) ? EAudioSink::Sdl : EAudioSink::Null;
        }
        {
            std::lock_guard lock(m_mutex);
            m_active = sink;
            m_quit = false;
        }
        // The mixed sinks hand buffers back from the mix itself (the thread that mixes the
        // output, or the caller of MixAudioOutput).
        if (sink == EAudioSink::Sdl) {
            m_output = std::make_unique<CAudioOutput>(
                MakeDeviceOpener(), [this](std::int16_t* period, int frames) { return Mix(period, frames); });
        }
        if (sink == EAudioSink::Null) m_worker = std::thread([this] { RunCallbackThread(); });
    }

    // SDL's device KUVO_AUDIO_DEVICE names (its default without it); none for "none", which
    // leaves silence that keeps a device's pace.
    static std::shared_ptr<IAudioDeviceOpener> MakeDeviceOpener()
    {
        std::optional<std::string> device = CSdlAudioOpener::DeviceFromEnvironment(std::getenv("KUVO_AUDIO_DEVICE"));
        if (!device) return nullptr;
        return std::make_shared<CSdlAudioOpener>(std::move(*device), CAudioOutput::kSampleRate, CAudioOutput::kPeriodFrames);
    }

    // Called with the lifecycle mutex held after the last device closed.
    void StopSink()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_output.reset();
        if (m_worker.joinable()) m_worker.join();
        {
            std::lock_guard lock(m_mutex);
            m_active = EAudioSink::Automatic;
        }
        m_idle.notify_all();
    }

    // The platform's callback thread: hands consumed buffers back, and in the null sink consumes
    // them as their time passes.
    void RunCallbackThread()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (m_active == EAudioSink::Null) ConsumeDueBuffers(NowUs());
            if (!m_done.empty()) {
                DeliverOne(lock);
                continue;
            }
            ++m_sinkRounds;
            m_idle.notify_all();
            WaitForWork(lock);
        }
    }

    void ConsumeDueBuffers(std::uint64_t nowUs)
    {
        for (auto& device : m_devices) {
            while (!device->queue.empty() && nowUs >= device->headDueUs) {
                WAVEHDR* header = device->queue.front();
                device->queue.pop_front();
                device->consumedUntilUs = device->headDueUs;
                m_done.push_back({device.get(), header});
                // The next buffer plays on without a gap.
                if (!device->queue.empty()) {
                    device->headDueUs = device->consumedUntilUs + DurationUs(*device, *device->queue.front());
                }
            }
        }
    }

    void DeliverOne(std::unique_lock<std::mutex>& lock)
    {
        const SDoneBuffer done = m_done.front();
        m_done.pop_front();
        done.header->dwFlags = (done.header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        ++done.device->callbacksRunning;
        const std::shared_ptr<AudioTap> tap = (m_active == EAudioSink::Null) ? m_tap : nullptr;
        lock.unlock();
        if (tap && *tap) (*tap)(done.device, reinterpret_cast<const BYTE*>(done.header->lpData), done.header->dwBufferLength);
        if (done.device->callback) {
            done.device->callback(done.device, WOM_DONE, done.device->instance, reinterpret_cast<DWORD_PTR>(done.header), 0);
        }
        lock.lock();
        --done.device->callbacksRunning;
        m_idle.notify_all();
    }

    void WaitForWork(std::unique_lock<std::mutex>& lock)
    {
        bool queued = false;
        std::uint64_t nextUs = 0;
        for (const auto& device : m_devices) {
            if (device->queue.empty()) continue;
            nextUs = queued ? std::min(nextUs, device->headDueUs) : device->headDueUs;
            queued = true;
        }
        // With nothing queued only a write (or the end) brings work: sleep until one comes.
        if (m_active != EAudioSink::Null || !queued) {
            m_wake.wait(lock);
            return;
        }
        if (CPlatformClock::Mode() == EClockMode::Virtual) {
            // The clock moves only when the program sleeps or waits: look again shortly.
            m_wake.wait_for(lock, std::chrono::milliseconds(1));
            return;
        }
        const std::uint64_t nowUs = NowUs();
        const std::uint64_t waitUs = nextUs > nowUs ? nextUs - nowUs : 0;
        m_wake.wait_for(lock, std::chrono::microseconds(std::max<std::uint64_t>(waitUs, 500)));
    }

    // The thread that mixes the output (or the caller of MixAudioOutput): mixes every open device
    // into `frames` stereo frames, then hands the buffers used up back to their devices (outside
    // the lock, as the callback thread does). False when no device had anything queued.
    bool Mix(std::int16_t* out, int frames)
    {
        std::unique_lock lock(m_mutex);
        m_playing.clear();
        for (auto& device : m_devices) {
            ReturnUsedBuffers(*device);
            if (!device->queue.empty()) m_playing.push_back(device.get());
        }
        const std::size_t samples = static_cast<std::size_t>(frames) * 2;
        if (m_playing.size() == 1) {
            SStoreInto target{out};
            const int mixed = MixDevice(*m_playing.front(), frames, target);
            std::fill(out + static_cast<std::size_t>(mixed) * 2, out + samples, std::int16_t{0});
        } else if (m_playing.empty()) {
            std::fill(out, out + samples, std::int16_t{0});
        } else {
            m_mixBuffer.assign(samples, 0);
            SAddInto target{m_mixBuffer.data()};
            for (KtWaveOut* device : m_playing) MixDevice(*device, frames, target);
            for (std::size_t i = 0; i < samples; ++i) {
                out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(m_mixBuffer[i], -32768, 32767));
            }
        }
        const bool sound = !m_playing.empty();
        while (!m_done.empty()) DeliverOne(lock);
        return sound;
    }

    // Puts one device's next frames into the target; answers the frames it had.
    template <typename TTarget>
    int MixDevice(KtWaveOut& device, int frames, TTarget& target)
    {
        const WAVEFORMATEX& format = device.format;
        const SGains gains{ChannelGain(device.volume, m_systemVolume, 0), ChannelGain(device.volume, m_systemVolume, 16)};
        const bool native = format.wBitsPerSample == 16 && format.nChannels == 2 &&
                            format.nSamplesPerSec == CAudioOutput::kSampleRate;
        const double step = static_cast<double>(format.nSamplesPerSec) / CAudioOutput::kSampleRate;
        int done = 0;
        while (done < frames && !device.queue.empty()) {
            const WAVEHDR& head = *device.queue.front();
            const BYTE* data = reinterpret_cast<const BYTE*>(head.lpData);
            const DWORD headFrames = head.dwBufferLength / format.nBlockAlign;
            if (native) {
                // The position stays whole: the step is one frame.
                const auto first = static_cast<DWORD>(device.framePosition);
                const int count = std::min<int>(frames - done, static_cast<int>(headFrames - std::min(first, headFrames)));
                MixNativeFrames(data + std::size_t{first} * 4, count, gains, target, done);
                device.framePosition += count;
                done += count;
            } else {
                for (; done < frames && device.framePosition < headFrames; ++done) {
                    const BYTE* frame = data + static_cast<std::size_t>(device.framePosition) * format.nBlockAlign;
                    target.Put(done, Scale(SampleAt(format, frame, 0), gains.left), Scale(SampleAt(format, frame, 1), gains.right));
                    device.framePosition += step;
                }
            }
            // A buffer goes back as soon as its last frame is out, not at the next mix.
            ReturnUsedBuffers(device);
        }
        return done;
    }

    // Hands back the head buffers the play position has passed (and empty ones).
    bool ReturnUsedBuffers(KtWaveOut& device)
    {
        bool returned = false;
        while (!device.queue.empty()) {
            const double headFrames = device.queue.front()->dwBufferLength / device.format.nBlockAlign;
            if (device.framePosition < headFrames) break;
            device.framePosition -= headFrames;
            m_done.push_back({&device, device.queue.front()});
            device.queue.pop_front();
            returned = true;
        }
        if (device.queue.empty()) device.framePosition = 0.0;
        return returned;
    }

    std::mutex m_lifecycleMutex;  // Serialises opening and closing (sink start and stop).
    std::mutex m_mutex;           // Guards everything below.
    std::condition_variable m_wake;  // Work for the callback thread.
    std::condition_variable m_idle;  // A device's callback finished.
    DeviceList m_devices;
    std::deque<SDoneBuffer> m_done;
    DWORD m_systemVolume = kFullVolume;
    EAudioSink m_requested = EAudioSink::Automatic;
    EAudioSink m_active = EAudioSink::Automatic;
    bool m_quit = false;
    std::uint64_t m_sinkRounds = 0;  // Rounds of the callback thread that left nothing to hand back.
    std::shared_ptr<AudioTap> m_tap;
    std::vector<KtWaveOut*> m_playing;       // The mix's devices with buffers queued.
    std::vector<std::int32_t> m_mixBuffer;   // The mix of several devices, before clamping.
    std::unique_ptr<CAudioOutput> m_output;
    std::thread m_worker;
};

// Lives for the whole process: voices may still close during static destruction.
CAudioEngine& Engine()
{
    static CAudioEngine* engine = new CAudioEngine;
    return *engine;
}

}  // namespace

bool SameWaveFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b)
{
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.nAvgBytesPerSec == b.nAvgBytesPerSec && a.nBlockAlign == b.nBlockAlign &&
           a.wBitsPerSample == b.wBitsPerSample && a.cbSize == b.cbSize;
}

UINT waveOutGetNumDevs() { return 1; }

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags)
{
    if (!device || !format) return MMSYSERR_INVALPARAM;
    if (deviceId != 0 && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    if (flags != CALLBACK_NULL && flags != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
    if (!IsPlayableFormat(*format)) return WAVERR_BADFORMAT;
    const auto proc = flags == CALLBACK_FUNCTION ? reinterpret_cast<LPWAVEOUTPROC>(callback) : nullptr;
    return Engine().Open(device, *format, proc, instance);
}

MMRESULT waveOutClose(HWAVEOUT device) { return Engine().Close(device); }

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT)
{
    return Engine().Prepare(device, header, true);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT)
{
    return Engine().Prepare(device, header, false);
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT) { return Engine().Write(device, header); }

MMRESULT waveOutReset(HWAVEOUT device) { return Engine().Reset(device); }

MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume) { return Engine().GetVolume(device, volume); }

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume) { return Engine().SetVolume(device, volume); }

bool SetAudioSink(EAudioSink sink) { return Engine().SetSink(sink); }

bool MixAudioOutput(std::int16_t* out, int frames) { return out && frames > 0 && Engine().MixPulled(out, frames); }

EAudioSink ActiveAudioSink() { return Engine().ActiveSink(); }

void SetAudioTap(AudioTap tap) { Engine().SetTap(std::move(tap)); }

void WaitForNullSink() { Engine().WaitForNullSink(); }

BOOL sndPlaySoundW(LPCWSTR name, UINT)
{
    if (!name) return FALSE;
    const char16_t empty[] = u"Empty";
    for (std::size_t i = 0;; ++i) {
        const char16_t a = name[i] < 0x80 ? static_cast<char16_t>(std::tolower(name[i])) : name[i];
        const char16_t b = static_cast<char16_t>(std::tolower(empty[i]));
        if (a != b) return FALSE;
        if (a == 0) return TRUE;
    }
}

BOOL PlaySoundW(LPCWSTR name, HMODULE, DWORD flags)
{
    if ((flags & SND_RESOURCE) == SND_RESOURCE) {
        // FIXME: no "WAVE" resource exists in the program; play one here if one is ever added.
        return FALSE;
    }
    return sndPlaySoundW(name, flags);
}
