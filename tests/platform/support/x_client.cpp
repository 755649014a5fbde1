/*
 * Inspects and drives windows through one Xlib connection: searches walk the window tree and
 * compare titles read as properties, input goes through function pointers taken from libXtst, and
 * requests travel as client messages. The methods use these pointers unchecked, so a test asks
 * IsOpen first, and CanFakeInput before Key, Tap or Click. Requests that change something end in
 * XSync, so the server has handled them on return, though the program under test may not have
 * reacted yet; WaitUntil is for that. The client messages at the end use connections of their own.
 */
#include "tests/platform/support/x_client.h"

#include <chrono>
#include <thread>
#include <utility>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
// Xlibint.h's macros, which would break the standard library's min and max.
#undef min
#undef max

namespace {

// A look at a window that is going away or not shown yet fails; it must not end the test. Such
// errors are let pass on the test's own connection only, through Xlib's per-connection hook for
// extensions: Xlib's error handler is the process's, where the game's backend keeps its own, and
// a test that changed it (from a thread of its own, as the backend sets it) would test another
// program than the game.
int LetPass(Display*, xError*, XExtCodes*, int* result)
{
    *result = 0;  // What the failed request answers.
    return 1;     // Handled: no error handler is called.
}

void LetErrorsPass(Display* display)
{
    // This registers a record inside Xlib only and asks the server for no extension; its number is
    // just the slot that ties the hook to this Display.
    if (XExtCodes* codes = XAddExtension(display)) XESetError(display, codes->extension, LetPass);
}

}  // namespace

// Failure is not thrown: after five attempts, each followed by a 10 ms pause, m_display stays
// null, and a missing library or symbol leaves its function pointer null.
CXClient::CXClient(const std::string& display)
{
    // A server resets a new connection now and then when connections come quickly.
    for (int attempt = 0; attempt < 5 && !m_display; ++attempt) {
        m_display = XOpenDisplay(display.c_str());
        if (!m_display) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (m_display) {
        m_root = DefaultRootWindow(m_display);
        LetErrorsPass(m_display);
    }
    m_xtest = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (m_xtest) {
        m_fakeKey = reinterpret_cast<FakeEvent>(dlsym(m_xtest, "XTestFakeKeyEvent"));
        m_fakeButton = reinterpret_cast<FakeEvent>(dlsym(m_xtest, "XTestFakeButtonEvent"));
        m_fakeMotion = reinterpret_cast<FakeMotion>(dlsym(m_xtest, "XTestFakeMotionEvent"));
    }
}

CXClient::~CXClient()
{
    // The display closes before the library is unloaded, because libXtst may have registered a
    // close hook on it that XCloseDisplay calls.
    if (m_display) XCloseDisplay(m_display);
    if (m_xtest) dlclose(m_xtest);
}

std::string CXClient::Property(XWindow window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string value;
    // The length counts 32-bit units, so at most 4096 bytes of the property are read and a longer
    // value is cut off.
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        // Xlib hands out 32-bit items as longs, so two of them take 16 bytes where long has 8; an
        // unset property has format 0 and count 0, giving an empty string.
        const unsigned long itemSize = format == 32 ? sizeof(long) : static_cast<unsigned long>(format / 8);
        value.assign(reinterpret_cast<const char*>(data), count * itemSize);
    }
    if (data) XFree(data);
    return value;
}

CXClient::XWindow CXClient::FindWindow(const std::string& title) { return Find(m_root, title); }

CXClient::XWindow CXClient::WaitForWindow(const std::string& title, const std::function<void()>& pump)
{
    XWindow found = 0;
    WaitUntil([&] { return (found = FindWindow(title)) != 0; }, pump);
    return found;
}

bool CXClient::WaitForWindowManager()
{
    const Window probe = XCreateSimpleWindow(m_display, m_root, 0, 0, 16, 16, 0, 0, 0);
    int looks = 0;
    const bool managed = WaitUntil([&] {
        // Looks are at least 2 ms apart, so the probe is mapped on the first look and again after
        // roughly 200 ms or more. It is unmapped first because mapping a mapped window does
        // nothing and would give the manager no new request.
        if (looks++ % 100 == 0) {
            XUnmapWindow(m_display, probe);
            XMapWindow(m_display, probe);
            XSync(m_display, False);
        }
        return WmState(probe) != 0;
    });
    XDestroyWindow(m_display, probe);
    XSync(m_display, False);
    return managed;
}

// Viewable means that the window and all its ancestors are mapped, so a mapped window inside an
// unmapped frame counts as not shown.
bool CXClient::IsShown(XWindow window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

long CXClient::WmState(XWindow window)
{
    const std::string value = Property(window, "WM_STATE");
    return value.size() >= sizeof(long) ? *reinterpret_cast<const long*>(value.data()) : 0;
}

CXClient::CArea CXClient::Geometry(XWindow window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, window, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a manager's frame, so
    // the window's own origin is translated to the root instead.
    XTranslateCoordinates(m_display, window, m_root, 0, 0, &x, &y, &child);
    return CArea{x, y, attributes.width, attributes.height};
}

std::vector<std::uint32_t> CXClient::Pixels(XWindow window, int width, int height)
{
    std::vector<std::uint32_t> pixels;
    // The rectangle must lie within the window and the window must be viewable; otherwise the
    // server refuses and the result is empty.
    XImage* image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

void CXClient::LosePicture(XWindow window)
{
    // Zero width and height reach to the window's edges, and True asks for Expose events, which
    // tell the owner to draw again.
    XClearArea(m_display, window, 0, 0, 0, 0, True);
    XSync(m_display, False);
}

void CXClient::DestroyWindow(XWindow window)
{
    XDestroyWindow(m_display, window);
    XSync(m_display, False);
}

// The server sends the event to whatever has the focus, and a pressed key stays down until a
// second call releases it.
void CXClient::Key(int keycode, bool press)
{
    m_fakeKey(m_display, static_cast<unsigned>(keycode), press ? True : False, 0);
    XSync(m_display, False);
}

void CXClient::Tap(int keycode)
{
    Key(keycode, true);
    Key(keycode, false);
}

void CXClient::SendKey(XWindow window, int keycode, bool press)
{
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = m_display;
    event.xkey.window = window;
    event.xkey.root = m_root;
    event.xkey.subwindow = 0;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = static_cast<unsigned>(keycode);
    // With propagation on, the event climbs to an ancestor if no client selected this kind of key
    // event on the window itself.
    XSendEvent(m_display, window, True, press ? KeyPressMask : KeyReleaseMask, &event);
    XSync(m_display, False);
}

int CXClient::Keycode(unsigned long keysym) { return XKeysymToKeycode(m_display, keysym); }

void CXClient::MapKey(int keycode, const std::vector<unsigned long>& keysyms)
{
    std::vector<KeySym> row(keysyms.begin(), keysyms.end());
    // Changes one keycode, with the row's length as its number of keysyms: four entries fill two
    // levels in each of two groups.
    XChangeKeyboardMapping(m_display, keycode, static_cast<int>(row.size()), row.data(), 1);
    XSync(m_display, False);
}

void CXClient::Click(int x, int y)
{
    // Screen -1 means the one the pointer is on. The move comes first because button events carry
    // no position.
    m_fakeMotion(m_display, -1, x, y, 0);
    m_fakeButton(m_display, 1, True, 0);
    m_fakeButton(m_display, 1, False, 0);
    XSync(m_display, False);
}

void CXClient::Focus(XWindow window)
{
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
}

void CXClient::AskRoot(XWindow window, const char* type, long value, long value2)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = value;
    event.xclient.data.l[1] = value2;
    // A window manager selects substructure redirection on the root, so this mask delivers the
    // request to it.
    XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(m_display, False);
}

void CXClient::AskToClose(XWindow window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends the message to the client that created the window, whatever events
    // it selected.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

// The condition is checked before the deadline, so one already true returns without a pump; a slow
// pump is not interrupted at 20 seconds.
bool CXClient::WaitUntil(const std::function<bool()>& condition, const std::function<void()>& pump)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Searches depth first below the parent, whose own title is not compared. A window that vanishes
// meanwhile yields 0 and the search goes on with its siblings.
CXClient::XWindow CXClient::Find(XWindow parent, const std::string& title)
{
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XWindow found = 0;
    if (!XQueryTree(m_display, parent, &root, &up, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        found = Property(children[i], "_NET_WM_NAME") == title ? children[i] : Find(children[i], title);
    }
    if (children) XFree(children);
    return found;
}

namespace {

// XFlush sends the message without waiting for an answer, so a refusal stays unread on the
// returned connection. The caller must close it; null means the display could not be opened.
Display* SendClientMessage(const std::string& display, unsigned long window)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection) return nullptr;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.format = 8;
    XSendEvent(connection, window, False, NoEventMask, &event);
    XFlush(connection);
    return connection;
}

}  // namespace

void SendClientMessageOnANewConnection(const std::string& display, unsigned long window)
{
    if (Display* connection = SendClientMessage(display, window)) {
        // Waits until the server has handled the message, so a refusal is read here; without the
        // LetPass hook it goes to the process's error handler.
        XSync(connection, False);
        XCloseDisplay(connection);
    }
}

CPendingClientMessage::CPendingClientMessage(const std::string& display, unsigned long window)
    : m_connection(SendClientMessage(display, window))
{
}

void CPendingClientMessage::Close()
{
    // XCloseDisplay syncs first, which reads a pending refusal. The member is cleared beforehand,
    // so the destructor's call after an explicit Close does nothing.
    if (m_connection) XCloseDisplay(std::exchange(m_connection, nullptr));
}
