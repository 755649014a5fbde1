// Polling waits of the sound code. The threads the sound code starts (a voice's play thread, the
// music thread) never move the virtual clock: their sounds take the time the program's own thread
// lets pass, so a headless run gives the same timings whether sound is on or off.
#pragma once

#include "platform/base/types.h"

// Marks the calling thread as one of the sound code's own.
void MarkSoundThread();
// Waits about `milliseconds` before the caller looks again: a platform sleep, except on a sound
// thread under the virtual clock, where it waits a moment of real time and leaves the clock alone.
void SoundPollWait(DWORD milliseconds);
