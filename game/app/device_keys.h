// The device keys every game screen and the message box answer: one handler per key, called for
// press and release alike (down tells which); the low byte of the answer becomes the handled flag.
#pragma once

#include "platform/base/types.h"

class CKtApp;

enum : WPARAM {
    KEY_BACK = 27,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_ENTER = 13,
    KEY_HOME = 91,
    KEY_SOFT1 = 112,
    KEY_SOFT2 = 113,
    KEY_TALK = 114,
    KEY_END = 115,
    KEY_VOLUME_UP = 117,
    KEY_VOLUME_DOWN = 118,
    KEY_SUSPEND = 129,
};

// The device volume moves in sixths of the range.
inline constexpr DWORD kVolumeStep = 0x2AAA;

class CDeviceKeyHandlers {
public:
    virtual ~CDeviceKeyHandlers() = default;

    virtual LRESULT OnKeyRight(CKtApp* app, bool down) { return 0; }
    virtual LRESULT OnKeyLeft(CKtApp* app, bool down) { return 0; }
    virtual LRESULT OnKeyUp(CKtApp* app, bool down) { return 0; }
    virtual LRESULT OnKeyDown(CKtApp* app, bool down) { return 0; }
    virtual LRESULT OnKeyEnter(CKtApp* app, bool down) { return 0; }
    virtual LRESULT OnSoftKey1(CKtApp* app, bool down) { return 0; }
    virtual LRESULT OnSoftKey2(CKtApp* app, bool down) { return 0; }
    // On release suspends the program; answers 1.
    virtual LRESULT OnKeyHome(CKtApp* app, bool down);
    virtual LRESULT OnKeyBack(CKtApp* app, bool down) { return 0; }
    // On press changes the device volume by one step and plays the system sound "Empty"; answers 1
    // on press and 0 on release.
    virtual LRESULT OnVolumeUp(CKtApp* app, bool down);
    virtual LRESULT OnVolumeDown(CKtApp* app, bool down);

protected:
    // Calls the handler of a key of the table above: true with *handled set from its answer, or
    // false for another key.
    bool RouteDeviceKey(CKtApp* app, UINT message, WPARAM key, int* handled);
    // The phone's keys on press: talk brings the phone ("Phone", else the foreground window) to the
    // front, talk and end suspend the program. Answers whether the key was one of them.
    static bool RoutePhoneKey(CKtApp* app, UINT message, WPARAM key);
};
