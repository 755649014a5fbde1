#include "platform/backend.h"

#include "platform/base/log.h"
#include "platform/display.h"
#include "platform/headless/headless_backend.h"
#include "platform/sdl/sdl_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_backendMutex;  // Guards g_backend while it is chosen or replaced.
std::unique_ptr<IBackend> g_backend;

std::unique_ptr<IBackend> DefaultBackend()
{
    const char* headless = std::getenv("KUVO_HEADLESS");
    if (headless && std::strcmp(headless, "0") != 0 && *headless) {
        return std::make_unique<CHeadlessBackend>(/*announce=*/true);
    }
    std::string problem;
    if (std::unique_ptr<IBackend> sdl = CreateSdlBackend(&problem)) {
        return sdl;
    }
    // A program nobody can see would hold its single-instance lock and keep the next start, on a
    // desktop that works, from showing anything. It ends at once instead: nothing of it has run
    // yet but the entry, and the lock goes with the process.
    LogLine("no usable display: %s.", problem.c_str());
    LogLine("start it on a desktop, or set KUVO_HEADLESS=1 to run it without a window.");
    std::fflush(nullptr);
    std::_Exit(kNoDisplayExitStatus);
}

// The display stand-in flushes its frame buffer to whichever backend is in use.
void ConnectDisplay()
{
    KtSetFrameSink([](const std::uint16_t* pixels, int width, int height, const RECT& changed) {
        PresentFrameBuffer(pixels, width, height, width * static_cast<int>(sizeof(std::uint16_t)), changed);
    });
}

}  // namespace

IBackend& Backend()
{
    std::lock_guard lock(g_backendMutex);
    if (!g_backend) {
        g_backend = DefaultBackend();
        ConnectDisplay();
    }
    return *g_backend;
}

IBackend* CurrentBackend()
{
    std::lock_guard lock(g_backendMutex);
    return g_backend.get();
}

void InstallBackend(std::unique_ptr<IBackend> backend)
{
    std::lock_guard lock(g_backendMutex);
    g_backend = std::move(backend);
    if (g_backend) {
        ConnectDisplay();
    }
}

void PresentFrameBuffer(const std::uint16_t* pixels, int widthPx, int heightPx, int strideBytes, const RECT& changed)
{
    Backend().PresentFrameBuffer(pixels, widthPx, heightPx, strideBytes, changed);
}
