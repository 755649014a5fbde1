// The device's audio behind the shell's sound hooks: three wave-out voices over the decoded effect
// bank, the menu music player, the volume keys and the system sound after a volume change.
#pragma once

#include "game/sound/sound_hooks.h"

KtGameSoundHooks DeviceSoundHooks();
