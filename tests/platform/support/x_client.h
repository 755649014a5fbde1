// A test's own connection to a private X display (Xlib), to look at what the game's window shows
// and to drive it as a person at the desktop would: real key presses and clicks through the XTEST
// extension (its library is loaded at run time: it is installed with xdotool, without headers),
// and the requests a window manager or a panel would send. Xlib's own header stays in the source:
// its macros (None, Bool, Status...) clash with the test framework's names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

class CXClient {
public:
    using XWindow = unsigned long;
    struct CArea {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    explicit CXClient(const std::string& display);
    ~CXClient();
    CXClient(const CXClient&) = delete;
    CXClient& operator=(const CXClient&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    bool CanFakeInput() const { return m_fakeKey && m_fakeButton && m_fakeMotion; }
    _XDisplay* Get() const { return m_display; }

    // The property's bytes (any type; 32-bit items as Xlib's longs), empty when unset.
    std::string Property(XWindow window, const char* name);
    // The client window (the one the program made, under any frame of a window manager) whose
    // _NET_WM_NAME is `title`; 0 while there is none.
    XWindow FindWindow(const std::string& title);
    XWindow WaitForWindow(const std::string& title, const std::function<void()>& pump = [] {});
    // Waits until a window manager manages the windows mapped: a window of the test's own, mapped
    // again now and then (one mapped while the manager still starts up may be passed over), gets
    // its WM_STATE. False when none does in time.
    bool WaitForWindowManager();
    bool IsShown(XWindow window);
    // ICCCM WM_STATE: 1 normal, 3 iconic, 0 unset.
    long WmState(XWindow window);
    // Where the window's origin lies on the screen, and its size.
    CArea Geometry(XWindow window);
    // The window's pixels (0x00RRGGBB, rows packed); empty when it cannot be read.
    std::vector<std::uint32_t> Pixels(XWindow window, int width, int height);
    // Makes the desktop's copy of the window's picture lost, as another window covering it would.
    void LosePicture(XWindow window);
    // Destroys a window of another client outright, as a task killer does, without asking it.
    void DestroyWindow(XWindow window);

    // A key pressed or let go by its keycode, as the keyboard sends it.
    void Key(int keycode, bool press);
    void Tap(int keycode);
    // A key event sent to the window by this program (XSendEvent, as xdotool sends a key to a
    // window that does not have the focus): the server's keyboard does not change.
    void SendKey(XWindow window, int keycode, bool press);
    // The keycode of the first key that types the keysym in the current layout.
    int Keycode(unsigned long keysym);
    // Gives a key the keysyms of a layout in the server's core keyboard table (its first group's
    // two levels, then its second group's, which the mode switch key selects).
    void MapKey(int keycode, const std::vector<unsigned long>& keysyms);
    // A left click at a point of the screen.
    void Click(int x, int y);
    void Focus(XWindow window);
    // What a panel or a window manager's own buttons ask: a 32-bit client message to the root
    // window about `window`.
    void AskRoot(XWindow window, const char* type, long value, long value2 = 0);
    // The window manager's close button: WM_DELETE_WINDOW to the window.
    void AskToClose(XWindow window);

    // Waits (generously: only a safety net on a loaded machine) for a condition, calling `pump`
    // between looks.
    static bool WaitUntil(const std::function<bool()>& condition, const std::function<void()>& pump = [] {});

private:
    using FakeEvent = int (*)(_XDisplay*, unsigned, int, unsigned long);
    using FakeMotion = int (*)(_XDisplay*, int, int, int, unsigned long);

    XWindow Find(XWindow parent, const std::string& title);

    _XDisplay* m_display = nullptr;
    XWindow m_root = 0;
    void* m_xtest = nullptr;
    FakeEvent m_fakeKey = nullptr;
    FakeEvent m_fakeButton = nullptr;
    FakeMotion m_fakeMotion = nullptr;
};

// Sends a client message to `window` over a connection of its own and waits for the server's
// answer, leaving the process's X error handlers as they are: as SDL wakes a waiting loop.
void SendClientMessageOnANewConnection(const std::string& display, unsigned long window);

// The same message, its answer left unread until Close: as SDL's wake-up connection holds the
// refusal of its last wake-up until it closes with the game's display.
class CPendingClientMessage {
public:
    CPendingClientMessage(const std::string& display, unsigned long window);
    ~CPendingClientMessage() { Close(); }
    CPendingClientMessage(const CPendingClientMessage&) = delete;
    CPendingClientMessage& operator=(const CPendingClientMessage&) = delete;

    // Closes the connection, reading the server's answer first.
    void Close();

private:
    _XDisplay* m_connection = nullptr;
};

