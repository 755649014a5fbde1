// The desktop presentation: on a host with a view surface (the SDL window's surface; here the headless
// backend's view kept the same way) the display canvas writes what a person holding the device
// sees straight into the view, and only the rectangles it changed are presented. Every profile
// must show the same picture as the device's frame buffer turned upright and scaled.
#include "framework/canvas/display_canvas.h"

#include "framework/canvas/display_host.h"
#include "framework/render/surface.h"
#include "platform/backend.h"
#include "platform/device.h"
#include "platform/display.h"
#include "platform/frame_view.h"
#include "platform/headless/headless_backend.h"
#include "tests/framework/support/fake_display_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct ViewCase {
    const char* profile;
    bool stretched;  // Smoothly stretched: compared in flat areas only.
};

const ViewCase kViewCases[] = {
    {"landscape", false},  // Doubled, upright.
    {"portrait", false},   // Turned onto the display by the game and back by the window: doubled.
    {"480x640", false},    // Doubled.
    {"480x800", true},     // Stretched.
};

// A picture with edges everywhere: every pixel differs from its neighbours.
void PaintPattern(CKtDisplayCanvas& canvas)
{
    for (int y = 0; y < canvas.GetHeight(); ++y)
        for (int x = 0; x < canvas.GetWidth(); ++x)
            canvas.GetSurface()->SetPixel(x, y, RGB((x * 7 + y) & 0xFF, (x * 3 + y * 5) & 0xFF, (x ^ y) & 0xFF));
    canvas.FillRect(40, 40, 79, 59, RGB(200, 40, 40), RGB(200, 40, 40), 100);
}

class DisplayViewSurface : public ::testing::TestWithParam<ViewCase> {
protected:
    void SetUp() override
    {
        m_profile = FindDeviceProfile(GetParam().profile);
        ASSERT_NE(m_profile, nullptr);
        SetDeviceProfileForTesting(m_profile);
        KtConfigureFrameBuffer(KtFrameBufferConfig{m_profile->frameWidth, m_profile->frameHeight, true});
        // The game's rule: an unrotated (portrait) display gets the logical screen turned onto it.
        m_host.orientation = m_profile->rotationAngle == 270 ? 2 : 1;
        m_previousHost = KtSetDisplayHost(&m_host);
        auto backend = std::make_unique<CHeadlessBackend>();
        m_backend = backend.get();
        InstallBackend(std::move(backend));
        m_display.cxWidth = 240;
        m_display.cyHeight = 320;
        m_display.cBPP = 16;
    }

    void TearDown() override
    {
        InstallBackend(nullptr);
        KtSetDisplayHost(m_previousHost);
        SetDeviceProfileForTesting(nullptr);
        KtConfigureFrameBuffer(KtFrameBufferConfig{});
    }

    // The device's own presentation of the pattern (into the frame buffer), turned upright and
    // scaled as the window shows it.
    std::vector<std::uint32_t> FrameBufferSeenUpright()
    {
        {
            CKtDisplayCanvas canvas(&m_display);
            canvas.BeginPaint(nullptr, nullptr);
            PaintPattern(canvas);
            canvas.EndPaint(nullptr);
        }
        int width = 0, height = 0;
        FrameViewSize(m_profile->frameWidth, m_profile->frameHeight, m_profile->viewAngle, &width, &height);
        std::vector<std::uint16_t> upright(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        FrameToView(KtFrameBufferPixels(), m_profile->frameWidth, m_profile->frameHeight, m_profile->frameWidth * 2,
                    m_profile->viewAngle, upright.data());
        const int scale = m_profile->viewScale;
        std::vector<std::uint32_t> view(upright.size() * static_cast<std::size_t>(scale * scale));
        for (int y = 0; y < height * scale; ++y)
            for (int x = 0; x < width * scale; ++x)
                view[static_cast<std::size_t>(y) * static_cast<std::size_t>(width * scale) + static_cast<std::size_t>(x)] =
                    WidenRgb565(upright[static_cast<std::size_t>(y / scale) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(x / scale)]);
        return view;
    }

    // Where a logical rectangle shows in the view: upright and scaled, in every profile (the
    // portrait display's frame holds the logical screen turned, and the window turns it back).
    RECT ViewRectOf(const RECT& logical) const
    {
        const int width = m_backend->ViewWidth();
        const int height = m_backend->ViewHeight();
        return RECT{logical.left * width / 320, logical.top * height / 240, (logical.right + 1) * width / 320 - 1,
                    (logical.bottom + 1) * height / 240 - 1};
    }

    const CDeviceProfile* m_profile = nullptr;
    CFakeDisplayHost m_host;
    IKtDisplayHost* m_previousHost = nullptr;
    CHeadlessBackend* m_backend = nullptr;  // Owned by the platform.
    GXDisplayProperties m_display;
};

TEST_P(DisplayViewSurface, ShowsWhatTheDeviceShowsUprightAndScaled)
{
    const std::vector<std::uint32_t> expected = FrameBufferSeenUpright();
    m_backend->KeepView();
    {
        CKtDisplayCanvas canvas(&m_display);
        canvas.BeginPaint(nullptr, nullptr);
        PaintPattern(canvas);
        canvas.EndPaint(nullptr);
    }
    const std::vector<std::uint32_t> view = m_backend->View();
    ASSERT_EQ(view.size(), expected.size());
    const int width = m_backend->ViewWidth();
    if (!GetParam().stretched) {
        int differing = 0;
        for (std::size_t i = 0; i < view.size(); ++i)
            differing += view[i] != expected[i] ? 1 : 0;
        EXPECT_EQ(differing, 0);
        return;
    }
    // Inside the flat red rectangle the stretched picture shows the colour itself.
    const double scaleX = width / 320.0;
    const double scaleY = m_backend->ViewHeight() / 240.0;
    for (const POINT logical : {POINT{60, 60}, POINT{100, 90}, POINT{80, 75}}) {
        const std::size_t at = static_cast<std::size_t>(logical.y * scaleY) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(logical.x * scaleX);
        EXPECT_EQ(view[at], 0xC82828u) << logical.x << "," << logical.y;
    }
}

TEST_P(DisplayViewSurface, PresentsOnlyTheChangedRectangle)
{
    m_backend->KeepView();
    CKtDisplayCanvas canvas(&m_display);
    canvas.BeginPaint(nullptr, nullptr);
    PaintPattern(canvas);
    canvas.EndPaint(nullptr);
    const std::vector<std::uint32_t> before = m_backend->View();
    const int presentsBefore = m_backend->ViewPresentCount();

    // Drawn outside a bracket: presented at once, alone.
    canvas.FillRect(200, 150, 9, 9, RGB(255, 255, 255), RGB(255, 255, 255), 100);
    const std::vector<RECT> presented = m_backend->LastPresentedViewRects();
    ASSERT_EQ(m_backend->ViewPresentCount(), presentsBefore + 1);
    ASSERT_EQ(presented.size(), 1u);
    const RECT shown = presented.back();
    const std::vector<std::uint32_t> after = m_backend->View();
    const int width = m_backend->ViewWidth();
    // The presented rectangle holds the area the fill presents ({x, y, x + w - 1, y + h - 1}), and
    // little else.
    const RECT changed = ViewRectOf(RECT{200, 150, 208, 158});
    EXPECT_LE(shown.left, changed.left);
    EXPECT_LE(shown.top, changed.top);
    EXPECT_GE(shown.right, changed.right);
    EXPECT_GE(shown.bottom, changed.bottom);
    EXPECT_LE((shown.right - shown.left + 1) * (shown.bottom - shown.top + 1),
              2 * (changed.right - changed.left + 1 + 4) * (changed.bottom - changed.top + 1 + 4));
    for (int y = 0; y < m_backend->ViewHeight(); ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            const bool inside = x >= shown.left && x <= shown.right && y >= shown.top && y <= shown.bottom;
            const bool wellInside =
                x >= changed.left + 2 && x <= changed.right - 2 && y >= changed.top + 2 && y <= changed.bottom - 2;
            if (!inside) {
                ASSERT_EQ(after[at], before[at]) << x << "," << y;
            } else if (wellInside) {
                ASSERT_EQ(after[at], 0xF8FCF8u) << x << "," << y;
            }
        }
    }
}

// A flat picture covers the whole view in its own colour: every edge row and column is written too.
TEST_P(DisplayViewSurface, AFlatPictureCoversTheWholeView)
{
    m_backend->KeepView();
    CKtDisplayCanvas canvas(&m_display);
    canvas.BeginPaint(nullptr, nullptr);
    canvas.FillRect(0, 0, 319, 239, RGB(10, 200, 30), RGB(10, 200, 30), 100);
    canvas.EndPaint(nullptr);
    const std::vector<std::uint32_t> view = m_backend->View();
    std::size_t others = 0;
    for (const std::uint32_t pixel : view)
        others += pixel != 0x08C818u ? 1 : 0;
    EXPECT_EQ(others, 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, DisplayViewSurface, ::testing::ValuesIn(kViewCases),
                         [](const ::testing::TestParamInfo<ViewCase>& info) {
                             std::string name = info.param.profile;
                             return name[0] == '4' ? "Device" + name : name;
                         });

}  // namespace
