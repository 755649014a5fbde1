/*
 * Moves one outside end at a time onto the line of an edge it lies beyond, until both ends are
 * inside or both lie beyond one edge. The work is done in double on copies of the points.
 */
#include "engine/line_clip.h"

#include <cmath>

namespace {

// One bit per edge, so a corner region sets two: above and left is 5.
constexpr int kInside = 0;
constexpr int kLeft = 1;
constexpr int kRight = 2;
constexpr int kTop = 4;
constexpr int kBottom = 8;

int OutCode(double x, double y, const ClipRect& rect)
{
    int code = kInside;
    if (x < rect.left) code |= kLeft;
    else if (x > rect.right) code |= kRight;
    if (y < rect.top) code |= kTop;
    else if (y > rect.bottom) code |= kBottom;
    return code;
}

}  // namespace

bool ClipLineToRect(WholePoint& start, WholePoint& end, const ClipRect& rect)
{
    double x0 = start.x;
    double y0 = start.y;
    double x1 = end.x;
    double y1 = end.y;
    int code0 = OutCode(x0, y0, rect);
    int code1 = OutCode(x1, y1, rect);
    // Each pass moves one outside end onto an edge line, so four passes per end suffice.
    for (int pass = 0; pass < 8; ++pass) {
        if ((code0 | code1) == 0) {
            // Rounding waits until here, so later cuts use the exact slope.
            start = {static_cast<std::int32_t>(std::lround(x0)), static_cast<std::int32_t>(std::lround(y0))};
            end = {static_cast<std::int32_t>(std::lround(x1)), static_cast<std::int32_t>(std::lround(y1))};
            return true;
        }
        if ((code0 & code1) != 0) return false;
        const int outside = code0 != 0 ? code0 : code1;
        double x = 0.0;
        double y = 0.0;
        if (outside & kBottom) {
            // The other end is not below too, so y1 - y0 cannot be zero. From (0, 0) to (10, 20)
            // with bottom 10, x is 5.
            x = x0 + (x1 - x0) * (rect.bottom - y0) / (y1 - y0);
            y = rect.bottom;
        } else if (outside & kTop) {
            x = x0 + (x1 - x0) * (rect.top - y0) / (y1 - y0);
            y = rect.top;
        } else if (outside & kRight) {
            y = y0 + (y1 - y0) * (rect.right - x0) / (x1 - x0);
            x = rect.right;
        } else {
            y = y0 + (y1 - y0) * (rect.left - x0) / (x1 - x0);
            x = rect.left;
        }
        // Equal nonzero codes were rejected above, so this match can only mean the start.
        if (outside == code0) {
            x0 = x;
            y0 = y;
            code0 = OutCode(x0, y0, rect);
        } else {
            x1 = x;
            y1 = y;
            code1 = OutCode(x1, y1, rect);
        }
    }
    return false;
}
