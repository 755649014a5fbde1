/*
 * Keeps one shared hook table, filled on first use and changeable through the returned reference.
 */
#include "game/sound/sound_hooks.h"

#include "game/sound/device_sound.h"

KtGameSoundHooks& GameSoundHooks()
{
    static KtGameSoundHooks hooks = DeviceSoundHooks();
    return hooks;
}
