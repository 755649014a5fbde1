// The X11 backend against a real X server: a private Xvfb display (skipped where Xvfb is not
// installed), never the session's own.
#include "platform/backend.h"
#include "platform/device.h"
#include "platform/frame_view.h"
#include "platform/message_box.h"
#include "platform/x11/message_box_picture.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_message_box.h"
#include "platform/x11/x11_view_image.h"
#include "tests/platform/support/private_x_server.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Generous: only a safety net on a loaded machine.
constexpr auto kPatience = 20s;

// Whether the thread of this process is asleep in poll, as the kernel reports it.
bool IsBlockedInPoll(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    if (!(file >> number)) return false;  // "running", or no such thread.
#if defined(SYS_poll)
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
}

// The test's own connection to the display, to look at what the backend shows.
class CObserver {
public:
    explicit CObserver(const std::string& display)
    {
        // A server resets a new connection now and then when connections come quickly.
        m_connection = xcb_connect(display.c_str(), nullptr);
        for (int attempt = 0; attempt < 5 && xcb_connection_has_error(m_connection); ++attempt) {
            xcb_disconnect(m_connection);
            std::this_thread::sleep_for(10ms);
            m_connection = xcb_connect(display.c_str(), nullptr);
        }
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~CObserver() { xcb_disconnect(m_connection); }
    CObserver(const CObserver&) = delete;
    CObserver& operator=(const CObserver&) = delete;

    xcb_connection_t* Get() const { return m_connection; }

    std::uint32_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const std::uint32_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    std::string Property(std::uint32_t window, std::uint32_t property)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::string value;
        if (reply) {
            const char* data = static_cast<const char*>(xcb_get_property_value(reply));
            value.assign(data, data + xcb_get_property_value_length(reply));
        }
        std::free(reply);
        return value;
    }

    // The viewable top-level window titled so, 0 while there is none.
    std::uint32_t ShownWindow(const std::string& title)
    {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_screen->root), nullptr);
        std::uint32_t found = 0;
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && found == 0; ++i) {
                xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
                const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(attributes);
                if (viewable && Property(children[i], XCB_ATOM_WM_NAME) == title) {
                    found = children[i];
                }
            }
        }
        std::free(tree);
        return found;
    }

    std::uint32_t WaitForShownWindow(const std::string& title, const std::function<void()>& pump = [] {})
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const std::uint32_t window = ShownWindow(title)) {
                return window;
            }
            pump();
            std::this_thread::sleep_for(5ms);
        }
        return 0;
    }

    // The window's pixels (0x00RRGGBB, rows packed).
    std::vector<std::uint32_t> Pixels(std::uint32_t window, int width, int height)
    {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), ~0u),
            nullptr);
        std::vector<std::uint32_t> pixels;
        if (reply) {
            const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
            pixels.assign(data, data + xcb_get_image_data_length(reply) / 4);
            for (std::uint32_t& pixel : pixels)
                pixel &= 0xFFFFFF;
        }
        std::free(reply);
        return pixels;
    }

    // Paints a square of one colour straight into the window, behind the backend's back.
    void PaintSquare(std::uint32_t window, int x, int y, int side, std::uint32_t colour)
    {
        const std::uint32_t gc = xcb_generate_id(m_connection);
        xcb_create_gc(m_connection, gc, window, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t square{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::uint16_t>(side),
                                     static_cast<std::uint16_t>(side)};
        xcb_poly_fill_rectangle(m_connection, window, gc, 1, &square);
        xcb_free_gc(m_connection, gc);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    void Send(std::uint32_t window, const void* event)
    {
        xcb_send_event(m_connection, 0, window, 0, static_cast<const char*>(event));
        xcb_flush(m_connection);
    }

private:
private:
    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen = nullptr;
};

class X11Display : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (m_server.Display().empty()) {
            GTEST_SKIP() << "no Xvfb";
        }
        SetDeviceProfileForTesting(FindDeviceProfile("landscape"));
    }
    void TearDown() override { SetDeviceProfileForTesting(nullptr); }

    CPrivateXServer m_server;
};

// A frame whose every pixel differs from its neighbours.
std::vector<std::uint16_t> Pattern(int width, int height, std::uint32_t seed)
{
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint16_t>((i + seed) * 2654435761u >> 7);
    return frame;
}

// The landscape device's window shows its frame turned upright and doubled: view pixel (x, y)
// shows frame pixel (y, frameHeight - 1 - x).
std::uint32_t ExpectedAt(const std::vector<std::uint16_t>& frame, int frameWidth, int frameHeight, int windowX, int windowY)
{
    const int viewX = windowX / 2;
    const int viewY = windowY / 2;
    return WidenRgb565(frame[static_cast<std::size_t>(frameHeight - 1 - viewX) * static_cast<std::size_t>(frameWidth) +
                             static_cast<std::size_t>(viewY)]);
}

int Mismatches(const std::vector<std::uint32_t>& shown, const std::vector<std::uint16_t>& frame)
{
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            wrong += shown[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] != ExpectedAt(frame, 240, 320, x, y);
    return wrong;
}

// The window is a fixed-size top-level window the desktop can find and close; it shows the device's
// frames, and shows them again where its picture was lost.
TEST_F(X11Display, TheWindowShowsTheFramesAndRepaintsWhatWasLost)
{
    std::unique_ptr<IBackend> backend = CreateX11Backend(m_server.Display().c_str());
    ASSERT_NE(backend, nullptr);
    CObserver observer(m_server.Display());
    backend->OnWindowShown(true, false);
    const std::uint32_t window = observer.WaitForShownWindow("Kuvo", [&] { backend->PumpEvents(); });
    ASSERT_NE(window, 0u);

    const std::string pid = observer.Property(window, observer.Atom("_NET_WM_PID"));
    ASSERT_EQ(pid.size(), 4u);
    EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(pid.data()), static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(observer.Property(window, XCB_ATOM_WM_CLASS), std::string("kuvo\0Kuvo\0", 10));
    const std::string hints = observer.Property(window, XCB_ATOM_WM_NORMAL_HINTS);
    ASSERT_GE(hints.size(), 9u * 4);
    const auto* sizes = reinterpret_cast<const std::uint32_t*>(hints.data());
    EXPECT_EQ(std::vector<std::uint32_t>(sizes + 5, sizes + 9), (std::vector<std::uint32_t>{640, 480, 640, 480}));
    backend->OnWindowTitle(u"Kuvo \u00E9\u20AC");
    EXPECT_EQ(observer.Property(window, observer.Atom("_NET_WM_NAME")), "Kuvo \xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(observer.Property(window, XCB_ATOM_WM_NAME), "Kuvo \xE9?");

    const std::vector<std::uint16_t> frame = Pattern(240, 320, 0);
    backend->PresentFrameBuffer(frame.data(), 240, 320, 240 * 2, RECT{0, 0, 239, 319});
    KtViewSurface view;
    ASSERT_TRUE(backend->LockViewSurface(&view));  // The server has read what was sent.
    EXPECT_EQ(Mismatches(observer.Pixels(window, 640, 480), frame), 0);

    // Everything the window showed is lost (as when another window covered it): the server asks
    // for it again and gets it from the image.
    xcb_clear_area(observer.Get(), 1, window, 0, 0, 0, 0);
    xcb_flush(observer.Get());
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int wrong = -1;
    while (wrong != 0 && std::chrono::steady_clock::now() < deadline) {
        backend->WaitForEvents(50);
        backend->LockViewSurface(&view);
        wrong = Mismatches(observer.Pixels(window, 640, 480), frame);
    }
    EXPECT_EQ(wrong, 0);
}

// Only the changed rectangles reach the window, from shared memory or in requests alike: what the
// window shows elsewhere stays.
TEST_F(X11Display, OnlyTheChangedRectanglesAreSent)
{
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared memory" : "requests");
        CObserver observer(m_server.Display());
        xcb_connection_t* connection = observer.Get();
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const std::uint32_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection, window);
        const std::uint32_t gc = xcb_generate_id(connection);
        xcb_create_gc(connection, gc, window, 0, nullptr);
        CX11ViewImage image;
        image.Open(connection, window, gc, screen->root_depth, 200, 100, shared);
        ASSERT_EQ(image.UsesSharedMemory(), shared);

        auto fill = [&](std::uint32_t colour) {
            auto* pixels = reinterpret_cast<std::uint32_t*>(image.Pixels());
            std::fill(pixels, pixels + 200 * 100, colour);
        };
        fill(0x336699);
        image.Put(RECT{0, 0, 199, 99});
        fill(0xCC0000);
        image.Put(RECT{10, 20, 59, 39});  // 50 x 20.
        image.Put(RECT{190, 90, 400, 400});  // Clipped to 10 x 10.
        EXPECT_EQ(image.PutCount(), 3);
        EXPECT_EQ(image.PutPixelCount(), 200 * 100 + 50 * 20 + 10 * 10);
        image.Pixels();
        const std::vector<std::uint32_t> shown = observer.Pixels(window, 200, 100);
        ASSERT_EQ(shown.size(), 200u * 100u);
        int changed = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                const bool inside = (x >= 10 && x <= 59 && y >= 20 && y <= 39) || (x >= 190 && y >= 90);
                const std::uint32_t pixel = shown[static_cast<std::size_t>(y) * 200 + static_cast<std::size_t>(x)];
                changed += pixel == 0xCC0000;
                EXPECT_EQ(pixel, inside ? 0xCC0000u : 0x336699u) << x << ", " << y;
                if (pixel != (inside ? 0xCC0000u : 0x336699u))
                    break;
            }
        }
        EXPECT_EQ(changed, 50 * 20 + 10 * 10);
    }
}

// Where the window cannot show the picture as the display code writes it, or there is no display,
// there is no X11 backend (the game runs headless).
TEST_F(X11Display, ADisplayThatCannotShowThePictureIsRefused)
{
    CPrivateXServer sixteenBits("640x480x16");
    ASSERT_FALSE(sixteenBits.Display().empty());
    EXPECT_EQ(CreateX11Backend(sixteenBits.Display().c_str()), nullptr);
    EXPECT_EQ(CreateX11Backend("/nonexistent/socket:0"), nullptr);
}

// Another thread ends the backend's wait at once.
TEST_F(X11Display, AWakeUpEndsTheWait)
{
    std::unique_ptr<IBackend> backend = CreateX11Backend(m_server.Display().c_str());
    ASSERT_NE(backend, nullptr);
    backend->PumpEvents();
    const pid_t waiter = gettid();
    bool waitUnderWay = false;
    std::thread waker([&] {
        // Only once the backend sleeps in its wait, so the wake-up ends a wait under way.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!(waitUnderWay = IsBlockedInPoll(waiter)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        backend->WakeUp();
    });
    const auto started = std::chrono::steady_clock::now();
    backend->WaitForEvents(static_cast<int>(std::chrono::milliseconds(kPatience * 3).count()));
    waker.join();
    EXPECT_TRUE(waitUnderWay);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kPatience);
}

// The message box is answered by Return, Escape, a click on a button and the window manager's
// close button, as its type says.
TEST_F(X11Display, TheMessageBoxAnswersKeysClicksAndClosing)
{
    CObserver observer(m_server.Display());
    const CX11Keyboard keyboard = CX11Keyboard::Query(observer.Get());
    const std::uint32_t wmProtocols = observer.Atom("WM_PROTOCOLS");
    const std::uint32_t wmDeleteWindow = observer.Atom("WM_DELETE_WINDOW");
    enum class EWay { Return, Escape, ClickNo, Close };
    const struct {
        EWay way;
        UINT type;
        int answer;
    } table[] = {
        {EWay::Return, MB_OKCANCEL, IDOK},
        {EWay::Escape, MB_YESNO, IDNO},
        {EWay::ClickNo, MB_YESNOCANCEL, IDNO},
        {EWay::Close, MB_OK, IDOK},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(static_cast<int>(row.way));
        std::future<int> answer = std::async(std::launch::async, [&] {
            return ShowX11MessageBox(m_server.Display().c_str(), 0, u"Quit the game?", u"Kuvo question", row.type);
        });
        const std::uint32_t box = observer.WaitForShownWindow("Kuvo question");
        ASSERT_NE(box, 0u);
        if (row.way == EWay::Return || row.way == EWay::Escape) {
            xcb_key_press_event_t key{};
            key.response_type = XCB_KEY_PRESS;
            key.event = box;
            key.detail = static_cast<std::uint8_t>(keyboard.KeycodeOf(row.way == EWay::Return ? kKeysymReturn : kKeysymEscape));
            observer.Send(box, &key);
        } else if (row.way == EWay::ClickNo) {
            const POINT at = CMessageBoxPicture(u"Quit the game?", row.type).ButtonCentre(IDNO);
            xcb_button_press_event_t click{};
            click.event = box;
            click.detail = 1;
            click.event_x = static_cast<std::int16_t>(at.x);
            click.event_y = static_cast<std::int16_t>(at.y);
            click.response_type = XCB_BUTTON_PRESS;
            observer.Send(box, &click);
            click.response_type = XCB_BUTTON_RELEASE;
            observer.Send(box, &click);
        } else {
            xcb_client_message_event_t close{};
            close.response_type = XCB_CLIENT_MESSAGE;
            close.window = box;
            close.format = 32;
            close.type = wmProtocols;
            close.data.data32[0] = wmDeleteWindow;
            observer.Send(box, &close);
        }
        ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready);
        EXPECT_EQ(answer.get(), row.answer);
        // The answered box is gone before the next one is looked for, which would otherwise find
        // this one still shown while the server takes it down.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (observer.ShownWindow("Kuvo question") != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_EQ(observer.ShownWindow("Kuvo question"), 0u);
    }
}

}  // namespace
