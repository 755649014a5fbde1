// The host backend behind the platform: it shows the device's display, turns host input into
// window messages and shows the system message box. Two exist: SDL2 (a desktop window) and
// headless (memory only, for tests and for KUVO_HEADLESS=1).
//
// The display code hands every presented frame to the backend with PresentFrameBuffer: the
// device's RGB565 frame buffer in its physical (portrait) orientation, rows top-down. The backend
// turns it back to what a person holding the device sees and shows it.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <memory>
#include <string_view>

class IBackend {
public:
    virtual ~IBackend() = default;

    // Shows (SDL) or keeps (headless) a copy of the device frame buffer. `strideBytes` is the
    // distance between rows.
    virtual void PresentFrameBuffer(const std::uint16_t* pixels, int widthPx, int heightPx, int strideBytes) = 0;
    // Turns pending host events into posted messages; called by the message loop of the
    // user-interface thread before it looks at the queue.
    virtual void PumpEvents() {}
    // The longest the message loop may block before pumping host events again; -1 no limit.
    virtual int EventPollIntervalMs() const { return -1; }
    // The system message box: answers the button pressed (IDOK, IDYES...).
    virtual int ShowMessageBox(std::u16string_view text, std::u16string_view caption, UINT type) = 0;
    // The main window's state, mirrored on the host.
    virtual void OnWindowShown(bool visible, bool minimised) {}
    virtual void OnWindowRaised() {}
    virtual void OnWindowTitle(std::u16string_view title) {}
};

// The backend in use. Without an installed one: headless with the real clock when KUVO_HEADLESS=1
// is set, else SDL2 (falling back to headless when SDL cannot open a display).
IBackend& Backend();
// Replaces the backend (tests install the headless one with the virtual clock). Null restores the
// default choice.
void InstallBackend(std::unique_ptr<IBackend> backend);

// The hook of the display code: hands the device frame buffer to the backend.
void PresentFrameBuffer(const std::uint16_t* pixels, int widthPx, int heightPx, int strideBytes);
