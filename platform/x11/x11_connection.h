// A connection to an X server through xcb, with what both the game's window and the message box
// need: a screen whose pixels are 0x00RRGGBB words, atoms by name, and top-level windows of a fixed
// size with the properties window managers and desktop tools look for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct xcb_connection_t;
struct xcb_screen_t;

class CX11Connection {
public:
    CX11Connection() = default;
    ~CX11Connection();
    CX11Connection(const CX11Connection&) = delete;
    CX11Connection& operator=(const CX11Connection&) = delete;

    // Connects to the display (null: $DISPLAY). False, with the reason in `error`, when there is
    // no server or its default screen does not show 24-bit true colour as 32-bit little-endian
    // words.
    bool Open(const char* displayName, std::string* error);

    xcb_connection_t* Get() const { return m_connection; }
    xcb_screen_t* Screen() const { return m_screen; }
    std::uint8_t Depth() const { return m_depth; }
    // Whether the server runs on this machine (a local socket), so it can read shared memory.
    bool IsLocal() const { return m_local; }
    const std::string& DisplayName() const { return m_displayName; }

    std::uint32_t Atom(const char* name);

    // A top-level window that cannot be resized, with its title, class, process id and the
    // close protocol, not yet mapped. `owner` (0 for none) makes it a dialog over that window.
    std::uint32_t CreateTopLevelWindow(int x, int y, int width, int height, std::uint32_t eventMask,
                                       std::uint32_t owner);
    // The title as the window manager and panels show it (UTF-8).
    void SetTitle(std::uint32_t window, std::string_view title);

private:
    void SetProperty(std::uint32_t window, std::uint32_t property, std::uint32_t type, int format, const void* data,
                     std::size_t count);

    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
    std::uint8_t m_depth = 24;
    bool m_local = false;
    std::string m_displayName;
};
