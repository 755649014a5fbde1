// The program Kuvo: the game's application object, built before the entry runs. The entry takes
// the single-instance lock (a second start brings the first to the front and exits), serves the
// instance channel ("show" brings the window to the front; "close" closes the window, so the
// game's own exit runs and saves the settings), runs the message loop and ends with the game's exit.

#include "framework/app/entry.h"
#include "game/app/game_app.h"

#include <malloc.h>

namespace {

CGameApp g_kuvo;

}  // namespace

int main()
{
    // One heap for every thread: the sound and instance threads allocate little and seldom, and a
    // heap of their own each would hold its pages for good.
    mallopt(M_ARENA_MAX, 1);
    static int moduleMarker = 0;  // The module instance only has to be a non-null handle.
    return WinMain(&moduleMarker, nullptr, nullptr, 5);
}
