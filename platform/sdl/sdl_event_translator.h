// SDL events of the game's window turned into the device's window messages: the mouse's left
// button is the stylus (moves count only while it is held; a touch screen's taps arrive the same
// way), the keyboard is the device's keys and keyboard, the window's close button closes the main
// window, and the program is deactivated while its window is minimised or hidden by the user and
// activated when it comes back (keyboard focus alone changes nothing, so an unfocused window keeps
// running). Kept apart from the window so tests can feed it events.
#pragma once

#include "platform/base/types.h"
#include "platform/sdl/sdl_keyboard.h"

#include <SDL.h>

#include <bitset>

// The window an event belongs to; 0 for events of no window.
Uint32 SdlEventWindow(const SDL_Event& event);

// What the translation needs from the window's owner.
class ISdlEventHost {
public:
    virtual ~ISdlEventHost() = default;
    // Shows the window's whole picture again (the desktop lost its copy).
    virtual void RepaintWindow() = 0;
};

class CSdlEventTranslator {
public:
    // The window `windowId` shows a `viewWidth` x `viewHeight` view scaled `scale` times.
    CSdlEventTranslator(ISdlEventHost& host, Uint32 windowId, int viewWidth, int viewHeight, int scale);

    // Posts the messages one event stands for; events of other windows are ignored.
    void Handle(const SDL_Event& event);
    // What the program last asked of its window, so the window changes it causes are not taken for
    // the user's.
    void NoteProgramShown(bool visible, bool minimised);
    // The desktop went away: the game ends through its own close, once.
    void DisplayGone();

    bool IsShown() const { return m_shown; }
    bool IsMinimised() const { return m_minimised; }

private:
    void HandleWindowEvent(const SDL_WindowEvent& event);
    // Whether the key event SDL made of the X server's last event is to be dropped.
    bool HandleDesktopEvent(const SDL_SysWMEvent& event);
    void HandleButton(bool pressed, int button, int x, int y);
    void Deactivate();
    void Activate();
    void ActivateOnTap();
    void PenAt(UINT message, int x, int y);
    void Close();

    ISdlEventHost& m_host;
    const Uint32 m_windowId;
    const int m_viewWidth;
    const int m_viewHeight;
    const int m_scale;
    CSdlKeyboard m_keyboard;
    bool m_penDown = false;
    bool m_displayGone = false;
    // The window as SDL last reported it.
    bool m_shown = false;
    bool m_minimised = false;
    bool m_programHidden = true;
    bool m_programMinimised = false;
    // The X server's keys (by keycode) held down since before the window got the keyboard: the
    // server repeats such a key to whichever window has the focus, and those presses are not the
    // player's in this window. Read from the key map the server sends right after the focus.
    std::bitset<256> m_heldElsewhere;
    bool m_focusArriving = false;
    // The key events SDL makes of the server's last event are such a repeat.
    bool m_dropKeyEvents = false;
};
