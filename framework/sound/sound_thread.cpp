/*
 * Keeps one flag per thread, false until that thread marks itself.
 */
#include "framework/sound/sound_thread.h"

namespace {

thread_local bool t_isSoundThread = false;

}  // namespace

void MarkSoundThread() { t_isSoundThread = true; }

bool IsSoundThread() { return t_isSoundThread; }
