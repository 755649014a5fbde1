/*
 * Chooses the window that host input belongs to and posts it there, leaving the handling to
 * whoever runs the queue. Input that finds no target window is dropped.
 */
#include "platform/input.h"

#include "platform/messages.h"
#include "platform/user_state.h"

HWND MainWindow()
{
    CUserState& state = UserState();
    std::lock_guard lock(state.mutex);
    for (KtWindow* window : state.windows) {
        // A window being destroyed is passed over although it may still be marked visible.
        if (!window->foreign && !window->destroying && window->visible) {
            return window;
        }
    }
    return nullptr;
}

void PostPenMessage(UINT message, int x, int y)
{
    HWND target = GetCapture();
    if (!target) {
        target = MainWindow();
    }
    if (!target) {
        return;
    }
    // The button state after the event: none on release, while a move counts as a drag with the
    // pen down.
    const WPARAM buttons = message == WM_LBUTTONUP ? 0 : MK_LBUTTON;
    PostMessageW(target, message, buttons, MAKELPARAM(x, y));
}

void PostKeyMessage(UINT message, WPARAM key)
{
    HWND target = GetFocus();
    if (!target) {
        return;
    }
    // Repeat count 1; a release also carries the previous-state and transition bits.
    const LPARAM flags = message == WM_KEYUP ? static_cast<LPARAM>(0xC0000001u) : 1;
    PostMessageW(target, message, key, flags);
}

void PostCharMessage(char16_t character)
{
    if (HWND target = GetFocus()) PostMessageW(target, WM_CHAR, character, 1);
}

void SetHostFocus(bool focused) { ChangeFocus(focused ? MainWindow() : nullptr); }
