// Cohen-Sutherland clipping of a segment to an inclusive rectangle, for the aiming guide.
#pragma once

#include "engine/shot_geometry.h"

struct ClipRect {
    int left = 0;
    int top = 0;
    int right = 0;   // Inclusive.
    int bottom = 0;  // Inclusive.
};

// Clips the segment in place; intersections are rounded to the nearest whole pixel. False when no
// part of the segment lies inside (the points are then left as they were).
bool ClipLineToRect(WholePoint& start, WholePoint& end, const ClipRect& rect);
