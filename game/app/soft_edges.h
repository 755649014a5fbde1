// Copies a picture drawn over a key colour onto a destination so that its outline blends into
// what lies below: key pixels let the destination show through, pixels next to the key (or to the
// picture's border) are mixed with the destination the more the closer their colour is to the key.
#pragma once

#include "platform/base/types.h"

// 24-bit blue, green, red rows. Source pixel (c, w) lands at (c + x, w + y); a pixel whose
// distance d to the key (sum of the three channel differences) is below the threshold T is mixed
// with a = min(128, (T - d) * (1024 / T) * 128 / 1024) parts in 128 of the destination.
void BlendSoftEdges(BYTE* const* destination, int destinationWidth, int destinationHeight, const BYTE* const* source,
                    int sourceWidth, int sourceHeight, int x, int y, COLORREF key, int radius, int threshold);
