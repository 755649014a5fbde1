#include "framework/app/app_globals.h"

#include "framework/app/framework_messages.h"
#include "platform/device.h"
#include "platform/messages.h"

#include <algorithm>

HWND GetAppWindow() { return GetApp() ? GetApp()->GetWindow() : nullptr; }

HINSTANCE GetAppInstance() { return GetApp() ? GetApp()->GetInstance() : nullptr; }

CKtCanvas* GetAppCanvas() { return GetApp() ? GetApp()->GetCanvas() : nullptr; }

bool SetWidgetTimer(CKtObject* widget, UINT localId, UINT periodMs)
{
    return GetApp() && GetApp()->SetWidgetTimer(widget, localId, periodMs);
}

bool KillWidgetTimer(CKtObject* widget, UINT localId) { return GetApp() && GetApp()->KillWidgetTimer(widget, localId); }

bool KillAppTimer(UINT id) { return GetApp() && GetApp()->KillTimer(id); }

LRESULT SendAppMessage(UINT message, WPARAM wParam, LPARAM lParam) { return SendMessageW(GetAppWindow(), message, wParam, lParam); }

BOOL PostAppMessage(UINT message, WPARAM wParam, LPARAM lParam) { return PostMessageW(GetAppWindow(), message, wParam, lParam); }

LRESULT SendWidgetMessage(CKtObject* widget, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    if (!widget) {
        return SendAppMessage(message, wParam, lParam);
    }
    int local = 0;
    return widget->ProcessMessage(GetApp(), message, wParam, lParam, handled ? handled : &local);
}

LRESULT SendToWidget(CKtObject* widget, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (!handled) {
        handled = &local;
    }
    *handled = 0;
    return widget->ProcessMessage(GetApp(), message, wParam, lParam, handled);
}

void ScreenToWidget(const CKtObject* widget, POINT* point)
{
    point->x -= widget->GetRect()->left;
    point->y -= widget->GetRect()->top;
}

void FlushInputMessages()
{
    HWND window = GetAppWindow();
    if (!window) {
        return;
    }
    MSG message;
    while (PeekMessageW(&message, window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&message, window, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

void CloseAllScreens() { SendAppMessage(KTM_CLOSE, 0, 0); }

void GetMemoryStatus(DWORD status[7])
{
    MEMORYSTATUS memory;
    GlobalMemoryStatus(&memory);
    status[0] = memory.dwMemoryLoad;
    status[1] = memory.dwTotalPhys;
    status[2] = memory.dwAvailPhys;
    status[3] = memory.dwTotalPageFile;
    status[4] = memory.dwAvailPageFile;
    status[5] = memory.dwTotalVirtual;
    status[6] = memory.dwAvailVirtual;
}

int RotationCodeForAngle(DWORD angleDegrees) { return angleDegrees == 90 ? 1 : angleDegrees == 270 ? 2 : 0; }

int GetDisplayRotation()
{
    // FIXME: read HKEY_LOCAL_MACHINE "\System\GDI\Rotation" "Angle" once the registry is in; until
    // then the device profile's value stands in for it.
    return RotationCodeForAngle(DeviceProfile().rotationAngle);
}

int GetDeviceSerialNumber(WCHAR* buffer)
{
    buffer[0] = 0;
    buffer[1] = 0;
    // FIXME: read the serial-number setting once the registry is in.
    return 0;
}
