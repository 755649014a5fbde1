#include "platform/sdl/sdl_event_translator.h"

#include "platform/device.h"
#include "platform/frame_view.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/window.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <utility>

Uint32 SdlEventWindow(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return event.key.windowID;
    case SDL_TEXTINPUT:
        return event.text.windowID;
    case SDL_TEXTEDITING:
        return event.edit.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event.button.windowID;
    case SDL_MOUSEMOTION:
        return event.motion.windowID;
    case SDL_WINDOWEVENT:
        return event.window.windowID;
    default:
        return 0;
    }
}

CSdlEventTranslator::CSdlEventTranslator(ISdlEventHost& host, Uint32 windowId, int viewWidth, int viewHeight, int scale)
    : m_host(host), m_windowId(windowId), m_viewWidth(viewWidth), m_viewHeight(viewHeight), m_scale(std::max(scale, 1))
{
}

void CSdlEventTranslator::Handle(const SDL_Event& event)
{
    const Uint32 window = SdlEventWindow(event);
    if (window != 0 && window != m_windowId) {
        return;
    }
    switch (event.type) {
    case SDL_SYSWMEVENT:
        m_dropKeyEvents = HandleDesktopEvent(event.syswm);
        break;
    case SDL_KEYDOWN:
        if (!m_dropKeyEvents) m_keyboard.KeyDown(event.key);
        break;
    case SDL_KEYUP:
        m_keyboard.KeyUp(event.key);
        break;
    case SDL_TEXTINPUT:
        if (!m_dropKeyEvents) m_keyboard.Text(event.text.text);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        HandleButton(event.type == SDL_MOUSEBUTTONDOWN, event.button.button, event.button.x, event.button.y);
        break;
    case SDL_MOUSEMOTION:
        // A pen only moves while it touches the screen.
        if (m_penDown) {
            PenAt(WM_MOUSEMOVE, event.motion.x, event.motion.y);
        }
        break;
    case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        break;
    case SDL_QUIT:
        // With closing the last window no reason to quit, only a desktop that went away (a
        // Wayland compositor that closed the connection) sends it.
        DisplayGone();
        break;
    default:
        break;
    }
}

// A key the X server holds down from before the window got the keyboard (its release went to
// another window, or was only sent to this one by another program while the server kept the key
// down, as xdotool does when the window it typed into has lost the focus before the release) comes
// again and again as the server's repeats to whichever window has the focus: the player pressed
// nothing in this window. Such a repeat of the end key would put the game aside every time its
// window is shown. A press some program sends on purpose still counts, as does the key once the
// server has let it go and it is pressed again.
bool CSdlEventTranslator::HandleDesktopEvent(const SDL_SysWMEvent& event)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    constexpr std::size_t kFirstKeycode = 8;
    if (event.msg == nullptr || event.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = event.msg->msg.x11.event;
    switch (x.type) {
    case FocusIn:
        m_focusArriving = x.xfocus.mode != NotifyGrab && x.xfocus.mode != NotifyUngrab &&
                          x.xfocus.detail != NotifyInferior && x.xfocus.detail != NotifyPointer;
        break;
    case KeymapNotify:
        // The server sends it right after the focus: what is held at that moment.
        if (std::exchange(m_focusArriving, false)) {
            // Keycodes start at 8 (an input method's own key events have 0); Xlib leaves the
            // first byte, which no key uses, as it was.
            m_heldElsewhere.reset();
            for (std::size_t key = kFirstKeycode; key < m_heldElsewhere.size(); ++key)
                m_heldElsewhere[key] = (static_cast<unsigned char>(x.xkeymap.key_vector[key / 8]) >> (key % 8) & 1) != 0;
        }
        break;
    case FocusOut:
        if (x.xfocus.mode != NotifyGrab && x.xfocus.mode != NotifyUngrab && x.xfocus.detail != NotifyInferior) {
            m_heldElsewhere.reset();
        }
        break;
    case KeyPress:
        return x.xkey.send_event == 0 && x.xkey.keycode < m_heldElsewhere.size() && m_heldElsewhere[x.xkey.keycode];
    case KeyRelease:
        if (x.xkey.send_event == 0 && x.xkey.keycode < m_heldElsewhere.size()) m_heldElsewhere[x.xkey.keycode] = false;
        break;
    default:
        break;
    }
#else
    (void)event;
#endif
    return false;
}

void CSdlEventTranslator::HandleWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_HIDDEN:
        m_shown = false;
        Deactivate();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        m_minimised = true;
        Deactivate();
        break;
    case SDL_WINDOWEVENT_SHOWN:
        m_shown = true;
        if (!m_minimised) {
            Activate();
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        m_minimised = false;
        if (m_shown) {
            Activate();
        }
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // The window surface keeps the picture; only the desktop's copy was lost.
        m_host.RepaintWindow();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A new window surface starts empty: the program draws everything again.
        if (HWND main = MainWindow()) {
            InvalidateRect(main, nullptr, FALSE);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Close();
        break;
    default:
        break;
    }
}

void CSdlEventTranslator::NoteProgramShown(bool visible, bool minimised)
{
    m_programHidden = !visible;
    m_programMinimised = visible && minimised;
}

void CSdlEventTranslator::DisplayGone()
{
    if (!m_displayGone) {
        m_displayGone = true;
        Close();
    }
}

void CSdlEventTranslator::Close()
{
    if (HWND main = MainWindow()) {
        PostMessageW(main, WM_CLOSE, 0, 0);
    }
}

void CSdlEventTranslator::HandleButton(bool pressed, int button, int x, int y)
{
    if (button != SDL_BUTTON_LEFT) {
        return;
    }
    if (pressed) {
        ActivateOnTap();
        m_penDown = true;
        PenAt(WM_LBUTTONDOWN, x, y);
    } else if (m_penDown) {
        m_penDown = false;
        PenAt(WM_LBUTTONUP, x, y);
    }
}

// Only the user's minimising or hiding deactivates: what the program asked for itself it has
// already acted on.
void CSdlEventTranslator::Deactivate()
{
    if (!m_programHidden && !m_programMinimised) {
        SetHostFocus(false);
    }
}

void CSdlEventTranslator::Activate()
{
    m_programMinimised = false;
    if (!GetFocus()) {
        SetHostFocus(true);
    }
}

// A program that deactivated itself (the end key) asks the window to be minimised; without a
// window manager nothing minimises it, and a tap on the window still on screen brings the program
// back, as restoring it from its icon would.
void CSdlEventTranslator::ActivateOnTap()
{
    if (!GetFocus() && m_shown && !m_minimised) {
        Activate();
    }
}

// Window pixels arrive as view pixels scaled up; the system reports them on its own screen, which
// is smaller than the view on the larger displays.
void CSdlEventTranslator::PenAt(UINT message, int x, int y)
{
    const int viewX = std::clamp(x / m_scale, 0, m_viewWidth - 1);
    const int viewY = std::clamp(y / m_scale, 0, m_viewHeight - 1);
    POINT screen;
    ViewPointToScreen(DeviceProfile(), m_viewWidth, m_viewHeight, viewX, viewY, &screen);
    PostPenMessage(message, screen.x, screen.y);
}
