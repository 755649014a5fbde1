// The application object: the single root of a running program. It owns the main window's
// create parameters, the current top-level screen, the display canvas, the pen capture, the
// orientation and the two timer tables (application timers with callbacks, widget timers that
// arrive as KTM_TIMER). A program derives one class from it and makes exactly one instance.
//
// Screens (CKtScreen, framework/screens/screen.h) and the canvas (CKtCanvas) are declared by the
// screen and drawing code; the operations taking them are templates, so this header needs neither.
#pragma once

#include "framework/app/create_params.h"
#include "framework/widgets/object.h"
#include "platform/base/types.h"
#include "platform/display.h"
#include "platform/messages.h"

#include <map>
#include <string>
#include <type_traits>

class CKtScreen;
class CKtCanvas;
class CKtLog;
class CKtApp;

// (application, timer id, tick count), on the user-interface thread.
using KtTimerCallback = void (*)(CKtApp* app, UINT id, DWORD tick);

class CKtApp {
public:
    CKtApp();
    // Kills the application timers, empties both tables, deletes the current screen, canvas and log.
    virtual ~CKtApp();
    CKtApp(const CKtApp&) = delete;
    CKtApp& operator=(const CKtApp&) = delete;

    virtual void GetCreateParams(KtCreateParams* params) = 0;
    // Called once the window and display are open; the result is ignored.
    virtual int OnInit(GXDisplayProperties* display) = 0;
    // Called after the message loop; the result is ignored.
    virtual int OnExit() = 0;
    // Non-zero asks for another idle call before the loop blocks.
    virtual int OnIdle(int idleCount) { return 0; }
    // The main window was asked to close (by the user, the instance channel, a signal); it is
    // destroyed right after. The window and display are still there: the last moment to show a box.
    virtual void OnCloseRequest() {}
    // A single-instance program could not open its instance channel: a second start and the
    // installer cannot find it. Called before OnInit with the reason; the default writes it on stderr.
    virtual void OnInstanceChannelUnavailable(const std::string& problem);
    // The message loop; returns the quit code when WM_QUIT arrives, 0 once the main window is gone.
    virtual int Run();
    // Takes one message (waiting), translates and dispatches it; 0 on WM_QUIT.
    virtual int PumpMessage(MSG* message);

    const KtCreateParams& GetParams() const { return m_params; }
    void SetParams(const KtCreateParams& params) { m_params = params; }
    void SetWindow(HWND window) { m_hWnd = window; }
    HWND GetWindow() const { return m_hWnd; }
    void SetInstance(HINSTANCE instance) { m_hInstance = instance; }
    HINSTANCE GetInstance() const { return m_hInstance; }

    // Answers the previous screen and drops every queued key and pen message of the main window.
    // The application owns the current screen (the destructor deletes it).
    template <class TScreen = CKtScreen>
    TScreen* SetCurrentScreen(std::type_identity_t<TScreen>* screen)
    {
        return static_cast<TScreen*>(SetCurrentScreenObject(screen));
    }
    template <class TScreen = CKtScreen>
    TScreen* GetCurrentScreen() const
    {
        return static_cast<TScreen*>(m_pCurrentScreen);
    }
    CKtObject* GetCurrentScreenObject() const { return m_pCurrentScreen; }

    // Takes ownership; answers the previous canvas (which the caller then owns).
    template <class TCanvas = CKtCanvas>
    CKtCanvas* SetCanvas(std::type_identity_t<TCanvas>* canvas)
    {
        return SetCanvasOwned(canvas, [](CKtCanvas* owned) { delete static_cast<TCanvas*>(owned); });
    }
    CKtCanvas* GetCanvas() const { return m_pCanvas; }
    // Takes ownership of a log; the entry closes it at exit.
    template <class TLog = CKtLog>
    void SetLog(std::type_identity_t<TLog>* log)
    {
        SetLogOwned(
            log, [](CKtLog* owned) { static_cast<TLog*>(owned)->Close(); }, [](CKtLog* owned) { delete static_cast<TLog*>(owned); });
    }
    CKtLog* GetLog() const { return m_pLog; }
    void CloseLog();

    int GetOrientation() const { return m_params.orientation; }
    // Answers the previous code and recomputes the screen angle.
    int SetOrientation(int code);
    void SuspendDisplay();
    void ResumeDisplay();
    void OpenInput();
    void CloseInput();
    // Focus loss (true) and gain (false): see the window procedure.
    void Suspend(bool suspend);
    bool IsSuspended() const { return m_suspended; }
    bool IsDisplayActive() const { return m_displayActive; }
    void SetDisplayActive(bool active) { m_displayActive = active; }

    // Application timer: the callback stays with the id when it is armed again.
    bool SetTimer(UINT id, UINT periodMs, KtTimerCallback callback);
    // Widget timer: ticks arrive at the widget as KTM_TIMER (wParam the local id, lParam the tick).
    bool SetWidgetTimer(CKtObject* widget, UINT localId, UINT periodMs);
    // An id missing from its table answers false and does nothing else.
    bool KillTimer(UINT id);
    bool KillWidgetTimer(CKtObject* widget, UINT localId);
    static void TimerProc(HWND window, UINT message, UINT_PTR id, DWORD tick);
    // The platform timer id of a widget timer: bit 31 always set.
    static UINT WidgetTimerId(const CKtObject* widget, UINT localId);

    template <class TScreen = CKtScreen>
    void SetCapture(std::type_identity_t<TScreen>* screen)
    {
        SetCaptureObject(screen);
    }
    template <class TScreen = CKtScreen>
    TScreen* GetCapture() const
    {
        return static_cast<TScreen*>(m_capture ? m_pCaptureScreen : nullptr);
    }
    CKtObject* GetCaptureObject() const { return m_capture ? m_pCaptureScreen : nullptr; }
    void ReleaseCapture();

    int GetScreenAngle() const { return m_screenAngle; }
    void ComputeScreenAngle();
    // Turns stylus points and cursor keys from the system's screen to the logical screen; always 1.
    int TranslateForOrientation(UINT* message, WPARAM* wParam, LPARAM* lParam);

    // Called by every widget's destructor: kills the widget's timers and drops a capture or current
    // screen that names it, so nothing keeps a dangling pointer to it.
    void ForgetWidget(CKtObject* widget);
    // Called when a screen is hidden or deactivated: a capture it holds is released.
    void ScreenDeactivated(CKtObject* screen);

    // The timer tables, for tests.
    const std::map<UINT, KtTimerCallback>& AppTimers() const { return m_appTimers; }
    const std::map<UINT, CKtObject*>& WidgetTimers() const { return m_widgetTimers; }

private:
    using CanvasDeleter = void (*)(CKtCanvas*);
    using LogAction = void (*)(CKtLog*);

    CKtObject* SetCurrentScreenObject(CKtObject* screen);
    CKtCanvas* SetCanvasOwned(CKtCanvas* canvas, CanvasDeleter deleter);
    void SetLogOwned(CKtLog* log, LogAction closer, LogAction deleter);
    void SetCaptureObject(CKtObject* screen);
    bool ArmPlatformTimer(UINT id, UINT periodMs);

    KtCreateParams m_params;
    HWND m_hWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    CKtObject* m_pCurrentScreen = nullptr;  // Owned.
    CKtCanvas* m_pCanvas = nullptr;         // Owned, deleted through m_canvasDeleter.
    CanvasDeleter m_canvasDeleter = nullptr;
    CKtLog* m_pLog = nullptr;               // Owned; nothing in the game makes one.
    LogAction m_logCloser = nullptr;
    LogAction m_logDeleter = nullptr;
    bool m_suspended = false;
    bool m_displayActive = true;
    bool m_capture = false;
    CKtObject* m_pCaptureScreen = nullptr;  // Not owned.
    int m_screenAngle = 0;
    std::map<UINT, KtTimerCallback> m_appTimers;
    std::map<UINT, CKtObject*> m_widgetTimers;  // Composed id -> widget; not owned.
};

// The application singleton (the last constructed, while it lives), or null.
CKtApp* GetApp();
