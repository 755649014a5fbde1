// The framework's window messages (KTM_*) and the controls' notification codes (KTN_*). Game
// messages use other numbers.
#pragma once

#include "platform/messages.h"

inline constexpr UINT KTM_ACTIVATE = WM_USER + 1;
inline constexpr UINT KTM_SHOWN = WM_USER + 2;
inline constexpr UINT KTM_CLOSE = WM_USER + 3;
inline constexpr UINT KTM_DEACTIVATE = WM_USER + 4;
inline constexpr UINT KTM_NOTIFY = WM_USER + 5;
inline constexpr UINT KTM_SETFOCUS = WM_USER + 8;
inline constexpr UINT KTM_KILLFOCUS = WM_USER + 9;
inline constexpr UINT KTM_MOUSELEAVE = WM_USER + 10;
inline constexpr UINT KTM_MOUSEENTER = WM_USER + 11;
inline constexpr UINT KTM_CHAR = WM_USER + 12;
inline constexpr UINT KTM_EDITFLAG = WM_USER + 13;
inline constexpr UINT KTM_TIMER = WM_USER + 14;
inline constexpr UINT KTM_IDLE = WM_USER + 15;
inline constexpr UINT KTM_ADDED = WM_USER + 16;
inline constexpr UINT KTM_NETPACKAGE = WM_USER + 17;
inline constexpr UINT KTM_CHILDCLOSED = WM_USER + 18;
inline constexpr UINT KTM_ROTATION = WM_USER + 19;

inline constexpr int KTN_CLICKED = 3;
inline constexpr int KTN_RELEASED = 4;
inline constexpr int KTN_MOVED = 5;
inline constexpr int KTN_CHANGED = 10;
inline constexpr int KTN_SCROLLBOTTOM = 2002;
inline constexpr int KTN_SCROLLTOP = 2003;

// Pen messages are 0x200 to 0x20A; key messages 0x100 to 0x108 and WM_HOTKEY.
constexpr bool IsPenMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }
constexpr bool IsKeyMessage(UINT message) { return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_HOTKEY; }

// A pen message's point moved by (dx, dy), packed back as x | y << 16.
constexpr LPARAM OffsetPenPoint(LPARAM lParam, int dx, int dy)
{
    return MAKELPARAM(GET_X_LPARAM(lParam) + dx, GET_Y_LPARAM(lParam) + dy);
}
