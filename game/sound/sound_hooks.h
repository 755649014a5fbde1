// The device sound services the game shell uses: effect output, the menu's background music, the
// volume keys, the system sound that confirms a volume change and the key click. They start as the
// device's own (game/sound/device_sound.h); an empty hook is silent and changes nothing, so tests
// replace them and the game still runs where the device has no audio.
#pragma once

#include "game/sound/effect_output.h"
#include "platform/base/types.h"

#include <memory>

// The menu's background music while it plays.
class IMenuMusic {
public:
    virtual ~IMenuMusic() = default;
    // Without fade, ends the music at once. With fade, returns at once and lowers the music to
    // silence on its own thread; IsStopped turns true once it has faded out.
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
    // The key click: the game's setting while it has the focus (true), the user's own otherwise.
    LONG (*setKeyClick)(bool focused) = nullptr;
};

KtGameSoundHooks& GameSoundHooks();
