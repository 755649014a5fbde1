// The program entry: WinMain's steps (called from main), the main window's class and creation,
// and its window procedure, which turns platform messages into the framework's.
#pragma once

#include "framework/app/create_params.h"
#include "platform/base/types.h"

class CKtApp;

// Show command that brings a window to the front (after SW_SHOW).
inline constexpr int kShowCommandFront = 13;
// Posted to the main window when the instance channel asks the program to come to the front.
inline constexpr UINT kInstanceShowMessage = 0x8001;

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);
bool RegisterMainWindowClass(HINSTANCE instance, const KtCreateParams& params);
HWND CreateMainWindow(HINSTANCE instance, const KtCreateParams& params, CKtApp* app);
LRESULT KtWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Fills the entry's defaults, asks the application, and copies title, class and log name into
// their buffers (each cut to fit kCreateParamsTextSize - 1 characters).
KtCreateParams PrepareCreateParams(CKtApp* app);

// The application bound to the main window (from WM_CREATE) and the last rotation code read.
CKtApp* BoundApplication();
void UnbindApplication(CKtApp* app);
int StoredRotationCode();
void SetStoredRotationCode(int code);
