/*
 * Finds the display's memory by trying the driver's raw frame buffer first and GAPI second, both
 * when the display is opened and when it is locked. The locked address stays in one static
 * pointer, so nested drawing operations share it until the first unlock clears it.
 */
#include "framework/render/video_buffer.h"

#include "platform/gdi.h"

namespace {

// The frame buffer while one drawing operation holds it. User-interface thread only.
BYTE* s_frameBuffer = nullptr;

}  // namespace

bool QueryRawFrameBuffer(RawFrameBufferInfo* info)
{
    HDC screen = GetDC(nullptr);
    const int answer = ExtEscape(screen, GETRAWFRAMEBUFFER, 0, nullptr, static_cast<int>(sizeof(RawFrameBufferInfo)),
                                 reinterpret_cast<LPSTR>(info));
    ReleaseDC(nullptr, screen);
    return answer == 1;
}

// With a raw frame buffer GAPI is not opened here, and the window goes unused.
GXDisplayProperties* OpenDisplay(HWND window, GXDisplayProperties* out)
{
    RawFrameBufferInfo raw{};
    if (QueryRawFrameBuffer(&raw)) {
        out->cxWidth = static_cast<DWORD>(raw.cxPixels);
        out->cyHeight = static_cast<DWORD>(raw.cyPixels);
        out->cbxPitch = raw.cxStride;
        out->cbyPitch = raw.cyStride;
        out->cBPP = raw.wBPP;
        out->ffFormat = raw.wFormat;
        return out;
    }
    *out = GXGetDisplayProperties();
    if (GXOpenDisplay(window, GX_FULLSCREEN) == 0)
        return nullptr;
    GXSetViewport(0, 320, 0, 0);
    return out;
}

void CloseDisplay()
{
    GXCloseDisplay();
}

// A null result is not kept, so the next call asks again.
BYTE* LockVideoBuffer()
{
    if (s_frameBuffer != nullptr)
        return s_frameBuffer;
    RawFrameBufferInfo raw{};
    if (QueryRawFrameBuffer(&raw))
        s_frameBuffer = static_cast<BYTE*>(raw.pFramePointer);
    else
        s_frameBuffer = static_cast<BYTE*>(GXBeginDraw());
    return s_frameBuffer;
}

void UnlockVideoBuffer()
{
    GXEndDraw();
    s_frameBuffer = nullptr;
}
