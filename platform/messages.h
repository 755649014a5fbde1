// Window messages and the message queue of the user-interface thread.
//
// One queue serves the process (the program has one user-interface thread). Any thread may post;
// GetMessageW and PeekMessageW hand out, in this order: messages sent from other threads (run at
// once), posted messages in arrival order, the quit request, WM_PAINT for a window with an invalid
// area, then WM_TIMER for a due timer (platform/timers.h). A paint or timer message is made when it
// is taken, so a window has at most one paint and a timer at most one tick waiting.
#pragma once

#include "platform/base/types.h"

#include <string>

using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_KEYLAST = 0x0108;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_MOUSELAST = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_HOTKEY = 0x0312;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr WPARAM MK_LBUTTON = 0x0001;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
// Looks at the messages already posted (and sent, and the quit request) without reading the host's
// events first.
inline constexpr UINT PM_QS_POSTMESSAGE = 0x00980000;

// Device keys as the handheld reports them.
inline constexpr WPARAM VK_BACK = 0x08;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_LEFT = 0x25;
inline constexpr WPARAM VK_UP = 0x26;
inline constexpr WPARAM VK_RIGHT = 0x27;
inline constexpr WPARAM VK_DOWN = 0x28;
inline constexpr WPARAM VK_LWIN = 0x5B;  // the home key
inline constexpr WPARAM VK_F1 = 0x70;    // soft key 1
inline constexpr WPARAM VK_F2 = 0x71;    // soft key 2
inline constexpr WPARAM VK_F3 = 0x72;    // talk
inline constexpr WPARAM VK_F4 = 0x73;    // end
inline constexpr WPARAM VK_F6 = 0x75;    // volume up
inline constexpr WPARAM VK_F7 = 0x76;    // volume down
// Keys of the device's keyboard: a letter's key is its capital, a digit's its digit.
inline constexpr WPARAM VK_SPACE = 0x20;
inline constexpr WPARAM VK_NOCODE = 0xFF;  // a key with no code of its own (Shift, a punctuation key)

constexpr LPARAM MAKELPARAM(int low, int high) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(low), static_cast<WORD>(high))); }
constexpr int GET_X_LPARAM(LPARAM lParam) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam))); }
constexpr int GET_Y_LPARAM(LPARAM lParam) { return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam))); }

// Posting: any thread. A message to a window that does not exist is refused (FALSE); a message
// without a window is a thread message, taken only by unfiltered GetMessageW/PeekMessageW.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the window procedure and answers its result. From another thread than the window's, the
// call waits until the window's thread takes the message from its queue and runs it.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Ends the message loop: the next GetMessageW, once the posted messages are taken, answers 0
// with WM_QUIT (whatever window or range it filters on).
void PostQuitMessage(int exitCode);

// Waits for a message of `window` (null: any) in [first, last] (0, 0: any). Answers 0 for
// WM_QUIT, else non-zero.
BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last);
// As GetMessageW without waiting; PM_REMOVE takes the message out of the queue.
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT removeFlags);
// Sleeps until something reaches the queue that was not there when the thread last looked at it
// (GetMessageW, PeekMessageW): a post, a send or the quit request from any thread, or the host's
// events turned into messages; or until `timeoutMs` pass. TRUE when something came. The host's
// events are waited for on its connection, and read only when they arrive (once at least, even
// with no time to wait).
BOOL WaitMessageTimeout(DWORD timeoutMs);
BOOL TranslateMessage(const MSG* message);
// Runs the window procedure; a WM_TIMER whose lParam names a timer procedure runs that instead.
LRESULT DispatchMessageW(const MSG* message);
// Closes on WM_CLOSE (DestroyWindow), validates on WM_PAINT, answers 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The time and cursor position of the last message taken.
DWORD GetMessageTime();

// What waits in the queue, one line each, for failure reports.
std::string DescribeMessageQueue();

// What GetMessageW does when the headless virtual clock would wait forever (nothing posted, no
// timer armed, nobody posting from another thread): by default print the queue and abort.
using BlockedForeverHandler = void (*)(const std::string& queueDump);
void SetBlockedForeverHandler(BlockedForeverHandler handler);
