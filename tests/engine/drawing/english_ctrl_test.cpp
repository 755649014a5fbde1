/*
 * Checks a spin pad that turns pen positions into an offset from its centre, (85, 223), and keeps
 * a marker where the pen last was. The first two tests feed positions straight in through OnPen;
 * the last sends window messages through OnMessage, with a filter deciding whether the pen counts.
 * Spin and marker are separate state: the marker can leave the inner square or be reset while the
 * spin stays.
 */
#include "engine/drawing/english_ctrl.h"

#include "platform/messages.h"

#include <gtest/gtest.h>

TEST(EnglishCtrl, TapsSetTheSpinInsideTheInnerSquare)
{
    struct Case { const char* name; int x, y; bool ignore; int spinX, spinY; int markerX, markerY; bool redrawn; };
    const Case cases[] = {
        {"centre", 85, 223, false, 0, 0, 85, 223, true},
        {"lower right corner", 91, 229, false, 6, 6, 91, 229, true},
        {"upper left corner", 79, 217, false, -6, -6, 79, 217, true},
        {"just outside: marker only", 92, 223, false, 2, -3, 92, 223, false},
        {"outside the pad entirely", 150, 100, false, 2, -3, 150, 100, false},
        {"ignored while aiming or dragging", 85, 223, true, 2, -3, 86, 224, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CEnglishCtrl pad(16, nullptr);
        pad.OnPen(87, 220, false);  // An earlier setting of (2, -3).
        // Puts the marker at (86, 224), which is no row's pen position, so the ignored row can
        // show that the marker did not move.
        pad.ResetMarker();
        int redraws = 0;
        // Installed after the set-up calls, so the count covers the row's own pen event alone.
        pad.SetRedraw([&](int x, int y) {
            ++redraws;
            EXPECT_EQ(x, row.x);
            EXPECT_EQ(y, row.y);
        });
        pad.OnPen(row.x, row.y, row.ignore);
        EXPECT_EQ(pad.SpinX(), row.spinX);
        EXPECT_EQ(pad.SpinY(), row.spinY);
        EXPECT_EQ(pad.MarkerX(), row.markerX);
        EXPECT_EQ(pad.MarkerY(), row.markerY);
        EXPECT_EQ(redraws, row.redrawn ? 1 : 0);
    }
}

TEST(EnglishCtrl, ResetMovesTheMarkerButKeepsTheSpin)
{
    CEnglishCtrl pad(16, nullptr);
    // (90, 218) less the centre gives (5, -5).
    pad.OnPen(90, 218, false);
    pad.ResetMarker();
    EXPECT_EQ(pad.MarkerX(), 86);
    EXPECT_EQ(pad.MarkerY(), 224);
    EXPECT_EQ(pad.SpinX(), 5);
    EXPECT_EQ(pad.SpinY(), -5);
    pad.ClearSpin();
    EXPECT_EQ(pad.SpinX(), 0);
    const RECT rect = CEnglishCtrl::PenRect();
    EXPECT_EQ(rect.right - rect.left, 25);
    EXPECT_EQ(rect.bottom - rect.top, 25);
}

TEST(EnglishCtrl, FollowsPenMessagesWithoutHandlingThem)
{
    CEnglishCtrl pad(16, nullptr);
    bool aiming = false;
    // The filter reads aiming by reference, so the loop can switch it between messages.
    pad.SetPenFilter([&] { return aiming; });
    EXPECT_EQ(pad.GetRect()->left, 73);
    EXPECT_EQ(pad.GetRect()->bottom, 235);
    struct Case { UINT message; int x, y; bool aiming; int spinX, spinY; int markerX; };
    // The steps share one pad and depend on their order: the (-5, -3) set by the second must
    // survive the three after it.
    const Case steps[] = {
        {WM_LBUTTONDOWN, 91, 229, false, 6, 6, 91},
        {WM_MOUSEMOVE, 80, 220, false, -5, -3, 80},
        {WM_MOUSEMOVE, 85, 223, true, -5, -3, 80},   // Aiming with the stylus: ignored.
        {WM_LBUTTONUP, 85, 223, false, -5, -3, 80},  // Pen up changes nothing.
        {WM_MOUSEMOVE, 95, 223, false, -5, -3, 95},  // Outside the inner square: the marker only.
    };
    for (const Case& step : steps) {
        SCOPED_TRACE(testing::Message() << step.message << " at " << step.x << "," << step.y);
        aiming = step.aiming;
        int handled = 0;
        pad.OnMessage(nullptr, step.message, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(step.x), static_cast<WORD>(step.y))), &handled);
        EXPECT_EQ(handled, 0);
        EXPECT_EQ(pad.SpinX(), step.spinX);
        EXPECT_EQ(pad.SpinY(), step.spinY);
        EXPECT_EQ(pad.MarkerX(), step.markerX);
    }
}
