#include "game/sound/sound_hooks.h"

KtGameSoundHooks& GameSoundHooks()
{
    static KtGameSoundHooks hooks;
    return hooks;
}
