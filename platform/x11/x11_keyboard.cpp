/*
 * Keeps a copy of the server's keycode table and answers what a key types under Shift and Caps
 * Lock. A key event's keycode goes through TypedKeysym to a keysym, which KeysymToDeviceKey then
 * matches to a device key or KeysymToCharacter turns into text. Zero means "nothing" throughout
 * these lookups. The copy does not follow later mapping changes, so Query has to run again after
 * one.
 */
#include "platform/x11/x11_keyboard.h"

#include "platform/messages.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace {

struct CKeyMapping {
    std::uint32_t keysym;
    WPARAM deviceKey;
};

// The keysyms the desktop keys type, as the server names them.
const CKeyMapping kKeyMap[] = {
    {0xFF51, VK_LEFT},   {0xFF52, VK_UP},     {0xFF53, VK_RIGHT},  {0xFF54, VK_DOWN},  // Arrows.
    {0xFF0D, VK_RETURN}, {0xFF8D, VK_RETURN},                                          // Return, keypad Enter.
    {0xFFBE, VK_F1},     {0xFFBF, VK_F2},     {0xFFC0, VK_F3},     {0xFFC1, VK_F4},
    {0xFF1B, VK_ESCAPE}, {0xFF50, VK_LWIN},                                             // Escape, Home.
    {0x002B, VK_F6},     {0xFFAB, VK_F6},                                               // Plus, keypad plus.
    {0x002D, VK_F7},     {0xFFAD, VK_F7},                                               // Minus, keypad minus.
};

// Keysyms from before Unicode keysyms that type a character of Windows-1252 beyond Latin-1.
const std::pair<std::uint32_t, char32_t> kLegacyCharacters[] = {
    {0x20AC, U'\u20AC'}, {0x01A9, U'\u0160'}, {0x01B9, U'\u0161'}, {0x01AE, U'\u017D'},
    {0x01BE, U'\u017E'}, {0x13BC, U'\u0152'}, {0x13BD, U'\u0153'}, {0x13BE, U'\u0178'},
};

constexpr unsigned kShiftMask = XCB_MOD_MASK_SHIFT;
constexpr unsigned kLockMask = XCB_MOD_MASK_LOCK;

// Each letter accepted here has its capital exactly 0x20 below, as 0xE9 has 0xC9; callers subtract
// on that basis. 0xF7 is the division sign, and 0xFF is left out because its capital lies outside
// Latin-1.
bool IsLowerCaseLatin1(std::uint32_t keysym)
{
    return (keysym >= 'a' && keysym <= 'z') || (keysym >= 0xE0 && keysym <= 0xFE && keysym != 0xF7);
}

}  // namespace

CX11Keyboard::CX11Keyboard(int minKeycode, int keysymsPerKeycode, std::vector<std::uint32_t> keysyms)
    : m_minKeycode(minKeycode), m_keysymsPerKeycode(keysymsPerKeycode), m_keysyms(std::move(keysyms))
{
}

CX11Keyboard CX11Keyboard::Query(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Both ends are inclusive: keycodes 8 to 255 make 248, which fits the request's 8-bit count.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
    if (!reply) {
        return {};
    }
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
    // The keysyms lie inside the reply's memory, so they are copied before it is freed.
    CX11Keyboard keyboard(setup->min_keycode, reply->keysyms_per_keycode,
                          std::vector<std::uint32_t>(keysyms, keysyms + length));
    std::free(reply);
    return keyboard;
}

// The table is flat, one row of columns per keycode. With a first keycode of 8 and 7 columns,
// keycode 38 in column 1 is at 30 * 7 + 1 = 211. Whatever falls outside the table reads as 0, the
// same as an empty entry.
std::uint32_t CX11Keyboard::At(int keycode, int column) const
{
    if (keycode < m_minKeycode || column >= m_keysymsPerKeycode) {
        return 0;
    }
    const std::size_t index = static_cast<std::size_t>(keycode - m_minKeycode) * static_cast<std::size_t>(m_keysymsPerKeycode) +
                              static_cast<std::size_t>(column);
    return index < m_keysyms.size() ? m_keysyms[index] : 0;
}

std::uint32_t CX11Keyboard::KeyKeysym(int keycode) const { return At(keycode, 0); }

std::uint32_t CX11Keyboard::TypedKeysym(int keycode, unsigned modifierState) const
{
    const std::uint32_t plain = At(keycode, 0);
    const std::uint32_t shifted = At(keycode, 1);
    if (shifted == 0) {
        // A key with one keysym that is a lower-case letter types its capital when shifted.
        const bool capital = (modifierState & (kShiftMask | kLockMask)) != 0 && IsLowerCaseLatin1(plain);
        return capital ? plain - 0x20 : plain;
    }
    const bool shift = (modifierState & kShiftMask) != 0;
    std::uint32_t keysym = shift ? shifted : plain;
    // Caps Lock turns letters only, and Shift with it turns them back.
    if ((modifierState & kLockMask) != 0 && IsLowerCaseLatin1(plain) && shifted == plain - 0x20) {
        // With 'a' and 'A' on the key, Caps Lock alone gives 'A' and Shift with it gives 'a'. A
        // key with '1' and '!' fails the letter test, so Caps Lock leaves it to Shift alone.
        keysym = shift ? plain : shifted;
    }
    return keysym;
}

int CX11Keyboard::KeycodeOf(std::uint32_t keysym) const
{
    // A step of zero would keep the loop below from advancing.
    if (m_keysymsPerKeycode <= 0) {
        return 0;
    }
    // Steps row by row through the first column, so a keysym typed only with Shift is not found.
    // The lowest matching keycode wins.
    for (std::size_t index = 0; index < m_keysyms.size(); index += static_cast<std::size_t>(m_keysymsPerKeycode)) {
        if (m_keysyms[index] == keysym) {
            return m_minKeycode + static_cast<int>(index / static_cast<std::size_t>(m_keysymsPerKeycode));
        }
    }
    return 0;
}

// The event translator asks this before looking for text, so a keysym listed in the table, such as
// '+', acts as a device key and does not type.
unsigned KeysymToDeviceKey(std::uint32_t keysym)
{
    for (const CKeyMapping& mapping : kKeyMap) {
        if (mapping.keysym == keysym) {
            return static_cast<unsigned>(mapping.deviceKey);
        }
    }
    return 0;
}

char32_t KeysymToCharacter(std::uint32_t keysym)
{
    // Latin-1 keysyms equal their code points. The gap from 0x7F to 0x9F holds control codes.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        return static_cast<char32_t>(keysym);
    }
    // Unicode keysyms: 0x01000000 plus the code point; controls type nothing.
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) {
        // For example, 0x010020AC becomes U+20AC.
        return static_cast<char32_t>(keysym - 0x01000000);
    }
    for (const auto& [legacy, character] : kLegacyCharacters) {
        if (legacy == keysym) {
            return character;
        }
    }
    return 0;
}
