/*
 * Brings the program up around one main window, runs its loop and takes it down again. WinMain
 * drives a CKtStartup: Start reads the rotation, settles the creation parameters, claims the
 * single-instance mutex, makes the window and calls OnInit; Finish undoes this after the loop.
 * Creating the window binds the application to the window procedure, which from then on translates
 * messages for the orientation, handles the system ones itself and routes the rest to the current
 * or capturing screen. The bound application and the last rotation code are file-wide state shared
 * by these steps.
 */
#include "framework/app/entry.h"

#include "framework/app/app.h"
#include "framework/app/app_globals.h"
#include "framework/app/display_seam.h"
#include "framework/app/framework_messages.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/instance_channel.h"
#include "platform/sync.h"
#include "platform/utf8.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace {

// Null until WM_CREATE stores the application, so the window procedure tests it before use.
CKtApp* g_boundApp = nullptr;
int g_rotationCode = 0;

// Static because the record PrepareCreateParams returns points into these buffers; another call
// overwrites the texts of an earlier record.
WCHAR s_title[kCreateParamsTextSize];
WCHAR s_windowClass[kCreateParamsTextSize];
WCHAR s_logFile[kCreateParamsTextSize];

// Copies at most size - 1 characters and always terminates.
void CopyBounded(WCHAR* buffer, std::u16string_view text)
{
    const std::size_t count = std::min<std::size_t>(text.size(), kCreateParamsTextSize - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = 0;
}

std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text, WideLength(text)) : std::u16string_view(); }

// The running program's answers to the instance channel: a request arrives on the channel's thread
// and reaches the window only as a posted message.
// On failure answers nothing with *problem saying why.
std::unique_ptr<CInstanceChannel> ServeInstanceChannel(const KtCreateParams& params, HWND window, std::string* problem)
{
    auto channel = std::make_unique<CInstanceChannel>(View(params.windowClass));
    if (!channel->Acquire()) {
        *problem = channel->Problem();
        // Start takes an empty problem text to mean success, so a failed lock must always leave
        // some text here.
        if (problem->empty()) *problem = "the instance lock " + channel->LockPath() + " cannot be taken";
        return nullptr;
    }
    // A signal closes the program as the user would, so its own exit runs and saves the settings.
    channel->CloseOnSignals();
    // Runs on the channel's thread, so it holds only the window handle and posts; a refused post
    // is answered with false.
    const bool serving = channel->Serve([window](EInstanceRequest request) {
        return PostMessageW(window, request == EInstanceRequest::Show ? kInstanceShowMessage : WM_CLOSE, 0, 0) != FALSE;
    });
    if (!serving) *problem = "cannot listen on " + channel->SocketPath();
    return serving ? std::move(channel) : nullptr;
}

void BringToFront(HWND window)
{
    ShowWindow(window, SW_SHOW);
    ShowWindow(window, kShowCommandFront);
    SetForegroundWindow(window);
    UpdateWindow(window);
}

// Needs a current screen: without a capture it is used unchecked, and the window procedure tests
// for it first.
LRESULT RouteToScreens(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    CKtObject* current = app->GetCurrentScreenObject();
    CKtObject* capture = app->GetCaptureObject();
    if (capture) {
        // Follow the overlays from the current screen to the capturing one, converting the pen
        // point into each passed screen's coordinates. A capture screen that is not on the chain
        // (hidden or gone) loses the capture and the message is routed normally.
        LPARAM converted = lParam;
        CKtObject* screen = current;
        // The limit of 64 ends the walk even if the overlays form a loop.
        for (int depth = 0; screen && screen != capture && depth < 64; ++depth) {
            if (IsPenMessage(message)) {
                // A point (100, 80) passing a screen at (10, 20) becomes (90, 60). The walk stops
                // at the capturing screen before subtracting that screen's own corner.
                converted = OffsetPenPoint(converted, -screen->GetRect()->left, -screen->GetRect()->top);
            }
            screen = screen->GetOverlayObject();
        }
        if (screen == capture) {
            return capture->ProcessMessage(app, message, wParam, converted, handled);
        }
        app->ReleaseCapture();
    }
    return current->ProcessMessage(app, message, wParam, lParam, handled);
}

}  // namespace

CKtApp* BoundApplication() { return g_boundApp; }

void UnbindApplication(CKtApp* app)
{
    // An application that is not the bound one must not unbind another.
    if (g_boundApp == app) {
        g_boundApp = nullptr;
    }
}

int StoredRotationCode() { return g_rotationCode; }

void SetStoredRotationCode(int code) { g_rotationCode = code; }

KtCreateParams PrepareCreateParams(CKtApp* app)
{
    CopyBounded(s_title, u"KTZ Dravik default application");
    CopyBounded(s_windowClass, u"class KTZ Dravik default application");
    CopyBounded(s_logFile, u"\\Debug.log");
    KtCreateParams params;
    params.width = GetSystemMetrics(SM_CXSCREEN);
    params.height = GetSystemMetrics(SM_CYSCREEN);
    params.style = WS_VISIBLE;
    params.title = s_title;
    params.windowClass = s_windowClass;
    params.logFile = s_logFile;
    // The defaults go in first, so the application changes only what it wants to differ.
    app->GetCreateParams(&params);
    // Compares pointers, not texts: a changed pointer means the application supplied its own
    // string, which is copied so that it need not outlive this call.
    if (params.title != s_title) {
        CopyBounded(s_title, View(params.title));
        params.title = s_title;
    }
    if (params.windowClass != s_windowClass) {
        CopyBounded(s_windowClass, View(params.windowClass));
        params.windowClass = s_windowClass;
    }
    // An untouched log name is built from the title, so the title must be settled first: "Demo"
    // gives "\Demo.log".
    if (params.logFile == s_logFile) {
        CopyBounded(s_logFile, u"\\" + std::u16string(View(s_title)) + u".log");
    } else {
        CopyBounded(s_logFile, View(params.logFile));
        params.logFile = s_logFile;
    }
    return params;
}

bool RegisterMainWindowClass(HINSTANCE instance, const KtCreateParams& params)
{
    WNDCLASSW windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = KtWindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = nullptr;  // The program paints every pixel itself.
    windowClass.lpszClassName = params.windowClass;
    return RegisterClassW(&windowClass) != 0;
}

HWND CreateMainWindow(HINSTANCE instance, const KtCreateParams& params, CKtApp* app)
{
    // A square on the longer side covers the screen in either orientation: 240 by 320 gives a 320
    // by 320 window. The width and height in params are not used here.
    const int side = std::max(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return CreateWindowExW(0, params.windowClass, params.title, params.style, params.x, params.y, side, side, nullptr, nullptr,
                           instance, app);
}

struct CKtStartup::CChannelHolder {
    std::unique_ptr<CInstanceChannel> channel;
};

CKtStartup::CKtStartup() : m_channel(new CChannelHolder) {}

CKtStartup::~CKtStartup()
{
    delete m_channel;
    // Still set when Start failed after taking the mutex or Finish never ran.
    if (m_mutex) {
        CloseHandle(m_mutex);
    }
}

EStartResult CKtStartup::Start(HINSTANCE instance, HINSTANCE previousInstance)
{
    g_rotationCode = GetDisplayRotation();
    CKtApp* app = GetApp();
    if (!app) {
        return EStartResult::Failed;
    }
    app->SetInstance(instance);
    const KtCreateParams params = PrepareCreateParams(app);

    if (!params.allowMultipleInstances) {
        // The mutex is named after the window class, so programs sharing a class name count as the
        // same one.
        m_mutex = CreateMutexW(nullptr, FALSE, params.windowClass);
        if (m_mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
            if (HWND running = FindWindowW(params.windowClass, params.title)) {
                BringToFront(running);
            }
            // Clearing the member keeps the destructor from closing the handle a second time.
            CloseHandle(std::exchange(m_mutex, nullptr));
            return EStartResult::AlreadyRunning;
        }
    }
    // A previous instance means the class is registered already.
    if (!previousInstance && !RegisterMainWindowClass(instance, params)) {
        return EStartResult::Failed;
    }
    // WM_CREATE arrives inside this call, so the window procedure has bound the application before
    // it returns.
    HWND window = CreateMainWindow(instance, params, app);
    if (!window) {
        return EStartResult::Failed;
    }
    std::string channelProblem;
    if (!params.allowMultipleInstances) {
        m_channel->channel = ServeInstanceChannel(params, window, &channelProblem);
    }

    app->SetWindow(window);
    // Failing to serve the channel does not stop the start; the application is only told why.
    if (!channelProblem.empty()) {
        app->OnInstanceChannelUnavailable(channelProblem);
    }
    GXDisplayProperties display;
    KtSeamOpenDisplay(window, &display);
    app->OpenInput();
    app->SetDisplayActive(true);
    KtSeamFullScreen(0x2A);
    ShowWindow(window, SW_SHOW);

    app->SetParams(params);
    // The translated message is dropped; the call matters only for what the application does
    // inside it, once it has its parameters.
    UINT message = WM_SETTINGCHANGE;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    app->TranslateForOrientation(&message, &wParam, &lParam);

    // A turned screen swaps the sides: 320 by 240 with orientation 1 is reported to OnInit as 240
    // wide and 320 high.
    const bool turned = params.orientation != 0;
    display.cxWidth = static_cast<DWORD>(turned ? params.height : params.width);
    display.cyHeight = static_cast<DWORD>(turned ? params.width : params.height);
    app->OnInit(&display);

    std::srand(GetTickCount());
    return EStartResult::Started;
}

void CKtStartup::Finish()
{
    if (CKtApp* app = GetApp()) {
        app->OnExit();
        // The channel goes before the log closes; the reset below then finds nothing, and matters
        // only when there is no application.
        m_channel->channel.reset();
        app->CloseLog();
    }
    m_channel->channel.reset();
    if (m_mutex) {
        CloseHandle(std::exchange(m_mutex, nullptr));
    }
}

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR, int)
{
    CKtStartup startup;
    if (startup.Start(instance, previousInstance) != EStartResult::Started) {
        return 0;
    }
    GetApp()->Run();
    startup.Finish();
    return 0;
}

LRESULT KtWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CKtApp* app = g_boundApp;
    if (app) {
        // Runs before the switch and may rewrite all three values, so the cases below see the
        // translated message.
        app->TranslateForOrientation(&message, &wParam, &lParam);
    }
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The creation parameter is the application pointer CreateMainWindow passed as its last
        // argument.
        g_boundApp = create ? static_cast<CKtApp*>(create->lpCreateParams) : nullptr;
        if (g_boundApp) {
            g_boundApp->SetWindow(window);
        }
        return 0;
    }
    case WM_DESTROY:
        KtSeamCloseDisplay();
        if (app) {
            app->CloseInput();
        }
        PostQuitMessage(0);
        return 0;
    case WM_SETFOCUS:
        KtSeamKeyClick(true);
        if (app) {
            app->Suspend(false);
        }
        return 0;
    case WM_KILLFOCUS:
        KtSeamKeyClick(false);
        if (app) {
            app->Suspend(true);
        }
        return 0;
    case WM_CLOSE:
        if (app) {
            app->OnCloseRequest();
        }
        // The application hears of the request first but cannot refuse it: the window is destroyed
        // regardless.
        DestroyWindow(window);
        return 0;
    case WM_SETTINGCHANGE: {
        const int rotation = GetDisplayRotation();
        if (rotation != g_rotationCode) {
            // Stored before the sends, which run their handlers at once, so those already read the
            // new code. A setting change that leaves the rotation alone sends neither message.
            g_rotationCode = rotation;
            SendMessageW(window, KTM_ROTATION, static_cast<WPARAM>(rotation), 0);
            SendMessageW(window, WM_PAINT, 0, 0);
        }
        break;
    }
    case KTM_IDLE:
        // Only the low byte of OnIdle's answer is returned: 0x101 becomes 1.
        return app ? (app->OnIdle(static_cast<int>(wParam)) & 0xFF) : 0;
    case kInstanceShowMessage:
        BringToFront(window);
        return 0;
    default:
        break;
    }
    if (app && app->GetCurrentScreenObject()) {
        int handled = 0;
        const LRESULT result = RouteToScreens(app, message, wParam, lParam, &handled);
        // A screen that leaves the flag at 0 passes the message on to the default procedure.
        if (handled) {
            return result;
        }
    } else if (app && message == KTM_CLOSE) {
        // Closing all screens when none is shown (the last one hid itself first) still ends the
        // program, as closing the top-level screen would.
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
