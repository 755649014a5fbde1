// The handheld's display interfaces: the GAPI calls (display properties, full-screen open and
// close, viewport, begin and end draw, suspend and resume) and the raw-frame-buffer escape.
// Both give the same RGB565 frame buffer, sized by the device profile. After a frame has been
// drawn the program calls KtFlushFrameBuffer, which hands it to the backend (the SDL window, or
// the headless store that tests read).
#pragma once

#include "platform/base/types.h"
#include "platform/gdi.h"
#include "platform/view_surface.h"

#include <cstdint>
#include <functional>
#include <vector>

struct GXDisplayProperties {
    DWORD cxWidth = 0;
    DWORD cyHeight = 0;
    LONG cbxPitch = 0;  // Bytes from one pixel to the next in a row.
    LONG cbyPitch = 0;  // Bytes from one row to the next.
    LONG cBPP = 0;
    DWORD ffFormat = 0;
};

inline constexpr DWORD GX_FULLSCREEN = 0x01;
inline constexpr DWORD kfDirect = 0x20;
inline constexpr DWORD kfDirect565 = 0x80;

// Answer of the raw-frame-buffer escape.
struct RawFrameBufferInfo {
    WORD wFormat = 0;
    WORD wBPP = 0;
    void* pFramePointer = nullptr;
    int cxStride = 0;
    int cyStride = 0;
    int cxPixels = 0;
    int cyPixels = 0;
};

inline constexpr int GETRAWFRAMEBUFFER = 0x00020001;
inline constexpr WORD FORMAT_565 = 1;

// GETRAWFRAMEBUFFER fills a RawFrameBufferInfo (outputSize must hold one) and answers 1 when the
// display offers a raw frame buffer; an unknown escape answers 0.
int ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);

GXDisplayProperties GXGetDisplayProperties();
int GXOpenDisplay(HWND window, DWORD flags);  // 1 on success.
int GXCloseDisplay();
void* GXBeginDraw();  // Null while GAPI is not open or is suspended.
int GXEndDraw();
int GXSuspend();
int GXResume();
int GXSetViewport(DWORD top, DWORD height, DWORD reserved1, DWORD reserved2);

// --- Stand-in control (no handheld counterpart) ---

struct KtFrameBufferConfig {
    int width = 240;   // Physical pixels of the frame buffer.
    int height = 320;
    bool rawFrameBuffer = true;  // Whether the raw-frame-buffer escape answers.
};

// Sets the frame buffer's geometry (from the device profile, or a test) and clears it to black.
void KtConfigureFrameBuffer(const KtFrameBufferConfig& config);
KtFrameBufferConfig KtFrameBufferConfiguration();

// The frame buffer's pixels, top row first, packed rows.
const std::uint16_t* KtFrameBufferPixels();

// Hands the frame buffer to the backend; called at the end of each presentation. `changed` (frame
// pixels, inclusive) is the part that changed; without it, the whole frame.
void KtFlushFrameBuffer(const RECT* changed = nullptr);

// Who receives the frame buffer on a flush: the backend in use, or nobody. Returns the previous
// receiver.
using KtFrameSink = std::function<void(const std::uint16_t* pixels, int width, int height, const RECT& changed)>;
KtFrameSink KtSetFrameSink(KtFrameSink sink);
int KtFrameFlushCount();

// The host's view surface, when the backend shows the display in a view of its own (the SDL
// window's surface): the display code then writes what a person holding the device sees straight into it
// and shows the rectangles it changed (view pixels, inclusive). False when the frame buffer is
// what the backend shows.
bool KtLockViewSurface(KtViewSurface* view);
void KtPresentViewRects(const RECT* rects, int count);
