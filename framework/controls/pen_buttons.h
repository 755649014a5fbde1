// Pen presses and releases of any of the three buttons a pointer may report (left, right, middle):
// the controls treat them alike.
#pragma once

#include "platform/messages.h"

inline constexpr UINT kPenRightDown = 0x0204;
inline constexpr UINT kPenRightUp = 0x0205;
inline constexpr UINT kPenMiddleDown = 0x0207;
inline constexpr UINT kPenMiddleUp = 0x0208;

constexpr bool IsPenDown(UINT message)
{
    return message == WM_LBUTTONDOWN || message == kPenRightDown || message == kPenMiddleDown;
}

constexpr bool IsPenUp(UINT message) { return message == WM_LBUTTONUP || message == kPenRightUp || message == kPenMiddleUp; }
