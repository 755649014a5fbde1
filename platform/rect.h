// The handheld's rectangle functions. Rectangles here are half-open: a point is inside when
// left <= x < right and top <= y < bottom, and a rectangle with right <= left or bottom <= top is
// empty.
#pragma once

#include "platform/base/types.h"

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* destination, const RECT* source);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);
// Each stores its result in destination and answers whether it is not empty (Subtract: whether
// it succeeded); an empty result is stored as all zeros.
BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b);
// a minus b, when b takes away a whole side of a; otherwise a unchanged.
BOOL SubtractRect(RECT* destination, const RECT* a, const RECT* b);
