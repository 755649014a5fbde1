// The global accessors through which widgets reach the application, and the platform services of
// the application layer (display rotation, memory status, device serial number).
#pragma once

#include "framework/app/app.h"
#include "framework/widgets/object.h"
#include "platform/base/types.h"

HWND GetAppWindow();
HINSTANCE GetAppInstance();
CKtCanvas* GetAppCanvas();
template <class TScreen = CKtScreen>
TScreen* GetCurrentScreen()
{
    return GetApp() ? GetApp()->GetCurrentScreen<TScreen>() : nullptr;
}

bool SetWidgetTimer(CKtObject* widget, UINT localId, UINT periodMs);
bool KillWidgetTimer(CKtObject* widget, UINT localId);
bool KillAppTimer(UINT id);

LRESULT SendAppMessage(UINT message, WPARAM wParam, LPARAM lParam);
// The only operation here that other threads may call.
BOOL PostAppMessage(UINT message, WPARAM wParam, LPARAM lParam);
// With a widget: its ProcessMessage (a local handled flag when none is given); without: SendAppMessage.
LRESULT SendWidgetMessage(CKtObject* widget, UINT message, WPARAM wParam, LPARAM lParam, int* handled);
// Clears the handled flag, then the widget's ProcessMessage.
LRESULT SendToWidget(CKtObject* widget, UINT message, WPARAM wParam, LPARAM lParam, int* handled);
// Subtracts the widget's own left and top from the point.
void ScreenToWidget(const CKtObject* widget, POINT* point);
// Removes the queued key and pen messages of the main window.
void FlushInputMessages();
// Removes the window's queued messages in [first, last], leaving a quit request queued.
void RemoveQueuedMessages(HWND window, UINT first, UINT last);
// Sends KTM_CLOSE to the main window.
void CloseAllScreens();
// Whether a close request (the instance channel's close, a signal, the window's close button: each
// a WM_CLOSE posted to the main window) waits, or the program's end is already under way. The
// user-interface thread's long runs that take no messages (a shot's replay and its pauses) end
// early for it, so the program ends at once.
bool IsCloseRequestWaiting();
// Sleeps for ms unless a close request waits or comes meanwhile; false when one cut it short.
bool SleepUnlessClosing(DWORD ms);

// The platform's memory status in its order: load, total physical, available physical, total page
// file, available page file, total virtual, available virtual.
void GetMemoryStatus(DWORD status[7]);
// The display rotation code: 1 for 90 degrees, 2 for 270, 0 otherwise (and when unset).
int GetDisplayRotation();
// The rotation code for an angle in degrees.
int RotationCodeForAngle(DWORD angleDegrees);
// The device's serial number (a setting, empty by default) into a buffer of at least 128 bytes,
// always terminated within them; answers 1 when it was read, else 0 with an empty text.
int GetDeviceSerialNumber(WCHAR* buffer);
