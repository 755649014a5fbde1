#include "game/app/device_keys.h"
#include "platform/device.h"
#include "platform/frame_view.h"
#include "platform/headless/harness.h"
#include "platform/input.h"
#include "platform/window.h"
#include "platform/x11/x11_event_translator.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kWindow = 0x400001;
constexpr CX11WindowAtoms kAtoms{/*wmProtocols=*/301, /*wmDeleteWindow=*/302, /*wmState=*/303};
constexpr std::uint32_t kShift = XCB_MOD_MASK_SHIFT;

// A keyboard of a few keys, from keycode 8 on, two keysyms each as a US layout has them.
const std::vector<std::uint32_t> kKeysyms = {
    0xFF1B, 0,       // 8: Escape
    'a',    'A',     // 9
    0xE9,   0xC9,    // 10: e acute
    '=',    '+',     // 11
    '-',    '_',     // 12
    0xFF08, 0,       // 13: BackSpace
    0xFFBE, 0,       // 14: F1
    'q',    0,       // 15: a letter with one keysym
    0x20AC, 0,       // 16: the euro sign
    0xFF0D, 0,       // 17: Return
};
enum EKeycode { kEscape = 8, kA, kEAcute, kEquals, kMinus, kBackSpace, kF1, kQ, kEuro, kReturn };

// A US keyboard without the keypad's number keys, as the server reports it: each key's own keysym
// and its shifted one, on consecutive keycodes from kUsFirstKeycode on.
constexpr int kUsFirstKeycode = 8;
const std::uint32_t kUsKeyboard[][2] = {
    {XK_Escape, 0},
    {XK_F1, 0}, {XK_F2, 0}, {XK_F3, 0}, {XK_F4, 0}, {XK_F5, 0}, {XK_F6, 0},
    {XK_F7, 0}, {XK_F8, 0}, {XK_F9, 0}, {XK_F10, 0}, {XK_F11, 0}, {XK_F12, 0},
    {XK_Print, 0}, {XK_Scroll_Lock, 0}, {XK_Pause, 0},
    {XK_grave, XK_asciitilde}, {XK_1, XK_exclam}, {XK_2, XK_at}, {XK_3, XK_numbersign}, {XK_4, XK_dollar},
    {XK_5, XK_percent}, {XK_6, XK_asciicircum}, {XK_7, XK_ampersand}, {XK_8, XK_asterisk},
    {XK_9, XK_parenleft}, {XK_0, XK_parenright}, {XK_minus, XK_underscore}, {XK_equal, XK_plus},
    {XK_BackSpace, 0},
    {XK_Tab, XK_ISO_Left_Tab}, {XK_q, XK_Q}, {XK_w, XK_W}, {XK_e, XK_E}, {XK_r, XK_R}, {XK_t, XK_T},
    {XK_y, XK_Y}, {XK_u, XK_U}, {XK_i, XK_I}, {XK_o, XK_O}, {XK_p, XK_P}, {XK_bracketleft, XK_braceleft},
    {XK_bracketright, XK_braceright}, {XK_backslash, XK_bar},
    {XK_Caps_Lock, 0}, {XK_a, XK_A}, {XK_s, XK_S}, {XK_d, XK_D}, {XK_f, XK_F}, {XK_g, XK_G}, {XK_h, XK_H},
    {XK_j, XK_J}, {XK_k, XK_K}, {XK_l, XK_L}, {XK_semicolon, XK_colon}, {XK_apostrophe, XK_quotedbl},
    {XK_Return, 0},
    {XK_Shift_L, 0}, {XK_z, XK_Z}, {XK_x, XK_X}, {XK_c, XK_C}, {XK_v, XK_V}, {XK_b, XK_B}, {XK_n, XK_N},
    {XK_m, XK_M}, {XK_comma, XK_less}, {XK_period, XK_greater}, {XK_slash, XK_question}, {XK_Shift_R, 0},
    {XK_Control_L, 0}, {XK_Super_L, 0}, {XK_Alt_L, XK_Meta_L}, {XK_space, 0}, {XK_Alt_R, XK_Meta_R},
    {XK_Super_R, 0}, {XK_Menu, 0}, {XK_Control_R, 0},
    {XK_Insert, 0}, {XK_Home, 0}, {XK_Prior, 0}, {XK_Delete, 0}, {XK_End, 0}, {XK_Next, 0},
    {XK_Left, 0}, {XK_Up, 0}, {XK_Right, 0}, {XK_Down, 0},
    {XK_Num_Lock, 0}, {XK_KP_Divide, 0}, {XK_KP_Multiply, 0}, {XK_KP_Subtract, 0}, {XK_KP_Add, 0},
    {XK_KP_Enter, 0},
};

CX11Keyboard UsKeyboard()
{
    std::vector<std::uint32_t> keysyms;
    for (const auto& key : kUsKeyboard)
        keysyms.insert(keysyms.end(), {key[0], key[1]});
    return CX11Keyboard(kUsFirstKeycode, 2, std::move(keysyms));
}

// The controls a player is told about ("How to play"), each by the desktop key pressed, with the
// modifiers that make it type what the control is, and the device key the screens act on for that
// purpose.
struct CPlayerControl {
    const char* purpose;
    std::uint32_t key;  // The key's own keysym.
    unsigned modifiers;
    WPARAM deviceKey;
};
const CPlayerControl kPlayerControls[] = {
    {"cursor pad left", XK_Left, 0, KEY_LEFT},
    {"cursor pad right", XK_Right, 0, KEY_RIGHT},
    {"cursor pad up", XK_Up, 0, KEY_UP},
    {"cursor pad down", XK_Down, 0, KEY_DOWN},
    {"action", XK_Return, 0, KEY_ENTER},
    {"action on the keypad", XK_KP_Enter, 0, KEY_ENTER},
    {"left soft key", XK_F1, 0, KEY_SOFT1},
    {"right soft key", XK_F2, 0, KEY_SOFT2},
    {"home", XK_Home, 0, KEY_HOME},
    {"back", XK_Escape, 0, KEY_BACK},
    {"volume up: '+'", XK_equal, XCB_MOD_MASK_SHIFT, KEY_VOLUME_UP},
    {"volume up on the keypad", XK_KP_Add, 0, KEY_VOLUME_UP},
    {"volume down: '-'", XK_minus, 0, KEY_VOLUME_DOWN},
    {"volume down on the keypad", XK_KP_Subtract, 0, KEY_VOLUME_DOWN},
    {"talk", XK_F3, 0, KEY_TALK},
    {"end", XK_F4, 0, KEY_END},
};

// Whether a US key pressed with these modifiers is a control; a key of one keysym is the same
// control shifted, while the '=' key is '+' only shifted and the '-' key is '-' only unshifted.
bool IsPlayerControl(const std::uint32_t (&key)[2], unsigned modifiers)
{
    return std::any_of(std::begin(kPlayerControls), std::end(kPlayerControls), [&](const CPlayerControl& control) {
        return control.key == key[0] && (control.modifiers == modifiers || key[1] == 0);
    });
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

class CFakeHost : public IX11EventHost {
public:
    std::uint32_t ReadWmState() override { return wmState; }
    void Repaint(const RECT& area) override { repainted.push_back(area); }
    void ReloadKeyboard() override { ++reloads; }

    std::uint32_t wmState = 0;
    std::vector<RECT> repainted;
    int reloads = 0;
};

// An event as the server sends it: 32 bytes, in the room xcb reads them into.
template <class TEvent>
xcb_generic_event_t AsEvent(const TEvent& specific)
{
    static_assert(sizeof(TEvent) <= sizeof(xcb_generic_event_t));
    xcb_generic_event_t event{};
    std::memcpy(&event, &specific, sizeof specific);
    return event;
}

xcb_generic_event_t Event(std::uint8_t type)
{
    xcb_generic_event_t event{};
    event.response_type = type;
    return event;
}

xcb_generic_event_t Pointer(std::uint8_t type, int x, int y, int button = 1)
{
    xcb_button_press_event_t event{};
    event.response_type = type;
    event.detail = static_cast<std::uint8_t>(type == XCB_MOTION_NOTIFY ? 0 : button);
    event.event = kWindow;
    event.event_x = static_cast<std::int16_t>(x);
    event.event_y = static_cast<std::int16_t>(y);
    return AsEvent(event);
}

xcb_generic_event_t Key(std::uint8_t type, int keycode, unsigned state = 0, std::uint32_t time = 1000)
{
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.detail = static_cast<std::uint8_t>(keycode);
    event.state = static_cast<std::uint16_t>(state);
    event.time = time;
    event.event = kWindow;
    return AsEvent(event);
}

xcb_generic_event_t WmStateChanged()
{
    xcb_property_notify_event_t event{};
    event.response_type = XCB_PROPERTY_NOTIFY;
    event.window = kWindow;
    event.atom = kAtoms.wmState;
    event.state = XCB_PROPERTY_NEW_VALUE;
    return AsEvent(event);
}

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

std::vector<std::pair<UINT, WPARAM>> KeyAndCharMessages()
{
    std::vector<std::pair<UINT, WPARAM>> messages;
    for (const MSG& message : g_input)
        if (message.message == WM_KEYDOWN || message.message == WM_KEYUP || message.message == WM_CHAR)
            messages.emplace_back(message.message, message.wParam);
    return messages;
}

// Each test translates events for one device profile's window into the messages a recording
// main window receives, on the headless device.
class X11Input : public ::testing::Test {
protected:
    // Opens the recording window as the program shows its main window, and the translator of the
    // desktop window that shows it (mapped, as the server reports after the program shows it).
    void Open(const char* profile)
    {
        SetDeviceProfileForTesting(FindDeviceProfile(profile));
        const CDeviceProfile& device = DeviceProfile();
        int viewWidth = 0;
        int viewHeight = 0;
        FrameViewSize(device.frameWidth, device.frameHeight, device.viewAngle, &viewWidth, &viewHeight);
        m_translator = std::make_unique<CX11EventTranslator>(m_host, kWindow, kAtoms, viewWidth, viewHeight, device.viewScale);
        m_translator->SetKeyboard(CX11Keyboard(8, 2, kKeysyms));
        WNDCLASSW windowClass;
        windowClass.lpfnWndProc = RecordInput;
        windowClass.lpszClassName = u"X11Main";
        RegisterClassW(&windowClass);
        CreateWindowExW(0, u"X11Main", u"Kuvo", WS_VISIBLE, 0, 0, 320, 320, nullptr, nullptr, nullptr, nullptr);
        m_translator->NoteProgramShown(true, false);
        Feed({Event(XCB_MAP_NOTIFY)});
        g_input.clear();
    }

    void TearDown() override { SetDeviceProfileForTesting(nullptr); }

    void Feed(const std::vector<xcb_generic_event_t>& events)
    {
        for (const xcb_generic_event_t& event : events)
            m_translator->Handle(event);
        m_harness.RunUntilIdle();
    }

    CHeadlessHarness m_harness;
    CFakeHost m_host;
    std::unique_ptr<CX11EventTranslator> m_translator;
};

// The left button is the stylus, reported on the screen the system reports: window pixels are
// view pixels scaled up, and the portrait device's view is turned back to its upright screen.
TEST_F(X11Input, TheLeftButtonIsTheStylusOnEveryProfile)
{
    struct Case {
        const char* profile;
        POINT down;      // Window (100, 60).
        POINT released;  // Window (638, 478), or outside the window under the pointer grab.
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
        Feed({Pointer(XCB_MOTION_NOTIFY, 100, 100),  // A hovering mouse is no pen...
              Pointer(XCB_BUTTON_PRESS, 100, 60, 3),  // ...nor is the right button.
              Pointer(XCB_BUTTON_PRESS, 100, 60), Pointer(XCB_MOTION_NOTIFY, 120, 80),
              Pointer(XCB_BUTTON_RELEASE, 638, 478)});
        ASSERT_EQ(Messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}));
        EXPECT_EQ(GET_X_LPARAM(g_input[0].lParam), row.down.x);
        EXPECT_EQ(GET_Y_LPARAM(g_input[0].lParam), row.down.y);
        EXPECT_EQ(GET_X_LPARAM(g_input[2].lParam), row.released.x);
        EXPECT_EQ(GET_Y_LPARAM(g_input[2].lParam), row.released.y);
        Feed({Pointer(XCB_BUTTON_RELEASE, -40, 2000)});  // Released already: nothing more.
        EXPECT_EQ(g_input.size(), 3u);
        DestroyWindow(MainWindow());
        m_harness.RunUntilIdle();
    }
}

// Desktop keys are the device's keys, by the keysym they type: a key of one keysym is the same
// key shifted.
TEST_F(X11Input, KeysAreDeviceKeys)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    Feed({Key(XCB_KEY_PRESS, kF1), Key(XCB_KEY_RELEASE, kF1), Key(XCB_KEY_PRESS, kEscape, kShift),
          Key(XCB_KEY_PRESS, kReturn), Key(XCB_KEY_RELEASE, kA), Key(XCB_KEY_PRESS, 200)});
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const MSG& message : g_input)
        if (message.message == WM_KEYDOWN || message.message == WM_KEYUP) keys.emplace_back(message.message, message.wParam);
    EXPECT_EQ(keys, (std::vector<std::pair<UINT, WPARAM>>{
                        {WM_KEYDOWN, VK_F1}, {WM_KEYUP, VK_F1}, {WM_KEYDOWN, VK_ESCAPE}, {WM_KEYDOWN, VK_RETURN}}));
}

// On a US keyboard each control a player is told about is pressed and released as the device key
// the screens act on for that purpose, and types nothing.
TEST_F(X11Input, EachControlAPlayerIsToldAboutIsTheDeviceKeyForItsPurpose)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    m_translator->SetKeyboard(UsKeyboard());
    for (const CPlayerControl& control : kPlayerControls) {
        SCOPED_TRACE(control.purpose);
        const int keycode = m_translator->Keyboard().KeycodeOf(control.key);
        ASSERT_NE(keycode, 0);
        g_input.clear();
        Feed({Key(XCB_KEY_PRESS, keycode, control.modifiers), Key(XCB_KEY_RELEASE, keycode, control.modifiers)});
        EXPECT_EQ(KeyAndCharMessages(), (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, control.deviceKey},
                                                                             {WM_KEYUP, control.deviceKey}}));
    }
}

// The screens act on no other key: every other key of a US keyboard in either shift state ('=' and
// '_' among them) is no device key, so typing in a text box never works one.
TEST_F(X11Input, NoOtherKeyIsADeviceKey)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    m_translator->SetKeyboard(UsKeyboard());
    for (const auto& key : kUsKeyboard) {
        const int keycode = m_translator->Keyboard().KeycodeOf(key[0]);
        for (const unsigned modifiers : {0u, kShift}) {
            if (IsPlayerControl(key, modifiers)) continue;
            SCOPED_TRACE(testing::Message() << "keysym 0x" << std::hex << key[0] << " modifiers " << modifiers);
            g_input.clear();
            Feed({Key(XCB_KEY_PRESS, keycode, modifiers), Key(XCB_KEY_RELEASE, keycode, modifiers)});
            const std::vector<UINT> messages = Messages();
            EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                    [](UINT message) { return message == WM_KEYDOWN || message == WM_KEYUP; }),
                      0);
        }
    }
}

// A sentence typed on a US keyboard arrives as its characters and nothing else.
TEST_F(X11Input, TypingASentenceWorksNoDeviceKey)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    m_translator->SetKeyboard(UsKeyboard());
    const std::u16string sentence = u"Nice shot! Rack 'em: 9 balls (or 8) at 7pm, ok? \"GG\" ;) john_doe=host";
    for (const char16_t character : sentence) {
        int keycode = m_translator->Keyboard().KeycodeOf(character);
        unsigned modifiers = 0;
        for (std::size_t key = 0; keycode == 0 && key < std::size(kUsKeyboard); ++key) {
            if (kUsKeyboard[key][1] == character) {
                keycode = kUsFirstKeycode + static_cast<int>(key);
                modifiers = kShift;
            }
        }
        ASSERT_NE(keycode, 0) << static_cast<char>(character);
        Feed({Key(XCB_KEY_PRESS, keycode, modifiers), Key(XCB_KEY_RELEASE, keycode, modifiers)});
    }
    std::u16string typed;
    for (const MSG& message : g_input) {
        ASSERT_EQ(message.message, static_cast<UINT>(WM_CHAR));
        typed.push_back(static_cast<char16_t>(message.wParam));
    }
    EXPECT_EQ(typed, sentence);
}

// Letters typed on the desktop keyboard arrive as the device keyboard's characters, shifted as
// typed; '+' and '-' stay the volume keys, backspace is the character 8, and a shortcut types
// nothing.
TEST_F(X11Input, TypedKeysArriveAsCharacters)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    Feed({Key(XCB_KEY_PRESS, kA), Key(XCB_KEY_PRESS, kA, kShift), Key(XCB_KEY_PRESS, kEAcute, kShift),
          Key(XCB_KEY_PRESS, kQ, XCB_MOD_MASK_LOCK), Key(XCB_KEY_PRESS, kEuro), Key(XCB_KEY_PRESS, kEquals, kShift),
          Key(XCB_KEY_PRESS, kMinus), Key(XCB_KEY_PRESS, kBackSpace), Key(XCB_KEY_PRESS, kA, XCB_MOD_MASK_CONTROL),
          Key(XCB_KEY_RELEASE, kA)});
    std::vector<WPARAM> characters;
    for (const MSG& message : g_input)
        if (message.message == WM_CHAR) characters.push_back(message.wParam);
    EXPECT_EQ(characters, (std::vector<WPARAM>{u'a', u'A', u'\u00C9', u'Q', u'\u20AC', 8}));
    // '=' with Shift is '+': the volume key and no character.
    const std::vector<UINT> messages = Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), static_cast<UINT>(WM_KEYDOWN)), 2);
}

// A key's release ends exactly what its press started, whatever the modifiers by then: the '='
// key pressed with Shift is volume up until it is let go, and pressed without it types '=' and is
// no device key. The server's auto-repeat presses the held key again with the modifiers of the
// moment.
TEST_F(X11Input, AKeysReleaseEndsWhatItsPressStarted)
{
    struct Case {
        const char* name;
        std::vector<xcb_generic_event_t> events;
        std::vector<std::pair<UINT, WPARAM>> expected;
    };
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    m_translator->SetKeyboard(UsKeyboard());
    const int equals = m_translator->Keyboard().KeycodeOf(XK_equal);
    const int minus = m_translator->Keyboard().KeycodeOf(XK_minus);
    const std::vector<Case> cases = {
        {"Shift let go before the '=' key",
         {Key(XCB_KEY_PRESS, equals, kShift), Key(XCB_KEY_RELEASE, equals, 0)},
         {{WM_KEYDOWN, KEY_VOLUME_UP}, {WM_KEYUP, KEY_VOLUME_UP}}},
        {"Shift pressed before the '=' key is let go",
         {Key(XCB_KEY_PRESS, equals, 0), Key(XCB_KEY_RELEASE, equals, kShift)},
         {{WM_CHAR, u'='}}},
        {"Shift pressed before the '-' key is let go",
         {Key(XCB_KEY_PRESS, minus, 0), Key(XCB_KEY_RELEASE, minus, kShift)},
         {{WM_KEYDOWN, KEY_VOLUME_DOWN}, {WM_KEYUP, KEY_VOLUME_DOWN}}},
        {"'+' held: repeated, then let go after Shift",
         {Key(XCB_KEY_PRESS, equals, kShift), Key(XCB_KEY_PRESS, equals, kShift), Key(XCB_KEY_RELEASE, equals, 0)},
         {{WM_KEYDOWN, KEY_VOLUME_UP}, {WM_KEYDOWN, KEY_VOLUME_UP}, {WM_KEYUP, KEY_VOLUME_UP}}},
        {"'+' held, Shift let go while it repeats",
         {Key(XCB_KEY_PRESS, equals, kShift), Key(XCB_KEY_PRESS, equals, 0), Key(XCB_KEY_RELEASE, equals, 0)},
         {{WM_KEYDOWN, KEY_VOLUME_UP}, {WM_KEYUP, KEY_VOLUME_UP}, {WM_CHAR, u'='}}},
        {"'=' held, Shift pressed while it repeats",
         {Key(XCB_KEY_PRESS, equals, 0), Key(XCB_KEY_PRESS, equals, kShift), Key(XCB_KEY_RELEASE, equals, 0)},
         {{WM_CHAR, u'='}, {WM_KEYDOWN, KEY_VOLUME_UP}, {WM_KEYUP, KEY_VOLUME_UP}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        g_input.clear();
        Feed(row.events);
        EXPECT_EQ(KeyAndCharMessages(), row.expected);
    }
}

// A held key's auto-repeat comes as a release and a press at the same time; a real release does not.
TEST_F(X11Input, AutoRepeatIsTheKeyStillHeld)
{
    EXPECT_TRUE(CX11EventTranslator::IsAutoRepeatRelease(Key(XCB_KEY_RELEASE, kF1, 0, 500), Key(XCB_KEY_PRESS, kF1, 0, 500)));
    EXPECT_FALSE(CX11EventTranslator::IsAutoRepeatRelease(Key(XCB_KEY_RELEASE, kF1, 0, 500), Key(XCB_KEY_PRESS, kF1, 0, 530)));
    EXPECT_FALSE(CX11EventTranslator::IsAutoRepeatRelease(Key(XCB_KEY_RELEASE, kF1, 0, 500), Key(XCB_KEY_PRESS, kA, 0, 500)));
    EXPECT_FALSE(CX11EventTranslator::IsAutoRepeatRelease(Key(XCB_KEY_PRESS, kF1, 0, 500), Key(XCB_KEY_PRESS, kF1, 0, 500)));
}

// The program is deactivated when the user minimises or hides its window and activated when it
// comes back; what the program asks of the window itself, and keyboard focus, change nothing.
TEST_F(X11Input, MinimisingAndHidingDeactivateKeyboardFocusDoesNot)
{
    struct Step {
        const char* name;
        std::vector<xcb_generic_event_t> events;
        std::uint32_t wmState;
        std::vector<UINT> expected;
    };
    const std::vector<Step> steps = {
        {"focus lost", {Event(XCB_FOCUS_OUT)}, 1, {}},
        {"focus gained", {Event(XCB_FOCUS_IN)}, 1, {}},
        {"iconified: unmapped, then iconic", {Event(XCB_UNMAP_NOTIFY), WmStateChanged()}, 3, {WM_KILLFOCUS}},
        {"restored: mapped, then normal", {Event(XCB_MAP_NOTIFY), WmStateChanged()}, 1, {WM_SETFOCUS}},
        {"iconic while still mapped", {WmStateChanged()}, 3, {WM_KILLFOCUS}},
        {"normal again", {WmStateChanged()}, 1, {WM_SETFOCUS}},
        {"hidden by the user", {Event(XCB_UNMAP_NOTIFY)}, 1, {WM_KILLFOCUS}},
        {"shown", {Event(XCB_MAP_NOTIFY)}, 1, {WM_SETFOCUS}},
        {"shown again", {Event(XCB_MAP_NOTIFY)}, 1, {}},
    };
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        g_input.clear();
        m_host.wmState = step.wmState;
        Feed(step.events);
        EXPECT_EQ(FocusMessages(), step.expected);
    }

    // The program hiding and minimising its window itself has deactivated it already.
    g_input.clear();
    SetHostFocus(false);
    m_translator->NoteProgramShown(false, false);
    Feed({Event(XCB_UNMAP_NOTIFY)});
    m_translator->NoteProgramShown(true, false);
    Feed({Event(XCB_MAP_NOTIFY)});
    SetHostFocus(false);
    m_translator->NoteProgramShown(true, true);
    m_host.wmState = 3;
    Feed({Event(XCB_UNMAP_NOTIFY), WmStateChanged()});
    EXPECT_EQ(FocusMessages(), (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS, WM_KILLFOCUS}));
}

// A program that deactivated itself (the end key minimises it) comes back with a tap on its window
// where nothing minimised it (no window manager), and the tap arrives after it is back.
TEST_F(X11Input, ATapOnAWindowLeftOnScreenActivatesTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    ShowWindow(MainWindow(), SW_MINIMIZE);
    m_translator->NoteProgramShown(true, true);
    m_harness.RunUntilIdle();
    ASSERT_EQ(GetFocus(), nullptr);
    g_input.clear();
    Feed({Pointer(XCB_BUTTON_PRESS, 100, 60)});
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SETFOCUS, WM_LBUTTONDOWN}));
}

// The window manager's close button closes the main window as the program's own close does; other
// messages of the protocol do nothing.
TEST_F(X11Input, TheWindowManagersCloseRequestClosesTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.window = kWindow;
    message.format = 32;
    message.type = kAtoms.wmProtocols;
    message.data.data32[0] = 999;  // Some other protocol.
    Feed({AsEvent(message)});
    EXPECT_EQ(Messages(), std::vector<UINT>{});
    message.data.data32[0] = kAtoms.wmDeleteWindow;
    Feed({AsEvent(message)});
    EXPECT_EQ(Messages(), std::vector<UINT>{WM_CLOSE});
}

// The server's picture of an exposed area is lost and is shown again from the image; a changed
// keyboard mapping is read again.
TEST_F(X11Input, ExposedAreasAreRepaintedAndNewKeyboardMappingsRead)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = kWindow;
    expose.x = 10;
    expose.y = 20;
    expose.width = 30;
    expose.height = 40;
    xcb_mapping_notify_event_t mapping{};
    mapping.response_type = XCB_MAPPING_NOTIFY;
    mapping.request = XCB_MAPPING_KEYBOARD;
    Feed({AsEvent(expose), AsEvent(mapping)});
    ASSERT_EQ(m_host.repainted.size(), 1u);
    EXPECT_EQ(m_host.repainted[0].left, 10);
    EXPECT_EQ(m_host.repainted[0].top, 20);
    EXPECT_EQ(m_host.repainted[0].right, 39);
    EXPECT_EQ(m_host.repainted[0].bottom, 59);
    EXPECT_EQ(m_host.reloads, 1);
}

}  // namespace
