/*
 * Maps key codes to one virtual handler each and supplies the defaults for the home and volume
 * keys. RouteDeviceKey serves press and release and reports a handler's answer through the handled
 * flag. RoutePhoneKey stands apart: it acts on presses only and suspends the program itself.
 */
#include "game/app/device_keys.h"

#include "framework/app/app.h"
#include "game/sound/sound_hooks.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace {

void ConfirmVolumeChange()
{
    if (GameSoundHooks().playSystemSound != nullptr) GameSoundHooks().playSystemSound(u"Empty");
}

}  // namespace

LRESULT CDeviceKeyHandlers::OnKeyHome(CKtApp* app, bool down)
{
    // The press is answered with 1 as well, so both halves of the keystroke count as handled.
    if (!down && app != nullptr) app->Suspend(true);
    return 1;
}

LRESULT CDeviceKeyHandlers::OnVolumeUp(CKtApp* app, bool down)
{
    if (!down) return 0;
    // Without a volume hook the confirmation sound is still requested and the press still counts
    // as handled.
    if (GameSoundHooks().volumeUp != nullptr) GameSoundHooks().volumeUp(kVolumeStep);
    ConfirmVolumeChange();
    return 1;
}

LRESULT CDeviceKeyHandlers::OnVolumeDown(CKtApp* app, bool down)
{
    if (!down) return 0;
    if (GameSoundHooks().volumeDown != nullptr) GameSoundHooks().volumeDown(kVolumeStep);
    ConfirmVolumeChange();
    return 1;
}

bool CDeviceKeyHandlers::RouteDeviceKey(CKtApp* app, UINT message, WPARAM key, int* handled)
{
    // Any message other than WM_KEYDOWN is passed on as a release.
    const bool down = message == WM_KEYDOWN;
    LRESULT answer = 0;
    switch (key) {
    case KEY_RIGHT: answer = OnKeyRight(app, down); break;
    case KEY_LEFT: answer = OnKeyLeft(app, down); break;
    case KEY_UP: answer = OnKeyUp(app, down); break;
    case KEY_DOWN: answer = OnKeyDown(app, down); break;
    case KEY_ENTER: answer = OnKeyEnter(app, down); break;
    case KEY_SOFT1: answer = OnSoftKey1(app, down); break;
    case KEY_SOFT2: answer = OnSoftKey2(app, down); break;
    case KEY_HOME: answer = OnKeyHome(app, down); break;
    case KEY_BACK: answer = OnKeyBack(app, down); break;
    case KEY_VOLUME_UP: answer = OnVolumeUp(app, down); break;
    case KEY_VOLUME_DOWN: answer = OnVolumeDown(app, down); break;
    // Leaves *handled as the caller set it. For a known key it is written without a null test, so
    // the pointer must be valid.
    default: return false;
    }
    *handled = static_cast<int>(answer & 0xFF);
    return true;
}

bool CDeviceKeyHandlers::RoutePhoneKey(CKtApp* app, UINT message, WPARAM key)
{
    if (message != WM_KEYDOWN) return false;
    if (key == KEY_TALK) {
        HWND phone = FindWindowW(nullptr, u"Phone");
        // With no such window, the one already in front is named again.
        SetForegroundWindow(phone != nullptr ? phone : GetForegroundWindow());
    } else if (key != KEY_END && key != KEY_SUSPEND) {
        return false;
    }
    if (app != nullptr) app->Suspend(true);
    return true;
}
