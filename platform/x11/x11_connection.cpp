/*
 * Opens the server connection and builds fixed-size top-level windows on it. Open has to succeed
 * first, because window creation reads the connection and the screen it stores. It accepts a
 * screen only when its root visual can take native 0x00RRGGBB words without conversion, which is
 * why new windows use that same visual. Window properties go through SetProperty, with names
 * outside the core protocol resolved by Atom, which waits for a server reply on each call. The
 * destructor closes the connection, even one left by a failed Open.
 */
#include "platform/x11/x11_connection.h"

#include "platform/base/utf16.h"

#include <xcb/xcb.h>

#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Counts the first try too, so a dead server costs at most two pauses, 20 ms in all, besides the
// connection attempts themselves.
constexpr int kConnectAttempts = 3;
constexpr auto kConnectRetryPause = std::chrono::milliseconds(10);

// ICCCM size hints: the program position, minimum and maximum size fields are set.
constexpr std::uint32_t kHintProgramPosition = 4;
constexpr std::uint32_t kHintMinimumSize = 16;
constexpr std::uint32_t kHintMaximumSize = 32;
// The full length of the property in 32-bit words; words whose flag is not set stay zero.
constexpr int kSizeHintWords = 18;
// ICCCM WM_HINTS: the input and initial-state fields are set; the window takes keyboard input and
// starts in the normal state.
constexpr std::uint32_t kHintInput = 1;
constexpr std::uint32_t kHintState = 2;
constexpr std::uint32_t kNormalState = 1;
constexpr int kWmHintWords = 9;

// Searches each depth's visuals for the root window's visual, since a visual does not carry its
// own depth. The depth is written only on a match; on null the caller's value is untouched.
const xcb_visualtype_t* RootVisual(const xcb_screen_t* screen, std::uint8_t* depth)
{
    for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == screen->root_visual) {
                *depth = depths.data->depth;
                return visuals.data;
            }
        }
    }
    return nullptr;
}

// Depth and storage size differ: a depth of 24 may be stored in 24 or 32 bits per pixel, and only
// the server's format list tells which. The 0 for an unlisted depth fails Open's test for 32.
int BitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth)
{
    for (xcb_format_iterator_t formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == depth) {
            return formats.data->bits_per_pixel;
        }
    }
    return 0;
}

// Goes by the host part of the name: ":0" and "unix:0" count as local, while "localhost:10.0" does
// not, since a named host may be a forwarded connection whose server runs elsewhere.
bool IsLocalDisplay(const std::string& name)
{
    char* host = nullptr;
    int display = 0;
    if (!xcb_parse_display(name.c_str(), &host, &display, nullptr)) {
        return false;
    }
    const bool local = host == nullptr || host[0] == '\0' || std::strcmp(host, "unix") == 0;
    // The parser allocates the host string, so it is freed here, after its last use.
    std::free(host);
    return local;
}

}  // namespace

CX11Connection::~CX11Connection()
{
    if (m_connection) {
        xcb_disconnect(m_connection);
    }
}

bool CX11Connection::Open(const char* displayName, std::string* error)
{
    const char* name = displayName ? displayName : std::getenv("DISPLAY");
    if (!name || !*name) {
        *error = "DISPLAY is not set";
        return false;
    }
    m_displayName = name;
    int screenNumber = 0;
    // A busy server now and then resets a new connection at once; a second try gets through.
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        // A connection that failed still has to be disconnected to release it. The last one stays
        // in the member for the destructor.
        if (m_connection) {
            xcb_disconnect(m_connection);
            std::this_thread::sleep_for(kConnectRetryPause);
        }
        m_connection = xcb_connect(name, &screenNumber);
        // xcb_connect does not return null on failure, so the error code has to be asked for. Only
        // a socket or stream error is retried; a malformed name or a missing screen would fail the
        // same way again, so it leaves the loop for the check below.
        if (xcb_connection_has_error(m_connection) != XCB_CONN_ERROR) {
            break;
        }
    }
    if (xcb_connection_has_error(m_connection)) {
        *error = "cannot connect to the X display " + m_displayName;
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // The screen number comes from the display name: ":0.1" gives 1, so the iterator steps once.
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    // Points into the setup data owned by the connection, so it must not be used after the
    // disconnect.
    m_screen = screens.data;
    const xcb_visualtype_t* visual = m_screen ? RootVisual(m_screen, &m_depth) : nullptr;
    // The display code writes 0x00RRGGBB words; anything else would need converting every pixel.
    const bool supported = visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xFF0000 &&
                           visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF &&
                           (m_depth == 24 || m_depth == 32) && BitsPerPixel(setup, m_depth) == 32 &&
                           (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == (std::endian::native == std::endian::little);
    if (!supported) {
        *error = "the X display " + m_displayName + " does not show 24-bit true colour in 32-bit pixels";
        return false;
    }
    m_local = IsLocalDisplay(m_displayName);
    return true;
}

std::uint32_t CX11Connection::Atom(const char* name)
{
    // The 0 asks the server to create the atom if no client has used the name yet. Waiting for the
    // reply makes this a round trip, so it is best kept out of code that runs for every frame.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t atom = reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The count is in items of the given format, not bytes: one 32-bit atom is 1, a string of five
// 8-bit characters is 5. Any earlier value is replaced.
void CX11Connection::SetProperty(std::uint32_t window, std::uint32_t property, std::uint32_t type, int format,
                                 const void* data, std::size_t count)
{
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, type, static_cast<std::uint8_t>(format),
                        static_cast<std::uint32_t>(count), data);
}

std::uint32_t CX11Connection::CreateTopLevelWindow(int x, int y, int width, int height, std::uint32_t eventMask,
                                                   std::uint32_t owner)
{
    const std::uint32_t window = xcb_generate_id(m_connection);
    // The values must follow the ascending order of their mask bits: the background pixel comes
    // before the event mask.
    const std::uint32_t values[] = {m_screen->black_pixel, eventMask};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    static const char kClass[] = "kuvo\0Kuvo";
    // The property is two zero-terminated strings, instance then class. sizeof counts the final
    // zero as well, giving 10 bytes, where strlen would stop after the first string.
    SetProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, kClass, sizeof kClass);
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    SetProperty(window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, &pid, 1);
    char host[256] = {};
    // One byte less than the buffer is offered, so the zero-filled array stays terminated even if
    // a long name is cut.
    if (gethostname(host, sizeof host - 1) == 0) {
        SetProperty(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, host, std::strlen(host));
    }
    // Announcing this protocol makes the window manager send a message on a close request instead
    // of ending the connection.
    const std::uint32_t deleteWindow = Atom("WM_DELETE_WINDOW");
    SetProperty(window, Atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, &deleteWindow, 1);

    std::uint32_t sizeHints[kSizeHintWords] = {};
    sizeHints[0] = kHintProgramPosition | kHintMinimumSize | kHintMaximumSize;
    sizeHints[1] = static_cast<std::uint32_t>(x);
    sizeHints[2] = static_cast<std::uint32_t>(y);
    // Equal minimum (words 5 and 6) and maximum (words 7 and 8) are what keep the window from
    // being resized.
    sizeHints[5] = sizeHints[7] = static_cast<std::uint32_t>(width);
    sizeHints[6] = sizeHints[8] = static_cast<std::uint32_t>(height);
    SetProperty(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, sizeHints, kSizeHintWords);
    std::uint32_t wmHints[kWmHintWords] = {kHintInput | kHintState, 1, kNormalState};
    SetProperty(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, wmHints, kWmHintWords);

    if (owner != 0) {
        SetProperty(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, &owner, 1);
        const std::uint32_t dialog = Atom("_NET_WM_WINDOW_TYPE_DIALOG");
        SetProperty(window, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, &dialog, 1);
    }
    return window;
}

void CX11Connection::SetTitle(std::uint32_t window, std::string_view title)
{
    SetProperty(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 8, title.data(), title.size());
    // The old property holds Latin-1 text; what it cannot hold shows as '?'.
    std::string latin1;
    // Works on UTF-16 units: U+00E9 becomes the byte E9, U+20AC becomes one '?', and a character
    // beyond U+FFFF becomes two.
    for (const char16_t character : Utf8ToUtf16(title)) {
        latin1.push_back(character <= 0xFF ? static_cast<char>(character) : '?');
    }
    SetProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, latin1.data(), latin1.size());
}
