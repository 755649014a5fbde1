// The device sound services the game shell uses: effect output, the menu's background music, the
// volume keys and the system sound that confirms a volume change. Each is a hook that stays empty
// (silent, nothing changes) until the device's audio is plugged in, so the game runs without sound.
#pragma once

#include "game/sound/effect_output.h"
#include "platform/base/types.h"

#include <memory>

// The menu's background music while it plays.
class IMenuMusic {
public:
    virtual ~IMenuMusic() = default;
    // Waits for the music to end; with fade, lowers it to silence first.
    virtual BOOL Stop(BOOL fade) = 0;
    virtual BOOL IsStopped() const = 0;
};

struct KtGameSoundHooks {
    std::unique_ptr<IEffectOutput> (*makeEffectOutput)() = nullptr;
    // Opens the menu music (resource SOUND 169, its segments) and starts it; null when it cannot.
    std::unique_ptr<IMenuMusic> (*startMenuMusic)() = nullptr;
    BOOL (*volumeUp)(DWORD step) = nullptr;
    BOOL (*volumeDown)(DWORD step) = nullptr;
    // Plays a named system sound asynchronously.
    void (*playSystemSound)(LPCWSTR name) = nullptr;
};

KtGameSoundHooks& GameSoundHooks();
