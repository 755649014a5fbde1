#include "framework/app/display_seam.h"

#include "platform/device.h"

int KtSeamOpenDisplay(HWND window, GXDisplayProperties* display)
{
    const CDeviceProfile& profile = DeviceProfile();
    KtFrameBufferConfig config;
    config.width = profile.frameWidth;
    config.height = profile.frameHeight;
    config.rawFrameBuffer = true;
    KtConfigureFrameBuffer(config);
    *display = GXGetDisplayProperties();
    return GXOpenDisplay(window, GX_FULLSCREEN) == 1 ? 0 : -1;
}

void KtSeamCloseDisplay() { GXCloseDisplay(); }

void KtSeamSuspendDisplay() { GXSuspend(); }

void KtSeamResumeDisplay() { GXResume(); }

void KtSeamOpenInput() {}

void KtSeamCloseInput() {}

void KtSeamFullScreen(DWORD) {}

void KtSeamKeyClick(bool) {}

void KtSeamBeginPaint(CKtCanvas*) {}

void KtSeamEndPaint(CKtCanvas*) {}
