#include "platform/device.h"
#include "platform/frame_view.h"
#include "platform/rect.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DeviceProfile, EachProfileReportsItsScreenAndFrame)
{
    const struct {
        const char* name;
        int screenWidth, screenHeight, frameWidth, frameHeight;
        DWORD angle;
        DWORD viewAngle;  // Every device is held sideways to play: each window is landscape.
    } rows[] = {
        {"landscape", 320, 240, 240, 320, 90, 90},
        {"portrait", 240, 320, 240, 320, 0, 90},
        {"480x640", 320, 240, 480, 640, 90, 90},
        {"480x800", 320, 240, 480, 800, 90, 90},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CDeviceProfile* profile = FindDeviceProfile(row.name);
        ASSERT_NE(profile, nullptr);
        SetDeviceProfileForTesting(profile);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), row.screenWidth);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), row.screenHeight);
        EXPECT_EQ(profile->frameWidth, row.frameWidth);
        EXPECT_EQ(profile->frameHeight, row.frameHeight);
        EXPECT_EQ(profile->rotationAngle, row.angle);
        EXPECT_EQ(profile->viewAngle, row.viewAngle);
    }
    SetDeviceProfileForTesting(nullptr);
    EXPECT_EQ(FindDeviceProfile("nonsense"), nullptr);
}

TEST(DeviceProfile, MemoryStatusFromMeminfo)
{
    MEMORYSTATUS status;
    ParseMemoryStatus("MemTotal:       16000 kB\nMemFree:   1000 kB\nMemAvailable:    4000 kB\nSwapTotal: 0 kB\n", &status);
    EXPECT_EQ(status.dwTotalPhys, 16000u * 1024);
    EXPECT_EQ(status.dwAvailPhys, 4000u * 1024);
    EXPECT_EQ(status.dwMemoryLoad, 75u);
    ParseMemoryStatus("MemTotal: 67108864 kB\nMemAvailable: 33554432 kB\n", &status);
    EXPECT_EQ(status.dwTotalPhys, 0xFFFFFFFFu);  // More than 32 bits can say.
    GlobalMemoryStatus(&status);
    EXPECT_GT(status.dwTotalPhys, 0u);

    MEMORYSTATUS low;
    low.dwAvailPhys = 8437183;  // One byte short of what the game needs.
    SetMemoryStatusForTesting(&low);
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwAvailPhys, 8437183u);
    SetMemoryStatusForTesting(nullptr);
    GlobalMemoryStatus(&status);
    EXPECT_NE(status.dwAvailPhys, 8437183u);
}

// The frame's pixels each hold their own index, so the view shows where each came from.
TEST(FrameView, TurnsThePortraitFrameBackToTheLandscapeView)
{
    const int width = 3, height = 2;
    std::vector<std::uint16_t> frame(width * height);
    for (int i = 0; i < width * height; ++i) {
        frame[i] = static_cast<std::uint16_t>(i);
    }
    const struct {
        DWORD angle;
        std::vector<std::uint16_t> view;
    } rows[] = {
        {0, {0, 1, 2, 3, 4, 5}},
        {90, {3, 0, 4, 1, 5, 2}},   // view (x, y) = frame (y, height - 1 - x)
        {270, {2, 5, 1, 4, 0, 3}},  // view (x, y) = frame (width - 1 - y, x)
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.angle);
        std::vector<std::uint16_t> view(width * height);
        FrameToView(frame.data(), width, height, width * 2, row.angle, view.data());
        EXPECT_EQ(view, row.view);
    }
}

TEST(FrameView, LogicalCornersOfTheDefaultDeviceLandWhereThePersonSeesThem)
{
    // The display code puts logical (0, 0) at frame (0, 319) and (319, 239) at (239, 0).
    std::vector<std::uint16_t> frame(240 * 320, 0);
    frame[319 * 240 + 0] = 1;
    frame[0 * 240 + 239] = 2;
    std::vector<std::uint16_t> view(320 * 240);
    FrameToView(frame.data(), 240, 320, 240 * 2, 90, view.data());
    EXPECT_EQ(view[0], 1);
    EXPECT_EQ(view[239 * 320 + 319], 2);
}

// A press on the window lands where the system would report it on the device held that way: on
// the portrait display, turned back by the quarter turn the window adds (the game then turns it
// to its logical screen: system (0, 319) is logical (0, 0)).
TEST(FrameView, ViewPointsMapToTheSystemsScreen)
{
    const struct {
        const char* profile;
        int viewWidth, viewHeight;
        POINT view;
        POINT screen;
    } rows[] = {
        {"landscape", 320, 240, {10, 20}, {10, 20}},
        {"portrait", 320, 240, {0, 0}, {0, 319}},
        {"portrait", 320, 240, {319, 239}, {239, 0}},
        {"portrait", 320, 240, {10, 20}, {20, 309}},
        {"480x640", 640, 480, {100, 50}, {50, 25}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.profile) + " " + std::to_string(row.view.x) + "," + std::to_string(row.view.y));
        const CDeviceProfile* profile = FindDeviceProfile(row.profile);
        ASSERT_NE(profile, nullptr);
        int width = 0, height = 0;
        FrameViewSize(profile->frameWidth, profile->frameHeight, profile->viewAngle, &width, &height);
        EXPECT_EQ(width, row.viewWidth);
        EXPECT_EQ(height, row.viewHeight);
        POINT screen {};
        ViewPointToScreen(*profile, width, height, row.view.x, row.view.y, &screen);
        EXPECT_EQ(screen.x, row.screen.x);
        EXPECT_EQ(screen.y, row.screen.y);
    }
}

TEST(Rectangles, PointsOnTheRightAndBottomEdgeAreOutside)
{
    const RECT rect{0, 0, 10, 5};
    EXPECT_TRUE(PtInRect(&rect, POINT{9, 4}));
    EXPECT_FALSE(PtInRect(&rect, POINT{10, 0}));
    EXPECT_FALSE(PtInRect(&rect, POINT{0, 5}));
    RECT result;
    const RECT other{5, -5, 20, 3};
    EXPECT_TRUE(IntersectRect(&result, &rect, &other));
    const RECT expected{5, 0, 10, 3};
    EXPECT_TRUE(EqualRect(&result, &expected));
    const RECT apart{20, 20, 30, 30};
    EXPECT_FALSE(IntersectRect(&result, &rect, &apart));
    EXPECT_TRUE(IsRectEmpty(&result));
    const RECT topHalf{-1, -1, 11, 2};
    EXPECT_TRUE(SubtractRect(&result, &rect, &topHalf));
    EXPECT_EQ(result.top, 2);
    EXPECT_EQ(result.bottom, 5);
}

}  // namespace
