// An audio stream to an ALSA playback device, opened for 16-bit stereo at the output's rate;
// ALSA's plug layer converts where the device needs another format (the desktop's sound server is
// reached through ALSA's own plugin for it). The only file that talks to ALSA.
#pragma once

#include "platform/audio_stream.h"
#include "platform/net.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>

struct _snd_pcm;

class CAlsaAudioStream : public IAudioStream {
public:
    // The device named by KUVO_AUDIO_DEVICE: "default" when unset or empty, none (no sound
    // output) for "none".
    static std::optional<std::string> DeviceFromEnvironment(const char* value);

    // Null, with the reason in `error`, when the device cannot be opened for the output's format.
    static std::unique_ptr<CAlsaAudioStream> Open(const std::string& device, std::string& error);
    ~CAlsaAudioStream() override;
    CAlsaAudioStream(const CAlsaAudioStream&) = delete;
    CAlsaAudioStream& operator=(const CAlsaAudioStream&) = delete;

    long WaitForRoom() override;
    int Write(const std::int16_t* period) override;
    bool Recover(int error) override;
    void Pause() override;
    void Interrupt() override;

private:
    explicit CAlsaAudioStream(_snd_pcm* pcm) : m_pcm(pcm) {}
    // Sleeps in poll on the interrupt, and on the device's descriptors when `watchDevice`, for at
    // most `timeoutMs`: kRoom when the device said it has room, kWoken when something else woke
    // the poll, kTimedOut, or a negative errno value.
    static constexpr int kTimedOut = 0;
    static constexpr int kRoom = 1;
    static constexpr int kWoken = 2;
    int Sleep(int timeoutMs, bool watchDevice);
    void PlayPeriodByPeriod();
    // Sets the format, the period and a buffer long enough that a late output thread does not run
    // the device dry; answers an ALSA error or 0.
    int Configure();

    _snd_pcm* m_pcm = nullptr;
    long m_bufferFrames = 0;
    CNetEvent m_interrupt;  // Set by Interrupt, for good.
    // A device that wakes the output before the wake level is written to period by period, as
    // soon as it has room for one.
    bool m_periodByPeriod = false;
    bool m_wokeEarly = false;  // The last wait ended before its time, with or without room.
    std::vector<pollfd> m_pollDescriptors;
};
