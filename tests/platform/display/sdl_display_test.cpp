/*
 * Opens the SDL backend without a screen and feeds it frames in two ways: a pattern passed
 * directly, then the frame buffer through a sink called on a flush.
 */
#include "platform/display.h"
#include "platform/sdl/sdl_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// The SDL2 backend opens on SDL's dummy video driver and takes frames from the display stand-in.
TEST(SdlDisplay, ShowsFramesOnTheDummyDriver)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::unique_ptr<IBackend> backend = CreateSdlBackend();
    ASSERT_NE(backend, nullptr);
    const KtFrameBufferConfig config = KtFrameBufferConfiguration();
    std::vector<std::uint16_t> pattern(static_cast<std::size_t>(config.width) * static_cast<std::size_t>(config.height));
    // Keeps the low 16 bits of the product. The multiplier is odd, so 65536 pixels in a row get
    // different values; pixel 1 gets 0x79B1.
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint16_t>(i * 2654435761u);
    backend->PresentFrameBuffer(pattern.data(), config.width, config.height, config.width * 2,
                                RECT{0, 0, config.width - 1, config.height - 1});
    backend->PumpEvents();
    IBackend* raw = backend.get();
    KtFrameSink previous = KtSetFrameSink([raw](const std::uint16_t* pixels, int width, int height, const RECT& changed) {
        raw->PresentFrameBuffer(pixels, width, height, width * 2, changed);
    });
    const int before = KtFrameFlushCount();
    KtFlushFrameBuffer();
    EXPECT_EQ(KtFrameFlushCount(), before + 1);
    // The sink holds a raw pointer to the backend, so the earlier sink goes back before reset
    // destroys it.
    KtSetFrameSink(previous);
    backend.reset();
    unsetenv("SDL_VIDEODRIVER");
}
