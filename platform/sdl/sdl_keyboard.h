// The desktop keyboard as the device's keys and keyboard. Keys that type nothing are device keys
// by the key pressed (arrows = cursor pad, Enter = action, F1/F2 = soft keys, Escape = back,
// Home = home, F3/F4 = talk/end). Everything else arrives as text from SDL's text input, which
// applies the desktop's layouts, AltGr, dead keys, compose and input methods; of that text, '+' and
// '-' are the volume keys and every other character that the device's fonts can show is typed on the
// device's keyboard (others are dropped, as the device's own keyboard has no key for them). Every
// other key is a key of the device's keyboard, pressed and released as the device reports one: a
// key that types is pressed as its text arrives, just before the character, and one that types
// nothing (Shift, a dead key, Tab) is pressed and released as it is let go, since only then is it
// known that no text came of it, unless another key was pressed while it was held (it was that
// key's modifier: Shift for '+' leaves the volume key the only press). Such a key carries its
// letter's or digit's code, or none of its own, never a device key's. A key's release ends the
// device key its press started, whatever the modifiers by then.
#pragma once

#include <SDL.h>

#include <array>

class CSdlKeyboard {
public:
    void KeyDown(const SDL_KeyboardEvent& key);
    void KeyUp(const SDL_KeyboardEvent& key);
    // Text typed (UTF-8): SDL sends it right after the press of the key that typed it, or on its
    // own when an input method commits it.
    void Text(const char* utf8);

private:
    // Makes `deviceKey` (0: none) the one the key's press stands for, ending the one it stood for.
    void Hold(SDL_Scancode key, unsigned deviceKey);

    // The device key each key's last press or repeat stood for (0 when nothing is told of it yet).
    std::array<unsigned, SDL_NUM_SCANCODES> m_held{};
    // The key pressed and not yet told (one at most: pressing another makes it that one's modifier),
    // and its code on the device's keyboard.
    SDL_Scancode m_untold = SDL_SCANCODE_UNKNOWN;
    unsigned m_untoldKey = 0;
    // The key whose press the next text comes from, the modifiers of that press and the key's code
    // on the device's keyboard.
    SDL_Scancode m_typing = SDL_SCANCODE_UNKNOWN;
    Uint16 m_typingModifiers = 0;
    unsigned m_typingKey = 0;
};

// The device key of a key that types nothing, by its SDL key code; 0 for every other key.
unsigned SdlKeyToDeviceKey(SDL_Keycode key);
// The code of a key of the device's keyboard, by its SDL key code: a letter's capital, a digit,
// the space bar's, backspace's, or VK_NOCODE.
unsigned SdlKeyToKeyboardKey(SDL_Keycode key);
