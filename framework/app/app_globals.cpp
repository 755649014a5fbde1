#include "framework/app/app_globals.h"

#include "framework/app/framework_messages.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/messages.h"
#include "platform/handle.h"
#include "platform/registry.h"
#include "platform/telephony.h"
#include "platform/window.h"

#include <algorithm>
#include <cstring>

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
    RemoveQueuedMessages(window, WM_KEYFIRST, WM_KEYLAST);
    RemoveQueuedMessages(window, WM_MOUSEFIRST, WM_MOUSELAST);
}

void RemoveQueuedMessages(HWND window, UINT first, UINT last)
{
    MSG message;
    while (PeekMessageW(&message, window, first, last, PM_REMOVE)) {
        // A quit request is taken whatever the filter: put back, it still ends the program's
        // loop, however deep in modal runs the program is when its window goes.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
    }
}

void CloseAllScreens() { SendAppMessage(KTM_CLOSE, 0, 0); }

bool IsCloseRequestWaiting()
{
    const HWND window = GetAppWindow();
    if (window == nullptr) return false;
    if (!IsWindow(window)) return true;
    // Only what is queued: the desktop's events (its close button among them) become messages as
    // they arrive in the sleeps below, so looking costs the desktop nothing. A posted quit is
    // found whatever the filter, and means the end too.
    MSG message;
    return PeekMessageW(&message, window, WM_CLOSE, WM_CLOSE, PM_NOREMOVE | PM_QS_POSTMESSAGE) != FALSE;
}

bool SleepUnlessClosing(DWORD ms)
{
    // A request arrives as a message: the sleep wakes for whatever reaches the queue or the
    // desktop's connection, and looks; it reads the desktop at least once, even with no time left.
    const DWORD start = GetTickCount();
    for (bool slept = false;; slept = true) {
        if (IsCloseRequestWaiting()) return false;
        const DWORD spent = GetTickCount() - start;
        if (slept && spent >= ms) return true;
        if (!WaitMessageTimeout(spent >= ms ? 0 : ms - spent)) return true;
    }
}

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
    // The device comes with its rotation value; a registry that holds none answers the device
    // profile's angle, so the default landscape device reports its 90 degrees.
    DWORD angle = DeviceProfile().rotationAngle;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\System\\GDI\\Rotation", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD value = 0;
        DWORD size = sizeof(value);
        if (RegQueryValueExW(key, u"Angle", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof(value)) {
            angle = value;
        }
        RegCloseKey(key);
    }
    return RotationCodeForAngle(angle);
}

namespace {

void IgnoreLineEvent(DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

constexpr DWORD kGeneralInfoBytes = 180;
constexpr DWORD kSerialBufferBytes = 128;

// Copies the serial number out of the general-information record: at most 128 bytes, never from
// outside the record, always terminated within the caller's 128 bytes.
void CopySerialNumber(const BYTE* record, WCHAR* buffer)
{
    DWORD size = 0;
    DWORD offset = 0;
    std::memcpy(&size, record + 36, sizeof(size));
    std::memcpy(&offset, record + 40, sizeof(offset));
    if (offset > kGeneralInfoBytes) {
        return;
    }
    size = std::min({size, kGeneralInfoBytes - offset, kSerialBufferBytes - static_cast<DWORD>(sizeof(WCHAR))});
    const DWORD characters = size / sizeof(WCHAR);
    std::memcpy(buffer, record + offset, characters * sizeof(WCHAR));
    buffer[characters] = 0;
}

}  // namespace

int GetDeviceSerialNumber(WCHAR* buffer)
{
    buffer[0] = 0;
    buffer[1] = 0;
    HLINEAPP lineApp = nullptr;
    DWORD devices = 0;
    if (lineInitialize(&lineApp, GetAppInstance(), IgnoreLineEvent, nullptr, &devices) != 0) {
        return 0;
    }
    DWORD extensionVersion = 0;
    HLINE line = nullptr;
    if (lineNegotiateExtVersion(lineApp, 0, 0x10003, 0x20000, 0x20000, &extensionVersion) != 0 ||
        lineOpen(lineApp, 0, &line, 0x20000, 0, 0, LINECALLPRIVILEGE_NONE, 0, nullptr) != 0) {
        lineShutdown(lineApp);
        return 0;
    }
    alignas(LINEGENERALINFO) BYTE record[kGeneralInfoBytes] = {};
    auto* info = reinterpret_cast<LINEGENERALINFO*>(record);
    info->dwTotalSize = kGeneralInfoBytes;
    const bool found = lineGetGeneralInfo(line, info) == 0;
    if (found) {
        CopySerialNumber(record, buffer);
    }
    lineClose(line);
    lineShutdown(lineApp);
    return found ? 1 : 0;
}
