/*
 * Connects the game's sound hooks to the audio framework. DeviceSoundHooks only fills a table of
 * function pointers; audio objects are made when a hook is called. The effect output holds one
 * loaded source that its voices share, each voice playing a time range of it. The menu music hook
 * opens a player, queues its segments and hands it over only once it has started.
 */
#include "game/sound/device_sound.h"

#include "framework/sound/music_player.h"
#include "framework/sound/ogg_source.h"
#include "framework/sound/system_volume.h"
#include "framework/sound/wave_out.h"
#include "framework/sound/wave_source.h"
#include "platform/audio.h"

#include <array>

namespace {

constexpr DWORD kVoiceBufferBytes = 16384;
constexpr DWORD kVoiceBufferCount = 10;
constexpr UINT kMenuMusicId = 169;
constexpr UINT kSystemSoundFlags = 0x11;  // Asynchronous, no default sound.

// A type other than 1 or 2 gives null, which the load methods turn into a result of 0.
std::unique_ptr<CKtSoundSource> MakeSource(DWORD sourceType)
{
    if (sourceType == 1) return std::make_unique<CKtWaveSource>();
    if (sourceType == 2) return std::make_unique<CKtOggSource>(TRUE);
    return nullptr;
}

class CDeviceEffectOutput : public IEffectOutput {
public:
    CDeviceEffectOutput()
    {
        for (auto& voice : m_voices)
            voice = std::make_unique<CKtWaveOut>(kVoiceBufferBytes, kVoiceBufferCount);
    }
    ~CDeviceEffectOutput() override
    {
        // Each voice stops its play and closes its device before the bank goes.
        for (auto& voice : m_voices)
            voice.reset();
    }

    BOOL LoadFile(LPCWSTR path, DWORD sourceType) override
    {
        // The previous source is released before the new one is opened, so a failed load does not
        // bring the old bank back.
        m_source = MakeSource(sourceType);
        return m_source ? m_source->OpenFile(path) : 0;
    }
    BOOL LoadResource(HMODULE module, UINT id, LPCWSTR typeName, DWORD sourceType) override
    {
        m_source = MakeSource(sourceType);
        return m_source ? m_source->OpenResource(module, id, typeName) : 0;
    }
    // The index is not checked; it must be from 0 to kVoiceCount - 1. The constructor fills each
    // slot, so no null test is needed.
    DWORD GetVoiceState(int voice) const override { return m_voices[static_cast<std::size_t>(voice)]->GetState(); }
    void PlayClip(int voice, DWORD startMs, DWORD endMs) override
    {
        if (m_source) m_voices[static_cast<std::size_t>(voice)]->Play(m_source.get(), CKtWaveOut::kPlayOwnThread, startMs, endMs);
    }

private:
    // Voices play from a borrowed pointer to this source on their own threads, so it has to
    // outlive their play.
    std::unique_ptr<CKtSoundSource> m_source;
    std::array<std::unique_ptr<CKtWaveOut>, kVoiceCount> m_voices;
};

class CDeviceMenuMusic : public IMenuMusic {
public:
    BOOL Stop(BOOL fade) override { return m_player.Stop(fade); }
    BOOL IsStopped() const override { return m_player.IsStopped(); }
    CKtMusicPlayer& Player() { return m_player; }

private:
    CKtMusicPlayer m_player;
};

std::unique_ptr<IEffectOutput> MakeDeviceEffectOutput() { return std::make_unique<CDeviceEffectOutput>(); }

// The opening segment, then the player picks among the three others.
std::unique_ptr<IMenuMusic> StartDeviceMenuMusic()
{
    auto music = std::make_unique<CDeviceMenuMusic>();
    CKtMusicPlayer& player = music->Player();
    // Returning null here or after a failed start destroys the half-prepared music object together
    // with its player.
    if (!player.OpenResource(nullptr, kMenuMusicId, u"SOUND", 2)) return nullptr;
    // The opening range is inserted on its own and also added to the pool, so it can be heard
    // again later. The pool covers 0 to 24000 in three adjoining steps of 8000.
    player.InsertSegment(0, 8000);
    player.AddSegment(0, 8000);
    player.AddSegment(8000, 16000);
    player.AddSegment(16000, 24000);
    if (!player.Start()) return nullptr;
    return music;
}

void PlayDeviceSystemSound(LPCWSTR name) { sndPlaySoundW(name, kSystemSoundFlags); }

}  // namespace

KtGameSoundHooks DeviceSoundHooks()
{
    KtGameSoundHooks hooks;
    hooks.makeEffectOutput = &MakeDeviceEffectOutput;
    hooks.startMenuMusic = &StartDeviceMenuMusic;
    hooks.volumeUp = &VolumeUp;
    hooks.volumeDown = &VolumeDown;
    hooks.playSystemSound = &PlayDeviceSystemSound;
    hooks.setKeyClick = &SetKeyClickMode;
    return hooks;
}
