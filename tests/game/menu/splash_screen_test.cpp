// The splash as a player at the desktop leaves it: any key of the desktop keyboard, pressed and let
// go as SDL reports it, skips the splash, except the volume keys.
#include "game/menu/main_menu_screen.h"
#include "platform/sdl/sdl_keyboard.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Key strokes are built as short lists of plain events and replayed into a CSdlKeyboard, and the
// test then looks at whether the splash gave way to the main menu. Stroke makes the list for one
// key, Held wraps such a list in the press and release of another key, and Feed turns the entries,
// in list order, into KeyDown, KeyUp and Text calls. Each row of the table starts its own game and
// keyboard, since a skipped splash or a held key must not reach the next row.
struct CStrokeEvent {
    enum EKind { Down, Up, Text } kind;
    SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
    SDL_Keycode sym = 0;
    Uint16 modifiers = 0;
    const char* text = nullptr;
};

// A key pressed and let go: the press, the text it types (none for a key that types nothing) and
// the release.
std::vector<CStrokeEvent> Stroke(SDL_Scancode code, SDL_Keycode sym, Uint16 modifiers = 0, const char* text = nullptr)
{
    std::vector<CStrokeEvent> events = {{CStrokeEvent::Down, code, sym, modifiers}};
    // A typed "+" becomes Down, Text, Up with SDLK_EQUALS as the key throughout, so the modifiers
    // and the text are what tell it from "=".
    if (text != nullptr) events.push_back({CStrokeEvent::Text, code, sym, modifiers, text});
    events.push_back({CStrokeEvent::Up, code, sym, modifiers});
    return events;
}

// The strokes made while another key is held down.
std::vector<CStrokeEvent> Held(SDL_Scancode code, SDL_Keycode sym, std::vector<CStrokeEvent> strokes)
{
    // The list is the function's own copy. Shift held for "+" gives five events: Shift down, "="
    // down, the text "+", "=" up, Shift up.
    strokes.insert(strokes.begin(), {CStrokeEvent::Down, code, sym});
    strokes.push_back({CStrokeEvent::Up, code, sym});
    return strokes;
}

void Feed(CSdlKeyboard& keyboard, const std::vector<CStrokeEvent>& events)
{
    for (const CStrokeEvent& event : events) {
        SDL_KeyboardEvent key{};
        key.keysym.scancode = event.code;
        key.keysym.sym = event.sym;
        key.keysym.mod = event.modifiers;
        if (event.kind == CStrokeEvent::Down) keyboard.KeyDown(key);
        if (event.kind == CStrokeEvent::Up) keyboard.KeyUp(key);
        if (event.kind == CStrokeEvent::Text) keyboard.Text(event.text);
    }
}

}  // namespace

TEST(Splash, AnyKeyButTheVolumeKeysSkipsIt)
{
    struct Case {
        const char* key;
        std::vector<CStrokeEvent> events;
        bool skips;
    };
    // Shift pressed and released by itself must skip the splash, yet the same press held for "+"
    // must leave it up, so the outcome depends on what comes between the two Shift events.
    const Case cases[] = {
        {"Space", Stroke(SDL_SCANCODE_SPACE, SDLK_SPACE, 0, " "), true},
        {"a", Stroke(SDL_SCANCODE_A, SDLK_a, 0, "a"), true},
        {"X", Stroke(SDL_SCANCODE_X, SDLK_x, KMOD_LSHIFT, "X"), true},
        {"7", Stroke(SDL_SCANCODE_7, SDLK_7, 0, "7"), true},
        {"'='", Stroke(SDL_SCANCODE_EQUALS, SDLK_EQUALS, 0, "="), true},
        {"Ctrl+A", Stroke(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, "a"), true},
        {"Shift alone", Stroke(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), true},
        {"Tab", Stroke(SDL_SCANCODE_TAB, SDLK_TAB), true},
        {"F5", Stroke(SDL_SCANCODE_F5, SDLK_F5), true},
        {"a dead key", Stroke(SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE), true},
        {"Backspace", Stroke(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), true},
        {"Escape", Stroke(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), true},
        {"Enter", Stroke(SDL_SCANCODE_RETURN, SDLK_RETURN), true},
        {"Right", Stroke(SDL_SCANCODE_RIGHT, SDLK_RIGHT), true},
        {"'+'", Stroke(SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LSHIFT, "+"), false},
        {"'+' with the Shift key held for it", Held(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, Stroke(SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LSHIFT, "+")),
         false},
        {"'@' with AltGr held for it", Held(SDL_SCANCODE_RALT, SDLK_RALT, Stroke(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, "@")), true},
        {"'-'", Stroke(SDL_SCANCODE_MINUS, SDLK_MINUS, 0, "-"), false},
        {"the keypad's +", Stroke(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, "+"), false},
        {"the keypad's -", Stroke(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0, "-"), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.key);
        CGameFixture game;
        ASSERT_TRUE(game.Start());
        game.Harness().AdvanceTime(1000);
        // The splash must still be up before the keys go in, or a row that expects a skip would
        // pass without its key doing anything.
        ASSERT_NE(game.App().m_pSplash, nullptr);
        CSdlKeyboard keyboard;
        Feed(keyboard, row.events);
        game.Harness().RunUntilIdle();
        EXPECT_EQ(game.App().m_pSplash == nullptr, row.skips);
        EXPECT_EQ(game.App().GetCurrentScreenObject() == static_cast<CKtObject*>(game.App().m_pMainMenu), row.skips);
        game.Close();
    }
}
