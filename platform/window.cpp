/*
 * Keeps the program's windows, their classes and the focus, capture and foreground choices in one
 * shared user state, and answers the window calls from it. A window handle is the address of its
 * KtWindow, so calls look it up in the state's window list before reading through it. Changes are
 * decided under the state's mutex; messages, backend calls and requests to another program follow
 * after the lock is released, because a window procedure may call back into these functions.
 * Painting is driven by one invalid rectangle per window, and proxies for another program's window
 * share the same list, marked foreign.
 */
#include "platform/window.h"

#include "platform/backend.h"
#include "platform/foreign_window.h"
#include "platform/handle.h"
#include "platform/user_state.h"
#include "platform/utf8.h"

#include <algorithm>

namespace {

std::u16string CopyText(LPCWSTR text) { return text ? std::u16string(text, WideLength(text)) : std::u16string(); }

// Turns a handle into a window that may be read, or null when it is no longer in the list. The
// caller must hold the state's mutex and keep it for as long as it uses the result, since another
// thread could delete the window.
KtWindow* LiveWindow(CUserState& state, HWND window) { return IsLiveWindowLocked(state, window) ? window : nullptr; }

// The client area is the whole window moved to the origin, as there is no frame to subtract: a
// window at {10, 20, 250, 340} has the client rectangle {0, 0, 240, 320}.
RECT ClientRectOf(const KtWindow& window)
{
    return RECT{0, 0, window.rect.right - window.rect.left, window.rect.bottom - window.rect.top};
}

RECT WindowRectOf(const KtWindow& window) { return window.rect; }

// One of the windows the user state keeps (foreground, focus, capture), read under the lock.
HWND SharedWindow(HWND CUserState::*which)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    return state.*which;
}

// A flag of a live window; FALSE for a window that is gone.
BOOL WindowFlag(HWND window, bool KtWindow::*flag)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    KtWindow* live = LiveWindow(state, window);
    return live && live->*flag ? TRUE : FALSE;
}

// Copies one rectangle of a live window; FALSE for a window that is gone or nowhere to copy to.
BOOL CopyWindowRect(HWND window, RECT* rect, RECT (*read)(const KtWindow&))
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    KtWindow* live = LiveWindow(state, window);
    if (!live || !rect) {
        return FALSE;
    }
    *rect = read(*live);
    return TRUE;
}

RECT BoundingRect(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool Covers(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}

// Adds to the area waiting to be painted; the caller holds the lock. With {0, 0, 10, 10} already
// invalid, adding {50, 50, 60, 60} gives {0, 0, 60, 60}. The old rectangle counts only while the
// invalid flag is set, so after a paint the new area replaces it.
void InvalidateLocked(KtWindow& window, const RECT* rect)
{
    const RECT area = rect ? *rect : ClientRectOf(window);
    window.invalidRect = window.invalid ? BoundingRect(window.invalidRect, area) : area;
    window.invalid = true;
}

// Gives one proxy per class name: a second search for the same class answers the same handle. The
// proxy has no window procedure and stays in the list until DestroyWindow or the reset for tests
// removes it. It takes the lock itself, so the caller must not hold it.
HWND MakeForeignProxy(std::u16string_view className)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    for (KtWindow* window : state.windows) {
        if (window->foreign && window->className == className) {
            return window;
        }
    }
    auto* proxy = new KtWindow;
    proxy->className = std::u16string(className);
    proxy->foreign = true;
    proxy->visible = true;
    proxy->owner = std::this_thread::get_id();
    state.windows.push_back(proxy);
    return proxy;
}

// Drops the window from the queue, the focus, the capture, the foreground and the list before
// deleting it, since any of these would otherwise keep a pointer to freed memory. The caller holds
// the lock and must not touch the window afterwards.
void ForgetWindowLocked(CUserState& state, HWND window)
{
    RemoveWindowTimersLocked(state, window);
    std::erase_if(state.posted, [&](const MSG& message) { return message.hwnd == window; });
    if (state.focus == window) {
        state.focus = nullptr;
    }
    if (state.capture == window) {
        state.capture = nullptr;
    }
    if (state.foreground == window) {
        state.foreground = nullptr;
    }
    std::erase(state.windows, window);
    delete window;
    NotifyChangedLocked(state);
}

}  // namespace

// Compares the handle with the list without reading through it, so a handle whose window is
// already deleted may be passed. The caller holds the lock.
bool IsLiveWindowLocked(const CUserState& state, HWND window)
{
    return window != nullptr && std::find(state.windows.begin(), state.windows.end(), window) != state.windows.end();
}

// Moves the focus, or clears it when given null. A window that is gone or foreign changes nothing,
// and neither does the one already focused, so no messages are sent for those. Clearing the focus
// leaves the foreground window as it was.
void ChangeFocus(HWND window)
{
    CUserState& state = UserState();
    HWND old = nullptr;
    {
        std::lock_guard lock(state.mutex);
        if (window != nullptr && (!IsLiveWindowLocked(state, window) || window->foreign)) {
            return;
        }
        old = state.focus;
        if (old == window) {
            return;
        }
        state.focus = window;
        if (window) {
            state.foreground = window;
        }
    }
    // The new focus is already stored when the old window hears of its loss, so a procedure asking
    // GetFocus here sees the new window. Both messages go out without the lock, as the procedures
    // may call back into this code.
    if (old) {
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    if (window) {
        SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
}

// Deletes the windows without sending them any message, so no window procedure runs. Handles kept
// from before the reset must not be used again.
void ResetUserStateForTesting()
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    for (KtWindow* window : state.windows) {
        delete window;
    }
    state.windows.clear();
    state.classes.clear();
    state.timers.clear();
    state.posted.clear();
    state.quitPosted = false;
    state.quitCode = 0;
    state.focus = state.capture = state.foreground = nullptr;
    NotifyChangedLocked(state);
}

ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    const std::u16string name = CopyText(windowClass->lpszClassName);
    if (state.classes.count(name)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    WNDCLASSW stored = *windowClass;
    stored.lpszClassName = nullptr;  // The map key holds the name; the caller's text may go away.
    stored.lpszMenuName = nullptr;
    state.classes[name] = stored;
    return static_cast<ATOM>(0xC000 + state.classes.size());
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    return state.classes.erase(CopyText(className)) ? TRUE : FALSE;
}

// Puts the window in the list before WM_CREATE is sent, so the procedure can already use the
// handle with the other window calls. The title goes to the backend only once the procedure has
// accepted the creation.
HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                     HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    CUserState& state = UserState();
    KtWindow* window = nullptr;
    {
        std::lock_guard lock(state.mutex);
        auto found = state.classes.find(CopyText(className));
        if (found == state.classes.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        window = new KtWindow;
        window->className = found->first;
        window->title = CopyText(title);
        window->procedure = found->second.lpfnWndProc;
        window->style = style;
        window->rect = RECT{x, y, x + width, y + height};
        window->instance = instance;
        window->owner = std::this_thread::get_id();
        state.windows.push_back(window);
    }
    // This lives on the stack and its texts are the caller's own, so a procedure must copy what it
    // wants to keep beyond WM_CREATE.
    CREATESTRUCTW create;
    create.lpCreateParams = parameter;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = title;
    create.lpszClass = className;
    // A refused creation goes through DestroyWindow, so the procedure also gets WM_DESTROY for the
    // window it turned down.
    if (SendMessageW(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    Backend().OnWindowTitle(CopyText(title));
    if (style & WS_VISIBLE) {
        ShowWindow(window, SW_SHOW);
    }
    return window;
}

BOOL DestroyWindow(HWND window)
{
    CUserState& state = UserState();
    bool wasVisible = false;
    {
        std::unique_lock lock(state.mutex);
        if (!IsLiveWindowLocked(state, window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (window->foreign) {
            // Copied because the next call deletes the window, and the request needs the name once
            // the lock is released.
            const std::u16string className = window->className;
            ForgetWindowLocked(state, window);
            lock.unlock();
            return SendForeignInstanceRequest(className, "close") ? TRUE : FALSE;
        }
        // A procedure that calls DestroyWindow again while handling WM_DESTROY ends here, which
        // keeps the message from being sent twice.
        if (window->destroying) {
            return TRUE;
        }
        window->destroying = true;
        wasVisible = window->visible;
    }
    // The window is still in the list while its procedure handles this, so calls such as
    // GetClientRect still work on it.
    SendMessageW(window, WM_DESTROY, 0, 0);
    {
        std::lock_guard lock(state.mutex);
        // Looked up again because the lock was free during WM_DESTROY and the window may have left
        // the list meanwhile.
        if (IsLiveWindowLocked(state, window)) {
            ForgetWindowLocked(state, window);
        }
    }
    if (wasVisible) {
        Backend().OnWindowShown(false, false);
    }
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    return IsLiveWindowLocked(state, window) ? TRUE : FALSE;
}

// Works out the new state under the lock, then acts on copies of it: WM_SHOWWINDOW if visibility
// changed, next the backend, and the focus last. A minimised window still counts as visible, so
// minimising a shown, focused window sends no WM_SHOWWINDOW but tells the backend and takes the
// focus away.
BOOL ShowWindow(HWND window, int command)
{
    CUserState& state = UserState();
    bool wasVisible = false, visible = false, minimised = false, takeFocus = false, dropFocus = false;
    {
        std::lock_guard lock(state.mutex);
        KtWindow* live = LiveWindow(state, window);
        if (!live || live->foreign) {
            return FALSE;
        }
        wasVisible = live->visible;
        const bool wasMinimised = live->minimised;
        switch (command) {
        case SW_HIDE:
            live->visible = false;
            break;
        case SW_MINIMIZE:
            live->visible = true;
            live->minimised = true;
            break;
        default:
            live->visible = true;
            live->minimised = false;
            break;
        }
        visible = live->visible;
        minimised = live->minimised;
        // A window that appears, or comes back from its icon, is painted whole at once.
        if (visible && !minimised && (!wasVisible || wasMinimised)) {
            InvalidateLocked(*live, nullptr);
            NotifyChangedLocked(state);
        }
        // Only a window that was hidden takes the focus, and only when no window has it. One
        // coming back from its icon was already visible and is not given the focus here.
        takeFocus = visible && !minimised && state.focus == nullptr && !wasVisible;
        dropFocus = (!visible || minimised) && state.focus == window;
    }
    if (wasVisible != visible) {
        SendMessageW(window, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    }
    Backend().OnWindowShown(visible, minimised);
    if (dropFocus) {
        ChangeFocus(nullptr);
    } else if (takeFocus) {
        ChangeFocus(window);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window) { return WindowFlag(window, &KtWindow::visible); }

BOOL IsIconic(HWND window) { return WindowFlag(window, &KtWindow::minimised); }

BOOL UpdateWindow(HWND window)
{
    CUserState& state = UserState();
    {
        std::lock_guard lock(state.mutex);
        KtWindow* live = LiveWindow(state, window);
        if (!live) {
            return FALSE;
        }
        if (!live->invalid || live->foreign) {
            return TRUE;
        }
        // Cleared before the procedure runs, so an InvalidateRect made while painting sets it
        // again and leads to another paint instead of being lost.
        live->invalid = false;  // As when the queue hands out WM_PAINT (platform/messages.h).
    }
    SendMessageW(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetForegroundWindow(HWND window)
{
    bool minimised = false;
    {
        CUserState& state = UserState();
        std::unique_lock lock(state.mutex);
        KtWindow* live = LiveWindow(state, window);
        if (!live) {
            return FALSE;
        }
        // For a proxy the other program is asked to show itself; this program's focus and
        // foreground stay as they are. The name is copied since the proxy may be deleted once the
        // lock is released.
        if (live->foreign) {
            const std::u16string className = live->className;
            lock.unlock();
            return SendForeignInstanceRequest(className, "show") ? TRUE : FALSE;
        }
        minimised = live->minimised;
    }
    // Restoring alone is not enough: ShowWindow gives no focus to a window that was merely
    // minimised, so ChangeFocus follows for both cases.
    if (minimised) {
        ShowWindow(window, SW_RESTORE);
    }
    ChangeFocus(window);
    Backend().OnWindowRaised();
    return TRUE;
}

HWND GetForegroundWindow() { return SharedWindow(&CUserState::foreground); }

// Answers the window focused before the call, even when ChangeFocus turns the new one down.
HWND SetFocus(HWND window)
{
    const HWND old = GetFocus();
    ChangeFocus(window);
    return old;
}

HWND GetFocus() { return SharedWindow(&CUserState::focus); }

// A null, vanished or foreign window leaves the capture where it was; ReleaseCapture is the way to
// clear it.
HWND SetCapture(HWND window)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    const HWND old = state.capture;
    if (IsLiveWindowLocked(state, window) && !window->foreign) {
        state.capture = window;
    }
    return old;
}

BOOL ReleaseCapture()
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    state.capture = nullptr;
    return TRUE;
}

HWND GetCapture() { return SharedWindow(&CUserState::capture); }

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    // Without a window, each window of this program is invalidated whole and the rectangle is
    // ignored. Proxies are left out, as nothing here paints them.
    if (window == nullptr) {
        for (KtWindow* each : state.windows) {
            if (!each->foreign) {
                InvalidateLocked(*each, nullptr);
            }
        }
    } else {
        KtWindow* live = LiveWindow(state, window);
        if (!live || live->foreign) {
            return FALSE;
        }
        InvalidateLocked(*live, rect);
    }
    NotifyChangedLocked(state);
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    KtWindow* live = LiveWindow(state, window);
    if (!live) {
        return FALSE;
    }
    // The invalid area is one rectangle; validating part of it leaves it whole.
    if (!rect || Covers(*rect, live->invalidRect)) {
        live->invalid = false;
    }
    return TRUE;
}

// Only reads: the area stays invalid until it is validated or painted. When nothing is invalid, or
// the window is gone, the caller's rectangle is emptied so that no old values remain in it.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    KtWindow* live = LiveWindow(state, window);
    if (!live || !live->invalid) {
        if (rect) {
            *rect = RECT{};
        }
        return FALSE;
    }
    if (rect) {
        *rect = live->invalidRect;
    }
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) { return CopyWindowRect(window, rect, ClientRectOf); }

BOOL GetWindowRect(HWND window, RECT* rect) { return CopyWindowRect(window, rect, WindowRectOf); }

int GetWindowTextW(HWND window, LPWSTR text, int maxCount)
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    KtWindow* live = LiveWindow(state, window);
    if (!live || !text || maxCount <= 0) {
        return 0;
    }
    // The count includes room for the closing zero: "Hello" with a maxCount of 4 gives "Hel" and
    // the answer 3.
    const int count = std::min<int>(static_cast<int>(live->title.size()), maxCount - 1);
    std::copy_n(live->title.begin(), count, text);
    text[count] = 0;
    return count;
}

// Searches the list first and asks for a running foreign program only when a class was named. The
// lock is released before that, because the question goes outside this process and
// MakeForeignProxy takes the lock itself.
HWND FindWindowW(LPCWSTR className, LPCWSTR title)
{
    const std::u16string wantedClass = CopyText(className);
    const std::u16string wantedTitle = CopyText(title);
    {
        CUserState& state = UserState();
        std::lock_guard lock(state.mutex);
        for (KtWindow* window : state.windows) {
            // Proxies are passed over so that a kept one does not stand for a program that has
            // since ended: each search asks again whether it is running.
            if (window->foreign || window->destroying) {
                continue;
            }
            if ((className == nullptr || window->className == wantedClass) && (title == nullptr || window->title == wantedTitle)) {
                return window;
            }
        }
    }
    if (className != nullptr && IsForeignInstanceRunning(wantedClass)) {
        return MakeForeignProxy(wantedClass);
    }
    return nullptr;
}
