// Windows: classes, creation, showing, focus, pen capture, paint invalidation and the window
// search. The program has one main window; its state (visible, minimised, focused) is mirrored by
// the backend (platform/backend.h). FindWindowW also finds the program's main window in another
// process through the instance channel, as a proxy window: SetForegroundWindow on it asks that
// program to come to the front, WM_CLOSE or DestroyWindow asks it to close.
#pragma once

#include "platform/base/types.h"
#include "platform/messages.h"

using ATOM = WORD;
using HBRUSH = void*;
using HICON = void*;
using HCURSOR = void*;
using HMENU = void*;

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;

inline constexpr DWORD WS_VISIBLE = 0x10000000;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

struct WNDCLASSW {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCWSTR lpszMenuName = nullptr;
    LPCWSTR lpszClassName = nullptr;
};

struct CREATESTRUCTW {
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCWSTR lpszName = nullptr;
    LPCWSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

// Fails (0, ERROR_CLASS_ALREADY_EXISTS) for a class name already registered.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Sends WM_CREATE (lParam: the CREATESTRUCTW, whose lpCreateParams is `parameter`); a procedure
// answering -1 fails the creation. With WS_VISIBLE the window is shown and, when no window has
// the focus, gets it (WM_SETFOCUS).
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
// Sends WM_DESTROY, then forgets the window's timers, queued messages, focus and capture.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// SW_HIDE hides, SW_MINIMIZE minimises (taking the focus away: WM_KILLFOCUS), any other command
// shows and restores. Answers whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
// Sends WM_PAINT at once when the window has an invalid area.
BOOL UpdateWindow(HWND window);
// Restores the window and gives it the focus (WM_KILLFOCUS to the old one, WM_SETFOCUS to it).
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND SetFocus(HWND window);
HWND GetFocus();

// The pen goes to the capturing window. Answers the previous capture.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// Invalidation: a null rectangle means the whole window. The invalid area is kept as one bounding
// rectangle.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);

BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);
int GetWindowTextW(HWND window, LPWSTR text, int maxCount);

// A null class or title matches any. Windows of this process first; then, for a class, the main
// window of another running program through the instance channel (a proxy window).
HWND FindWindowW(LPCWSTR className, LPCWSTR title);
