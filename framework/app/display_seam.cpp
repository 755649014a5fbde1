/*
 * Passes the application's display, key-click and paint steps on to the display code, the device
 * and the canvas; the input and full-screen steps do nothing here.
 */
#include "framework/app/display_seam.h"

#include "framework/canvas/canvas.h"
#include "framework/render/video_buffer.h"
#include "framework/canvas/canvas.h"
#include "framework/render/video_buffer.h"
#include "framework/sound/system_volume.h"
#include "platform/device.h"

int KtSeamOpenDisplay(HWND window, GXDisplayProperties* display)
{
    const CDeviceProfile& profile = DeviceProfile();
    KtFrameBufferConfig config;
    config.width = profile.frameWidth;
    config.height = profile.frameHeight;
    // The size and raw mode must be configured before OpenDisplay runs.
    config.rawFrameBuffer = true;
    KtConfigureFrameBuffer(config);
    return OpenDisplay(window, display) != nullptr ? 0 : -1;
}

void KtSeamCloseDisplay() { CloseDisplay(); }

void KtSeamSuspendDisplay() { GXSuspend(); }

void KtSeamResumeDisplay() { GXResume(); }

void KtSeamOpenInput() {}

void KtSeamCloseInput() {}

void KtSeamFullScreen(DWORD) {}

void KtSeamKeyClick(bool gameSetting) { SetKeyClickMode(gameSetting); }

void KtSeamBeginPaint(CKtCanvas* canvas)
{
    // Null rectangles make BeginPaint and EndPaint leave the clip alone, so this frame neither
    // saves nor changes it.
    if (canvas != nullptr)
        canvas->BeginPaint(nullptr, nullptr);
}

void KtSeamEndPaint(CKtCanvas* canvas)
{
    if (canvas != nullptr)
        canvas->EndPaint(nullptr);
}
