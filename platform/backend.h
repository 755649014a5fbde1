// The host backend behind the platform: it shows the device's display, turns host input into
// window messages and shows the system message box. Two exist: SDL (a desktop window) and
// headless (memory only, for tests and for KUVO_HEADLESS=1).
//
// A backend shows the device display in one of two ways. A backend with a view surface of its own
// (the SDL window's surface) lets the display code write the picture a person holding the device sees
// straight into it (LockViewSurface, PresentViewRects), so the picture is scaled once and turned at
// most once. Otherwise, and for pictures that still need turning, the display code hands it the
// device's RGB565 frame buffer in its physical (portrait) orientation with PresentFrameBuffer.
#pragma once

#include "platform/base/types.h"
#include "platform/view_surface.h"

#include <cstdint>
#include <memory>
#include <string_view>

class IBackend {
public:
    virtual ~IBackend() = default;

    // Shows (SDL) or keeps (headless) the device frame buffer. `strideBytes` is the distance
    // between rows; `changed` (frame pixels, inclusive) is what changed since the last present.
    virtual void PresentFrameBuffer(const std::uint16_t* pixels, int widthPx, int heightPx, int strideBytes,
                                    const RECT& changed) = 0;
    // The view surface the display code may draw into directly; false when the backend shows the
    // frame buffer itself. PresentViewRects shows the changed rectangles (view pixels, inclusive).
    virtual bool LockViewSurface(KtViewSurface* view) { return false; }
    virtual void PresentViewRects(const RECT* rects, int count) {}
    // Turns pending host events into posted messages; called by the message loop of the
    // user-interface thread before it looks at the queue.
    virtual void PumpEvents() {}
    // Whether the message loop waits in WaitForEvents (a backend with host events) rather than on
    // its own queue alone.
    virtual bool WaitsForEvents() const { return false; }
    // Blocks until a host event arrives, WakeUp is called or `timeoutMs` pass, and turns what
    // arrived into posted messages.
    virtual void WaitForEvents(int timeoutMs) {}
    // Ends a WaitForEvents of the user-interface thread early; any thread may call it.
    virtual void WakeUp() {}
    // Whether the program's sound is heard through the host's sound output (a desktop backend);
    // without it the sound is consumed silently on the platform clock.
    virtual bool PlaysSound() const { return true; }
    // The system message box: answers the button pressed (IDOK, IDYES...).
    virtual int ShowMessageBox(std::u16string_view text, std::u16string_view caption, UINT type) = 0;
    // The main window's state, mirrored on the host.
    virtual void OnWindowShown(bool visible, bool minimised) {}
    virtual void OnWindowRaised() {}
    virtual void OnWindowTitle(std::u16string_view title) {}
};

// The exit status of a program started without a usable display.
inline constexpr int kNoDisplayExitStatus = 1;

// The backend in use. Without an installed one: headless with the real clock when KUVO_HEADLESS=1
// is set, else SDL's desktop window; without a usable display the program says why on stderr and
// ends at once with kNoDisplayExitStatus.
IBackend& Backend();
// The backend if one has been chosen or installed, else null (never chooses one).
IBackend* CurrentBackend();
// Replaces the backend (tests install the headless one with the virtual clock). Null restores the
// default choice.
void InstallBackend(std::unique_ptr<IBackend> backend);

// The hook of the display code: hands the device frame buffer to the backend.
void PresentFrameBuffer(const std::uint16_t* pixels, int widthPx, int heightPx, int strideBytes, const RECT& changed);
