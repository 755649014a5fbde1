#include "framework/sound/sound_thread.h"

#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace {

thread_local bool t_isSoundThread = false;

}  // namespace

void MarkSoundThread() { t_isSoundThread = true; }

void SoundPollWait(DWORD milliseconds)
{
    if (t_isSoundThread && CPlatformClock::Mode() == EClockMode::Virtual) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    Sleep(milliseconds);
}
