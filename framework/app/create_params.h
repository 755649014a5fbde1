// The record an application fills before its main window exists (CKtApp::GetCreateParams).
#pragma once

#include "platform/base/types.h"

struct KtCreateParams {
    LONG x = 0;
    LONG y = 0;
    LONG width = 0;   // The logical screen.
    LONG height = 0;
    DWORD style = 0;
    LPCWSTR title = nullptr;
    LPCWSTR windowClass = nullptr;
    LPCWSTR logFile = nullptr;
    LONG orientation = 0;  // 0 none, 1 rotated 90 degrees, 2 rotated 270 degrees.
    BOOL allowMultipleInstances = FALSE;
};

// The title, class and log name live in buffers of this many wide characters; longer texts are cut.
inline constexpr int kCreateParamsTextSize = 256;
