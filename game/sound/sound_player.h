// The game's sound effects: sixteen clips of one recording (resource SOUND 192), played on three
// voices so up to three sound at once.
#pragma once

#include "game/sound/effect_output.h"
#include "platform/base/types.h"

#include <memory>

class CSettings;

enum : int {
    SOUND_GAME_WON = 1,
    SOUND_GAME_LOST = 2,
    SOUND_CUE_STRIKE = 3,
    SOUND_UNUSED = 4,
    SOUND_CUE_BALL_RAIL = 5,
    SOUND_SOFT_CLICK = 6,
    SOUND_KEY_TYPED = 7,
    SOUND_OBJECT_BALL_RAIL = 8,
    SOUND_HARD_CLICK = 9,
    SOUND_CUSHION = 10,
    SOUND_BUTTON = 11,
    SOUND_PLAYER_JOINED = 12,
    SOUND_MENU_BUTTON = 13,
    SOUND_PLAYER_LEFT = 14,
    SOUND_MESSAGE_BOX = 15,
    SOUND_TURN_WARNING = 16,
};

struct EffectClip {
    DWORD startMs;
    DWORD endMs;
};
// The clip of an effect id 1 to 16.
EffectClip EffectClipOf(int id);

class CSoundPlayer {
public:
    // The settings' sound flag decides whether anything plays (none: always on). Without an output
    // the device's is made when the bank is loaded (MakeEffectOutput).
    explicit CSoundPlayer(const CSettings* settings, std::unique_ptr<IEffectOutput> output = nullptr);
    virtual ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    virtual BOOL LoadFile(LPCWSTR path, DWORD sourceType);
    virtual BOOL LoadResource(HMODULE module, UINT id, LPCWSTR typeName, DWORD sourceType);
    // 1 when played, dropped or silenced by the sound setting; 0 for an id outside 1 to 16.
    virtual int Play(int id);
    virtual int PlayEffect(int id) { return Play(id); }

    IEffectOutput& Output();
    // Stops every voice and lets go of the bank (the game's exit, while the device is still there);
    // afterwards nothing plays.
    void Close();

private:
    const CSettings* m_settings;
    std::unique_ptr<IEffectOutput> m_output;
};
