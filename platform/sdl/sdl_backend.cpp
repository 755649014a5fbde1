#include "platform/sdl/sdl_backend.h"

#include "platform/base/log.h"
#include "platform/base/utf16.h"
#include "platform/device.h"
#include "platform/frame_view.h"
#include "platform/sdl/sdl_event_translator.h"
#include "platform/sdl/sdl_message_box.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The handler found before SDL's video started (Xlib's own, which ends the process).
XErrorHandler g_previousErrorHandler = nullptr;
// The core protocol's SendEvent request (Xproto.h's names clash with the platform's types).
constexpr unsigned char kSendEventRequest = 25;

// The game's own window, and what to tell when another program destroys it.
std::atomic<unsigned long> g_gameWindow{0};
std::atomic<bool>* g_gameWindowGone = nullptr;
std::atomic<bool> g_gameWindowDestroyed{false};

// SDL wakes a waiting loop by sending an event to one of its windows over a second connection.
// A window destroyed at that moment (a message box just answered) makes the server refuse the
// send; the loop it was to wake is awake already, so the refusal is no error of the game's.
// The game's window destroyed by another program is the desktop taking it away: the game ends
// through its own close, as when the X server goes, instead of in Xlib's exit from the middle
// of a call.
int PassOnAllButRefusedWakeUps(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == kSendEventRequest) return 0;
    if (error->error_code == BadWindow && g_gameWindowGone != nullptr && error->resourceid == g_gameWindow) {
        g_gameWindowDestroyed = true;
        *g_gameWindowGone = true;
        return 0;
    }
    return g_previousErrorHandler != nullptr ? g_previousErrorHandler(display, error) : 0;
}

// Set before SDL's video starts, so that it lies under SDL's own handler: SDL's passes on what it
// does not expect to the handler it found, and puts that one back when its video ends. The
// connection of SDL's last wake-up reads the refusal only as SDL closes it after that, when a
// handler set after SDL's start would be gone and the refusal would end the game at its exit.
void LetRefusedWakeUpsPass()
{
    const XErrorHandler found = XSetErrorHandler(PassOnAllButRefusedWakeUps);
    if (found != PassOnAllButRefusedWakeUps) g_previousErrorHandler = found;
}
#endif

// What took the desktop's part of the game away, for the line on stderr.
const char* LostDisplayReason()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (g_gameWindowDestroyed) return "another program destroyed the game's window";
#endif
    return "the X display closed the connection";
}

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

void SetHints()
{
    // On the handheld every tap reaches the program; the desktop would swallow the click that
    // focuses the window.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A signal ends the program through its own close path (the instance channel), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The message box is a second window: closing the game's window is its own close request, and
    // a quit event only ever means that the desktop went away.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A handheld game keeps no desktop awake.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

class CSdlBackend : public IBackend, private ISdlEventHost {
public:
    ~CSdlBackend() override
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        g_gameWindowGone = nullptr;
#endif
        if (m_wakeFd >= 0) {
            close(m_wakeFd);
        }
        // A desktop that went away is spoken to no more: taking the window down would wait for an
        // answer forever. The process is ending anyway.
        if (m_displayLost) {
            return;
        }
        if (m_window) {
            SDL_DestroyWindow(m_window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Open(std::string* problem)
    {
        const CDeviceProfile& profile = DeviceProfile();
        FrameViewSize(profile.frameWidth, profile.frameHeight, profile.viewAngle, &m_viewWidth, &m_viewHeight);
        m_scale = std::max(profile.viewScale, 1);
        m_width = m_viewWidth * m_scale;
        m_height = m_viewHeight * m_scale;
        // A fixed size: the picture is scaled by whole steps, as the device's own display is.
        m_window = SDL_CreateWindow("Kuvo", SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0), m_width,
                                    m_height, SDL_WINDOW_HIDDEN);
        if (!m_window) {
            *problem = std::string("the window cannot be opened: ") + SDL_GetError();
            return false;
        }
        const SDL_Surface* surface = SDL_GetWindowSurface(m_window);
        if (!surface) {
            *problem = std::string("the window has no picture of its own: ") + SDL_GetError();
            return false;
        }
        // The display code writes 0x00RRGGBB words; anything else would need converting every pixel.
        if (surface->format->format != SDL_PIXELFORMAT_RGB888 || surface->w < m_width || surface->h < m_height) {
            *problem = std::string("the display shows ") + SDL_GetPixelFormatName(surface->format->format) +
                       " pixels, not 24-bit colour in 32-bit words";
            return false;
        }
        m_wakeEvent = SDL_RegisterEvents(1);
        m_translator = std::make_unique<CSdlEventTranslator>(static_cast<ISdlEventHost&>(*this), SDL_GetWindowID(m_window),
                                                             m_viewWidth, m_viewHeight, m_scale);
        SDL_StartTextInput();
        WatchXConnection();
#if defined(SDL_VIDEO_DRIVER_X11)
        // The translation reads the X server's own focus and key events (which keys it holds).
        if (std::string(SDL_GetCurrentVideoDriver()) == "x11") SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
        return true;
    }

    void PresentFrameBuffer(const std::uint16_t* pixels, int widthPx, int heightPx, int strideBytes,
                            const RECT& changed) override
    {
        KtViewSurface view;
        if (!pixels || !LockViewSurface(&view)) {
            return;
        }
        RECT shown;
        if (FrameRectToView(pixels, widthPx, heightPx, strideBytes, changed, view, &shown)) {
            PresentViewRects(&shown, 1);
        }
    }

    bool LockViewSurface(KtViewSurface* view) override
    {
        SDL_Surface* surface = m_displayLost ? nullptr : SDL_GetWindowSurface(m_window);
        if (!surface) {
            return false;
        }
        view->pixels = static_cast<std::uint8_t*>(surface->pixels);
        view->width = m_width;
        view->height = m_height;
        view->pitchBytes = surface->pitch;
        view->turnAngle = DeviceProfile().viewAngle;
        view->scale = m_scale;
        return true;
    }

    void PresentViewRects(const RECT* rects, int count) override
    {
        if (m_displayLost) {
            return;
        }
        m_updates.clear();
        for (int i = 0; i < count; ++i) {
            const int left = std::max<int>(rects[i].left, 0);
            const int top = std::max<int>(rects[i].top, 0);
            const int right = std::min<int>(rects[i].right, m_width - 1);
            const int bottom = std::min<int>(rects[i].bottom, m_height - 1);
            if (left <= right && top <= bottom) {
                m_updates.push_back(SDL_Rect{left, top, right - left + 1, bottom - top + 1});
            }
        }
        if (!m_updates.empty()) {
            SDL_UpdateWindowSurfaceRects(m_window, m_updates.data(), static_cast<int>(m_updates.size()));
        }
        NoticeLostDisplay();
    }

    void PumpEvents() override
    {
        if (m_displayLost) {
            NoticeLostDisplay();
            return;
        }
        // What arrived while a message box was shown comes first, in order.
        const std::vector<SDL_Event> waiting = std::exchange(m_waiting, {});
        for (const SDL_Event& event : waiting) {
            m_translator->Handle(event);
        }
        SDL_Event event;
        while (!m_displayLost && SDL_PollEvent(&event)) {
            m_translator->Handle(event);
        }
        NoticeLostDisplay();
    }

    bool WaitsForEvents() const override { return true; }

    void WaitForEvents(int timeoutMs) override
    {
        if (m_displayLost) {
            // Only the program's own messages are left to wait for.
            std::unique_lock lock(m_wakeMutex);
            m_wakeChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_woken; });
            m_woken = false;
            return;
        }
#if defined(SDL_VIDEO_DRIVER_X11)
        if (m_xDisplay != nullptr) {
            WaitOnXConnection(timeoutMs);
            return;
        }
#endif
        SDL_Event event;
        if (m_waiting.empty() && SDL_WaitEventTimeout(&event, timeoutMs)) {
            m_translator->Handle(event);
        }
        PumpEvents();
    }

    void WakeUp() override
    {
        {
            std::lock_guard lock(m_wakeMutex);
            m_woken = true;
        }
        m_wakeChanged.notify_one();
        if (m_wakeFd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof(one));
        } else if (!m_displayLost) {
            SDL_Event wake{};
            wake.type = m_wakeEvent;
            SDL_PushEvent(&wake);
        }
    }

    int ShowMessageBox(std::u16string_view text, std::u16string_view caption, UINT type) override
    {
        const int answer = ShowSdlMessageBox(m_window, text, caption, type, &m_waiting, [this] { return m_displayLost.load(); });
        NoticeLostDisplay();
        return answer;
    }

    void OnWindowShown(bool visible, bool minimised) override
    {
        if (m_displayLost) {
            return;
        }
        m_translator->NoteProgramShown(visible, minimised);
        const Uint32 flags = SDL_GetWindowFlags(m_window);
        if (!visible) {
            SDL_HideWindow(m_window);
        } else if (minimised) {
            // Never shown again on the way: a window the user has just minimised would come back.
            if ((flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0) {
                SDL_MinimizeWindow(m_window);
            }
        } else {
            SDL_ShowWindow(m_window);
            SDL_RestoreWindow(m_window);
        }
        NoticeLostDisplay();
    }

    void OnWindowRaised() override
    {
        if (!m_displayLost) {
            SDL_RaiseWindow(m_window);
        }
    }

    void OnWindowTitle(std::u16string_view title) override
    {
        if (!m_displayLost) {
            SDL_SetWindowTitle(m_window, Utf16ToUtf8(title).c_str());
        }
    }

private:
    void RepaintWindow() override { SDL_UpdateWindowSurface(m_window); }

#if defined(SDL_VIDEO_DRIVER_X11)
    // Sleeps on the X connection's descriptor and the wake-up's until either reads or the time is
    // up, and reads the display only when it has something: a shot's replay sleeps here between its
    // frames, and SDL's own wait reads the connection (finding nothing, as a rule) before and after
    // every sleep. What Xlib or SDL hold already is read at once. Every request the game makes goes
    // out before the sleep: SDL sends each at once, and a picture shown waits for the server.
    void WaitOnXConnection(int timeoutMs)
    {
        const bool held = !m_waiting.empty() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
                          XEventsQueued(m_xDisplay, QueuedAlready) > 0;
        if (!held) {
            pollfd waits[2] = {{ConnectionNumber(m_xDisplay), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
            if (poll(waits, 2, std::max(timeoutMs, 0)) <= 0) {
                return;
            }
            if (waits[1].revents != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t drained = read(m_wakeFd, &count, sizeof(count));
            }
            if (waits[0].revents == 0) {
                return;
            }
        }
        PumpEvents();
    }
#endif

    // An X server that closes the connection: Xlib reports it once, and would end the process
    // unless told otherwise. The game ends through its own close instead.
    void WatchXConnection()
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(m_window, &info) && info.subsystem == SDL_SYSWM_X11) {
            m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (m_wakeFd >= 0) m_xDisplay = info.info.x11.display;
            g_gameWindow = info.info.x11.window;
            g_gameWindowGone = &m_displayLost;
            XSetIOErrorHandler([](Display*) { return 0; });
            XSetIOErrorExitHandler(
                info.info.x11.display,
                [](Display* display, void* backend) { static_cast<CSdlBackend*>(backend)->ConnectionLost(ConnectionNumber(display)); },
                this);
        }
#endif
    }

    // Xlib reads a broken connection no more, but SDL may be waiting on its descriptor, which reads
    // as ended at once: SDL takes that for a wake-up with nothing to read and looks again until its
    // time-out, on a processor all along. The descriptor becomes one that never reads, so the wait
    // sleeps out its time instead; nothing speaks to the display after it anyway.
    void ConnectionLost(int connection)
    {
        m_displayLost = true;
        const int silent = eventfd(0, EFD_CLOEXEC);
        if (silent >= 0) {
            dup3(silent, connection, O_CLOEXEC);
            close(silent);
        }
    }

    // A desktop that went away ends the game through its own close, once.
    void NoticeLostDisplay()
    {
        if (m_displayLost && !m_lossNoticed) {
            m_lossNoticed = true;
            LogLine("%s", LostDisplayReason());
            m_translator->DisplayGone();
        }
    }

    SDL_Window* m_window = nullptr;
    std::unique_ptr<CSdlEventTranslator> m_translator;
    std::vector<SDL_Rect> m_updates;
    // Events that arrived while a message box was shown.
    std::vector<SDL_Event> m_waiting;
    Uint32 m_wakeEvent = 0;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    int m_scale = 1;
    int m_width = 0;
    int m_height = 0;
    std::atomic<bool> m_displayLost{false};
    bool m_lossNoticed = false;
    // Wakes the wait once the desktop is gone and SDL can no longer be waited in.
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeChanged;
    bool m_woken = false;
    // On X11: the connection the wait sleeps on, and the descriptor other threads wake it with.
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* m_xDisplay = nullptr;
#endif
    int m_wakeFd = -1;
};

}  // namespace

std::unique_ptr<IBackend> CreateSdlBackend(std::string* problem)
{
    if (!IsSet("SDL_VIDEODRIVER") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        *problem = "there is no desktop to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    SetHints();
#if defined(SDL_VIDEO_DRIVER_X11)
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        LetRefusedWakeUpsPass();
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *problem = std::string("the display cannot be opened: ") + SDL_GetError();
        return nullptr;
    }
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const bool wayland = driver == "wayland";
    // Without a desktop SDL falls back to drivers nobody sees (offscreen) or that take over the
    // console; those run only when asked for by name.
    if (!IsSet("SDL_VIDEODRIVER") && driver != "x11" && !wayland) {
        const char* display = std::getenv("DISPLAY");
        *problem = IsSet("DISPLAY") ? std::string("the X display ") + display + " cannot be opened"
                                    : "the Wayland display cannot be opened";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Where the video driver has a framebuffer of its own (X11's shared-memory image), the window
    // surface stays that plain framebuffer: SDL would otherwise back it with a renderer, which
    // loads OpenGL (a software one, with its threads and memory, on machines without a GPU).
    // Wayland has none, and keeps SDL's renderer-backed surface.
    if (!wayland) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    auto backend = std::make_unique<CSdlBackend>();
    if (!backend->Open(problem)) {
        return nullptr;
    }
    return backend;
}
