// The whole path from the logical screen to what a person holding the device sees: the display
// canvas presents into the frame buffer, and the backend's view turns the frame back.
#include "framework/canvas/display_canvas.h"

#include "framework/canvas/display_host.h"
#include "framework/render/pixel.h"
#include "platform/device.h"
#include "platform/display.h"
#include "platform/frame_view.h"
#include "tests/framework/support/fake_display_host.h"

#include <gtest/gtest.h>

#include <vector>

TEST(DisplayView, LogicalCornersShowUprightInEveryProfile)
{
    const char* profiles[] = {"landscape", "portrait", "480x640", "480x800"};
    for (const char* name : profiles) {
        SCOPED_TRACE(name);
        const CDeviceProfile* profile = FindDeviceProfile(name);
        ASSERT_NE(profile, nullptr);
        SetDeviceProfileForTesting(profile);
        KtConfigureFrameBuffer(KtFrameBufferConfig{profile->frameWidth, profile->frameHeight, true});
        CFakeDisplayHost host;
        // The game's rule: an unrotated (portrait) display gets the logical screen turned onto it.
        host.orientation = profile->rotationAngle == 270 ? 2 : 1;
        IKtDisplayHost* previous = KtSetDisplayHost(&host);
        GXDisplayProperties display;
        display.cxWidth = host.orientation != 0 ? 240 : 320;
        display.cyHeight = host.orientation != 0 ? 320 : 240;
        display.cBPP = 16;
        {
            CKtDisplayCanvas canvas(&display);
            canvas.BeginPaint(nullptr, nullptr);
            canvas.FillRect(0, 0, 319, 239, 0, 0, 100);
            canvas.FillRect(0, 0, 39, 29, RGB(255, 0, 0), RGB(255, 0, 0), 100);
            canvas.FillRect(280, 0, 39, 29, RGB(0, 0, 255), RGB(0, 0, 255), 100);
            canvas.FillRect(0, 210, 39, 29, RGB(0, 255, 0), RGB(0, 255, 0), 100);
            canvas.EndPaint(nullptr);
        }
        int viewWidth = 0;
        int viewHeight = 0;
        FrameViewSize(profile->frameWidth, profile->frameHeight, profile->viewAngle, &viewWidth, &viewHeight);
        std::vector<std::uint16_t> view(static_cast<std::size_t>(viewWidth) * static_cast<std::size_t>(viewHeight));
        FrameToView(KtFrameBufferPixels(), profile->frameWidth, profile->frameHeight, profile->frameWidth * 2,
                    profile->viewAngle, view.data());
        const double scaleX = viewWidth / 320.0;
        const double scaleY = viewHeight / 240.0;
        auto at = [&](int x, int y) {
            return view[static_cast<std::size_t>(y * scaleY) * static_cast<std::size_t>(viewWidth) +
                        static_cast<std::size_t>(x * scaleX)];
        };
        EXPECT_EQ(at(10, 10), 0xF800);    // Red, top left.
        EXPECT_EQ(at(300, 10), 0x001F);   // Blue, top right.
        EXPECT_EQ(at(10, 230), 0x07E0);   // Green, bottom left.
        EXPECT_EQ(at(160, 120), 0x0000);
        KtSetDisplayHost(previous);
    }
    SetDeviceProfileForTesting(nullptr);
    KtConfigureFrameBuffer(KtFrameBufferConfig{});
}
