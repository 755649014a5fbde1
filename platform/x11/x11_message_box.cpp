/*
 * Shows a message box on its own X connection and blocks until the user answers. ShowX11MessageBox
 * lays out the picture, opens the display and hands both to Run, which creates the window, copies
 * the pixels into an image and loops over events. Handle turns each event into an answer, where 0
 * means keep waiting, so the picture's answers have to be non-zero. Painting happens only in
 * response to Expose events.
 */
#include "platform/x11/x11_message_box.h"

#include "platform/base/utf16.h"
#include "platform/x11/message_box_picture.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_view_image.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr std::uint32_t kKeysymKeypadEnter = 0xFF8D;
constexpr int kLeftButton = 1;

// Where the box goes: centred over its owner, else over the screen.
POINT BoxPosition(CX11Connection& x11, std::uint32_t owner, int width, int height)
{
    // The screen centre is the fallback, and it stays in use when the owner's geometry or position
    // cannot be read, for example because that window is gone.
    xcb_connection_t* connection = x11.Get();
    const xcb_screen_t* screen = x11.Screen();
    int centreX = screen->width_in_pixels / 2;
    int centreY = screen->height_in_pixels / 2;
    if (owner != 0) {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, owner), nullptr);
        // A window's geometry gives x and y relative to its parent, which may be a window
        // manager's frame, so the owner's corner is translated to root coordinates instead.
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, owner, screen->root, 0, 0), nullptr);
        if (geometry && origin) {
            centreX = origin->dst_x + geometry->width / 2;
            centreY = origin->dst_y + geometry->height / 2;
        }
        std::free(geometry);
        std::free(origin);
    }
    // Keeps the top left corner on the screen: a box 300 wide over an owner centred at x = 60
    // would start at -90 and is put at 0.
    return POINT{std::max(centreX - width / 2, 0), std::max(centreY - height / 2, 0)};
}

// Keeps references to the connection and the picture, so both must outlive it.
class CMessageBoxWindow {
public:
    CMessageBoxWindow(CX11Connection& x11, const CMessageBoxPicture& picture) : m_x11(x11), m_picture(picture) {}

    int Run(std::uint32_t owner, std::u16string_view caption)
    {
        xcb_connection_t* connection = m_x11.Get();
        const POINT position = BoxPosition(m_x11, owner, m_picture.Width(), m_picture.Height());
        // The event mask has to cover what Handle switches on; without STRUCTURE_NOTIFY no
        // MapNotify arrives and the box never asks for the keyboard.
        m_window = m_x11.CreateTopLevelWindow(position.x, position.y, m_picture.Width(), m_picture.Height(),
                                              XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                                  XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS |
                                                  XCB_EVENT_MASK_BUTTON_RELEASE,
                                              owner);
        m_x11.SetTitle(m_window, Utf16ToUtf8(caption));
        m_wmProtocols = m_x11.Atom("WM_PROTOCOLS");
        m_wmDeleteWindow = m_x11.Atom("WM_DELETE_WINDOW");
        m_keyboard = CX11Keyboard::Query(connection);
        const std::uint32_t gc = xcb_generate_id(connection);
        xcb_create_gc(connection, gc, m_window, 0, nullptr);
        m_image.Open(connection, m_window, gc, m_x11.Depth(), m_picture.Width(), m_picture.Height(), false);
        // Filled before the window is mapped, so the first Expose already finds the finished
        // picture.
        std::copy(m_picture.Pixels().begin(), m_picture.Pixels().end(), reinterpret_cast<std::uint32_t*>(m_image.Pixels()));
        xcb_map_window(connection, m_window);
        xcb_flush(connection);

        int answer = 0;
        while (answer == 0) {
            xcb_generic_event_t* event = xcb_wait_for_event(connection);
            if (!event) {
                answer = m_picture.CloseAnswer();  // The display went away.
                break;
            }
            answer = Handle(*event);
            std::free(event);
            // Handle only queues its requests and xcb_wait_for_event does not flush them, so
            // without this a repaint could sit unsent while the loop sleeps.
            xcb_flush(connection);
        }
        xcb_free_gc(connection, gc);
        xcb_destroy_window(connection, m_window);
        xcb_flush(connection);
        return answer;
    }

private:
    // The answer an event gives, 0 for none yet.
    int Handle(const xcb_generic_event_t& event)
    {
        // The top bit marks events sent by another client, as a window manager's close request is;
        // it is masked off so that those match too.
        switch (event.response_type & 0x7F) {
        case XCB_EXPOSE: {
            const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
            // RECT is inclusive here: x = 10 with width 5 covers columns 10 to 14.
            m_image.Put(RECT{expose.x, expose.y, expose.x + expose.width - 1, expose.y + expose.height - 1});
            return 0;
        }
        case XCB_MAP_NOTIFY:
            // Without a window manager nothing gives the box the keyboard.
            xcb_set_input_focus(m_x11.Get(), XCB_INPUT_FOCUS_PARENT, m_window, XCB_CURRENT_TIME);
            return 0;
        case XCB_KEY_PRESS: {
            // Uses the key's first column, so Shift or Caps Lock does not change what Return and
            // Escape do.
            const std::uint32_t keysym = m_keyboard.KeyKeysym(reinterpret_cast<const xcb_key_press_event_t&>(event).detail);
            if (keysym == kKeysymReturn || keysym == kKeysymKeypadEnter) {
                return m_picture.ReturnAnswer();
            }
            return keysym == kKeysymEscape ? m_picture.CloseAnswer() : 0;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            // A button answers when pressed and released on it.
            const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
            // Other buttons, the wheel's included, leave m_pressed as it is.
            if (button.detail != kLeftButton) {
                return 0;
            }
            const int under = m_picture.ButtonAt(button.event_x, button.event_y);
            if ((event.response_type & 0x7F) == XCB_BUTTON_PRESS) {
                m_pressed = under;
                return 0;
            }
            // Pressing on one button and releasing on another gives 0, and the box stays open.
            const int answer = under == m_pressed ? under : 0;
            m_pressed = 0;
            return answer;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
            // The format is checked because data32 is meaningful only in a message of 32-bit
            // items.
            const bool close = message.type == m_wmProtocols && message.format == 32 && message.data.data32[0] == m_wmDeleteWindow;
            return close ? m_picture.CloseAnswer() : 0;
        }
        default:
            return 0;
        }
    }

    CX11Connection& m_x11;
    const CMessageBoxPicture& m_picture;
    CX11ViewImage m_image;
    CX11Keyboard m_keyboard;
    std::uint32_t m_window = 0;
    std::uint32_t m_wmProtocols = 0;
    std::uint32_t m_wmDeleteWindow = 0;
    int m_pressed = 0;
};

}  // namespace

int ShowX11MessageBox(const char* displayName, std::uint32_t owner, std::u16string_view text, std::u16string_view caption,
                      UINT type)
{
    // Built before the display is opened, because a failed Open still needs its CloseAnswer.
    const CMessageBoxPicture picture(text, type);
    CX11Connection x11;
    std::string error;
    if (!x11.Open(displayName, &error)) {
        std::fprintf(stderr, "kuvo: the message box cannot be shown: %s\n", error.c_str());
        return picture.CloseAnswer();
    }
    return CMessageBoxWindow(x11, picture).Run(owner, caption);
}
