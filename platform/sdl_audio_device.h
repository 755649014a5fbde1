// Sound devices through SDL's audio: the desktop's sound server where there is one (PulseAudio or
// PipeWire), ALSA otherwise, as SDL chooses. Every device opens for 16-bit stereo at the output's
// rate (SDL converts where the device plays another format), and SDL's audio thread asks for each
// period through the device's callback. The only file that talks to SDL's audio.
#pragma once

#include "platform/audio_device.h"

#include <optional>
#include <string>

class CSdlAudioOpener : public IAudioDeviceOpener {
public:
    // The device named by KUVO_AUDIO_DEVICE: empty (SDL's default device) when unset or empty,
    // none (no sound device) for "none".
    static std::optional<std::string> DeviceFromEnvironment(const char* value);

    // `device`: an SDL audio device name, or empty for SDL's default.
    CSdlAudioOpener(std::string device, int sampleRate, int periodFrames)
        : m_device(std::move(device)), m_sampleRate(sampleRate), m_periodFrames(periodFrames)
    {
    }
    // Starts SDL's audio for each device and stops it when the device closes, so a sound server
    // that went away and came back is reached anew.
    std::unique_ptr<IAudioDevice> Open(std::shared_ptr<IAudioPull> pull, std::string& error) override;

private:
    std::string m_device;
    int m_sampleRate;
    int m_periodFrames;
};
