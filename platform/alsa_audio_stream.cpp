#include "platform/alsa_audio_stream.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <mutex>


namespace {

// The device holds this many periods, though the output keeps only kQueuedPeriods in it: the rest
// is room for an output thread that wakes late on a busy machine.
constexpr int kBufferPeriods = 4;
// A wait that outlasts this is a device that stopped taking frames (answered as an error).
constexpr int kWaitLimitMs = 2000;

// ALSA prints its own complaints on stderr (a missing card prints several lines); the output says
// in one line what it does about a device that fails.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietenAlsa()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&IgnoreAlsaMessage); });
}

}  // namespace

std::optional<std::string> CAlsaAudioStream::DeviceFromEnvironment(const char* value)
{
    if (value == nullptr || *value == '\0') return std::string("default");
    if (std::strcmp(value, "none") == 0) return std::nullopt;
    return std::string(value);
}

std::unique_ptr<CAlsaAudioStream> CAlsaAudioStream::Open(const std::string& device, std::string& error)
{
    QuietenAlsa();
    snd_pcm_t* pcm = nullptr;
    // Opened without waiting: a card another program holds would otherwise block the open (and
    // the output's stop) until it is let go. Writes then block as usual.
    int result = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (result < 0) {
        error = snd_strerror(result);
        return nullptr;
    }
    std::unique_ptr<CAlsaAudioStream> stream(new CAlsaAudioStream(pcm));
    if (!stream->m_interrupt.IsValid()) {
        error = std::strerror(errno);
        return nullptr;
    }
    result = snd_pcm_nonblock(pcm, 0);
    if (result < 0) {
        error = snd_strerror(result);
        return nullptr;
    }
    // ALSA's null device takes frames as fast as they come: it cannot pace the output.
    if (snd_pcm_type(pcm) == SND_PCM_TYPE_NULL) {
        error = "the device plays nothing and keeps no time";
        return nullptr;
    }
    result = stream->Configure();
    if (result < 0) {
        error = snd_strerror(result);
        return nullptr;
    }
    return stream;
}

CAlsaAudioStream::~CAlsaAudioStream()
{
    snd_pcm_drop(m_pcm);
    snd_pcm_close(m_pcm);
}

int CAlsaAudioStream::Configure()
{
    snd_pcm_hw_params_t* hardware = nullptr;
    snd_pcm_hw_params_alloca(&hardware);
    int result = snd_pcm_hw_params_any(m_pcm, hardware);
    unsigned rate = kSampleRate;
    snd_pcm_uframes_t period = kPeriodFrames;
    snd_pcm_uframes_t buffer = static_cast<snd_pcm_uframes_t>(kPeriodFrames) * kBufferPeriods;
    if (result >= 0) result = snd_pcm_hw_params_set_rate_resample(m_pcm, hardware, 1);
    if (result >= 0) result = snd_pcm_hw_params_set_access(m_pcm, hardware, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (result >= 0) result = snd_pcm_hw_params_set_format(m_pcm, hardware, SND_PCM_FORMAT_S16);
    if (result >= 0) result = snd_pcm_hw_params_set_channels(m_pcm, hardware, kChannels);
    if (result >= 0) result = snd_pcm_hw_params_set_rate(m_pcm, hardware, rate, 0);
    if (result >= 0) result = snd_pcm_hw_params_set_period_size_near(m_pcm, hardware, &period, nullptr);
    if (result >= 0) result = snd_pcm_hw_params_set_buffer_size_near(m_pcm, hardware, &buffer);
    if (result >= 0) result = snd_pcm_hw_params(m_pcm, hardware);
    if (result < 0) return result;
    m_bufferFrames = static_cast<long>(buffer);

    // Wake the output when no more than kWakeFrames are left, and start playing as soon as the
    // first period is there.
    snd_pcm_sw_params_t* software = nullptr;
    snd_pcm_sw_params_alloca(&software);
    const auto wakeAt = static_cast<snd_pcm_uframes_t>(std::max<long>(kPeriodFrames, m_bufferFrames - kWakeFrames));
    result = snd_pcm_sw_params_current(m_pcm, software);
    if (result >= 0) result = snd_pcm_sw_params_set_avail_min(m_pcm, software, wakeAt);
    if (result >= 0) result = snd_pcm_sw_params_set_start_threshold(m_pcm, software, kPeriodFrames);
    if (result >= 0) result = snd_pcm_sw_params(m_pcm, software);
    if (result >= 0) result = snd_pcm_prepare(m_pcm);
    return result;
}

long CAlsaAudioStream::WaitForRoom()
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitLimitMs);
    for (;;) {
        const snd_pcm_sframes_t avail = snd_pcm_avail(m_pcm);
        if (avail < 0) return avail;
        const int periods = m_periodByPeriod ? static_cast<int>(avail / kPeriodFrames)
                                             : PeriodsToWrite(m_bufferFrames - static_cast<long>(avail));
        if (periods > 0) return periods;
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUp) return -EIO;  // It stopped taking frames.
        const int leftMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - now).count());
        // A device that woke the poll without the room asked for would wake this thread over and
        // over: wait for the missing frames' time instead.
        const bool early = m_wokeEarly;
        const long wanted = m_periodByPeriod ? kPeriodFrames : m_bufferFrames - kWakeFrames;
        const long missing = std::max<long>(wanted - static_cast<long>(avail), 1);
        const int waitMs = early ? static_cast<int>(missing * 1000 / kSampleRate) + 1 : leftMs;
        const int woken = Sleep(std::min(waitMs, leftMs), !early);
        if (woken < 0) return woken;
        m_wokeEarly = woken != kTimedOut;
        if (woken == kRoom && !m_periodByPeriod) PlayPeriodByPeriod();
    }
}

void CAlsaAudioStream::PlayPeriodByPeriod()
{
    // The device woke the output before its wake level (the sound server's plugin reports room
    // whenever a period is free, and counts what the server already took as queued): write
    // whatever whole periods it has room for, as it expects.
    const snd_pcm_sframes_t avail = snd_pcm_avail(m_pcm);
    if (avail < 0 || m_bufferFrames - avail <= kWakeFrames) return;
    m_periodByPeriod = true;
    snd_pcm_sw_params_t* software = nullptr;
    snd_pcm_sw_params_alloca(&software);
    if (snd_pcm_sw_params_current(m_pcm, software) >= 0 &&
        snd_pcm_sw_params_set_avail_min(m_pcm, software, kPeriodFrames) >= 0) {
        snd_pcm_sw_params(m_pcm, software);
    }
}

int CAlsaAudioStream::Sleep(int timeoutMs, bool watchDevice)
{
    const int count = watchDevice ? snd_pcm_poll_descriptors_count(m_pcm) : 0;
    if (count < 0) return count;
    m_pollDescriptors.resize(static_cast<std::size_t>(count) + 1);
    if (count > 0) snd_pcm_poll_descriptors(m_pcm, m_pollDescriptors.data(), static_cast<unsigned>(count));
    m_pollDescriptors[static_cast<std::size_t>(count)] = pollfd{m_interrupt.Fd(), POLLIN, 0};
    const int ready = poll(m_pollDescriptors.data(), m_pollDescriptors.size(), std::max(timeoutMs, 1));
    if (ready < 0) return errno == EINTR ? kWoken : -errno;
    if (ready == 0) return kTimedOut;
    if (m_pollDescriptors[static_cast<std::size_t>(count)].revents & POLLIN) return -EINTR;
    unsigned short events = 0;
    const int result = snd_pcm_poll_descriptors_revents(m_pcm, m_pollDescriptors.data(), static_cast<unsigned>(count), &events);
    if (result < 0) return result;
    if (events & (POLLERR | POLLNVAL)) {
        // As the device's own wait tells them apart.
        switch (snd_pcm_state(m_pcm)) {
        case SND_PCM_STATE_XRUN: return -EPIPE;
        case SND_PCM_STATE_SUSPENDED: return -ESTRPIPE;
        case SND_PCM_STATE_DISCONNECTED: return -ENODEV;
        default: return -EIO;
        }
    }
    return (events & POLLOUT) ? kRoom : kWoken;
}

int CAlsaAudioStream::Write(const std::int16_t* period)
{
    snd_pcm_uframes_t left = kPeriodFrames;
    while (left > 0) {
        const snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, period, left);
        if (written < 0) return static_cast<int>(written);
        left -= static_cast<snd_pcm_uframes_t>(written);
        period += written * kChannels;
    }
    return 0;
}

bool CAlsaAudioStream::Recover(int error)
{
    // Underruns (-EPIPE), a suspend (-ESTRPIPE) and interrupted calls; anything else is a device
    // that went away.
    return snd_pcm_recover(m_pcm, error, 1) >= 0;
}

void CAlsaAudioStream::Interrupt() { m_interrupt.Set(); }

void CAlsaAudioStream::Pause()
{
    snd_pcm_drop(m_pcm);
    snd_pcm_prepare(m_pcm);
}
