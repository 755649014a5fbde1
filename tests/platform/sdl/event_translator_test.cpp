// SDL's events of the game's window as the device's messages, fed to the translation directly (no
// display needed).
#include "game/app/device_keys.h"
#include "platform/device.h"
#include "platform/frame_view.h"
#include "platform/headless/harness.h"
#include "platform/input.h"
#include "platform/sdl/sdl_event_translator.h"
#include "platform/window.h"
#include "tests/platform/support/device_key_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr Uint32 kWindow = 7;
constexpr Uint16 kShift = KMOD_LSHIFT;

// A US keyboard as SDL reports it: each key's code, and the text it types unshifted and shifted
// (null for a key that types nothing).
struct CUsKey {
    SDL_Scancode code;
    SDL_Keycode sym;
    const char* text;
    const char* shifted;
};
std::vector<CUsKey> UsKeyboard()
{
    std::vector<CUsKey> keys;
    for (int i = 0; i < 26; ++i) {
        static char lower[26][2], upper[26][2];
        lower[i][0] = static_cast<char>('a' + i);
        upper[i][0] = static_cast<char>('A' + i);
        keys.push_back({static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), 'a' + i, lower[i], upper[i]});
    }
    const char* digitsShifted[] = {"!", "@", "#", "$", "%", "^", "&", "*", "(", ")"};
    for (int i = 0; i < 10; ++i) {
        static char digits[10][2];
        digits[i][0] = static_cast<char>(i == 9 ? '0' : '1' + i);
        keys.push_back({static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), digits[i][0], digits[i], digitsShifted[i]});
    }
    const std::vector<CUsKey> others = {
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, "`", "~"},       {SDL_SCANCODE_MINUS, SDLK_MINUS, "-", "_"},
        {SDL_SCANCODE_EQUALS, SDLK_EQUALS, "=", "+"},         {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, "[", "{"},
        {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, "]", "}"}, {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, "\\", "|"},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, ";", ":"},   {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, "'", "\""},
        {SDL_SCANCODE_COMMA, SDLK_COMMA, ",", "<"},           {SDL_SCANCODE_PERIOD, SDLK_PERIOD, ".", ">"},
        {SDL_SCANCODE_SLASH, SDLK_SLASH, "/", "?"},           {SDL_SCANCODE_SPACE, SDLK_SPACE, " ", " "},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, "+", "+"},       {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, "-", "-"},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, "*", "*"}, {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, "/", "/"},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, nullptr, nullptr}, {SDL_SCANCODE_RETURN, SDLK_RETURN, nullptr, nullptr},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, nullptr, nullptr}, {SDL_SCANCODE_TAB, SDLK_TAB, nullptr, nullptr},
        {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, nullptr, nullptr}, {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, nullptr, nullptr},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, nullptr, nullptr},   {SDL_SCANCODE_LALT, SDLK_LALT, nullptr, nullptr},
        {SDL_SCANCODE_RALT, SDLK_RALT, nullptr, nullptr},     {SDL_SCANCODE_LGUI, SDLK_LGUI, nullptr, nullptr},
        {SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, nullptr, nullptr}, {SDL_SCANCODE_INSERT, SDLK_INSERT, nullptr, nullptr},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, nullptr, nullptr}, {SDL_SCANCODE_HOME, SDLK_HOME, nullptr, nullptr},
        {SDL_SCANCODE_END, SDLK_END, nullptr, nullptr},       {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, nullptr, nullptr},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, nullptr, nullptr}, {SDL_SCANCODE_LEFT, SDLK_LEFT, nullptr, nullptr},
        {SDL_SCANCODE_UP, SDLK_UP, nullptr, nullptr},         {SDL_SCANCODE_RIGHT, SDLK_RIGHT, nullptr, nullptr},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, nullptr, nullptr},     {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, nullptr, nullptr},
        {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, nullptr, nullptr}, {SDL_SCANCODE_PAUSE, SDLK_PAUSE, nullptr, nullptr},
    };
    keys.insert(keys.end(), others.begin(), others.end());
    for (int i = 0; i < 12; ++i)
        keys.push_back({static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), SDLK_F1 + i, nullptr, nullptr});
    return keys;
}

// The controls a player is told about ("How to play"), each by the desktop key pressed, with the
// modifiers that make it type what the control is, and the device key the screens act on for that
// purpose.
struct CPlayerControl {
    const char* purpose;
    SDL_Scancode code;
    SDL_Keycode sym;
    Uint16 modifiers;
    const char* text;
    WPARAM deviceKey;
};
const CPlayerControl kPlayerControls[] = {
    {"cursor pad left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, nullptr, KEY_LEFT},
    {"cursor pad right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, nullptr, KEY_RIGHT},
    {"cursor pad up", SDL_SCANCODE_UP, SDLK_UP, 0, nullptr, KEY_UP},
    {"cursor pad down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, nullptr, KEY_DOWN},
    {"action", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, nullptr, KEY_ENTER},
    {"action on the keypad", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, nullptr, KEY_ENTER},
    {"left soft key", SDL_SCANCODE_F1, SDLK_F1, 0, nullptr, KEY_SOFT1},
    {"right soft key", SDL_SCANCODE_F2, SDLK_F2, 0, nullptr, KEY_SOFT2},
    {"home", SDL_SCANCODE_HOME, SDLK_HOME, 0, nullptr, KEY_HOME},
    {"back", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, nullptr, KEY_BACK},
    {"back, shifted", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kShift, nullptr, KEY_BACK},
    {"volume up: '+'", SDL_SCANCODE_EQUALS, SDLK_EQUALS, kShift, "+", KEY_VOLUME_UP},
    {"volume up on the keypad", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, "+", KEY_VOLUME_UP},
    {"volume up on a German keyboard's '+' key", SDL_SCANCODE_RIGHTBRACKET, SDLK_PLUS, 0, "+", KEY_VOLUME_UP},
    {"volume down: '-'", SDL_SCANCODE_MINUS, SDLK_MINUS, 0, "-", KEY_VOLUME_DOWN},
    {"volume down on the keypad", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0, "-", KEY_VOLUME_DOWN},
    {"talk", SDL_SCANCODE_F3, SDLK_F3, 0, nullptr, KEY_TALK},
    {"end", SDL_SCANCODE_F4, SDLK_F4, 0, nullptr, KEY_END},
};

SDL_Event Key(Uint32 type, SDL_Scancode code, SDL_Keycode sym, Uint16 modifiers = 0, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.windowID = kWindow;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event Text(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = kWindow;
    std::snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
    return event;
}

// A key pressed and let go as SDL reports it: the press, the text it typed, the release.
std::vector<SDL_Event> Stroke(SDL_Scancode code, SDL_Keycode sym, Uint16 modifiers, const char* text)
{
    std::vector<SDL_Event> events = {Key(SDL_KEYDOWN, code, sym, modifiers)};
    if (text) events.push_back(Text(text));
    events.push_back(Key(SDL_KEYUP, code, sym, modifiers));
    return events;
}

SDL_Event Pointer(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = kWindow;
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.windowID = kWindow;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
    }
    return event;
}

SDL_Event WindowEvent(Uint8 change, Uint32 window = kWindow)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window;
    event.window.event = change;
    return event;
}

std::vector<MSG> g_input;

LRESULT RecordInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_KEYDOWN || message == WM_KEYUP ||
        message == WM_CHAR || message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_CLOSE) {
        MSG record;
        record.message = message;
        record.wParam = wParam;
        record.lParam = lParam;
        g_input.push_back(record);
    }
    return message == WM_CLOSE ? 0 : DefWindowProcW(window, message, wParam, lParam);
}

class CFakeHost : public ISdlEventHost {
public:
    void RepaintWindow() override { ++repaints; }
    int repaints = 0;
};

std::vector<UINT> Messages()
{
    std::vector<UINT> messages;
    for (const MSG& message : g_input)
        messages.push_back(message.message);
    return messages;
}

std::vector<UINT> FocusMessages()
{
    std::vector<UINT> messages;
    for (const MSG& message : g_input)
        if (message.message == WM_SETFOCUS || message.message == WM_KILLFOCUS) messages.push_back(message.message);
    return messages;
}

using CKeyMessages = std::vector<std::pair<UINT, WPARAM>>;

CKeyMessages KeyAndCharMessages()
{
    CKeyMessages messages;
    for (const MSG& message : g_input)
        if (message.message == WM_KEYDOWN || message.message == WM_KEYUP || message.message == WM_CHAR)
            messages.emplace_back(message.message, message.wParam);
    return messages;
}

// The device keys and characters, without the presses of the keyboard's own keys.
CKeyMessages DeviceKeyAndCharMessages()
{
    CKeyMessages messages = KeyAndCharMessages();
    std::erase_if(messages, [](const std::pair<UINT, WPARAM>& message) {
        return message.first != WM_CHAR && !IsDeviceKey(message.second);
    });
    return messages;
}

// Events of the desktop's keyboard and the key and character messages they must give.
struct CKeyCase {
    const char* name;
    std::vector<SDL_Event> events;
    CKeyMessages expected;
};

std::u16string TypedText()
{
    std::u16string typed;
    for (const MSG& message : g_input)
        if (message.message == WM_CHAR) typed.push_back(static_cast<char16_t>(message.wParam));
    return typed;
}

// Each test translates events for one device profile's window into the messages a recording
// main window receives, on the headless device.
class SdlInput : public ::testing::Test {
protected:
    // Opens the recording window as the program shows its main window, and the translation of the
    // desktop window that shows it (shown, as SDL reports after the program shows it).
    void Open(const char* profile)
    {
        SetDeviceProfileForTesting(FindDeviceProfile(profile));
        const CDeviceProfile& device = DeviceProfile();
        int viewWidth = 0;
        int viewHeight = 0;
        FrameViewSize(device.frameWidth, device.frameHeight, device.viewAngle, &viewWidth, &viewHeight);
        m_translator = std::make_unique<CSdlEventTranslator>(m_host, kWindow, viewWidth, viewHeight, device.viewScale);
        WNDCLASSW windowClass;
        windowClass.lpfnWndProc = RecordInput;
        windowClass.lpszClassName = u"SdlMain";
        RegisterClassW(&windowClass);
        CreateWindowExW(0, u"SdlMain", u"Kuvo", WS_VISIBLE, 0, 0, 320, 320, nullptr, nullptr, nullptr, nullptr);
        m_translator->NoteProgramShown(true, false);
        Feed({WindowEvent(SDL_WINDOWEVENT_SHOWN)});
        g_input.clear();
    }

    void TearDown() override { SetDeviceProfileForTesting(nullptr); }

    void Feed(const std::vector<SDL_Event>& events)
    {
        for (const SDL_Event& event : events)
            m_translator->Handle(event);
        m_harness.RunUntilIdle();
    }

    // Each case on the landscape device, from no message: the device keys and characters it gives.
    void ExpectKeyMessages(const std::vector<CKeyCase>& cases)
    {
        ASSERT_NO_FATAL_FAILURE(Open("landscape"));
        for (const CKeyCase& row : cases) {
            SCOPED_TRACE(row.name);
            g_input.clear();
            Feed(row.events);
            EXPECT_EQ(DeviceKeyAndCharMessages(), row.expected);
        }
    }

    CHeadlessHarness m_harness;
    CFakeHost m_host;
    std::unique_ptr<CSdlEventTranslator> m_translator;
};

// The left button is the stylus, reported on the screen the system reports: window pixels are
// view pixels scaled up, and the portrait device's view is turned back to its upright screen.
TEST_F(SdlInput, TheLeftButtonIsTheStylusOnEveryProfile)
{
    struct Case {
        const char* profile;
        POINT down;      // Window (100, 60).
        POINT released;  // Window (638, 478), or outside the window while the button is held.
    };
    const Case cases[] = {
        {"landscape", {50, 30}, {319, 239}},
        {"portrait", {30, 269}, {239, 0}},
        {"480x640", {50, 30}, {319, 239}},
        {"480x800", {40, 30}, {255, 239}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.profile);
        ASSERT_NO_FATAL_FAILURE(Open(row.profile));
        Feed({Pointer(SDL_MOUSEMOTION, 100, 100),                     // A hovering mouse is no pen...
              Pointer(SDL_MOUSEBUTTONDOWN, 100, 60, SDL_BUTTON_RIGHT),  // ...nor is the right button.
              Pointer(SDL_MOUSEBUTTONDOWN, 100, 60), Pointer(SDL_MOUSEMOTION, 120, 80),
              Pointer(SDL_MOUSEBUTTONUP, 638, 478)});
        ASSERT_EQ(Messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}));
        EXPECT_EQ(GET_X_LPARAM(g_input[0].lParam), row.down.x);
        EXPECT_EQ(GET_Y_LPARAM(g_input[0].lParam), row.down.y);
        EXPECT_EQ(GET_X_LPARAM(g_input[2].lParam), row.released.x);
        EXPECT_EQ(GET_Y_LPARAM(g_input[2].lParam), row.released.y);
        Feed({Pointer(SDL_MOUSEBUTTONUP, -40, 2000)});  // Released already: nothing more.
        EXPECT_EQ(g_input.size(), 3u);
        DestroyWindow(MainWindow());
        m_harness.RunUntilIdle();
    }
}

// Each control a player is told about is pressed and released as the device key the screens act
// on for that purpose, and types nothing.
TEST_F(SdlInput, EachControlAPlayerIsToldAboutIsTheDeviceKeyForItsPurpose)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    for (const CPlayerControl& control : kPlayerControls) {
        SCOPED_TRACE(control.purpose);
        g_input.clear();
        Feed(Stroke(control.code, control.sym, control.modifiers, control.text));
        EXPECT_EQ(KeyAndCharMessages(), (CKeyMessages{{WM_KEYDOWN, control.deviceKey}, {WM_KEYUP, control.deviceKey}}));
    }
}

// Every other key of a US keyboard, in either shift state ('=' and '_' among them), is a key of the
// device's keyboard and never a device key the screens act on, so typing in a text box never works
// one: it is pressed and released once, with the character it types in between (a key that types
// nothing is pressed as it is let go), under a code no device key has.
TEST_F(SdlInput, EveryOtherKeyIsPressedAsAKeyOfTheKeyboardNeverAsADeviceKey)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    for (const CUsKey& key : UsKeyboard()) {
        for (const bool shifted : {false, true}) {
            const Uint16 modifiers = shifted ? kShift : 0;
            const char* text = shifted ? key.shifted : key.text;
            const bool control = std::any_of(std::begin(kPlayerControls), std::end(kPlayerControls), [&](const CPlayerControl& c) {
                return c.code == key.code && (c.text == nullptr || std::string(c.text) == text);
            });
            if (control) continue;
            SCOPED_TRACE(testing::Message() << SDL_GetScancodeName(key.code) << (shifted ? " shifted" : ""));
            g_input.clear();
            Feed(Stroke(key.code, key.sym, modifiers, text));
            const CKeyMessages messages = KeyAndCharMessages();
            ASSERT_EQ(messages.size(), text != nullptr ? 3u : 2u);
            const WPARAM code = messages.front().second;
            EXPECT_FALSE(IsDeviceKey(code)) << code;
            EXPECT_EQ(messages.front(), std::make_pair(WM_KEYDOWN, code));
            EXPECT_EQ(messages.back(), std::make_pair(WM_KEYUP, code));
            if (text != nullptr) {
                EXPECT_EQ(messages[1], std::make_pair(WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(text[0]))));
            }
        }
    }
}

// A key held only while another is pressed was that key's modifier and is no press of its own:
// Shift held for '+' leaves the volume key the only key, AltGr held for '@' the key that typed it;
// Shift pressed and let go alone is a press.
TEST_F(SdlInput, AModifierHeldForAnotherKeyIsNoPressOfItsOwn)
{
    const SDL_Scancode shift = SDL_SCANCODE_LSHIFT;
    const SDL_Scancode altGr = SDL_SCANCODE_RALT;
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    const std::vector<CKeyCase> cases = {
        {"Shift held for '+'",
         {Key(SDL_KEYDOWN, shift, SDLK_LSHIFT), Key(SDL_KEYDOWN, SDL_SCANCODE_EQUALS, SDLK_EQUALS, kShift), Text("+"),
          Key(SDL_KEYUP, SDL_SCANCODE_EQUALS, SDLK_EQUALS, kShift), Key(SDL_KEYUP, shift, SDLK_LSHIFT)},
         {{WM_KEYDOWN, KEY_VOLUME_UP}, {WM_KEYUP, KEY_VOLUME_UP}}},
        {"AltGr held for '@'",
         {Key(SDL_KEYDOWN, altGr, SDLK_RALT), Key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), Text("@"),
          Key(SDL_KEYUP, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), Key(SDL_KEYUP, altGr, SDLK_RALT)},
         {{WM_KEYDOWN, 'Q'}, {WM_CHAR, u'@'}, {WM_KEYUP, 'Q'}}},
        {"Shift alone", {Key(SDL_KEYDOWN, shift, SDLK_LSHIFT), Key(SDL_KEYDOWN, shift, SDLK_LSHIFT, kShift, 1), Key(SDL_KEYUP, shift, SDLK_LSHIFT)},
         {{WM_KEYDOWN, VK_NOCODE}, {WM_KEYUP, VK_NOCODE}}},
    };
    for (const CKeyCase& row : cases) {
        SCOPED_TRACE(row.name);
        g_input.clear();
        Feed(row.events);
        EXPECT_EQ(KeyAndCharMessages(), row.expected);
    }
}

// A sentence typed on a US keyboard arrives as its characters, each key pressed and let go around
// its character, and no device key.
TEST_F(SdlInput, TypingASentenceWorksNoDeviceKey)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    const std::vector<CUsKey> keyboard = UsKeyboard();
    const std::string sentence = "Nice shot! Rack 'em: 9 balls (or 8) at 7pm, ok? \"GG\" ;) john_doe=host";
    for (const char character : sentence) {
        const std::string typed(1, character);
        const auto key = std::find_if(keyboard.begin(), keyboard.end(), [&](const CUsKey& k) {
            return k.code != SDL_SCANCODE_KP_MINUS && ((k.text && typed == k.text) || (k.shifted && typed == k.shifted));
        });
        ASSERT_NE(key, keyboard.end()) << character;
        const bool shifted = !(key->text && typed == key->text);
        Feed(Stroke(key->code, key->sym, shifted ? kShift : 0, typed.c_str()));
    }
    std::vector<UINT> strokes;
    for (std::size_t i = 0; i < sentence.size(); ++i)
        strokes.insert(strokes.end(), {WM_KEYDOWN, WM_CHAR, WM_KEYUP});
    EXPECT_EQ(Messages(), strokes);
    EXPECT_EQ(TypedText(), std::u16string(sentence.begin(), sentence.end()));
    EXPECT_EQ(DeviceKeyAndCharMessages().size(), sentence.size());
}

// Text from SDL's text input arrives as the device keyboard's characters, whatever layout, dead key
// or input method made it; '+' and '-' stay the volume keys, backspace is the character 8, and a
// shortcut (Ctrl or the left Alt held) types nothing, while AltGr types; a character that neither
// system font draws is not typed.
TEST_F(SdlInput, TypedTextArrivesAsCharacters)
{
    const SDL_Scancode q = SDL_SCANCODE_Q;
    const SDL_Scancode e = SDL_SCANCODE_E;
    const std::vector<CKeyCase> cases = {
        {"letters and accented capitals", {Key(SDL_KEYDOWN, e, 'e'), Text("e"), Key(SDL_KEYDOWN, e, 'e', kShift), Text("\xC3\x89")},
         {{WM_CHAR, u'e'}, {WM_CHAR, u'\u00C9'}}},
        {"AltGr+Q on a German keyboard", Stroke(q, 'q', KMOD_RALT, "@"), {{WM_CHAR, u'@'}}},
        {"a dead acute, then e", {Key(SDL_KEYDOWN, SDL_SCANCODE_EQUALS, SDLK_QUOTE), Key(SDL_KEYUP, SDL_SCANCODE_EQUALS, SDLK_QUOTE),
                                  Key(SDL_KEYDOWN, e, 'e'), Text("\xC3\xA9"), Key(SDL_KEYUP, e, 'e')},
         {{WM_CHAR, u'\u00E9'}}},
        {"the euro sign, then a character beyond the basic plane that no font shows",
         Stroke(e, 'e', KMOD_RALT, "\xE2\x82\xAC\xF0\x9F\x98\x80"), {{WM_CHAR, u'\u20AC'}}},
        {"keypad digits with NumLock", Stroke(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, "7"), {{WM_CHAR, u'7'}}},
        {"backspace", Stroke(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, nullptr), {{WM_CHAR, 8}}},
        {"Ctrl+A", Stroke(SDL_SCANCODE_A, 'a', KMOD_LCTRL, "a"), {}},
        {"Alt+A", Stroke(SDL_SCANCODE_A, 'a', KMOD_LALT, "a"), {}},
        {"a word an input method commits", {Text("\xD0\x96\xD0\xB0")}, {{WM_CHAR, u'\u0416'}, {WM_CHAR, u'\u0430'}}},
        {"characters the device's fonts cannot show", {Text("\xE6\x97\xA5\xE6\x9C\xAC")}, {}},
        {"'+' an input method commits", {Text("+")}, {{WM_KEYDOWN, KEY_VOLUME_UP}, {WM_KEYUP, KEY_VOLUME_UP}}},
        {"what is being composed", {[] {
             SDL_Event edit{};
             edit.type = SDL_TEXTEDITING;
             edit.edit.windowID = kWindow;
             std::snprintf(edit.edit.text, sizeof edit.edit.text, "%s", "\xC2\xB4");
             return edit;
         }()},
         {}},
    };
    ExpectKeyMessages(cases);
}

// A key's release ends exactly what its press started, whatever the modifiers by then: the '='
// key pressed with Shift is volume up until it is let go, and pressed without it types '=' and is
// no device key. The desktop's auto-repeat presses the held key again with the modifiers of the
// moment.
TEST_F(SdlInput, AKeysReleaseEndsWhatItsPressStarted)
{
    const SDL_Scancode equals = SDL_SCANCODE_EQUALS;
    const SDL_Scancode minus = SDL_SCANCODE_MINUS;
    // The US keyboard's own key code of each key pressed here.
    auto sym = [](SDL_Scancode code) -> SDL_Keycode {
        return code == SDL_SCANCODE_EQUALS ? SDLK_EQUALS : code == SDL_SCANCODE_MINUS ? SDLK_MINUS : code == SDL_SCANCODE_LEFT ? SDLK_LEFT : SDLK_a;
    };
    auto down = [&](SDL_Scancode code, Uint16 modifiers, Uint8 repeat = 0) { return Key(SDL_KEYDOWN, code, sym(code), modifiers, repeat); };
    auto up = [&](SDL_Scancode code, Uint16 modifiers) { return Key(SDL_KEYUP, code, sym(code), modifiers); };
    const std::vector<CKeyCase> cases = {
        {"Shift let go before the '=' key", {down(equals, kShift), Text("+"), up(equals, 0)},
         {{WM_KEYDOWN, KEY_VOLUME_UP}, {WM_KEYUP, KEY_VOLUME_UP}}},
        {"Shift pressed before the '=' key is let go", {down(equals, 0), Text("="), up(equals, kShift)}, {{WM_CHAR, u'='}}},
        {"Shift pressed before the '-' key is let go", {down(minus, 0), Text("-"), up(minus, kShift)},
         {{WM_KEYDOWN, KEY_VOLUME_DOWN}, {WM_KEYUP, KEY_VOLUME_DOWN}}},
        {"'+' held: repeated, then let go after Shift",
         {down(equals, kShift), Text("+"), down(equals, kShift, 1), Text("+"), up(equals, 0)},
         {{WM_KEYDOWN, KEY_VOLUME_UP}, {WM_KEYDOWN, KEY_VOLUME_UP}, {WM_KEYUP, KEY_VOLUME_UP}}},
        {"'+' held, Shift let go while it repeats",
         {down(equals, kShift), Text("+"), down(equals, 0, 1), Text("="), up(equals, 0)},
         {{WM_KEYDOWN, KEY_VOLUME_UP}, {WM_KEYUP, KEY_VOLUME_UP}, {WM_CHAR, u'='}}},
        {"'=' held, Shift pressed while it repeats",
         {down(equals, 0), Text("="), down(equals, kShift, 1), Text("+"), up(equals, 0)},
         {{WM_CHAR, u'='}, {WM_KEYDOWN, KEY_VOLUME_UP}, {WM_KEYUP, KEY_VOLUME_UP}}},
        {"an arrow held", {down(SDL_SCANCODE_LEFT, 0), down(SDL_SCANCODE_LEFT, 0, 1), up(SDL_SCANCODE_LEFT, 0)},
         {{WM_KEYDOWN, KEY_LEFT}, {WM_KEYDOWN, KEY_LEFT}, {WM_KEYUP, KEY_LEFT}}},
        {"'-' held while another key is typed",
         {down(minus, 0), Text("-"), down(SDL_SCANCODE_A, 0), Text("a"), up(SDL_SCANCODE_A, 0), up(minus, 0)},
         {{WM_KEYDOWN, KEY_VOLUME_DOWN}, {WM_CHAR, u'a'}, {WM_KEYUP, KEY_VOLUME_DOWN}}},
    };
    ExpectKeyMessages(cases);
}

// The program is deactivated when the user minimises or hides its window and activated when it
// comes back; what the program asks of the window itself, and keyboard focus, change nothing.
TEST_F(SdlInput, MinimisingAndHidingDeactivateKeyboardFocusDoesNot)
{
    struct Step {
        const char* name;
        std::vector<Uint8> events;
        std::vector<UINT> expected;
    };
    // As SDL reports them on X11: a window manager iconifying the window unmaps it.
    const std::vector<Step> steps = {
        {"focus lost", {SDL_WINDOWEVENT_FOCUS_LOST}, {}},
        {"focus gained", {SDL_WINDOWEVENT_FOCUS_GAINED}, {}},
        {"iconified", {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED}, {WM_KILLFOCUS}},
        {"restored", {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED}, {WM_SETFOCUS}},
        {"minimised while still shown", {SDL_WINDOWEVENT_MINIMIZED}, {WM_KILLFOCUS}},
        {"shown while minimised", {SDL_WINDOWEVENT_SHOWN}, {}},
        {"restored again", {SDL_WINDOWEVENT_RESTORED}, {WM_SETFOCUS}},
        {"hidden by the user", {SDL_WINDOWEVENT_HIDDEN}, {WM_KILLFOCUS}},
        {"shown", {SDL_WINDOWEVENT_SHOWN}, {WM_SETFOCUS}},
        {"shown again", {SDL_WINDOWEVENT_SHOWN}, {}},
        {"pointer entering and leaving", {SDL_WINDOWEVENT_ENTER, SDL_WINDOWEVENT_LEAVE}, {}},
    };
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        g_input.clear();
        std::vector<SDL_Event> events;
        for (const Uint8 change : step.events)
            events.push_back(WindowEvent(change));
        Feed(events);
        EXPECT_EQ(FocusMessages(), step.expected);
    }

    // The program hiding and minimising its window itself has deactivated it already.
    g_input.clear();
    SetHostFocus(false);
    m_translator->NoteProgramShown(false, false);
    Feed({WindowEvent(SDL_WINDOWEVENT_HIDDEN), WindowEvent(SDL_WINDOWEVENT_MINIMIZED)});
    m_translator->NoteProgramShown(true, false);
    Feed({WindowEvent(SDL_WINDOWEVENT_SHOWN), WindowEvent(SDL_WINDOWEVENT_RESTORED)});
    SetHostFocus(false);
    m_translator->NoteProgramShown(true, true);
    Feed({WindowEvent(SDL_WINDOWEVENT_HIDDEN), WindowEvent(SDL_WINDOWEVENT_MINIMIZED)});
    EXPECT_EQ(FocusMessages(), (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS, WM_KILLFOCUS}));
}

// A program that deactivated itself (the end key minimises it) comes back with a tap on its window
// where nothing minimised it (no window manager), and the tap arrives after it is back; a tap on a
// window the desktop still shows minimised does not.
TEST_F(SdlInput, ATapOnAWindowLeftOnScreenActivatesTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    ShowWindow(MainWindow(), SW_MINIMIZE);
    m_translator->NoteProgramShown(true, true);
    m_harness.RunUntilIdle();
    ASSERT_EQ(GetFocus(), nullptr);
    g_input.clear();
    Feed({Pointer(SDL_MOUSEBUTTONDOWN, 100, 60), Pointer(SDL_MOUSEBUTTONUP, 100, 60)});
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SETFOCUS, WM_LBUTTONDOWN, WM_LBUTTONUP}));

    ShowWindow(MainWindow(), SW_MINIMIZE);
    m_translator->NoteProgramShown(true, true);
    Feed({WindowEvent(SDL_WINDOWEVENT_MINIMIZED)});
    g_input.clear();
    Feed({Pointer(SDL_MOUSEBUTTONDOWN, 100, 60)});
    EXPECT_EQ(FocusMessages(), std::vector<UINT>{});
}

// The window's close button closes the main window each time it is pressed; a desktop that went
// away (SDL's quit, or the X server's connection lost) closes it once. Events of other windows
// (a message box's) are not the game window's.
TEST_F(SdlInput, CloseRequestsAndALostDesktopCloseTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    Feed({WindowEvent(SDL_WINDOWEVENT_CLOSE, kWindow + 1), Pointer(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT)});
    g_input.erase(std::remove_if(g_input.begin(), g_input.end(), [](const MSG& m) { return m.message == WM_LBUTTONDOWN; }),
                  g_input.end());
    EXPECT_EQ(Messages(), std::vector<UINT>{});
    SDL_Event other = Key(SDL_KEYDOWN, SDL_SCANCODE_F1, SDLK_F1);
    other.key.windowID = kWindow + 1;
    Feed({other});
    EXPECT_EQ(Messages(), std::vector<UINT>{});
    Feed({WindowEvent(SDL_WINDOWEVENT_CLOSE), WindowEvent(SDL_WINDOWEVENT_CLOSE)});
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CLOSE, WM_CLOSE}));
    g_input.clear();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Feed({quit, quit});
    m_translator->DisplayGone();
    m_harness.RunUntilIdle();
    EXPECT_EQ(Messages(), std::vector<UINT>{WM_CLOSE});
}

// The desktop's copy of the window is shown again from the window surface when it was lost.
TEST_F(SdlInput, ExposedWindowsAreRepainted)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    Feed({WindowEvent(SDL_WINDOWEVENT_EXPOSED), WindowEvent(SDL_WINDOWEVENT_EXPOSED, kWindow + 1)});
    EXPECT_EQ(m_host.repaints, 1);
}

}  // namespace
