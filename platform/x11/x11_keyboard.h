// The desktop keyboard under X11: the server's keycode-to-keysym table (asked once, and again when
// the server says the mapping changed) and what a keysym means to the device: one of its keys, or
// a character typed on its keyboard. Read straight from the core protocol's table, with no
// keyboard library: the first column names the key, the second its shifted character.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <vector>

struct xcb_connection_t;

class CX11Keyboard {
public:
    CX11Keyboard() = default;
    // The table as the server sends it: `keysymsPerKeycode` keysyms for each keycode from
    // `minKeycode` on.
    CX11Keyboard(int minKeycode, int keysymsPerKeycode, std::vector<std::uint32_t> keysyms);
    // The server's current table (empty when it does not answer).
    static CX11Keyboard Query(xcb_connection_t* connection);

    // The key's own keysym (first column), 0 for none.
    std::uint32_t KeyKeysym(int keycode) const;
    // The keysym the key types with these modifiers (an X11 event's state field): Shift picks the
    // second column, and Shift or Caps Lock turn a lone lower-case letter to upper case.
    std::uint32_t TypedKeysym(int keycode, unsigned modifierState) const;
    // The keycode of the first key whose own keysym this is, 0 for none (tests send keys with it).
    int KeycodeOf(std::uint32_t keysym) const;

private:
    std::uint32_t At(int keycode, int column) const;

    int m_minKeycode = 0;
    int m_keysymsPerKeycode = 0;
    std::vector<std::uint32_t> m_keysyms;
};

// The device key a press typing this keysym stands for (arrows = cursor pad, Enter = action, F1/F2
// = soft keys, Escape = back, Home = home, +/- = volume, F3/F4 = talk/end), 0 for none.
unsigned KeysymToDeviceKey(std::uint32_t keysym);
// The character a keysym types (Latin-1 keysyms, Unicode keysyms, and the few others that
// Windows-1252 holds), 0 for a keysym that types none (function keys, modifiers, controls).
char32_t KeysymToCharacter(std::uint32_t keysym);

// Keysyms the backend acts on itself.
inline constexpr std::uint32_t kKeysymBackSpace = 0xFF08;
inline constexpr std::uint32_t kKeysymReturn = 0xFF0D;
inline constexpr std::uint32_t kKeysymEscape = 0xFF1B;
