// The display presentation's scalers: pixel doubling and bilinear scaling of a rectangle of the
// rotation surface into the frame buffer. Rows are arrays of row pointers; the destination is
// RGB565. The rectangle (left, top, right, bottom) is inclusive, in source pixels.
#pragma once

#include "platform/base/types.h"

void Double16To16(BYTE* const* destinationRows, int destinationWidth, int destinationHeight,
                  const BYTE* const* sourceRows, int sourceWidth, int sourceHeight, int left, int top, int right,
                  int bottom);
void Double24To16(BYTE* const* destinationRows, int destinationWidth, int destinationHeight,
                  const BYTE* const* sourceRows, int sourceWidth, int sourceHeight, int left, int top, int right,
                  int bottom);

// Sharpness 0 is plain bilinear; each step above pulls the weights towards the upper-left source
// pixel; -1 takes the nearest (upper-left) pixel alone.
void ScaleBilinear16To16(BYTE* const* destinationRows, int destinationWidth, int destinationHeight,
                         const BYTE* const* sourceRows, int sourceWidth, int sourceHeight, int left, int top,
                         int right, int bottom, int sharpness);
void ScaleBilinear24To16(BYTE* const* destinationRows, int destinationWidth, int destinationHeight,
                         const BYTE* const* sourceRows, int sourceWidth, int sourceHeight, int left, int top,
                         int right, int bottom, int sharpness);

// Destination pixels per source pixel in 10-bit fixed point, rounded up.
int ScaleFactor1024(int destinationExtent, int sourceExtent);
