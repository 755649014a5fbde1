/*
 * Answers the installer's four calls: both Init hooks can pass on the verdict of CheckRunningGame
 * as 0 or 1, while both Exit hooks do nothing and return 0.
 */
#include "setup/setup_hooks.h"

#include "setup/running_game.h"

int Install_Init(HWND parent, BOOL firstCall, BOOL previouslyInstalled, LPCWSTR)
{
    if (firstCall && !previouslyInstalled) return static_cast<int>(ESetupAnswer::Continue);
    return static_cast<int>(CheckRunningGame(parent, u"The previous version is running. Please close it and try again"));
}

int Install_Exit(HWND, LPCWSTR, WORD, WORD, WORD, WORD, WORD)
{
    return 0;
}

int Uninstall_Init(HWND parent, LPCWSTR)
{
    return static_cast<int>(CheckRunningGame(parent, u"Please exit Kuvo and try again"));
}

int Uninstall_Exit(HWND)
{
    return 0;
}
