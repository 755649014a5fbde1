/*
 * Keeps one frame buffer for the process and offers it through GAPI, the raw-frame-buffer escape
 * and a flush to the backend. State holds the geometry, the pixels and the open and suspended
 * flags; its first use sizes the buffer from the device profile. A program using GAPI opens the
 * display, gets the pixels from GXBeginDraw and afterwards calls KtFlushFrameBuffer, which passes
 * them to the registered sink. The view calls at the end bypass this buffer and go straight to the
 * current backend.
 */
#include "platform/display.h"

#include "platform/backend.h"
#include "platform/device.h"
#include "platform/zero_pages.h"

#include <cstddef>
#include <mutex>
#include <utility>

namespace {

// The frame buffer's pixels, black at first, in pages that take memory only once written: a
// desktop presenting straight into its window never draws into them.
class CFramePixels {
public:
    // Counts are in 16-bit pixels and become bytes in Assign: 240 x 320 pixels take 153600 bytes.
    explicit CFramePixels(std::size_t count) { Assign(count); }
    void Assign(std::size_t count) { m_pages.Assign(count * sizeof(std::uint16_t)); }
    std::uint16_t* Data() const { return reinterpret_cast<std::uint16_t*>(m_pages.Data()); }

private:
    CZeroPages m_pages;
};

struct DisplayState {
    std::mutex mutex;  // Guards the sink; the pixels belong to the user-interface thread.
    KtFrameBufferConfig config;
    CFramePixels pixels{240 * 320};
    bool gapiOpen = false;
    bool suspended = false;
    int flushes = 0;
    KtFrameSink sink;
};

// The frame buffer starts out as the device profile's.
DisplayState& State()
{
    static DisplayState state;
    // Runs once, before a caller gets the state. It works on the local variable, as calling
    // State() from here would re-enter its own initialization. A test profile set later does not
    // resize the buffer; KtConfigureFrameBuffer does.
    static const bool s_fromProfile = [] {
        const CDeviceProfile& profile = DeviceProfile();
        if (profile.frameWidth > 0 && profile.frameHeight > 0) {
            state.config.width = profile.frameWidth;
            state.config.height = profile.frameHeight;
            state.pixels.Assign(static_cast<std::size_t>(profile.frameWidth) * static_cast<std::size_t>(profile.frameHeight));
        }
        return true;
    }();
    (void)s_fromProfile;
    return state;
}

}  // namespace

int ExtEscape(HDC, int escape, int, LPCSTR, int outputSize, LPSTR output)
{
    if (escape != GETRAWFRAMEBUFFER)
        return 0;
    DisplayState& state = State();
    if (!state.config.rawFrameBuffer || output == nullptr ||
        outputSize < static_cast<int>(sizeof(RawFrameBufferInfo)))
        return 0;
    RawFrameBufferInfo info;
    info.wFormat = FORMAT_565;
    info.wBPP = 16;
    info.pFramePointer = state.pixels.Data();
    info.cxStride = 2;
    // Rows are packed, so a row of 240 pixels takes 480 bytes.
    info.cyStride = state.config.width * 2;
    info.cxPixels = state.config.width;
    info.cyPixels = state.config.height;
    *reinterpret_cast<RawFrameBufferInfo*>(output) = info;
    return 1;
}

GXDisplayProperties GXGetDisplayProperties()
{
    const DisplayState& state = State();
    GXDisplayProperties properties;
    properties.cxWidth = static_cast<DWORD>(state.config.width);
    properties.cyHeight = static_cast<DWORD>(state.config.height);
    properties.cbxPitch = 2;
    properties.cbyPitch = state.config.width * 2;
    properties.cBPP = 16;
    properties.ffFormat = kfDirect | kfDirect565;
    return properties;
}

int GXOpenDisplay(HWND, DWORD)
{
    State().gapiOpen = true;
    return 1;
}

int GXCloseDisplay()
{
    DisplayState& state = State();
    const bool wasOpen = state.gapiOpen;
    state.gapiOpen = false;
    return wasOpen ? 1 : 0;
}

void* GXBeginDraw()
{
    DisplayState& state = State();
    if (!state.gapiOpen || state.suspended)
        return nullptr;
    return state.pixels.Data();
}

// Shows nothing by itself; the frame goes out with KtFlushFrameBuffer.
int GXEndDraw()
{
    return 1;
}

int GXSuspend()
{
    State().suspended = true;
    return 1;
}

int GXResume()
{
    State().suspended = false;
    return 1;
}

int GXSetViewport(DWORD, DWORD, DWORD, DWORD)
{
    return 1;
}

void KtConfigureFrameBuffer(const KtFrameBufferConfig& config)
{
    DisplayState& state = State();
    state.config = config;
    // At least one pixel a side, so that the buffer is never empty.
    if (state.config.width < 1)
        state.config.width = 1;
    if (state.config.height < 1)
        state.config.height = 1;
    state.pixels.Assign(static_cast<std::size_t>(state.config.width) * static_cast<std::size_t>(state.config.height));
    // The program has to open GAPI again and fetch the pixel pointer anew; the sink stays
    // registered.
    state.gapiOpen = false;
    state.suspended = false;
    state.flushes = 0;
}

KtFrameBufferConfig KtFrameBufferConfiguration()
{
    return State().config;
}

const std::uint16_t* KtFrameBufferPixels()
{
    return State().pixels.Data();
}

void KtFlushFrameBuffer(const RECT* changed)
{
    DisplayState& state = State();
    KtFrameSink sink;
    {
        std::lock_guard lock(state.mutex);
        ++state.flushes;
        // Copied so that the sink runs outside the lock and may itself call KtSetFrameSink, as the
        // mutex is not recursive. A flush already under way can thus still call a sink that has
        // just been replaced.
        sink = state.sink;
    }
    // The edges are inclusive: 240 x 320 gives 0, 0, 239, 319.
    const RECT whole{0, 0, state.config.width - 1, state.config.height - 1};
    if (sink)
        sink(state.pixels.Data(), state.config.width, state.config.height, changed != nullptr ? *changed : whole);
}

KtFrameSink KtSetFrameSink(KtFrameSink sink)
{
    DisplayState& state = State();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.sink, std::move(sink));
}

int KtFrameFlushCount()
{
    return State().flushes;
}

// Only a backend already in use has a view: drawing never chooses one.
bool KtLockViewSurface(KtViewSurface* view)
{
    IBackend* backend = CurrentBackend();
    return backend != nullptr && backend->LockViewSurface(view);
}

void KtPresentViewRects(const RECT* rects, int count)
{
    if (IBackend* backend = CurrentBackend()) {
        backend->PresentViewRects(rects, count);
    }
}
