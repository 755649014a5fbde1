// The platform font a caption-drawing control makes from the full set of font fields its callers
// pass (face, sizes, style bits, character set and rendering hints).
#pragma once

#include "platform/base/types.h"
#include "platform/text.h"

// The face is cut to 31 characters. The caller releases the font with DeleteObject.
HFONT CreateControlFont(const WCHAR* face, int height, int width, int weight, BOOL italic, BOOL underline,
                        BOOL strikeOut, int escapement, int orientation, int charSet, int outPrecision,
                        int clipPrecision, int quality, int pitchAndFamily);
