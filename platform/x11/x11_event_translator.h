// X11 events turned into the device's window messages: the pointer's left button is the stylus
// (moves count only while it is held), the keyboard is the device's keys and keyboard, a close
// request from the window manager closes the main window, and the program is deactivated while
// its window is minimised or hidden by the user and activated when it comes back (keyboard focus
// alone changes nothing, so an unfocused window keeps running). Kept apart from the connection so
// tests can feed it events.
#pragma once

#include "platform/base/types.h"
#include "platform/x11/x11_keyboard.h"

#include <array>
#include <cstdint>

#include <xcb/xcb.h>

// What the translation needs from the window's owner.
class IX11EventHost {
public:
    virtual ~IX11EventHost() = default;
    // The window's ICCCM WM_STATE (1 normal, 3 iconic; 0 when unset), read when it changes.
    virtual std::uint32_t ReadWmState() = 0;
    // Shows the view's picture again in an area of the window (window pixels, inclusive).
    virtual void Repaint(const RECT& area) = 0;
    // The server's keyboard mapping changed.
    virtual void ReloadKeyboard() = 0;
};

struct CX11WindowAtoms {
    std::uint32_t wmProtocols = 0;
    std::uint32_t wmDeleteWindow = 0;
    std::uint32_t wmState = 0;
};

class CX11EventTranslator {
public:
    // The window shows a `viewWidth` x `viewHeight` view scaled `scale` times.
    CX11EventTranslator(IX11EventHost& host, std::uint32_t window, const CX11WindowAtoms& atoms, int viewWidth,
                        int viewHeight, int scale);

    void SetKeyboard(CX11Keyboard keyboard) { m_keyboard = std::move(keyboard); }
    const CX11Keyboard& Keyboard() const { return m_keyboard; }

    // Posts the messages one event stands for.
    void Handle(const xcb_generic_event_t& event);
    // What the program last asked of its window, so the window changes it causes are not taken for
    // the user's.
    void NoteProgramShown(bool visible, bool minimised);

    bool IsMapped() const { return m_mapped; }
    bool IsIconic() const { return m_iconic; }

    // A key release followed at once by a press of the same key at the same time is the server's
    // auto-repeat: the key is still held, and only the press is passed on.
    static bool IsAutoRepeatRelease(const xcb_generic_event_t& release, const xcb_generic_event_t& next);

private:
    void HandleKey(bool pressed, int keycode, unsigned modifierState);
    void HandleButton(bool pressed, int button, int x, int y);
    void HandleWmState(std::uint32_t state);
    void Deactivate();
    void Activate();
    void ActivateOnTap();
    void PenAt(UINT message, int x, int y);

    IX11EventHost& m_host;
    const std::uint32_t m_window;
    const CX11WindowAtoms m_atoms;
    const int m_viewWidth;
    const int m_viewHeight;
    const int m_scale;
    CX11Keyboard m_keyboard;
    // The device key each key's last press stood for (0 when it typed), so its release is that
    // key's whatever the modifiers are by then.
    std::array<unsigned, 256> m_pressedDeviceKeys{};
    bool m_penDown = false;
    // The window as the server last reported it.
    bool m_mapped = false;
    bool m_iconic = false;
    bool m_programHidden = true;
    bool m_programMinimised = false;
};
