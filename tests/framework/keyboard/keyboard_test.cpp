/*
 * Tests an on-screen keyboard that finds the key under the pen by the colour of a map picture. The
 * fixture paints a map of seven keys and gives the keyboard four solid pictures, for plain and
 * shifted key tops, each normal and pressed, so one pixel shows which picture a key was drawn
 * from. Taps send characters to the screen as KTM_CHAR, and the recording screen's log is where
 * most tests read them. The last test swaps in a screen that passes the characters on to an edit
 * box.
 */
#include "framework/keyboard/keyboard.h"

#include "framework/app/framework_messages.h"
#include "framework/edit/edit.h"
#include "tests/framework/support/control_screen_fixture.h"
#include "tests/framework/support/test_surfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kNormal = 0x111111;
constexpr COLORREF kNormalPressed = 0x222222;
constexpr COLORREF kCaps = 0x333333;
constexpr COLORREF kCapsPressed = 0x444444;
constexpr COLORREF kIgnore = 0x000000;

// Keys of the test key map: 10-pixel columns across a 70 x 20 keyboard at (0, 200).
enum EKey { A, Shift, Caps, Back, Gap, Unknown, Space };
// Indexed by EKey, so the order must match the enum. The colour of Unknown is one the keyboard has
// no character for.
const COLORREF kKeyColours[] = {0xF00000, 0x00FC00, 0xF80000, 0x000050, kIgnore, 0x123456, 0xC800C8};
// The middle of a key's column: A is at 5, Shift at 15, Space at 65.
int KeyX(EKey key) { return static_cast<int>(key) * 10 + 5; }
constexpr int kKeyY = 210;

class KeyboardTest : public ControlScreenTest {
protected:
    KeyboardTest()
        : m_normal(MakeSurface(70, 20, 3, kNormal)),
          m_normalPressed(MakeSurface(70, 20, 3, kNormalPressed)),
          m_caps(MakeSurface(70, 20, 3, kCaps)),
          m_capsPressed(MakeSurface(70, 20, 3, kCapsPressed)),
          m_map(MakeSurface(70, 20, 3, kIgnore))
    {
        // Fills each key's 10 columns over the full height, so any row within the keyboard finds
        // the key.
        for (int key = 0; key < 7; ++key)
            for (int x = key * 10; x < key * 10 + 10; ++x)
                for (int y = 0; y < 20; ++y)
                    m_map->SetPixel(x, y, kKeyColours[key]);
        m_keyboard = Add(20, new CKtKeyboard(30, 0, 200, 70, 20, m_normal.get(), m_normalPressed.get(), m_caps.get(),
                                             m_capsPressed.get(), m_map.get(), kIgnore, m_screen));
        m_log.clear();
    }

    // A tap is a complete press and release, which is what sends a character.
    void Press(EKey key) { Harness().Tap(KeyX(key), kKeyY); }
    // The characters that reached the screen as KTM_CHAR from the keyboard, then forgotten.
    std::u16string TakeCharacters()
    {
        // Keeps only KTM_CHAR events whose lParam is 1, then empties the whole log, other events
        // included.
        std::u16string characters;
        for (const CScreenEvent& event : m_log)
            if (event.message == KTM_CHAR && event.lParam == 1) characters.push_back(static_cast<char16_t>(event.wParam));
        m_log.clear();
        return characters;
    }

    // The keyboard receives plain pointers to these pictures and the fixture keeps ownership; the
    // last test hands them to a second keyboard.
    std::unique_ptr<CSurface> m_normal, m_normalPressed, m_caps, m_capsPressed, m_map;
    CKtKeyboard* m_keyboard = nullptr;
};

// Shift and caps lock cancel each other: with caps lock on, a shifted A gives 'a' and the next
// gives 'A', because the shift ends after one character. Backspace follows the same rule and sends
// delete (0x7F) when exactly one of the two is active.
TEST_F(KeyboardTest, ShiftLastsOneCharacterAndCapsLockStays)
{
    struct Case {
        const char* name;
        std::vector<EKey> keys;
        std::u16string sent;
        int mode;
    };
    const Case kCases[] = {
        {"plain", {A, Space}, u"a ", CKtKeyboard::MODE_PLAIN},
        {"shift", {Shift, A, A}, u"Aa", CKtKeyboard::MODE_PLAIN},
        {"shift twice cancels", {Shift, Shift, A}, u"a", CKtKeyboard::MODE_PLAIN},
        {"caps lock", {Caps, A, A}, u"AA", CKtKeyboard::MODE_CAPS},
        {"caps lock and shift", {Caps, Shift, A, A}, u"aA", CKtKeyboard::MODE_CAPS},
        {"caps lock off again", {Caps, Caps, A}, u"a", CKtKeyboard::MODE_PLAIN},
        {"backspace plain", {Back}, u"\b", CKtKeyboard::MODE_PLAIN},
        {"backspace shifted deletes", {Shift, Back}, u"\x7f", CKtKeyboard::MODE_PLAIN},
        {"backspace in caps lock deletes", {Caps, Back}, u"\x7f", CKtKeyboard::MODE_CAPS},
        {"backspace in caps lock and shift", {Caps, Shift, Back}, u"\b", CKtKeyboard::MODE_CAPS},
        {"a colour not in the table", {Unknown}, std::u16string(1, u'\0'), CKtKeyboard::MODE_PLAIN},
        {"the gap between keys", {Gap}, u"", CKtKeyboard::MODE_PLAIN},
    };
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        // The keyboard is shared by all rows, so a mode left by the previous row is switched off
        // by pressing the same modifier again. If both were on, caps lock would go first and shift
        // on the next round.
        while (m_keyboard->GetMode() != CKtKeyboard::MODE_PLAIN) {
            Press(m_keyboard->GetMode() & CKtKeyboard::MODE_CAPS ? Caps : Shift);
        }
        // Starts the row with an empty log.
        TakeCharacters();
        for (EKey key : row.keys)
            Press(key);
        EXPECT_EQ(TakeCharacters(), row.sent);
        EXPECT_EQ(m_keyboard->GetMode(), row.mode);
    }
}

// The character is chosen when the pen is lifted, not when it touches: going down on A and up on
// Back sends only the backspace.
TEST_F(KeyboardTest, TheKeyUnderTheLiftedStylusIsSent)
{
    Harness().PenDown(KeyX(A), kKeyY);
    Harness().PenMove(KeyX(Back), kKeyY);
    Harness().PenUp(KeyX(Back), kKeyY);
    EXPECT_EQ(TakeCharacters(), u"\b");

    // Lifted over the gap: nothing is sent and the last key touched stays pressed.
    Harness().PenDown(KeyX(A), kKeyY);
    Harness().PenMove(KeyX(Gap), kKeyY);
    Harness().PenUp(KeyX(Gap), kKeyY);
    EXPECT_EQ(TakeCharacters(), u"");
    // Moving onto the gap does not replace the remembered key, so A still counts as pressed.
    EXPECT_EQ(m_keyboard->GetPressedColor(), kKeyColours[A]);
    int handled = 0;
    SendToWidget(m_keyboard, KTM_KILLFOCUS, 0, 0, &handled);
    EXPECT_EQ(handled, 0);  // The keyboard never holds the focus.
    // All bits set means that no key is pressed; no COLORREF key colour has this value.
    EXPECT_EQ(m_keyboard->GetPressedColor(), 0xFFFFFFFFu);
}

// A picture is chosen per key: active modifiers and the held key come from a pressed picture, all
// others from the normal picture of the current key tops.
TEST_F(KeyboardTest, DrawsPressedKeysAndActiveModifiersFromThePressedPictures)
{
    m_keyboard->Draw(Canvas());
    EXPECT_EQ(PixelAt(KeyX(A), kKeyY), kNormal);
    EXPECT_EQ(PixelAt(KeyX(Shift), kKeyY), kNormal);

    Harness().PenDown(KeyX(A), kKeyY);  // Held down: the key shows pressed.
    // Checked without a Draw call: the pen press itself repaints the keyboard.
    EXPECT_EQ(PixelAt(KeyX(A), kKeyY), kNormalPressed);
    EXPECT_EQ(PixelAt(KeyX(Back), kKeyY), kNormal);
    Harness().PenUp(KeyX(A), kKeyY);
    EXPECT_EQ(PixelAt(KeyX(A), kKeyY), kNormal);

    Press(Shift);  // Shifted key tops, the shift key drawn pressed.
    EXPECT_EQ(PixelAt(KeyX(A), kKeyY), kCaps);
    EXPECT_EQ(PixelAt(KeyX(Shift), kKeyY), kCapsPressed);
    Press(Caps);  // Both: plain key tops again, both modifiers pressed.
    EXPECT_EQ(PixelAt(KeyX(A), kKeyY), kNormal);
    // With both modifiers on, the two keys come from different pictures: shift from the shifted
    // pressed one, caps lock from the plain pressed one.
    EXPECT_EQ(PixelAt(KeyX(Shift), kKeyY), kCapsPressed);
    EXPECT_EQ(PixelAt(KeyX(Caps), kKeyY), kNormalPressed);

    m_keyboard->SetColorKey(kNormal);  // The finished picture is copied with the keyboard's key.
    ClearCanvas();
    m_keyboard->Draw(Canvas());
    // Key A is painted in kNormal, which is now the transparent colour, so the background shows
    // through. The caps lock key has another colour and stays visible.
    EXPECT_EQ(PixelAt(KeyX(A), kKeyY), kBackground);
    EXPECT_EQ(PixelAt(KeyX(Caps), kKeyY), kNormalPressed);
    m_keyboard->SetVisible(false);
    ClearCanvas();
    m_keyboard->Draw(Canvas());
    EXPECT_EQ(PixelAt(KeyX(Caps), kKeyY), kBackground);
}

// A screen that hands the keyboard's characters to its focused child, as the login and chat
// screens do.
class CForwardingScreen : public CKtScreen {
public:
    CForwardingScreen() : CKtScreen(2, 0, 0, 320, 240, nullptr) {}
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override
    {
        if (message == KTM_CHAR) {
            // Passes the character on together with the handled flag, so the focused child decides
            // whether it was used. Without a focused child the message stays unhandled.
            if (CKtControl* focused = FindChild(m_focusedId)) return SendToWidget(focused, message, wParam, lParam, handled);
        }
        return 0;
    }
};

TEST_F(KeyboardTest, TypesIntoTheFocusedEditBoxWithoutTakingItsFocus)
{
    auto* screen = new CForwardingScreen;
    screen->Show();  // Replaces the recording screen as the current screen; that one is ours to free.
    delete m_screen;
    // Both pointers refer to the screen just freed or to the keyboard built for it, so they are
    // cleared.
    m_screen = nullptr;
    m_keyboard = nullptr;
    auto* edit = new CKtEdit(4, 10, 10, 150, 20, 0, screen);
    screen->AddChild(10, edit);
    auto* keyboard = new CKtKeyboard(30, 0, 200, 70, 20, m_normal.get(), m_normalPressed.get(), m_caps.get(),
                                     m_capsPressed.get(), m_map.get(), kIgnore, screen);
    screen->AddChild(20, keyboard);
    // The tap falls inside the edit box and gives it the focus, which the forwarding depends on.
    Harness().Tap(50, 20);
    ASSERT_TRUE(edit->IsEditing());
    // Shift and A give 'A', the next A gives 'a' as the shift has ended, Space adds a blank, Back
    // removes it, and the last A makes "Aaa".
    for (EKey key : {Shift, A, A, Space, Back, A})
        Press(key);
    EXPECT_EQ(edit->Text(), u"Aaa");
    // Six key presses later the box is still being edited, so tapping the keyboard does not move
    // the focus.
    EXPECT_TRUE(edit->IsEditing());
}

}  // namespace
