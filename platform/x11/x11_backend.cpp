/*
 * Shows the device's picture in one fixed-size X11 window and feeds the window's events to the
 * program. Open connects, creates the window and then builds the event translator and the view
 * image, which the other methods rely on. Pictures are written into the image's memory and sent as
 * rectangles, while incoming events are drained from xcb and passed to the translator, which calls
 * back through IX11EventHost for repaints, window state and keyboard changes. Waiting sleeps on
 * the X socket together with a wake-up event, and losing the connection is turned into a WM_CLOSE
 * for the main window.
 */
#include "platform/x11/x11_backend.h"

#include "platform/base/utf16.h"
#include "platform/device.h"
#include "platform/frame_view.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/net.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_translator.h"
#include "platform/x11/x11_message_box.h"
#include "platform/x11/x11_view_image.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The ICCCM number for an iconified window, sent as the first word of WM_CHANGE_STATE.
constexpr std::uint32_t kIconicState = 3;
// ICCCM: a client asks to be iconified with this message to the root window.
constexpr long kRootRedirectMask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;

class CX11Backend : public IBackend, private IX11EventHost {
public:
    // The translator and the image go first, while the window and the connection they were set up
    // with still exist. After an Open that failed early the window is still 0, and the connection
    // is left alone.
    ~CX11Backend() override
    {
        m_translator.reset();
        m_image.reset();
        if (m_window != 0) {
            xcb_destroy_window(m_x11.Get(), m_window);
            xcb_flush(m_x11.Get());
        }
    }

    // On false the object is not usable and should only be destroyed, as the translator and the
    // image do not exist yet.
    bool Open(const char* displayName)
    {
        if (!m_wake.IsValid()) {
            std::perror("kuvo: eventfd");
            return false;
        }
        std::string error;
        if (!m_x11.Open(displayName, &error)) {
            std::fprintf(stderr, "kuvo: %s\n", error.c_str());
            return false;
        }
        const CDeviceProfile& profile = DeviceProfile();
        int viewWidth = 0;
        int viewHeight = 0;
        FrameViewSize(profile.frameWidth, profile.frameHeight, profile.viewAngle, &viewWidth, &viewHeight);
        // A profile scale below 1 counts as 1. A 320 by 240 view at scale 2 makes a window of 640
        // by 480.
        m_scale = std::max(profile.viewScale, 1);
        m_width = viewWidth * m_scale;
        m_height = viewHeight * m_scale;
        // A fixed size: the picture is scaled by whole steps, as the device's own display is.
        const xcb_screen_t* screen = m_x11.Screen();
        // Centres the window: one 640 wide on a screen 1920 wide starts at (1920 - 640) / 2 = 640.
        // One larger than the screen starts at 0 instead of a negative position.
        m_window = m_x11.CreateTopLevelWindow(
            std::max((screen->width_in_pixels - m_width) / 2, 0), std::max((screen->height_in_pixels - m_height) / 2, 0),
            m_width, m_height,
            XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE |
                XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
                XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_1_MOTION,
            0);
        m_x11.SetTitle(m_window, "Kuvo");
        m_atoms.wmProtocols = m_x11.Atom("WM_PROTOCOLS");
        m_atoms.wmDeleteWindow = m_x11.Atom("WM_DELETE_WINDOW");
        m_atoms.wmState = m_x11.Atom("WM_STATE");
        m_wmChangeState = m_x11.Atom("WM_CHANGE_STATE");
        m_netActiveWindow = m_x11.Atom("_NET_ACTIVE_WINDOW");
        // The atoms must be fetched by now, since the translator is given them here. It gets the
        // unscaled view size and the scale separately.
        m_translator = std::make_unique<CX11EventTranslator>(static_cast<IX11EventHost&>(*this), m_window, m_atoms, viewWidth, viewHeight, m_scale);
        m_translator->SetKeyboard(CX11Keyboard::Query(m_x11.Get()));
        const std::uint32_t gc = xcb_generate_id(m_x11.Get());
        xcb_create_gc(m_x11.Get(), gc, m_window, 0, nullptr);
        m_image = std::make_unique<CX11ViewImage>();
        m_image->Open(m_x11.Get(), m_window, gc, m_x11.Depth(), m_width, m_height, m_x11.IsLocal());
        if (!m_image->UsesSharedMemory()) {
            std::fprintf(stderr, "kuvo: no shared memory with the X display; the picture is sent to it\n");
        }
        xcb_flush(m_x11.Get());
        return true;
    }

    void PresentFrameBuffer(const std::uint16_t* pixels, int widthPx, int heightPx, int strideBytes,
                            const RECT& changed) override
    {
        KtViewSurface view;
        if (!pixels || !LockViewSurface(&view)) {
            return;
        }
        RECT shown;
        if (FrameRectToView(pixels, widthPx, heightPx, strideBytes, changed, view, &shown)) {
            PresentViewRects(&shown, 1);
        }
    }

    // Takes no lock: it hands out the image's own memory, which belongs to m_image and must not be
    // freed by the caller. What is drawn there reaches the window only through PresentViewRects or
    // a repaint.
    bool LockViewSurface(KtViewSurface* view) override
    {
        view->pixels = m_image->Pixels();
        view->width = m_width;
        view->height = m_height;
        view->pitchBytes = m_image->PitchBytes();
        view->turnAngle = DeviceProfile().viewAngle;
        view->scale = m_scale;
        return true;
    }

    void PresentViewRects(const RECT* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            m_image->Put(rects[i]);
        }
        // xcb collects requests in a buffer; without the flush the picture could stay there while
        // the program sleeps.
        xcb_flush(m_x11.Get());
    }

    void PumpEvents() override { DrainEvents(); }

    bool WaitsForEvents() const override { return true; }

    void WaitForEvents(int timeoutMs) override
    {
        // A reply read earlier may have brought events along: they wait in xcb's queue, not on the
        // socket, so the queue is emptied before sleeping on the socket.
        if (DrainEvents()) {
            return;
        }
        pollfd waits[2] = {{m_wake.Fd(), POLLIN, 0}, {xcb_get_file_descriptor(m_x11.Get()), POLLIN, 0}};
        // The wake-up comes first in the array so that a count of 1 leaves out the socket. A
        // closed socket is ready at every poll, which would turn the wait into a busy loop.
        const nfds_t count = m_connectionLost ? 1 : 2;
        if (poll(waits, count, timeoutMs) > 0 && (waits[0].revents & POLLIN) != 0) {
            // The event stays set until it is reset; left set, it would end every later wait at
            // once.
            m_wake.Reset();
        }
        DrainEvents();
    }

    // Ends a wait in progress. When set just before the poll it makes that poll return at once, so
    // the wake-up is not lost.
    void WakeUp() override { m_wake.Set(); }

    int ShowMessageBox(std::u16string_view text, std::u16string_view caption, UINT type) override
    {
        return ShowX11MessageBox(m_x11.DisplayName().c_str(), m_window, text, caption, type);
    }

    void OnWindowShown(bool visible, bool minimised) override
    {
        xcb_connection_t* connection = m_x11.Get();
        // Told before the requests are sent, so the translator knows what the program wants by the
        // time the resulting window events arrive.
        m_translator->NoteProgramShown(visible, minimised);
        if (!visible) {
            Withdraw();
        } else if (minimised) {
            // WM_CHANGE_STATE asks to iconify a window that is already managed, so a withdrawn one
            // has to be mapped first.
            if (!m_translator->IsMapped() && !m_translator->IsIconic()) {
                xcb_map_window(connection, m_window);
            }
            SendToRoot(m_wmChangeState, kIconicState);
        } else {
            // Mapping a window shows it, and brings it back from an icon.
            xcb_map_window(connection, m_window);
        }
        xcb_flush(connection);
    }

    void OnWindowRaised() override
    {
        // Asks for two things: a place above the other windows, and activation, which the window
        // manager decides on.
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_x11.Get(), m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // Source 1: asked by the application itself.
        SendToRoot(m_netActiveWindow, 1);
        xcb_flush(m_x11.Get());
    }

    void OnWindowTitle(std::u16string_view title) override
    {
        m_x11.SetTitle(m_window, Utf16ToUtf8(title));
        xcb_flush(m_x11.Get());
    }

private:
    // Handles every event that has arrived; false when there was none.
    bool DrainEvents()
    {
        xcb_connection_t* connection = m_x11.Get();
        bool handled = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            handled = true;
            if ((event->response_type & 0x7F) == XCB_KEY_RELEASE) {
                // The server's auto-repeat sends a release and a press together; the key is held.
                xcb_generic_event_t* next = xcb_poll_for_event(connection);
                // A release is held back until the following event is known. If the two are an
                // auto-repeat pair, the release is dropped and only the press is passed on;
                // otherwise both are handled in order. With nothing following, the release is real
                // and the loop ends.
                if (!next || !CX11EventTranslator::IsAutoRepeatRelease(*event, *next)) {
                    m_translator->Handle(*event);
                }
                // xcb allocates each event with malloc and leaves freeing it to the caller. The
                // next event takes this one's place and is freed at the end of the loop.
                std::free(event);
                event = next;
                if (!event) {
                    break;
                }
            }
            m_translator->Handle(*event);
            std::free(event);
        }
        xcb_flush(connection);
        // Checked after draining because xcb_poll_for_event also answers null on a broken
        // connection, which looks the same as an empty queue.
        NoticeLostConnection();
        return handled;
    }

    // Asks the server and waits for the reply, reading one 32-bit word of WM_STATE. A missing or
    // too short property gives 0, which is also the ICCCM number for a withdrawn window. Events
    // that arrive during the wait go into xcb's queue.
    std::uint32_t ReadWmState() override
    {
        xcb_connection_t* connection = m_x11.Get();
        const std::uint32_t wmState = m_atoms.wmState;
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, m_window, wmState, wmState, 0, 1), nullptr);
        std::uint32_t state = 0;
        if (reply && xcb_get_property_value_length(reply) >= 4) {
            state = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        }
        std::free(reply);
        return state;
    }

    // Does not flush; when an event led to the repaint, the flush at the end of DrainEvents sends
    // it.
    void Repaint(const RECT& area) override { m_image->Put(area); }

    void ReloadKeyboard() override { m_translator->SetKeyboard(CX11Keyboard::Query(m_x11.Get())); }

    // ICCCM: unmapping withdraws the window, and a synthetic unmap tells the window manager.
    void Withdraw()
    {
        xcb_connection_t* connection = m_x11.Get();
        xcb_unmap_window(connection, m_window);
        xcb_unmap_notify_event_t notice{};
        notice.response_type = XCB_UNMAP_NOTIFY;
        notice.event = m_x11.Screen()->root;
        notice.window = m_window;
        xcb_send_event(connection, 0, m_x11.Screen()->root, kRootRedirectMask, reinterpret_cast<const char*>(&notice));
    }

    // Sends a client message to the root window, where the mask directs it to the window manager.
    // Format 32 means the data is five 32-bit words; only the first is set and the rest stay zero.
    void SendToRoot(std::uint32_t type, std::uint32_t value)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_window;
        message.type = type;
        message.data.data32[0] = value;
        xcb_send_event(m_x11.Get(), 0, m_x11.Screen()->root, kRootRedirectMask, reinterpret_cast<const char*>(&message));
    }

    // A display that goes away ends the game through its own close, once; the wait then sleeps on
    // the wake-up alone.
    void NoticeLostConnection()
    {
        // The error stays on the connection for good, so without the flag each later drain would
        // post another WM_CLOSE.
        if (m_connectionLost || !xcb_connection_has_error(m_x11.Get())) {
            return;
        }
        m_connectionLost = true;
        std::fprintf(stderr, "kuvo: the X display closed the connection\n");
        if (HWND main = MainWindow()) {
            PostMessageW(main, WM_CLOSE, 0, 0);
        }
    }

    // Declared first so that it is destroyed last, after the members that were set up with this
    // connection.
    CX11Connection m_x11;
    std::uint32_t m_window = 0;
    CX11WindowAtoms m_atoms;
    std::uint32_t m_wmChangeState = 0;
    std::uint32_t m_netActiveWindow = 0;
    std::unique_ptr<CX11EventTranslator> m_translator;
    std::unique_ptr<CX11ViewImage> m_image;
    CNetEvent m_wake;
    int m_width = 0;
    int m_height = 0;
    int m_scale = 1;
    bool m_connectionLost = false;
};

}  // namespace

// Answers null when the display cannot be opened; the unfinished backend is destroyed on the way
// out, which its destructor allows for.
std::unique_ptr<IBackend> CreateX11Backend(const char* displayName)
{
    auto backend = std::make_unique<CX11Backend>();
    if (!backend->Open(displayName)) {
        return nullptr;
    }
    return backend;
}
