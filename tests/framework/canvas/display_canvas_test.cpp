/*
 * Checks how a display canvas carries its 320 x 240 logical surface into the device's 16-bit frame
 * buffer: turned, then copied, doubled or stretched. Tests draw on a canvas and read back the
 * surface, the frame pixels and the flush count. Drawing outside a BeginPaint/EndPaint pair is
 * presented at once; bracketed drawing waits for the outermost EndPaint. The display host and
 * frame buffer configuration are global, so they are set before a canvas is built and reset in
 * TearDown.
 */
#include "framework/canvas/display_canvas.h"

#include "framework/canvas/display_host.h"
#include "framework/render/pixel.h"
#include "framework/render/scalers.h"
#include "framework/render/surface.h"
#include "framework/render/video_buffer.h"
#include "platform/display.h"
#include "tests/framework/support/fake_display_host.h"
#include "tests/framework/support/test_surfaces.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A device: its frame buffer, the application's state and the display record the entry builds
// (the logical screen in physical orientation).
class DisplayCanvasTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = KtSetDisplayHost(&m_host); }
    void TearDown() override
    {
        // m_host dies with the fixture, so the global pointer has to be moved off it first.
        KtSetDisplayHost(m_previous);
        KtConfigureFrameBuffer(KtFrameBufferConfig{});
    }

    // Orientation 0 describes a 320 x 240 display, any other a 240 x 320 one. Host and frame
    // buffer come first, so whatever the constructor reads from them belongs to this case.
    std::unique_ptr<CKtDisplayCanvas> Open(int frameWidth, int frameHeight, int orientation)
    {
        m_host.orientation = orientation;
        KtConfigureFrameBuffer(KtFrameBufferConfig{frameWidth, frameHeight, true});
        GXDisplayProperties display;
        display.cxWidth = orientation == 0 ? 320 : 240;
        display.cyHeight = orientation == 0 ? 240 : 320;
        display.cBPP = 16;
        auto canvas = std::make_unique<CKtDisplayCanvas>(&display);
        // Only the surface is blackened here. Tests that expect zero frame pixels rely on the
        // frame buffer being black once configured.
        for (int y = 0; y < canvas->GetHeight(); ++y)
            for (int x = 0; x < canvas->GetWidth(); ++x)
                canvas->GetSurface()->SetPixel(x, y, 0);
        return canvas;
    }

    // Rows are packed at the configured width, and x and y are not range checked. Pixels are
    // RGB565, so kRed reads 0xF800.
    static WORD Frame(int x, int y) { return KtFrameBufferPixels()[y * KtFrameBufferConfiguration().width + x]; }

    CFakeDisplayHost m_host;
    IKtDisplayHost* m_previous = nullptr;
};

}  // namespace

TEST_F(DisplayCanvasTest, ChoosesThePresentModeAndMapsCorners)
{
    // frame need not list every lit pixel: the last row names two opposite corners of its 2 x 2
    // block, and the lit count covers the rest.
    struct Case {
        int frameWidth;
        int frameHeight;
        int orientation;
        int mode;
        POINT logical;
        std::vector<POINT> frame;
    };
    // Orientation 1 sends logical (x, y) to (y, 319 - x), orientation 2 to (239 - y, x); doubling
    // then multiplies both by 2. In orientation 1, (0, 0) gives (0, 319), or the block (0, 638) to
    // (1, 639) when doubled.
    const Case cases[] = {
        {240, 320, 1, CKtDisplayCanvas::PRESENT_COPY, {0, 0}, {{0, 319}}},
        {240, 320, 1, CKtDisplayCanvas::PRESENT_COPY, {319, 239}, {{239, 0}}},
        {240, 320, 2, CKtDisplayCanvas::PRESENT_COPY, {0, 0}, {{239, 0}}},
        {240, 320, 2, CKtDisplayCanvas::PRESENT_COPY, {319, 239}, {{0, 319}}},
        {480, 640, 1, CKtDisplayCanvas::PRESENT_DOUBLE, {0, 0}, {{0, 638}, {1, 638}, {0, 639}, {1, 639}}},
        {480, 640, 2, CKtDisplayCanvas::PRESENT_DOUBLE, {319, 239}, {{0, 638}, {1, 639}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(::testing::Message() << row.frameWidth << "x" << row.frameHeight << " o" << row.orientation << " ("
                                          << row.logical.x << "," << row.logical.y << ")");
        auto canvas = Open(row.frameWidth, row.frameHeight, row.orientation);
        EXPECT_EQ(canvas->GetWidth(), 320);
        EXPECT_EQ(canvas->GetHeight(), 240);
        EXPECT_EQ(canvas->GetPresentMode(), row.mode);
        // With width and height 0 the fill still paints one surface pixel but presents nothing.
        // The 1 x 1 DrawBitmap copies that pixel onto itself, which brings it to the frame.
        canvas->FillRect(row.logical.x, row.logical.y, 0, 0, kRed, kRed, 100);
        canvas->DrawBitmap(row.logical.x, row.logical.y, 1, 1, canvas->GetSurface(), row.logical.x, row.logical.y,
                           0xFFFFFFFF, 100, 0);
        int lit = 0;
        for (int y = 0; y < row.frameHeight; ++y)
            for (int x = 0; x < row.frameWidth; ++x)
                lit += Frame(x, y) != 0 ? 1 : 0;
        EXPECT_EQ(lit, row.mode == CKtDisplayCanvas::PRESENT_DOUBLE ? 4 : 1);
        for (const POINT& where : row.frame)
            EXPECT_EQ(Frame(where.x, where.y), 0xF800) << where.x << "," << where.y;
    }
}

TEST_F(DisplayCanvasTest, SmoothModeStretchesToTheFrame)
{
    // Both values fit (target + 1) * 1024 / source, cut to a whole number: 481 * 1024 / 240 =
    // 2052.27 and 801 * 1024 / 320 = 2563.2. The picture is turned, so 480 frame columns show 240
    // logical rows.
    EXPECT_EQ(ScaleFactor1024(480, 240), 2052);
    EXPECT_EQ(ScaleFactor1024(800, 320), 2563);
    auto canvas = Open(480, 800, 1);
    EXPECT_EQ(canvas->GetPresentMode(), CKtDisplayCanvas::PRESENT_BILINEAR);
    canvas->FillRect(0, 0, 319, 239, kRed, kRed, 100);
    EXPECT_EQ(Frame(240, 400), 0xF800);
    EXPECT_EQ(Frame(5, 5), 0xF800);
    EXPECT_EQ(Frame(470, 790), 0xF800);
}

TEST_F(DisplayCanvasTest, PresentsTheOperationsAreaOnlyOutsideBrackets)
{
    auto canvas = Open(240, 320, 1);
    const int before = KtFrameFlushCount();
    canvas->FillRect(10, 10, 10, 10, kRed, kRed, 100);  // Covers 11 x 11, presents 10 x 10.
    EXPECT_EQ(KtFrameFlushCount(), before + 1);
    EXPECT_EQ(canvas->GetSurface()->GetPixel(20, 20), kRed);
    // Logical (x, y) is frame (y, 319 - x).
    EXPECT_EQ(Frame(19, 319 - 19), 0xF800);
    EXPECT_EQ(Frame(20, 319 - 20), 0);
    // Logical (20, 10): painted on the surface, but one column past the presented 10..19.
    EXPECT_EQ(Frame(10, 319 - 20), 0);

    canvas->BeginPaint(nullptr, nullptr);
    canvas->BeginPaint(nullptr, nullptr);
    canvas->FillRect(30, 30, 5, 5, kWhite, kWhite, 100);
    canvas->EndPaint(nullptr);
    EXPECT_EQ(KtFrameFlushCount(), before + 1);
    EXPECT_EQ(Frame(30, 319 - 30), 0);
    canvas->EndPaint(nullptr);
    EXPECT_EQ(KtFrameFlushCount(), before + 2);
    EXPECT_EQ(Frame(30, 319 - 30), 0xFFFF);
    EXPECT_EQ(Frame(20, 319 - 20), 0xF800);  // The whole clip was presented.
}

TEST_F(DisplayCanvasTest, UnbalancedEndAndNegativePositionsStayHarmless)
{
    auto canvas = Open(240, 320, 1);
    canvas->EndPaint(nullptr);
    canvas->EndPaint(nullptr);
    EXPECT_EQ(canvas->GetPaintNesting(), 0);
    const int before = KtFrameFlushCount();
    // Paints -20..5 and presents -20..4, clipped to 0..4 on each axis, so logical (4, 4) is the
    // last corner to reach the frame.
    canvas->FillRect(-20, -20, 25, 25, kRed, kRed, 100);
    EXPECT_EQ(KtFrameFlushCount(), before + 1);
    EXPECT_EQ(Frame(0, 319), 0xF800);
    EXPECT_EQ(Frame(4, 319 - 4), 0xF800);
    canvas->FillRect(-50, -50, 10, 10, kRed, kRed, 100);  // Wholly outside: nothing to present.
    canvas->DrawLine(-10, 500, 400, 600, 2, kRed);
    EXPECT_EQ(KtFrameFlushCount(), before + 1);
}

TEST_F(DisplayCanvasTest, DropsDrawingWhileSuspendedExceptTheBaseOperations)
{
    auto canvas = Open(240, 320, 1);
    m_host.suspended = true;
    const int before = KtFrameFlushCount();
    canvas->FillRect(0, 0, 5, 5, kRed, kRed, 100);
    EXPECT_EQ(canvas->GetSurface()->GetPixel(1, 1), 0u);
    auto mask = MakeSurface(3, 3, 3, kWhite);
    auto source = MakeSurface(3, 3, 3, kRed);
    // Unlike FillRect, DrawMasked still writes to the surface while suspended, yet nothing reaches
    // the frame, not even through the bracket that follows.
    canvas->DrawMasked(0, 0, 2, 2, source.get(), 0, 0, mask.get(), kWhite);
    EXPECT_EQ(canvas->GetSurface()->GetPixel(1, 1), kRed);
    canvas->BeginPaint(nullptr, nullptr);
    canvas->EndPaint(nullptr);
    EXPECT_EQ(KtFrameFlushCount(), before);
    EXPECT_EQ(Frame(1, 318), 0);

    m_host.suspended = false;
    m_host.active = false;
    canvas->FillRect(0, 0, 5, 5, kRed, kRed, 100);
    EXPECT_EQ(KtFrameFlushCount(), before);
}

TEST_F(DisplayCanvasTest, GapiFrameBufferWhenNoRawOne)
{
    m_host.orientation = 1;
    KtConfigureFrameBuffer(KtFrameBufferConfig{240, 320, false});
    GXDisplayProperties display;
    // OpenDisplay fills in the display record, so it must come before the canvas is built from it.
    ASSERT_NE(OpenDisplay(nullptr, &display), nullptr);
    EXPECT_EQ(display.cxWidth, 240u);
    EXPECT_EQ(display.cBPP, 16);
    CKtDisplayCanvas canvas(&display);
    EXPECT_EQ(canvas.GetPresentMode(), CKtDisplayCanvas::PRESENT_COPY);
    canvas.FillRect(0, 0, 1, 1, kRed, kRed, 100);
    EXPECT_EQ(Frame(0, 319), 0xF800);
    GXSuspend();
    canvas.FillRect(0, 0, 1, 1, kWhite, kWhite, 100);
    EXPECT_EQ(Frame(0, 319), 0xF800);  // No frame buffer while GAPI is suspended.
    GXResume();
    CloseDisplay();
}
