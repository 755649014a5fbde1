#include "framework/render/video_buffer.h"
#include "platform/display.h"
#include "platform/headless/harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// What the display code flushes reaches the backend in use: the test harness reads it back.
TEST(DisplayLink, FlushedFramesReachTheHarness)
{
    CHeadlessHarness harness;
    KtFrameBufferConfig config;
    config.width = 240;
    config.height = 320;
    KtConfigureFrameBuffer(config);
    BYTE* frame = LockVideoBuffer();
    ASSERT_NE(frame, nullptr);
    const std::uint16_t red = 0xF800, blue = 0x001F;
    std::memcpy(frame, &red, sizeof red);
    std::memcpy(frame + (319 * 240 + 239) * 2, &blue, sizeof blue);
    UnlockVideoBuffer();
    KtFlushFrameBuffer();
    EXPECT_EQ(harness.Backend().PresentCount(), 1);
    EXPECT_EQ(harness.FramePixel(0, 0), red);
    EXPECT_EQ(harness.FramePixel(239, 319), blue);
}

}  // namespace
