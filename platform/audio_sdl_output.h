// The SDL side of wave audio: one SDL audio device at 44.1 kHz, 16-bit stereo, whose callback asks
// the wave-out code to mix its open voices into each block.
#pragma once

#include <cstdint>
#include <memory>

class CSdlAudioOutput {
public:
    static constexpr int kSampleRate = 44100;
    // Fills `frames` stereo frames (interleaved left, right) at kSampleRate.
    using MixFunction = void (*)(void* context, std::int16_t* out, int frames);

    // Null when SDL's audio cannot be started or no device opens.
    static std::unique_ptr<CSdlAudioOutput> Open(MixFunction mix, void* context);
    // Stops the device: no mix call runs after it returns.
    ~CSdlAudioOutput();
    CSdlAudioOutput(const CSdlAudioOutput&) = delete;
    CSdlAudioOutput& operator=(const CSdlAudioOutput&) = delete;

private:
    CSdlAudioOutput() = default;
    static void Callback(void* self, std::uint8_t* stream, int length);

    std::uint32_t m_device = 0;
    MixFunction m_mix = nullptr;
    void* m_context = nullptr;
};
