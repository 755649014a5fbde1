// The pixel extent of the first length characters of a text in a system font.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi.h"

// False when the platform cannot measure; width and height are then 0.
bool MeasureTextGdi(HFONT font, const WCHAR* text, int length, int* width, int* height);
