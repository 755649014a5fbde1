#include "platform/x11/x11_event_translator.h"

#include "platform/device.h"
#include "platform/frame_view.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/window.h"

#include <xcb/xcb.h>

#include <algorithm>

namespace {

constexpr int kLeftButton = 1;
constexpr std::uint32_t kIconicState = 3;
// Typing with these held is a shortcut, not text.
constexpr unsigned kShortcutModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

int EventType(const xcb_generic_event_t& event) { return event.response_type & 0x7F; }

}  // namespace

CX11EventTranslator::CX11EventTranslator(IX11EventHost& host, std::uint32_t window, const CX11WindowAtoms& atoms,
                                         int viewWidth, int viewHeight, int scale)
    : m_host(host), m_window(window), m_atoms(atoms), m_viewWidth(viewWidth), m_viewHeight(viewHeight),
      m_scale(std::max(scale, 1))
{
}

void CX11EventTranslator::Handle(const xcb_generic_event_t& event)
{
    switch (EventType(event)) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
        HandleKey(EventType(event) == XCB_KEY_PRESS, key.detail, key.state);
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
        HandleButton(EventType(event) == XCB_BUTTON_PRESS, button.detail, button.event_x, button.event_y);
        break;
    }
    case XCB_MOTION_NOTIFY:
        // A pen only moves while it touches the screen.
        if (m_penDown) {
            const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
            PenAt(WM_MOUSEMOVE, motion.event_x, motion.event_y);
        }
        break;
    case XCB_EXPOSE: {
        // The image keeps the picture; only the window's copy of this area was lost.
        const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
        m_host.Repaint(RECT{expose.x, expose.y, expose.x + expose.width - 1, expose.y + expose.height - 1});
        break;
    }
    case XCB_MAP_NOTIFY:
        m_mapped = true;
        m_iconic = false;
        Activate();
        break;
    case XCB_UNMAP_NOTIFY:
        // A window manager minimises a window by unmapping it; so does the program hiding it.
        m_mapped = false;
        Deactivate();
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (property.window == m_window && property.atom == m_atoms.wmState) {
            HandleWmState(property.state == XCB_PROPERTY_DELETE ? 0 : m_host.ReadWmState());
        }
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (message.type == m_atoms.wmProtocols && message.format == 32 && message.data.data32[0] == m_atoms.wmDeleteWindow) {
            if (HWND main = MainWindow()) {
                PostMessageW(main, WM_CLOSE, 0, 0);
            }
        }
        break;
    }
    case XCB_MAPPING_NOTIFY:
        if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request == XCB_MAPPING_KEYBOARD) {
            m_host.ReloadKeyboard();
        }
        break;
    default:
        break;
    }
}

void CX11EventTranslator::NoteProgramShown(bool visible, bool minimised)
{
    m_programHidden = !visible;
    m_programMinimised = visible && minimised;
}

bool CX11EventTranslator::IsAutoRepeatRelease(const xcb_generic_event_t& release, const xcb_generic_event_t& next)
{
    if (EventType(release) != XCB_KEY_RELEASE || EventType(next) != XCB_KEY_PRESS) {
        return false;
    }
    const auto& up = reinterpret_cast<const xcb_key_release_event_t&>(release);
    const auto& down = reinterpret_cast<const xcb_key_press_event_t&>(next);
    return up.detail == down.detail && up.time == down.time;
}

// A key is the device key for what it types with the modifiers of its press ('+' is the volume key
// and '=' types), and its release ends exactly what its press started. A press of a key already
// held is the server's auto-repeat: with the modifiers changed meanwhile it may stand for another
// device key or none, so the one it stood for is released first and every down has its one up.
void CX11EventTranslator::HandleKey(bool pressed, int keycode, unsigned modifierState)
{
    if (keycode < 0 || static_cast<std::size_t>(keycode) >= m_pressedDeviceKeys.size()) {
        return;
    }
    unsigned& heldKey = m_pressedDeviceKeys[static_cast<std::size_t>(keycode)];
    const std::uint32_t keysym = m_keyboard.TypedKeysym(keycode, modifierState);
    const unsigned key = pressed ? KeysymToDeviceKey(keysym) : 0;
    if (heldKey != 0 && heldKey != key) {
        PostKeyMessage(WM_KEYUP, heldKey);
    }
    heldKey = key;
    if (key != 0) {
        PostKeyMessage(WM_KEYDOWN, key);
        return;
    }
    if (!pressed || (modifierState & kShortcutModifiers) != 0) {
        return;
    }
    if (keysym == kKeysymBackSpace) {
        PostCharMessage(8);
        return;
    }
    // The desktop keyboard's characters are the device keyboard's.
    const char32_t character = KeysymToCharacter(keysym);
    if (character == 0) {
        return;
    }
    if (character > 0xFFFF) {
        PostCharMessage(static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10)));
        PostCharMessage(static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF)));
    } else {
        PostCharMessage(static_cast<char16_t>(character));
    }
}

void CX11EventTranslator::HandleButton(bool pressed, int button, int x, int y)
{
    if (button != kLeftButton) {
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

void CX11EventTranslator::HandleWmState(std::uint32_t state)
{
    const bool iconic = state == kIconicState;
    if (iconic == m_iconic) {
        return;
    }
    m_iconic = iconic;
    if (iconic) {
        Deactivate();
    } else if (m_mapped) {
        Activate();
    }
}

// Only the user's minimising or hiding deactivates: what the program asked for itself it has
// already acted on.
void CX11EventTranslator::Deactivate()
{
    if (!m_programHidden && !m_programMinimised) {
        SetHostFocus(false);
    }
}

void CX11EventTranslator::Activate()
{
    m_programMinimised = false;
    if (!GetFocus()) {
        SetHostFocus(true);
    }
}

// A program that deactivated itself (the end key) asks the window to be minimised; without a
// window manager nothing minimises it, and a tap on the window still on screen brings the program
// back, as restoring it from its icon would.
void CX11EventTranslator::ActivateOnTap()
{
    if (!GetFocus() && m_mapped && !m_iconic) {
        Activate();
    }
}

// Window pixels arrive as view pixels scaled up; the system reports them on its own screen, which
// is smaller than the view on the larger displays.
void CX11EventTranslator::PenAt(UINT message, int x, int y)
{
    const int viewX = std::clamp(x / m_scale, 0, m_viewWidth - 1);
    const int viewY = std::clamp(y / m_scale, 0, m_viewHeight - 1);
    POINT screen;
    ViewPointToScreen(DeviceProfile(), m_viewWidth, m_viewHeight, viewX, viewY, &screen);
    PostPenMessage(message, screen.x, screen.y);
}
