/*
 * Checks, without an X server, how a keysym becomes a character and how a keycode with its
 * modifier state selects a keysym. The keyboard map is built by hand, so the results do not depend
 * on the machine's layout.
 */
#include "platform/x11/x11_keyboard.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace {

TEST(X11Keys, KeysymsTypeTheirCharacters)
{
    const struct {
        std::uint32_t keysym;
        // Zero means the keysym types nothing. Unicode keysyms carry the code point above
        // 0x01000000, so 0x0100263A gives U+263A, yet 0x01000008 still gives 0 because it is a
        // control character.
        char32_t character;
    } table[] = {
        {' ', U' '},          {'~', U'~'},         {0xA0, U'\u00A0'},  {0xFF, U'\u00FF'}, {0x20AC, U'\u20AC'},
        {0x01A9, U'\u0160'},  {0x13BD, U'\u0153'}, {0x0100263A, U'\u263A'}, {0x0101F600, U'\U0001F600'},
        {0x7F, 0},            {0x9F, 0},           {0xFF0D, 0},        {0xFFE1, 0},        {0x01000008, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.keysym);
        EXPECT_EQ(KeysymToCharacter(row.keysym), row.character);
    }
}

// Shift picks a key's second keysym; a lone lower-case letter has its capital shifted or under
// Caps Lock, and Caps Lock turns letters only.
TEST(X11Keys, ModifiersPickTheTypedKeysym)
{
    // Twelve keysyms at three per key make keycodes 10 to 13, so 9 and 14 in the table probe just
    // outside both ends.
    const CX11Keyboard keyboard(10, 3, {'a', 'A', 0, /**/ '1', '!', 0, /**/ 0xE9, 0, 0, /**/ 0xFF0D, 0, 0});
    const unsigned shift = XCB_MOD_MASK_SHIFT;
    const unsigned caps = XCB_MOD_MASK_LOCK;
    const struct {
        int keycode;
        unsigned state;
        std::uint32_t keysym;
    } table[] = {
        {10, 0, 'a'},        {10, shift, 'A'},   {10, caps, 'A'},     {10, shift | caps, 'a'},
        {11, 0, '1'},        {11, shift, '!'},   {11, caps, '1'},     {12, shift, 0xC9},
        {12, caps, 0xC9},    {13, shift, 0xFF0D}, {9, 0, 0},          {14, 0, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << row.keycode << " state " << row.state);
        EXPECT_EQ(keyboard.TypedKeysym(row.keycode, row.state), row.keysym);
    }
    EXPECT_EQ(keyboard.KeyKeysym(10), static_cast<std::uint32_t>('a'));
    EXPECT_EQ(keyboard.KeycodeOf(0xFF0D), 13);
    EXPECT_EQ(keyboard.KeycodeOf('!'), 0);  // Only a key's own keysym names it.
}

}  // namespace
