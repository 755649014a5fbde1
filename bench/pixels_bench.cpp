// The renderer's hot paths: presenting the logical screen in each mode, on the device's frame
// buffer and in a desktop window (the SDL backend on a private Xvfb display, its window surface a
// shared-memory image read by the server on every update), full-screen
// and small keyed blits, a line of system-font text, and one whole frame as the game draws it.
#include "framework/canvas/display_canvas.h"
#include "framework/canvas/display_host.h"
#include "framework/render/surface.h"
#include "platform/backend.h"
#include "platform/device.h"
#include "platform/display.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/platform/support/private_x_server.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <cstdio>
#include <memory>

namespace {

// The default device: landscape 320 x 240 shown on a portrait frame buffer.
class CBenchHost : public IKtDisplayHost {
public:
    bool IsSuspended() const override { return false; }
    bool IsDisplayActive() const override { return true; }
    int GetOrientation() const override { return 1; }
    bool GetLogicalSize(int* width, int* height) const override
    {
        *width = 320;
        *height = 240;
        return true;
    }
};

CBenchHost g_host;

std::unique_ptr<CKtDisplayCanvas> OpenCanvas(int frameWidth, int frameHeight)
{
    KtSetDisplayHost(&g_host);
    KtSetFrameSink(nullptr);
    KtConfigureFrameBuffer(KtFrameBufferConfig{frameWidth, frameHeight, true});
    GXDisplayProperties display;
    display.cxWidth = 240;
    display.cyHeight = 320;
    display.cBPP = 16;
    return std::make_unique<CKtDisplayCanvas>(&display);
}

std::unique_ptr<CSurface> MakePicture(int width, int height, COLORREF key)
{
    auto picture = std::make_unique<CSurface>(nullptr, CSurface::KIND_MEMORY, width, height, 3, 1);
    picture->AllocPixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->SetPixel(x, y, ((x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2)) * 4 <
                                            width * width
                                        ? RGB(x * 7, y * 5, 90)
                                        : key);
    return picture;
}

void PresentMode(benchmark::State& state, int frameWidth, int frameHeight)
{
    auto canvas = OpenCanvas(frameWidth, frameHeight);
    for (auto _ : state) {
        canvas->Present();
        benchmark::DoNotOptimize(KtFrameBufferPixels());
    }
}

void BM_PresentCopy(benchmark::State& state) { PresentMode(state, 240, 320); }
void BM_PresentDoubled(benchmark::State& state) { PresentMode(state, 480, 640); }
void BM_PresentSmooth(benchmark::State& state) { PresentMode(state, 480, 800); }

void BM_FullScreenBlit24(benchmark::State& state)
{
    auto background = MakePicture(320, 240, RGB(0, 252, 0));
    CSurface backBuffer(nullptr, CSurface::KIND_MEMORY, 320, 240, 3, 1);
    backBuffer.AllocPixels();
    for (auto _ : state)
        benchmark::DoNotOptimize(backBuffer.Blt(0, 0, 319, 239, background.get(), 0, 0, 1));
}

void BM_SixteenKeyedBlits(benchmark::State& state)
{
    auto ball = MakePicture(16, 16, RGB(0, 252, 0));
    ball->SetColorKey(RGB(0, 252, 0));
    CSurface backBuffer(nullptr, CSurface::KIND_MEMORY, 320, 240, 3, 1);
    backBuffer.AllocPixels();
    for (auto _ : state)
        for (int i = 0; i < 16; ++i)
            benchmark::DoNotOptimize(backBuffer.BltKeyed(i * 19, i * 13, i * 19 + 15, i * 13 + 15, ball.get(), 0, 0, 1));
}

void BM_SystemFontTextLine(benchmark::State& state)
{
    CKtCanvas canvas(320, 240);
    const RECT line{4, 100, 315, 116};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            canvas.DrawTextDefaultFont(u"Player 1: solids - 3 balls left, your turn", &line, 0, 0xFFFFFF, 100, 0xFFFFFF, 0));
}

// One frame: the table picture copied into the back buffer, sixteen balls, a status line and a
// 1:1 presentation, all inside one paint bracket.
void BM_FullFrame(benchmark::State& state)
{
    auto canvas = OpenCanvas(240, 320);
    auto table = MakePicture(320, 240, RGB(0, 252, 0));
    auto ball = MakePicture(16, 16, RGB(0, 252, 0));
    const RECT line{4, 224, 315, 238};
    for (auto _ : state) {
        canvas->BeginPaint(nullptr, nullptr);
        canvas->DrawBitmap(0, 0, 320, 240, table.get(), 0, 0, 0xFFFFFFFF, 100, 0);
        for (int i = 0; i < 16; ++i)
            canvas->DrawBitmap(20 + i * 17, 40 + (i % 4) * 30, 16, 16, ball.get(), 0, 0, RGB(0, 252, 0), 100, 0);
        canvas->DrawTextDefaultFont(u"Your turn: stripes", &line, 0, 0xFFFFFF, 100, 0xFFFFFF, 0);
        canvas->EndPaint(nullptr);
        benchmark::DoNotOptimize(KtFrameBufferPixels());
    }
}

// The desktop window of a device profile on a private X display, whose window surface the display
// canvas draws into.
class CWindowFixture {
public:
    explicit CWindowFixture(const char* profile)
    {
        SetDeviceProfileForTesting(FindDeviceProfile(profile));
        const CDeviceProfile& device = DeviceProfile();
        std::unique_ptr<IBackend> sdl;
        if (!Server().Display().empty()) {
            setenv("DISPLAY", Server().Display().c_str(), 1);
            // A fresh Xvfb now and then turns away a connection that comes at once: try again.
            std::string problem;
            for (int attempt = 0; attempt < 5 && !sdl; ++attempt)
                sdl = CreateSdlBackend(&problem);
            if (!sdl) std::fprintf(stderr, "pixels_bench: %s\n", problem.c_str());
        }
        m_open = sdl != nullptr;
        if (sdl) {
            sdl->OnWindowShown(true, false);
        }
        InstallBackend(std::move(sdl));
        m_canvas = OpenCanvas(device.frameWidth, device.frameHeight);
    }
    ~CWindowFixture()
    {
        m_canvas.reset();
        InstallBackend(nullptr);
        SetDeviceProfileForTesting(nullptr);
    }
    bool IsOpen() const { return m_open; }
    CKtDisplayCanvas& Canvas() { return *m_canvas; }

private:
    static CPrivateXServer& Server()
    {
        static CPrivateXServer server;
        return server;
    }

    bool m_open = false;
    std::unique_ptr<CKtDisplayCanvas> m_canvas;
};

void PresentToWindow(benchmark::State& state, const char* profile)
{
    CWindowFixture window(profile);
    if (!window.IsOpen()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    for (auto _ : state)
        window.Canvas().Present();
}

void BM_PresentToWindowDoubled(benchmark::State& state) { PresentToWindow(state, "landscape"); }
void BM_PresentToWindowSmooth480x800(benchmark::State& state) { PresentToWindow(state, "480x800"); }

// One whole frame at 2x in the window: the frame of BM_FullFrame drawn, doubled into the window's
// image and the window updated.
void BM_FullFrameToWindowAt2x(benchmark::State& state)
{
    CWindowFixture window("landscape");
    if (!window.IsOpen()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    CKtDisplayCanvas& canvas = window.Canvas();
    auto table = MakePicture(320, 240, RGB(0, 252, 0));
    auto ball = MakePicture(16, 16, RGB(0, 252, 0));
    const RECT line{4, 224, 315, 238};
    for (auto _ : state) {
        canvas.BeginPaint(nullptr, nullptr);
        canvas.DrawBitmap(0, 0, 320, 240, table.get(), 0, 0, 0xFFFFFFFF, 100, 0);
        for (int i = 0; i < 16; ++i)
            canvas.DrawBitmap(20 + i * 17, 40 + (i % 4) * 30, 16, 16, ball.get(), 0, 0, RGB(0, 252, 0), 100, 0);
        canvas.DrawTextDefaultFont(u"Your turn: stripes", &line, 0, 0xFFFFFF, 100, 0xFFFFFF, 0);
        canvas.EndPaint(nullptr);
    }
}

}  // namespace

BENCHMARK(BM_PresentToWindowDoubled);
BENCHMARK(BM_PresentToWindowSmooth480x800);
BENCHMARK(BM_FullFrameToWindowAt2x);
BENCHMARK(BM_PresentCopy);
BENCHMARK(BM_PresentDoubled);
BENCHMARK(BM_PresentSmooth);
BENCHMARK(BM_FullScreenBlit24);
BENCHMARK(BM_SixteenKeyedBlits);
BENCHMARK(BM_SystemFontTextLine);
BENCHMARK(BM_FullFrame);
