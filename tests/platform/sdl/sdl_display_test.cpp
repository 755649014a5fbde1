// The SDL backend against a real X server: a private Xvfb display (skipped where Xvfb is not
// installed), never the session's own, driven as a person at the desktop would drive it.
#include "platform/backend.h"
#include "platform/device.h"
#include "platform/frame_view.h"
#include "platform/headless/harness.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/message_box_picture.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/window.h"
#include "tests/platform/support/device_key_codes.h"
#include "tests/platform/support/private_x_server.h"
#include "tests/platform/support/x_client.h"

#include <SDL.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Whether the thread of this process is asleep waiting on descriptors, as the kernel reports it.
bool IsBlockedInAWait(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    if (!(file >> number)) return false;  // "running", or no such thread.
    for (const long wait : {long{SYS_poll}, long{SYS_ppoll}, long{SYS_select}, long{SYS_pselect6}})
        if (number == wait) return true;
    return false;
}

// The processor time the calling thread has used.
std::chrono::nanoseconds ThreadCpuTime()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// A frame whose every pixel differs from its neighbours.
std::vector<std::uint16_t> Pattern(int width, int height)
{
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
    return frame;
}

// How many of the window's pixels differ from the landscape device's frame turned upright and
// doubled: view pixel (x, y) shows frame pixel (y, frameHeight - 1 - x).
int Mismatches(const std::vector<std::uint32_t>& shown, const std::vector<std::uint16_t>& frame)
{
    if (shown.size() != 640u * 480u) return -1;
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            wrong += shown[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] !=
                     WidenRgb565(frame[static_cast<std::size_t>(319 - x / 2) * 240 + static_cast<std::size_t>(y / 2)]);
    return wrong;
}

std::vector<MSG> g_input;

// The main window as the program's: it records its input, and suspends and resumes as the
// framework's application does (it minimises its window when it loses the focus or a key puts it
// aside, and shows and raises it when it gets the focus back).
LRESULT GameWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_SETFOCUS ||
        message == WM_KILLFOCUS || message == WM_CLOSE || message == WM_PAINT || message == WM_LBUTTONDOWN) {
        g_input.push_back(MSG{window, message, wParam, lParam, 0, {}});
    }
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        // The talk and end keys put the program aside on press and release alike, the home key on
        // its release.
        if (wParam == VK_F3 || wParam == VK_F4 || (wParam == VK_LWIN && message == WM_KEYUP)) ShowWindow(window, SW_MINIMIZE);
        return 0;
    case WM_KILLFOCUS:
        ShowWindow(window, SW_MINIMIZE);
        return 0;
    case WM_SETFOCUS:
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        return 0;
    case WM_CLOSE:
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

std::vector<UINT> Recorded(std::initializer_list<UINT> kinds)
{
    std::vector<UINT> messages;
    for (const MSG& message : g_input)
        if (std::find(kinds.begin(), kinds.end(), message.message) != kinds.end()) messages.push_back(message.message);
    return messages;
}

class SdlDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CPrivateXServer::IsInstalled()) {
            GTEST_SKIP() << "no Xvfb";
        }
        SetDeviceProfileForTesting(FindDeviceProfile("landscape"));
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        g_input.clear();
        if (StartsItsServerAtOnce()) {
            const std::string problem = StartServer();
            ASSERT_EQ(problem, "");
        }
    }
    void TearDown() override
    {
        InstallBackend(nullptr);
        unsetenv("DISPLAY");
        SetDeviceProfileForTesting(nullptr);
    }

    std::unique_ptr<IBackend> Open()
    {
        std::string problem;
        std::unique_ptr<IBackend> backend = CreateSdlBackend(&problem);
        EXPECT_NE(backend, nullptr) << problem;
        return backend;
    }

    // Installs the backend and shows the game's main window through it, as the program does.
    void OpenGame()
    {
        std::unique_ptr<IBackend> backend = Open();
        ASSERT_NE(backend, nullptr);
        InstallBackend(std::move(backend));
        WNDCLASSW windowClass;
        windowClass.lpfnWndProc = GameWindow;
        windowClass.lpszClassName = u"SdlGame";
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, u"SdlGame", u"Kuvo", WS_VISIBLE, 0, 0, 320, 320, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_harness.RunUntilIdle();
    }

    void Pump()
    {
        Backend().PumpEvents();
        m_harness.RunUntilIdle();
    }

    // The test's display, which DISPLAY names from then on; the problem when it has none. A test
    // holds one display at a time, so a parallel run takes no more displays than tests at once.
    std::string StartServer(const char* screen = "1024x768x24")
    {
        m_server.emplace(screen);
        if (m_server->Display().empty()) return m_server->Problem();
        setenv("DISPLAY", m_server->Display().c_str(), 1);
        return "";
    }
    virtual bool StartsItsServerAtOnce() const { return true; }

    std::optional<CPrivateXServer> m_server;
    CHeadlessHarness m_harness;
    HWND m_window = nullptr;
};

// Tests whose display is started by the test itself: one of another depth, or one started in the
// process of a death test (whose parent then holds none).
class SdlDisplayOfItsOwn : public SdlDisplay {
protected:
    bool StartsItsServerAtOnce() const override { return false; }
};

// The window opens centred on the screen at the view's size, the desktop finds it by its title and
// process, it shows the device's frames and shows them again where its picture was lost, and no
// OpenGL library comes with it.
TEST_F(SdlDisplay, TheCentredWindowShowsTheFramesAndRepaintsWhatWasLost)
{
    std::unique_ptr<IBackend> backend = Open();
    ASSERT_NE(backend, nullptr);
    CXClient observer(m_server->Display());
    backend->OnWindowShown(true, false);
    backend->OnWindowTitle(u"Kuvo \u00E9\u20AC");
    const CXClient::XWindow window = observer.WaitForWindow("Kuvo \xC3\xA9\xE2\x82\xAC", [&] { backend->PumpEvents(); });
    ASSERT_NE(window, 0u);
    const CXClient::CArea area = observer.Geometry(window);
    EXPECT_EQ(area.width, 640);
    EXPECT_EQ(area.height, 480);
    EXPECT_EQ(area.x, (1024 - 640) / 2);
    EXPECT_EQ(area.y, (768 - 480) / 2);
    const std::string pid = observer.Property(window, "_NET_WM_PID");
    ASSERT_EQ(pid.size(), sizeof(long));
    EXPECT_EQ(*reinterpret_cast<const long*>(pid.data()), static_cast<long>(getpid()));

    const std::vector<std::uint16_t> frame = Pattern(240, 320);
    backend->PresentFrameBuffer(frame.data(), 240, 320, 240 * 2, RECT{0, 0, 239, 319});
    EXPECT_EQ(Mismatches(observer.Pixels(window, 640, 480), frame), 0);

    // Everything the window showed is lost (as when another window covered it): the desktop asks
    // for it again and gets it from the window surface.
    observer.LosePicture(window);
    EXPECT_TRUE(CXClient::WaitUntil([&] { return Mismatches(observer.Pixels(window, 640, 480), frame) == 0; },
                                    [&] { backend->WaitForEvents(20); }));

    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        EXPECT_EQ(line.find("libGL"), std::string::npos) << line;
        EXPECT_EQ(line.find("libEGL"), std::string::npos) << line;
    }
}

// Only the changed rectangles reach the window: what it shows elsewhere stays.
TEST_F(SdlDisplay, OnlyTheChangedRectanglesAreShown)
{
    std::unique_ptr<IBackend> backend = Open();
    ASSERT_NE(backend, nullptr);
    CXClient observer(m_server->Display());
    backend->OnWindowShown(true, false);
    const CXClient::XWindow window = observer.WaitForWindow("Kuvo", [&] { backend->PumpEvents(); });
    ASSERT_NE(window, 0u);
    KtViewSurface view;
    auto fill = [&](std::uint32_t colour) {
        ASSERT_TRUE(backend->LockViewSurface(&view));
        for (int y = 0; y < view.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(view.pixels + y * view.pitchBytes);
            std::fill(row, row + view.width, colour);
        }
    };
    fill(0x336699);
    const RECT whole{0, 0, 639, 479};
    backend->PresentViewRects(&whole, 1);
    fill(0xCC0000);
    const RECT changed[] = {{10, 20, 59, 39}, {630, 470, 900, 900}};  // The second is clipped to 10 x 10.
    backend->PresentViewRects(changed, 2);
    const std::vector<std::uint32_t> shown = observer.Pixels(window, 640, 480);
    ASSERT_EQ(shown.size(), 640u * 480u);
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const bool inside = (x >= 10 && x <= 59 && y >= 20 && y <= 39) || (x >= 630 && y >= 470);
            wrong += shown[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] != (inside ? 0xCC0000u : 0x336699u);
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Where there is no desktop, or its window cannot show the picture as the display code writes it,
// there is no SDL backend, and the reason says why.
TEST_F(SdlDisplayOfItsOwn, ADisplayThatCannotShowThePictureIsRefused)
{
    ASSERT_EQ(StartServer("640x480x16"), "");
    const struct {
        const char* name;
        std::string display;  // Empty: unset.
        const char* reason;
    } cases[] = {
        {"16-bit colour", m_server->Display(), "RGB565"},
        {"no server there", "/nonexistent/socket:0", "cannot be opened"},
        {"no display named", "", "neither DISPLAY nor WAYLAND_DISPLAY"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.display.empty()) {
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", row.display.c_str(), 1);
        }
        std::string problem;
        EXPECT_EQ(CreateSdlBackend(&problem), nullptr);
        EXPECT_NE(problem.find(row.reason), std::string::npos) << problem;
    }
}

// Another thread ends the backend's wait at once.
TEST_F(SdlDisplay, AWakeUpEndsTheWait)
{
    std::unique_ptr<IBackend> backend = Open();
    ASSERT_NE(backend, nullptr);
    backend->PumpEvents();
    const pid_t waiter = gettid();
    std::atomic<bool> waitUnderWay = false;
    std::thread waker([&] {
        // Only once the backend sleeps in its wait, so the wake-up ends a wait under way.
        CXClient::WaitUntil([&] { return waitUnderWay = IsBlockedInAWait(waiter); });
        backend->WakeUp();
    });
    const auto started = std::chrono::steady_clock::now();
    backend->WaitForEvents(60'000);
    waker.join();
    EXPECT_TRUE(waitUnderWay);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

// The message box is answered by Return, Escape, a click on a button and the window manager's
// close button, as its type says; what reaches the game's window meanwhile waits until it is
// answered.
TEST_F(SdlDisplay, TheMessageBoxAnswersKeysClicksAndClosing)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    CXClient person(m_server->Display());
    ASSERT_TRUE(person.CanFakeInput()) << "no XTEST library";
    const CXClient::XWindow game = person.WaitForWindow("Kuvo", [&] { Pump(); });
    ASSERT_NE(game, 0u);
    enum class EWay { Return, Escape, ClickNo, Close };
    const struct {
        EWay way;
        UINT type;
        int answer;
    } table[] = {
        {EWay::Return, MB_OKCANCEL, IDOK},
        {EWay::Escape, MB_YESNO, IDNO},
        {EWay::ClickNo, MB_YESNOCANCEL, IDNO},
        {EWay::Close, MB_OK, IDOK},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(static_cast<int>(row.way));
        g_input.clear();
        std::thread desktop([&] {
            CXClient driver(m_server->Display());
            const CXClient::XWindow box = driver.WaitForWindow("Kuvo question");
            if (box == 0) return;
            // A tap on the game's window first: it waits for the box.
            const CXClient::CArea gameArea = driver.Geometry(game);
            driver.Click(gameArea.x + 10, gameArea.y + 10);
            CXClient::WaitUntil([&] { return driver.IsShown(box); });
            driver.Focus(box);
            if (row.way == EWay::Return || row.way == EWay::Escape) {
                driver.Tap(driver.Keycode(row.way == EWay::Return ? XK_Return : XK_Escape));
            } else if (row.way == EWay::ClickNo) {
                const POINT at = CMessageBoxPicture(u"Quit the game?", row.type).ButtonCentre(IDNO);
                const CXClient::CArea area = driver.Geometry(box);
                driver.Click(area.x + at.x, area.y + at.y);
            } else {
                driver.AskToClose(box);
            }
        });
        const int answer = MessageBoxW(m_window, u"Quit the game?", u"Kuvo question", row.type);
        desktop.join();
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(Recorded({WM_LBUTTONDOWN}), std::vector<UINT>{});
        EXPECT_TRUE(CXClient::WaitUntil([&] { return !Recorded({WM_LBUTTONDOWN}).empty(); }, [&] { Pump(); }));
        EXPECT_EQ(person.FindWindow("Kuvo question"), 0u);
    }
}

// An X server that goes away under the game ends it through its own close, once; the backend then
// says nothing more to the server and waits on the program's own messages. (In a process of its
// own: SDL cannot open another display in this one afterwards.)
TEST_F(SdlDisplayOfItsOwn, AnXServerThatGoesAwayClosesTheGameOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [&]() -> std::string {
        if (std::string problem = StartServer(); !problem.empty()) return problem;
        OpenGame();
        {
            // Gone before the server: Xlib ends a process whose connection breaks.
            CXClient observer(m_server->Display());
            if (observer.WaitForWindow("Kuvo", [&] { Pump(); }) == 0) return "the window was not shown";
        }
        g_input.clear();
        // The server goes while the game sleeps in SDL's wait, which must go on sleeping rather
        // than read the ended connection over and over on a processor until its time-out.
        std::thread stopper([&] {
            std::this_thread::sleep_for(100ms);
            m_server->Stop();
        });
        const auto waitStart = std::chrono::steady_clock::now();
        const std::chrono::nanoseconds cpuStart = ThreadCpuTime();
        Backend().WaitForEvents(1500);
        const std::chrono::nanoseconds cpu = ThreadCpuTime() - cpuStart;
        const auto waited = std::chrono::steady_clock::now() - waitStart;
        stopper.join();
        if (cpu * 4 > waited) return "the wait spun on a processor once the server had gone";
        const bool closed = CXClient::WaitUntil([&] { return !Recorded({WM_CLOSE}).empty(); }, [&] {
            Backend().WaitForEvents(20);
            m_harness.RunUntilIdle();
        });
        if (!closed) return "no close request";
        IBackend& backend = Backend();
        backend.OnWindowTitle(u"Kuvo");
        backend.OnWindowShown(false, false);
        backend.OnWindowRaised();
        KtViewSurface view;
        if (backend.LockViewSurface(&view)) return "a view surface on a lost display";
        std::thread poster([&] {
            PostMessageW(m_window, WM_CHAR, 'x', 0);
            backend.WakeUp();
        });
        backend.WaitForEvents(60'000);
        poster.join();
        Pump();
        if (Recorded({WM_CLOSE}).size() != 1) return "more than one close request";
        if (Recorded({WM_CHAR}).size() != 1) return "the program's own message was lost";
        InstallBackend(nullptr);
        return "";
    };
    EXPECT_EXIT(
        {
            const std::string problem = run();
            std::fprintf(stderr, "%s\n", problem.empty() ? "closed once" : problem.c_str());
            std::_Exit(problem.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "closed once");
}

// Another program that destroys the game's window outright (rather than asking it to close) takes
// the desktop's part away: the game ends through its own close, once, instead of in Xlib's exit
// from the middle of a call, whose clean-up could crash. (In a process of its own: Xlib's answer
// to an error ends the process.)
TEST_F(SdlDisplayOfItsOwn, AWindowDestroyedByAnotherProgramClosesTheGameOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [&]() -> std::string {
        if (std::string problem = StartServer(); !problem.empty()) return problem;
        OpenGame();
        CXClient killer(m_server->Display());
        const CXClient::XWindow game = killer.WaitForWindow("Kuvo", [&] { Pump(); });
        if (game == 0) return "the window was not shown";
        g_input.clear();
        killer.DestroyWindow(game);
        const bool closed = CXClient::WaitUntil([&] { return !Recorded({WM_CLOSE}).empty(); }, [&] {
            Backend().WaitForEvents(20);
            m_harness.RunUntilIdle();
        });
        if (!closed) return "no close request";
        Backend().WaitForEvents(20);
        Pump();
        if (Recorded({WM_CLOSE}).size() != 1) return "more than one close request";
        InstallBackend(nullptr);
        return "";
    };
    EXPECT_EXIT(
        {
            const std::string problem = run();
            std::fprintf(stderr, "%s\n", problem.empty() ? "closed once" : problem.c_str());
            m_server->Stop();
            std::_Exit(problem.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "closed once");
}

// SDL wakes a waiting loop with an event sent over a second connection to one of its windows; when
// the game has just destroyed that window (a message box answered), the server refuses the send.
// That must not end the game, as Xlib's default answer to an error would, neither while it runs
// nor as it closes: the connection of the last wake-up reads its refusal only when SDL closes it,
// once SDL has put back the error handler it found. (In a process of its own: the backend sets
// the handler once per process.)
TEST_F(SdlDisplayOfItsOwn, AWakeUpSentToAWindowJustDestroyedDoesNotEndTheGame)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (const std::string problem = StartServer(); !problem.empty()) {
                std::fprintf(stderr, "%s\n", problem.c_str());
                std::_Exit(1);
            }
            OpenGame();
            constexpr unsigned long kNoSuchWindow = 0x7FFFFFF;
            SendClientMessageOnANewConnection(m_server->Display(), kNoSuchWindow);
            CPendingClientMessage lastWakeUp(m_server->Display(), kNoSuchWindow);
            Pump();
            std::fprintf(stderr, "still running\n");
            InstallBackend(nullptr);
            lastWakeUp.Close();
            std::fprintf(stderr, "and closed\n");
            // The server's end of the death test's pipe must close for the test to see the end.
            m_server->Stop();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "still running\nand closed");
}

// Text typed on a German keyboard reaches the focused window as the characters the layout types:
// AltGr+Q is '@', the dead acute then E is 'é', the key beside P is 'ü', and the keypad's digits
// with NumLock on are digits; each key is pressed and released as a key of the device's keyboard,
// none of them as a device key. (The German keys are given in the server's core keyboard table,
// AltGr as its mode switch: Xvfb keeps its first XKB layout.)
TEST_F(SdlDisplay, AGermanKeyboardTypesItsCharacters)
{
    CXClient person(m_server->Display());
    ASSERT_TRUE(person.CanFakeInput()) << "no XTEST library";
    const int altGr = person.Keycode(XK_Mode_switch);
    ASSERT_NE(altGr, 0);
    const int q = person.Keycode(XK_q), acute = person.Keycode(XK_equal), u = person.Keycode(XK_bracketleft);
    person.MapKey(q, {XK_q, XK_Q, XK_at, XK_at});
    person.MapKey(acute, {XK_dead_acute, XK_dead_grave, XK_dead_acute, XK_dead_grave});
    person.MapKey(u, {XK_udiaeresis, XK_Udiaeresis, XK_udiaeresis, XK_Udiaeresis});
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    const CXClient::XWindow game = person.WaitForWindow("Kuvo", [&] { Pump(); });
    ASSERT_NE(game, 0u);
    person.Focus(game);
    ASSERT_TRUE(CXClient::WaitUntil([] { return SDL_GetKeyboardFocus() != nullptr; }, [&] { Pump(); }));
    g_input.clear();

    person.Key(altGr, true);
    person.Tap(q);
    person.Key(altGr, false);
    person.Tap(acute);
    person.Tap(person.Keycode(XK_e));
    person.Tap(u);
    person.Tap(person.Keycode(XK_Num_Lock));
    person.Tap(person.Keycode(XK_KP_1));
    person.Tap(person.Keycode(XK_KP_0));
    const std::u16string expected = u"@\u00E9\u00FC10";
    std::u16string typed;
    CXClient::WaitUntil([&] {
        typed.clear();
        for (const MSG& message : g_input)
            if (message.message == WM_CHAR) typed.push_back(static_cast<char16_t>(message.wParam));
        return typed.size() >= expected.size();
    }, [&] { Pump(); });
    EXPECT_EQ(typed, expected);
    int held = 0;
    for (const MSG& message : g_input) {
        if (message.message != WM_KEYDOWN && message.message != WM_KEYUP) continue;
        EXPECT_FALSE(IsDeviceKey(message.wParam)) << message.wParam;
        held += message.message == WM_KEYDOWN ? 1 : -1;
    }
    EXPECT_EQ(held, 0);
}

// Under a window manager (openbox), a window the player minimises stays down, and the game stays
// deactivated and quiet meanwhile; brought back, the game is activated and the window shows its
// picture again at once.
TEST_F(SdlDisplay, UnderAWindowManagerAMinimisedWindowStaysDownUntilRestored)
{
    ASSERT_TRUE(m_server->StartWindowManager()) << "openbox is needed";
    CXClient person(m_server->Display());
    ASSERT_TRUE(person.WaitForWindowManager());
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    const CXClient::XWindow game = person.WaitForWindow("Kuvo", [&] { Pump(); });
    ASSERT_NE(game, 0u);
    ASSERT_TRUE(CXClient::WaitUntil([&] { return person.WmState(game) == 1 && person.IsShown(game); }, [&] { Pump(); }));
    const std::vector<std::uint16_t> frame = Pattern(240, 320);
    Backend().PresentFrameBuffer(frame.data(), 240, 320, 240 * 2, RECT{0, 0, 239, 319});
    Pump();
    g_input.clear();

    // What a panel's or the title bar's minimise button asks (xdotool windowminimize).
    person.AskRoot(game, "WM_CHANGE_STATE", 3);
    ASSERT_TRUE(CXClient::WaitUntil([&] { return person.WmState(game) == 3; }, [&] { Pump(); }));
    // A while of the game's own events and reactions: the window never comes back by itself.
    const auto settled = std::chrono::steady_clock::now() + 400ms;
    int upAgain = 0;
    while (std::chrono::steady_clock::now() < settled) {
        Backend().WaitForEvents(20);
        m_harness.RunUntilIdle();
        upAgain += person.WmState(game) != 3 || person.IsShown(game);
    }
    EXPECT_EQ(upAgain, 0);
    EXPECT_EQ(Recorded({WM_SETFOCUS, WM_KILLFOCUS, WM_PAINT}), std::vector<UINT>{WM_KILLFOCUS});
    EXPECT_EQ(GetFocus(), nullptr);

    // What a panel asks to bring the window back.
    g_input.clear();
    person.AskRoot(game, "_NET_ACTIVE_WINDOW", 2);
    ASSERT_TRUE(CXClient::WaitUntil([&] { return !Recorded({WM_PAINT}).empty(); }, [&] { Pump(); }));
    EXPECT_EQ(Recorded({WM_SETFOCUS, WM_KILLFOCUS, WM_PAINT}), (std::vector<UINT>{WM_SETFOCUS, WM_PAINT}));
    EXPECT_TRUE(CXClient::WaitUntil(
        [&] { return person.WmState(game) == 1 && person.IsShown(game) && Mismatches(person.Pixels(game, 640, 480), frame) == 0; },
        [&] { Pump(); }));
}

// Under a window manager, a window put aside by the end key comes back, and stays, when the window
// manager activates it or the program brings it to the front (as `kuvo-ask show` asks): whether the
// key was typed, sent to the window by another program, or pressed through the server while the
// window had the focus and then sent as let go once the window had lost it (what `xdotool key
// --window` does to a window that puts itself aside on the press). The last leaves the server
// holding the key down, repeating it to whichever window has the focus: the game's window came
// back and went again at once, for good.
TEST_F(SdlDisplay, AWindowPutAsideByAKeyComesBackAndStays)
{
    ASSERT_TRUE(m_server->StartWindowManager()) << "openbox is needed";
    CXClient person(m_server->Display());
    ASSERT_TRUE(person.CanFakeInput()) << "no XTEST library";
    ASSERT_TRUE(person.WaitForWindowManager());
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    const CXClient::XWindow game = person.WaitForWindow("Kuvo", [&] { Pump(); });
    ASSERT_NE(game, 0u);
    const int end = person.Keycode(XK_F4);
    const auto up = [&] { return person.WmState(game) == 1 && person.IsShown(game); };
    enum class EKey { Typed, Sent, PressedThenSentUp };
    enum class EBack { Activated, BroughtToFront };
    const struct {
        EKey key;
        EBack back;
    } table[] = {
        {EKey::Typed, EBack::Activated},
        {EKey::Sent, EBack::BroughtToFront},
        {EKey::PressedThenSentUp, EBack::Activated},
        {EKey::PressedThenSentUp, EBack::BroughtToFront},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(static_cast<int>(row.key) * 10 + static_cast<int>(row.back));
        person.AskRoot(game, "_NET_ACTIVE_WINDOW", 2);
        ASSERT_TRUE(CXClient::WaitUntil([&] { return up() && SDL_GetKeyboardFocus() != nullptr && GetFocus() != nullptr; },
                                        [&] { Pump(); }));
        const auto pumpFor = [&](std::chrono::milliseconds span, const std::function<void()>& look) {
            const auto until = std::chrono::steady_clock::now() + span;
            while (std::chrono::steady_clock::now() < until) {
                Backend().WaitForEvents(20);
                m_harness.RunUntilIdle();
                look();
            }
        };
        // Down, and SDL told so (a window it still takes for shown it does not show again).
        const auto down = [&] {
            const bool iconic = CXClient::WaitUntil([&] { return person.WmState(game) == 3; }, [&] { Pump(); });
            pumpFor(300ms, [] {});
            return iconic;
        };
        if (row.key == EKey::Sent) {
            person.SendKey(game, end, true);
            person.SendKey(game, end, false);
            ASSERT_TRUE(down());
        } else {
            // Held until the window has gone, as a person's key is.
            person.Key(end, true);
            ASSERT_TRUE(down());
            if (row.key == EKey::Typed) {
                person.Key(end, false);
            } else {
                person.SendKey(game, end, false);
            }
        }
        if (row.back == EBack::Activated) {
            person.AskRoot(game, "_NET_ACTIVE_WINDOW", 2);
        } else {
            ShowWindow(m_window, SW_SHOW);
            SetForegroundWindow(m_window);
        }
        ASSERT_TRUE(CXClient::WaitUntil(up, [&] { Pump(); }));
        // Longer than the server takes to start repeating a held key.
        int goneAgain = 0;
        pumpFor(1200ms, [&] { goneAgain += !up(); });
        EXPECT_EQ(goneAgain, 0);
        EXPECT_NE(GetFocus(), nullptr);
        // The server lets the key go at last.
        if (row.key == EKey::PressedThenSentUp) person.Key(end, false);
    }
}

}  // namespace
