// What the sound-effect player plays through: the effect bank (one recording, decoded whole) and
// three output voices. The null output loads nothing and plays nothing, so the game runs without
// sound; the audio output is plugged in where the sound framework is built.
#pragma once

#include "platform/base/types.h"

#include <memory>

class IEffectOutput {
public:
    // Voice states, as the output voices report them.
    enum : DWORD { kClosed = 0, kOpen = 1, kPlaying = 2, kBuffersPending = 3, kDone = 4 };
    static constexpr int kVoiceCount = 3;

    virtual ~IEffectOutput() = default;
    // Source type 1 WAVE, 2 Ogg Vorbis decoded whole; answers the open's result (0 for another type).
    virtual BOOL LoadFile(LPCWSTR path, DWORD sourceType) = 0;
    virtual BOOL LoadResource(HMODULE module, UINT id, LPCWSTR typeName, DWORD sourceType) = 0;
    virtual DWORD GetVoiceState(int voice) const = 0;
    // Starts the clip on the voice (its own play thread); a voice with pending buffers cuts them.
    virtual void PlayClip(int voice, DWORD startMs, DWORD endMs) = 0;
};

class CNullEffectOutput : public IEffectOutput {
public:
    BOOL LoadFile(LPCWSTR, DWORD) override { return 0; }
    BOOL LoadResource(HMODULE, UINT, LPCWSTR, DWORD) override { return 0; }
    DWORD GetVoiceState(int) const override { return kClosed; }
    void PlayClip(int, DWORD, DWORD) override {}
};

// The output the game's player is made with: the device's audio when a hook provides one
// (game/sound/sound_hooks.h), else the null output.
std::unique_ptr<IEffectOutput> MakeEffectOutput();
