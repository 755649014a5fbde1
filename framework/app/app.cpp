/*
 * Runs the program's message loop and keeps the state that input and timers depend on: current
 * screen, pen capture, orientation and two timer tables. Run alternates idle calls with pumping
 * messages. Platform timer ticks come back through the static TimerProc, which finds the
 * application through the global pointer and picks a table by the top bit of the id. A widget must
 * be taken out through ForgetWidget before it dies, since the tables and the screen and capture
 * pointers hold plain addresses.
 */
#include "framework/app/app.h"

#include "framework/app/app_globals.h"
#include "framework/app/display_seam.h"
#include "framework/app/entry.h"
#include "framework/app/framework_messages.h"
#include "platform/base/log.h"
#include "platform/device.h"
#include "platform/timers.h"
#include "platform/window.h"

#include <utility>
#include <vector>

namespace {

CKtApp* g_app = nullptr;

// Codes other than 1 and 2 count as 0 degrees; 180 can only arise as a difference in
// ComputeScreenAngle.
int AngleForCode(int code) { return code == 1 ? 90 : code == 2 ? 270 : 0; }

}  // namespace

CKtApp* GetApp() { return g_app; }

void CKtApp::OnInstanceChannelUnavailable(const std::string& problem)
{
    LogLine("a second start and the installer cannot find this program: %s", problem.c_str());
}

CKtApp::CKtApp() { g_app = this; }

CKtApp::~CKtApp()
{
    // Timers and capture go before the screen is deleted, so no table entry or capture outlives
    // the widget it names. The members are set to null before each delete, so code running in
    // those destructors no longer finds the dying object here.
    for (const auto& [id, callback] : m_appTimers) {
        ::KillTimer(m_hWnd, id);
    }
    m_appTimers.clear();
    for (const auto& [id, widget] : m_widgetTimers) {
        ::KillTimer(m_hWnd, id);
    }
    m_widgetTimers.clear();
    m_capture = false;
    m_pCaptureScreen = nullptr;
    delete std::exchange(m_pCurrentScreen, nullptr);
    if (m_pCanvas && m_canvasDeleter) {
        m_canvasDeleter(std::exchange(m_pCanvas, nullptr));
    }
    if (m_pLog && m_logDeleter) {
        m_logDeleter(std::exchange(m_pLog, nullptr));
    }
    UnbindApplication(this);
    // A later instance may have taken over the pointer; it must not be cleared then.
    if (g_app == this) {
        g_app = nullptr;
    }
}

int CKtApp::Run()
{
    MSG message;
    int idleCount = 0;
    bool idle = true;
    for (;;) {
        // The window's end posts the quit; should anything have taken that quit from the queue,
        // the loop must not wait for it for ever.
        if (m_hWnd != nullptr && !IsWindow(m_hWnd)) {
            return 0;
        }
        // Idle calls go on until OnIdle returns 0 or a message arrives. After that the loop falls
        // through to PumpMessage, which waits without using processor time.
        while (idle && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) {
                idle = false;
            }
        }
        do {
            if (!PumpMessage(&message)) {
                // PumpMessage answered 0, so the message is WM_QUIT and its wParam holds the exit
                // code.
                return static_cast<int>(message.wParam);
            }
            // Each handled message earns a new round of idle calls, counted from 0 again.
            idle = true;
            idleCount = 0;
        } while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    }
}

int CKtApp::PumpMessage(MSG* message)
{
    if (!GetMessageW(message, nullptr, 0, 0)) {
        return 0;
    }
    TranslateMessage(message);
    DispatchMessageW(message);
    return 1;
}

// The previous screen is returned and not deleted; from here on it belongs to the caller.
CKtObject* CKtApp::SetCurrentScreenObject(CKtObject* screen)
{
    CKtObject* previous = m_pCurrentScreen;
    m_pCurrentScreen = screen;
    // A capture held by the screen that stops being current would name a screen nobody routes to.
    if (previous && previous != screen && m_pCaptureScreen == previous) {
        ReleaseCapture();
    }
    // Key and pen input still queued was meant for the old screen and must not reach the new one.
    FlushInputMessages();
    return previous;
}

CKtCanvas* CKtApp::SetCanvasOwned(CKtCanvas* canvas, CanvasDeleter deleter)
{
    CKtCanvas* previous = m_pCanvas;
    m_pCanvas = canvas;
    // The old canvas's deleter is overwritten here, so the caller has to delete the returned
    // canvas by its own means.
    m_canvasDeleter = deleter;
    return previous;
}

void CKtApp::SetLogOwned(CKtLog* log, LogAction closer, LogAction deleter)
{
    // Unlike a replaced canvas, a replaced log is deleted here and not handed back.
    if (m_pLog && m_logDeleter) {
        m_logDeleter(m_pLog);
    }
    m_pLog = log;
    m_logCloser = closer;
    m_logDeleter = deleter;
}

void CKtApp::CloseLog()
{
    if (m_pLog && m_logCloser) {
        m_logCloser(m_pLog);
    }
}

int CKtApp::SetOrientation(int code)
{
    const int previous = m_params.orientation;
    m_params.orientation = code;
    ComputeScreenAngle();
    return previous;
}

void CKtApp::SuspendDisplay()
{
    KtSeamSuspendDisplay();
    m_displayActive = false;
}

void CKtApp::ResumeDisplay()
{
    KtSeamResumeDisplay();
    m_displayActive = true;
}

void CKtApp::OpenInput() { KtSeamOpenInput(); }

void CKtApp::CloseInput() { KtSeamCloseInput(); }

// The two directions mirror each other: the screen hears of the lost focus while display and input
// are still open, and of the regained focus only after both are open again.
void CKtApp::Suspend(bool suspend)
{
    if (suspend) {
        if (m_pCurrentScreen) {
            SendWidgetMessage(m_pCurrentScreen, KTM_KILLFOCUS, 0, 0, nullptr);
        }
        m_suspended = true;
        SuspendDisplay();
        CloseInput();
        ShowWindow(m_hWnd, SW_MINIMIZE);
        KtSeamFullScreen(0x15);
        return;
    }
    KtSeamFullScreen(0x2A);
    m_suspended = false;
    const int rotation = GetDisplayRotation();
    // The display may have been turned while the program was suspended. The new code is stored
    // before the message goes out, and SendMessageW returns only after the window has handled it,
    // so the display resumes with the rotation already dealt with.
    if (rotation != StoredRotationCode()) {
        SetStoredRotationCode(rotation);
        SendMessageW(m_hWnd, KTM_ROTATION, static_cast<WPARAM>(rotation), 0);
    }
    ResumeDisplay();
    OpenInput();
    ShowWindow(m_hWnd, SW_SHOW);
    ShowWindow(m_hWnd, kShowCommandFront);
    SetForegroundWindow(m_hWnd);
    if (m_pCurrentScreen) {
        SendWidgetMessage(m_pCurrentScreen, KTM_SETFOCUS, 0, 0, nullptr);
    }
}

bool CKtApp::ArmPlatformTimer(UINT id, UINT periodMs) { return ::SetTimer(m_hWnd, id, periodMs, &CKtApp::TimerProc) != 0; }

// The id must have bit 31 clear, because TimerProc takes ids with that bit for widget timers.
bool CKtApp::SetTimer(UINT id, UINT periodMs, KtTimerCallback callback)
{
    m_appTimers.try_emplace(id, callback);  // An id already present keeps its callback.
    return ArmPlatformTimer(id, periodMs);
}

UINT CKtApp::WidgetTimerId(const CKtObject* widget, UINT localId)
{
    // Widget 5 with local id 2 gives 0x80050002. Only the low 15 bits of the widget id and the low
    // 16 of the local id are kept, so timers stay distinct only if they differ within those bits.
    return ((static_cast<UINT>(widget->GetId()) & 0x7FFF) | 0x8000) << 16 | (localId & 0xFFFF);
}

bool CKtApp::SetWidgetTimer(CKtObject* widget, UINT localId, UINT periodMs)
{
    const UINT id = WidgetTimerId(widget, localId);
    m_widgetTimers.try_emplace(id, widget);
    return ArmPlatformTimer(id, periodMs);
}

bool CKtApp::KillTimer(UINT id)
{
    // The table decides first, so an id that belongs to a widget timer is not killed through this
    // method.
    if (m_appTimers.erase(id) == 0) {
        return false;
    }
    return ::KillTimer(m_hWnd, id) != FALSE;
}

bool CKtApp::KillWidgetTimer(CKtObject* widget, UINT localId)
{
    const UINT id = WidgetTimerId(widget, localId);
    if (m_widgetTimers.erase(id) == 0) {
        return false;
    }
    return ::KillTimer(m_hWnd, id) != FALSE;
}

void CKtApp::TimerProc(HWND window, UINT message, UINT_PTR id, DWORD tick)
{
    CKtApp* app = GetApp();
    if (message != WM_TIMER || !app) {
        return;
    }
    const auto timerId = static_cast<UINT>(id);
    if ((timerId & 0x80000000u) == 0) {
        auto found = app->m_appTimers.find(timerId);
        // KillTimer does not remove ticks already queued, so one can arrive after its entry is
        // gone; it is dropped here.
        if (found == app->m_appTimers.end()) {
            ::KillTimer(window, id);
            return;
        }
        if (found->second) {
            // The entry is not touched after the call, so a callback may kill its own timer.
            found->second(app, timerId, tick);
        }
        return;
    }
    auto found = app->m_widgetTimers.find(timerId);
    if (found == app->m_widgetTimers.end()) {
        ::KillTimer(window, id);
        return;
    }
    // The widget gets back the local id it armed the timer with, not the composed one.
    SendWidgetMessage(found->second, KTM_TIMER, timerId & 0xFFFF, static_cast<LPARAM>(tick), nullptr);
}

void CKtApp::SetCaptureObject(CKtObject* screen)
{
    if (m_capture && m_pCaptureScreen == screen) {
        return;
    }
    m_pCaptureScreen = screen;
    m_capture = true;
    ::SetCapture(m_hWnd);
}

void CKtApp::ReleaseCapture()
{
    m_capture = false;
    m_pCaptureScreen = nullptr;
    ::ReleaseCapture();
}

void CKtApp::ComputeScreenAngle()
{
    const int applicationAngle = AngleForCode(m_params.orientation);
    const bool landscape = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
    // The system's rotation counts only when the screen is wider than high; otherwise its angle is
    // 0.
    const int systemAngle = landscape ? AngleForCode(GetDisplayRotation()) : 0;
    int angle = applicationAngle - systemAngle;
    // Brings the difference into 0..359: application 90 less system 270 is -180, which becomes
    // 180.
    if (angle < 0) {
        angle += 360;
    }
    m_screenAngle = angle;
}

int CKtApp::TranslateForOrientation(UINT* message, WPARAM* wParam, LPARAM* lParam)
{
    // These messages can come with a changed screen size or rotation, so the angle is renewed
    // before later input is mapped with it.
    switch (*message) {
    case WM_CREATE:
    case WM_SIZE:
    case WM_SHOWWINDOW:
    case WM_SETTINGCHANGE:
        ComputeScreenAngle();
        break;
    default:
        break;
    }
    if (IsPenMessage(*message)) {
        const int x = LOWORD(static_cast<std::uintptr_t>(*lParam));
        const int y = HIWORD(static_cast<std::uintptr_t>(*lParam));
        const int width = GetSystemMetrics(SM_CXSCREEN);
        const int height = GetSystemMetrics(SM_CYSCREEN);
        int mappedX = x, mappedY = y;
        // Width and height are those of the system's screen. At 90 degrees on a 320 x 240 screen,
        // the point (10, 20) becomes (240 - 20 - 1, 10) = (219, 10).
        if (m_screenAngle == 90) {
            mappedX = height - y - 1;
            mappedY = x;
        } else if (m_screenAngle == 270) {
            mappedX = y;
            mappedY = width - x - 1;
        } else if (m_screenAngle == 180) {
            mappedX = width - x - 1;
            mappedY = height - y - 1;
        }
        *lParam = MAKELPARAM(mappedX, mappedY);
    } else if ((*message == WM_KEYDOWN || *message == WM_KEYUP) && *wParam >= VK_LEFT && *wParam <= VK_DOWN) {
        // The codes of Left, Up, Right and Down are consecutive in that order, so a quarter turn
        // is one step with wrap-around and a half turn is two: at 90 degrees Left becomes Up and
        // Down becomes Left.
        WPARAM key = *wParam;
        if (m_screenAngle == 90) {
            key = key == VK_DOWN ? VK_LEFT : key + 1;
        } else if (m_screenAngle == 270) {
            key = key == VK_LEFT ? VK_DOWN : key - 1;
        } else if (m_screenAngle == 180) {
            key = key + 2 > VK_DOWN ? key - 2 : key + 2;
        }
        *wParam = key;
    }
    return 1;
}

void CKtApp::ForgetWidget(CKtObject* widget)
{
    // The ids are collected first because erasing from the map inside the range loop would
    // invalidate its iterator.
    std::vector<UINT> ids;
    for (const auto& [id, owner] : m_widgetTimers) {
        if (owner == widget) {
            ids.push_back(id);
        }
    }
    for (UINT id : ids) {
        m_widgetTimers.erase(id);
        ::KillTimer(m_hWnd, id);
    }
    if (m_pCaptureScreen == widget) {
        ReleaseCapture();
    }
    if (m_pCurrentScreen == widget) {
        // Only the pointer is cleared: the widget is already being destroyed and must not be
        // deleted a second time.
        m_pCurrentScreen = nullptr;
    }
}

void CKtApp::ScreenDeactivated(CKtObject* screen)
{
    // Without the null test, a null screen would match an empty capture and release the platform's
    // capture for nothing.
    if (screen && m_pCaptureScreen == screen) {
        ReleaseCapture();
    }
}
