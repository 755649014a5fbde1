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

enum class EStartResult {
    Started,         // The window is open and OnInit has run: run the loop, then Finish.
    AlreadyRunning,  // Another instance was brought to the front instead.
    Failed,          // No application, or the class or window could not be made.
};

// WinMain's steps around the loop, so tests can start the application, drive its queue and end it
// the way the program does. Holds the single-instance mutex and serves the instance channel.
class CKtStartup {
public:
    CKtStartup();
    ~CKtStartup();
    CKtStartup(const CKtStartup&) = delete;
    CKtStartup& operator=(const CKtStartup&) = delete;

    // Steps up to OnInit and the seeding of the random generator.
    EStartResult Start(HINSTANCE instance, HINSTANCE previousInstance);
    // After the loop: OnExit, the log closed, the channel and the mutex let go.
    void Finish();

private:
    HANDLE m_mutex = nullptr;
    struct CChannelHolder;
    CChannelHolder* m_channel = nullptr;
};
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
