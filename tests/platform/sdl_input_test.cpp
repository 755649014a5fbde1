#include "platform/device.h"
#include "platform/headless/harness.h"
#include "platform/input.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<MSG> g_input;

LRESULT RecordInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
        message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        MSG record;
        record.message = message;
        record.wParam = wParam;
        record.lParam = lParam;
        g_input.push_back(record);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The newest SDL window: the backend's.
Uint32 BackendWindowId()
{
    Uint32 newest = 0;
    for (Uint32 id = 1; id < 64; ++id) {
        if (SDL_GetWindowFromID(id)) {
            newest = id;
        }
    }
    return newest;
}

void PushMouse(Uint32 type, int x, int y, Uint32 window)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = window;
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.windowID = window;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
    }
    SDL_PushEvent(&event);
}

// Each test runs the SDL backend on SDL's dummy driver for one device profile, with a window that
// records the input it is sent.
class SdlInput : public ::testing::Test {
protected:
    // Installs the backend, opens the recording window and forgets what opening it sent.
    void Open(const char* profile)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SetDeviceProfileForTesting(FindDeviceProfile(profile));
        std::unique_ptr<IBackend> sdl = CreateSdlBackend();
        ASSERT_NE(sdl, nullptr);
        InstallBackend(std::move(sdl));
        WNDCLASSW windowClass;
        windowClass.lpfnWndProc = RecordInput;
        windowClass.lpszClassName = u"SdlMain";
        RegisterClassW(&windowClass);
        CreateWindowExW(0, u"SdlMain", u"Kuvo", WS_VISIBLE, 0, 0, 320, 320, nullptr, nullptr, nullptr, nullptr);
        m_harness.RunUntilIdle();
        g_input.clear();
    }

    void TearDown() override
    {
        SetDeviceProfileForTesting(nullptr);
        unsetenv("SDL_VIDEODRIVER");
    }

    CHeadlessHarness m_harness;
};

void PushWindowEvent(Uint8 change, Uint32 window)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window;
    event.window.event = change;
    SDL_PushEvent(&event);
}

// On SDL's dummy driver: the default device's window is 640 x 480 showing the 320 x 240 screen.
TEST_F(SdlInput, MouseIsTheStylusAndKeysAreDeviceKeys)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    const Uint32 window = BackendWindowId();

    PushMouse(SDL_MOUSEMOTION, 100, 100, window);  // A hovering mouse is no pen.
    PushMouse(SDL_MOUSEBUTTONDOWN, 100, 60, window);
    PushMouse(SDL_MOUSEMOTION, 120, 80, window);
    PushMouse(SDL_MOUSEBUTTONUP, 638, 478, window);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F1;
    SDL_PushEvent(&key);
    key.type = SDL_KEYUP;
    SDL_PushEvent(&key);
    key.key.keysym.sym = SDLK_a;  // Not a device key.
    SDL_PushEvent(&key);
    m_harness.RunUntilIdle();

    ASSERT_EQ(g_input.size(), 5u);
    EXPECT_EQ(g_input[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(GET_X_LPARAM(g_input[0].lParam), 50);  // Window pixels halved to screen pixels.
    EXPECT_EQ(GET_Y_LPARAM(g_input[0].lParam), 30);
    EXPECT_EQ(g_input[1].message, WM_MOUSEMOVE);
    EXPECT_EQ(g_input[2].message, WM_LBUTTONUP);
    EXPECT_EQ(GET_X_LPARAM(g_input[2].lParam), 319);  // Clamped to the screen.
    EXPECT_EQ(GET_Y_LPARAM(g_input[2].lParam), 239);
    EXPECT_EQ(g_input[3].message, WM_KEYDOWN);
    EXPECT_EQ(g_input[3].wParam, VK_F1);
    EXPECT_EQ(g_input[4].message, WM_KEYUP);
}

// The program is deactivated when the user minimises or hides its window and activated when it
// comes back; keyboard focus moving to another window changes nothing.
TEST_F(SdlInput, MinimisingAndHidingDeactivateKeyboardFocusDoesNot)
{
    struct Step {
        const char* name;
        Uint8 event;
        UINT expected;  // 0: no focus message.
    };
    const Step steps[] = {
        {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, 0},      {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, 0},
        {"minimised", SDL_WINDOWEVENT_MINIMIZED, WM_KILLFOCUS}, {"restored", SDL_WINDOWEVENT_RESTORED, WM_SETFOCUS},
        {"hidden", SDL_WINDOWEVENT_HIDDEN, WM_KILLFOCUS},       {"shown", SDL_WINDOWEVENT_SHOWN, WM_SETFOCUS},
        {"shown again", SDL_WINDOWEVENT_SHOWN, 0},
    };
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        g_input.clear();
        PushWindowEvent(step.event, BackendWindowId());
        m_harness.RunUntilIdle();
        std::vector<UINT> focusMessages;
        for (const MSG& message : g_input)
            if (message.message == WM_SETFOCUS || message.message == WM_KILLFOCUS) focusMessages.push_back(message.message);
        EXPECT_EQ(focusMessages, step.expected == 0 ? std::vector<UINT>{} : std::vector<UINT>{step.expected});
    }
}

// A program that deactivated itself (the end key minimises it) comes back with a tap on its window
// where nothing minimised it (no window manager), and the tap arrives after it is back.
TEST_F(SdlInput, ATapOnAWindowLeftOnScreenActivatesTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    ShowWindow(MainWindow(), SW_MINIMIZE);
    m_harness.RunUntilIdle();
    ASSERT_EQ(GetFocus(), nullptr);
    g_input.clear();
    PushMouse(SDL_MOUSEBUTTONDOWN, 100, 60, BackendWindowId());
    m_harness.RunUntilIdle();
    std::vector<UINT> messages;
    for (const MSG& message : g_input)
        messages.push_back(message.message);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_SETFOCUS, WM_LBUTTONDOWN}));
}

// The first tap after start is the player's first action on the menu: it reaches the program at its
// place even when the desktop moves the keyboard focus around it (the pointer entering the window,
// the window manager's focus juggling at start).
TEST_F(SdlInput, TheFirstTapAfterStartArrivesWhateverTheFocusDoes)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    const Uint32 window = BackendWindowId();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, window);
    PushWindowEvent(SDL_WINDOWEVENT_ENTER, window);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, window);
    PushMouse(SDL_MOUSEBUTTONDOWN, 320, 196, window);
    PushMouse(SDL_MOUSEBUTTONUP, 320, 196, window);
    m_harness.RunUntilIdle();

    std::vector<UINT> messages;
    for (const MSG& message : g_input)
        messages.push_back(message.message);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    ASSERT_EQ(g_input.size(), 2u);
    EXPECT_EQ(GET_X_LPARAM(g_input[0].lParam), 160);
    EXPECT_EQ(GET_Y_LPARAM(g_input[0].lParam), 98);
    EXPECT_EQ(GetFocus(), MainWindow());
}

// Letters typed on the desktop keyboard arrive as the device keyboard's characters; the volume keys
// stay keys, and backspace is the character 8.
TEST_F(SdlInput, TypedTextArrivesAsCharacters)
{
    ASSERT_NO_FATAL_FAILURE(Open("landscape"));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = BackendWindowId();
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "a\xC3\xA9+-");  // "a", "é", then volume keys.
    SDL_PushEvent(&text);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    SDL_PushEvent(&key);
    m_harness.RunUntilIdle();

    std::vector<WPARAM> characters;
    for (const MSG& message : g_input)
        if (message.message == WM_CHAR) characters.push_back(message.wParam);
    EXPECT_EQ(characters, (std::vector<WPARAM>{u'a', u'\u00E9', 8}));
}

// The 480 x 640 device shows its doubled frame 1:1 in a 640 x 480 window, and the system reports
// the stylus on its 320 x 240 screen.
TEST_F(SdlInput, TheLargerDisplaysReportTheStylusOnTheSmallScreen)
{
    ASSERT_NO_FATAL_FAILURE(Open("480x640"));
    PushMouse(SDL_MOUSEBUTTONDOWN, 100, 60, BackendWindowId());
    m_harness.RunUntilIdle();
    ASSERT_FALSE(g_input.empty());
    EXPECT_EQ(g_input.back().message, WM_LBUTTONDOWN);
    EXPECT_EQ(GET_X_LPARAM(g_input.back().lParam), 50);
    EXPECT_EQ(GET_Y_LPARAM(g_input.back().lParam), 30);
}

}  // namespace
