// The hooks the installer calls by name (C linkage, exported from libTovrin.so). 0 lets the
// installer go on, 1 makes it cancel.
#pragma once

#include "platform/base/types.h"

#define KUVO_SETUP_EXPORT extern "C" __attribute__((visibility("default")))

// Before installing. A first call over no previous copy continues at once; otherwise the game must
// not be running.
KUVO_SETUP_EXPORT int Install_Init(HWND parent, BOOL firstCall, BOOL previouslyInstalled, LPCWSTR installDir);
KUVO_SETUP_EXPORT int Install_Exit(HWND parent, LPCWSTR installDir, WORD failedDirs, WORD failedFiles,
                                   WORD failedRegKeys, WORD failedRegValues, WORD failedShortcuts);
// Before removing: the game must not be running.
KUVO_SETUP_EXPORT int Uninstall_Init(HWND parent, LPCWSTR installDir);
KUVO_SETUP_EXPORT int Uninstall_Exit(HWND parent);

// The hooks' signatures, for the installer that looks them up by name.
using InstallInitHook = int (*)(HWND, BOOL, BOOL, LPCWSTR);
using InstallExitHook = int (*)(HWND, LPCWSTR, WORD, WORD, WORD, WORD, WORD);
using UninstallInitHook = int (*)(HWND, LPCWSTR);
using UninstallExitHook = int (*)(HWND);
