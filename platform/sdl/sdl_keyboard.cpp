#include "platform/sdl/sdl_keyboard.h"

#include "platform/base/utf16.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/text.h"

#include <utility>

namespace {

struct CKeyMapping {
    SDL_Keycode key;
    WPARAM deviceKey;
};

const CKeyMapping kKeyMap[] = {
    {SDLK_LEFT, VK_LEFT},     {SDLK_UP, VK_UP},           {SDLK_RIGHT, VK_RIGHT}, {SDLK_DOWN, VK_DOWN},
    {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN}, {SDLK_F1, VK_F1},       {SDLK_F2, VK_F2},
    {SDLK_F3, VK_F3},         {SDLK_F4, VK_F4},           {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_HOME, VK_LWIN},
};

// Typing with these held is a shortcut, not text. The right Alt is left out: it is AltGr on the
// layouts that type '@', '{' or '€' with it.
constexpr Uint16 kShortcutModifiers = KMOD_CTRL | KMOD_LALT;

unsigned VolumeKeyOf(char16_t character)
{
    return character == u'+' ? VK_F6 : character == u'-' ? VK_F7 : 0;
}

}  // namespace

unsigned SdlKeyToDeviceKey(SDL_Keycode key)
{
    for (const CKeyMapping& mapping : kKeyMap) {
        if (mapping.key == key) {
            return static_cast<unsigned>(mapping.deviceKey);
        }
    }
    return 0;
}

unsigned SdlKeyToKeyboardKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<unsigned>(key - SDLK_a + 'A');
    }
    if ((key >= SDLK_0 && key <= SDLK_9) || key == SDLK_SPACE || key == SDLK_BACKSPACE) {
        return static_cast<unsigned>(key);
    }
    return static_cast<unsigned>(VK_NOCODE);
}

void CSdlKeyboard::Hold(SDL_Scancode key, unsigned deviceKey)
{
    if (m_untold == key) {
        m_untold = SDL_SCANCODE_UNKNOWN;
    }
    unsigned& held = m_held[static_cast<std::size_t>(key)];
    if (held != 0 && held != deviceKey) {
        PostKeyMessage(WM_KEYUP, held);
    }
    held = deviceKey;
    if (deviceKey != 0) {
        PostKeyMessage(WM_KEYDOWN, deviceKey);
    }
}

// A press of a key already held is the desktop's auto-repeat; with the modifiers changed meanwhile
// it may stand for another device key or none, so the one it stood for ends first and every down
// has its one up.
void CSdlKeyboard::KeyDown(const SDL_KeyboardEvent& key)
{
    const SDL_Scancode code = key.keysym.scancode;
    if (code <= SDL_SCANCODE_UNKNOWN || code >= SDL_NUM_SCANCODES) {
        return;
    }
    // A key held while another is pressed (Shift for '+', AltGr for '@') was a modifier of that
    // one, not a key pressed of its own.
    if (m_untold != code) {
        m_untold = SDL_SCANCODE_UNKNOWN;
    }
    if (const unsigned deviceKey = SdlKeyToDeviceKey(key.keysym.sym)) {
        m_typing = SDL_SCANCODE_UNKNOWN;
        Hold(code, deviceKey);
        return;
    }
    // What the key stands for is known once its text arrives (or none does).
    m_typing = code;
    m_typingModifiers = key.keysym.mod;
    m_typingKey = SdlKeyToKeyboardKey(key.keysym.sym);
    if (key.keysym.sym == SDLK_BACKSPACE) {
        Hold(code, m_typingKey);
        if ((key.keysym.mod & kShortcutModifiers) == 0) {
            PostCharMessage(8);
        }
    } else if (m_held[static_cast<std::size_t>(code)] == 0) {
        m_untold = code;
        m_untoldKey = m_typingKey;
    }
}

void CSdlKeyboard::KeyUp(const SDL_KeyboardEvent& key)
{
    const SDL_Scancode code = key.keysym.scancode;
    if (code <= SDL_SCANCODE_UNKNOWN || code >= SDL_NUM_SCANCODES) {
        return;
    }
    unsigned& held = m_held[static_cast<std::size_t>(code)];
    if (held != 0) {
        PostKeyMessage(WM_KEYUP, std::exchange(held, 0u));
    }
    // A key that typed nothing was pressed all the same.
    if (m_untold == code) {
        m_untold = SDL_SCANCODE_UNKNOWN;
        PostKeyMessage(WM_KEYDOWN, m_untoldKey);
        PostKeyMessage(WM_KEYUP, m_untoldKey);
    }
    if (m_typing == code) {
        m_typing = SDL_SCANCODE_UNKNOWN;
    }
}

void CSdlKeyboard::Text(const char* utf8)
{
    const bool fromKey = m_typing != SDL_SCANCODE_UNKNOWN;
    for (const char16_t character : Utf8ToUtf16(utf8)) {
        const unsigned volumeKey = VolumeKeyOf(character);
        // A character no text of the device could show is not typed at all.
        const bool typeable = volumeKey != 0 || KtSystemFontsCanShow(character);
        if (!fromKey) {
            // Committed by an input method, with no key held for it.
            if (volumeKey != 0) {
                PostKeyMessage(WM_KEYDOWN, volumeKey);
                PostKeyMessage(WM_KEYUP, volumeKey);
            } else if (typeable) {
                PostCharMessage(character);
            }
            continue;
        }
        Hold(m_typing, volumeKey != 0 ? volumeKey : m_typingKey);
        if (volumeKey == 0 && typeable && (m_typingModifiers & kShortcutModifiers) == 0) {
            // The desktop keyboard's characters are the device keyboard's.
            PostCharMessage(character);
        }
    }
}
