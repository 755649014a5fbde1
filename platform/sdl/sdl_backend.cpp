#include "platform/sdl/sdl_backend.h"

#include "platform/device.h"
#include "platform/frame_view.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/utf8.h"
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct KeyMapping {
    SDL_Keycode sdlKey;
    WPARAM deviceKey;
};

const KeyMapping kKeyMap[] = {
    {SDLK_LEFT, VK_LEFT},     {SDLK_UP, VK_UP},        {SDLK_RIGHT, VK_RIGHT},     {SDLK_DOWN, VK_DOWN},
    {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN}, {SDLK_F1, VK_F1},         {SDLK_F2, VK_F2},
    {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_HOME, VK_LWIN},    {SDLK_PLUS, VK_F6},         {SDLK_EQUALS, VK_F6},
    {SDLK_KP_PLUS, VK_F6},    {SDLK_MINUS, VK_F7},     {SDLK_KP_MINUS, VK_F7},     {SDLK_F3, VK_F3},
    {SDLK_F4, VK_F4},
};

class CSdlBackend : public IBackend {
public:
    ~CSdlBackend() override
    {
        if (m_shadow) {
            SDL_FreeSurface(m_shadow);
        }
        if (m_window) {
            SDL_DestroyWindow(m_window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Open()
    {
        const CDeviceProfile& profile = DeviceProfile();
        FrameViewSize(profile.frameWidth, profile.frameHeight, profile.viewAngle, &m_viewWidth, &m_viewHeight);
        m_scale = std::max(profile.viewScale, 1);
        // A fixed size: the picture is scaled by whole steps, as the device's own display is.
        m_window = SDL_CreateWindow("Kuvo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_viewWidth * m_scale,
                                    m_viewHeight * m_scale, SDL_WINDOW_HIDDEN);
        if (!m_window) {
            std::fprintf(stderr, "kuvo: SDL_CreateWindow failed: %s\n", SDL_GetError());
            return false;
        }
        m_wakeEvent = SDL_RegisterEvents(1);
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
        SDL_Surface* target = ViewTarget();
        if (!target) {
            return false;
        }
        view->pixels = static_cast<std::uint8_t*>(target->pixels);
        view->width = m_viewWidth * m_scale;
        view->height = m_viewHeight * m_scale;
        view->pitchBytes = target->pitch;
        view->turnAngle = DeviceProfile().viewAngle;
        view->scale = m_scale;
        return true;
    }

    void PresentViewRects(const RECT* rects, int count) override
    {
        SDL_Surface* window = SDL_GetWindowSurface(m_window);
        if (!window || count <= 0) {
            return;
        }
        m_updates.clear();
        for (int i = 0; i < count; ++i) {
            SDL_Rect area{rects[i].left, rects[i].top, rects[i].right - rects[i].left + 1, rects[i].bottom - rects[i].top + 1};
            if (area.w <= 0 || area.h <= 0) {
                continue;
            }
            if (m_shadow) {
                SDL_Rect destination = area;
                SDL_BlitSurface(m_shadow, &area, window, &destination);
            }
            m_updates.push_back(area);
        }
        if (!m_updates.empty()) {
            SDL_UpdateWindowSurfaceRects(m_window, m_updates.data(), static_cast<int>(m_updates.size()));
        }
    }

    void PumpEvents() override
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            HandleEvent(event);
        }
    }

    bool WaitsForEvents() const override { return true; }

    void WaitForEvents(int timeoutMs) override
    {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeoutMs)) {
            HandleEvent(event);
            PumpEvents();
        }
    }

    void WakeUp() override
    {
        SDL_Event wake{};
        wake.type = m_wakeEvent;
        SDL_PushEvent(&wake);
    }

    int ShowMessageBox(std::u16string_view text, std::u16string_view caption, UINT type) override
    {
        const std::string body = Utf16ToUtf8(text);
        const std::string title = Utf16ToUtf8(caption);
        std::vector<SDL_MessageBoxButtonData> buttons;
        const int* ids = MessageBoxButtons(type);
        for (int i = 0; ids[i] != 0; ++i) {
            SDL_MessageBoxButtonData button{};
            button.buttonid = ids[i];
            button.text = ButtonText(ids[i]);
            if (i == 0) {
                button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            }
            if (ids[i] == IDCANCEL || ids[i] == IDNO || ids[1] == 0) {
                button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            }
            buttons.push_back(button);
        }
        SDL_MessageBoxData data{};
        data.flags = (type & 0xF0) == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                     : (type & 0xF0) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                       : SDL_MESSAGEBOX_INFORMATION;
        data.window = m_window;
        data.title = title.c_str();
        data.message = body.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) {
            // Closed without a button: the box's cancel answer, else its only button.
            for (int i = 0; ids[i] != 0; ++i) {
                if (ids[i] == IDCANCEL || ids[i] == IDNO) {
                    return ids[i];
                }
            }
            return ids[0];
        }
        return pressed;
    }

    void OnWindowShown(bool visible, bool minimised) override
    {
        m_programHidden = !visible;
        m_programMinimised = visible && minimised;
        if (!visible) {
            SDL_HideWindow(m_window);
        } else if (minimised) {
            SDL_MinimizeWindow(m_window);
        } else {
            SDL_ShowWindow(m_window);
            SDL_RestoreWindow(m_window);
        }
    }

    void OnWindowRaised() override { SDL_RaiseWindow(m_window); }

    void OnWindowTitle(std::u16string_view title) override { SDL_SetWindowTitle(m_window, Utf16ToUtf8(title).c_str()); }

private:
    static const char* ButtonText(int id)
    {
        switch (id) {
        case IDOK:
            return "OK";
        case IDCANCEL:
            return "Cancel";
        case IDABORT:
            return "Abort";
        case IDRETRY:
            return "Retry";
        case IDIGNORE:
            return "Ignore";
        case IDYES:
            return "Yes";
        default:
            return "No";
        }
    }

    // What the display code draws into: the window surface itself when it holds 0x00RRGGBB words
    // and is at least the view's size, else a surface of our own that is blitted on present.
    SDL_Surface* ViewTarget()
    {
        SDL_Surface* window = SDL_GetWindowSurface(m_window);
        if (!window) {
            return nullptr;
        }
        const int width = m_viewWidth * m_scale;
        const int height = m_viewHeight * m_scale;
        const bool direct = window->format->format == SDL_PIXELFORMAT_RGB888 && window->w >= width && window->h >= height &&
                            !SDL_MUSTLOCK(window);
        if (direct) {
            return window;
        }
        if (!m_shadow) {
            m_shadow = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
            if (!m_shadow) {
                std::fprintf(stderr, "kuvo: no view surface: %s\n", SDL_GetError());
            } else {
                std::fprintf(stderr, "kuvo: the window surface is %s; converting on present\n",
                             SDL_GetPixelFormatName(window->format->format));
            }
        }
        return m_shadow;
    }

    // Window pixels arrive as view pixels scaled up; the system reports them on its own screen,
    // which is smaller than the view on the larger displays.
    void PenAt(UINT message, int x, int y)
    {
        const CDeviceProfile& profile = DeviceProfile();
        const int viewX = std::clamp(x / m_scale, 0, m_viewWidth - 1);
        const int viewY = std::clamp(y / m_scale, 0, m_viewHeight - 1);
        POINT screen;
        ViewPointToScreen(profile, m_viewWidth, m_viewHeight, viewX, viewY, &screen);
        PostPenMessage(message, screen.x, screen.y);
    }

    // A program that deactivated itself (the end key) asks the window to be minimised; without a
    // window manager nothing minimises it, and a tap on the window still on screen brings the
    // program back, as restoring it from its icon would.
    void ActivateOnTap()
    {
        if (!GetFocus() && (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0) {
            m_programMinimised = false;
            SetHostFocus(true);
        }
    }

    // On the desktop the program is deactivated while its window is minimised or hidden by the
    // user, and activated when it comes back; keyboard focus alone changes nothing, so an
    // unfocused window (another window in front, or no window manager at all) keeps running.
    void HandleWindowEvent(const SDL_WindowEvent& event)
    {
        switch (event.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!m_programMinimised) {
                SetHostFocus(false);
            }
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            if (!m_programHidden) {
                SetHostFocus(false);
            }
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            m_programMinimised = false;
            if (!GetFocus()) {
                SetHostFocus(true);
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The window surface keeps the picture; only the window's copy was lost.
            SDL_UpdateWindowSurface(m_window);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A new window surface starts empty: the program draws everything again.
            if (HWND main = MainWindow()) {
                InvalidateRect(main, nullptr, FALSE);
            }
            break;
        default:
            break;
        }
    }

    void HandleEvent(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_QUIT:
            if (HWND main = MainWindow()) {
                PostMessageW(main, WM_CLOSE, 0, 0);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                ActivateOnTap();
                m_penDown = true;
                PenAt(WM_LBUTTONDOWN, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && m_penDown) {
                m_penDown = false;
                PenAt(WM_LBUTTONUP, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            // A pen only moves while it touches the screen.
            if (m_penDown) {
                PenAt(WM_MOUSEMOVE, event.motion.x, event.motion.y);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (const unsigned key = SdlKeyToDeviceKey(event.key.keysym.sym)) {
                PostKeyMessage(event.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, key);
            } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_BACKSPACE) {
                PostCharMessage(8);
            }
            break;
        case SDL_TEXTINPUT:
            // The desktop keyboard's letters are the device keyboard's characters; '+' and '-'
            // stay the volume keys.
            for (const char16_t character : Utf8ToUtf16(event.text.text)) {
                if (character != u'+' && character != u'-') PostCharMessage(character);
            }
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window);
            break;
        default:
            break;
        }
    }

    SDL_Window* m_window = nullptr;
    SDL_Surface* m_shadow = nullptr;  // Only when the window surface cannot take the view directly.
    std::vector<SDL_Rect> m_updates;
    Uint32 m_wakeEvent = 0;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    int m_scale = 1;
    bool m_penDown = false;
    // What the program itself last asked of the window, so the window events it causes are not
    // taken for the user's.
    bool m_programHidden = true;
    bool m_programMinimised = false;
};

}  // namespace

unsigned SdlKeyToDeviceKey(int sdlKey)
{
    for (const KeyMapping& mapping : kKeyMap) {
        if (mapping.sdlKey == sdlKey) {
            return static_cast<unsigned>(mapping.deviceKey);
        }
    }
    return 0;
}

std::unique_ptr<IBackend> CreateSdlBackend()
{
    // On the handheld every tap reaches the program; the desktop would swallow the click that
    // focuses the window.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A signal ends the program through its own close path (see game/main), not through SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "kuvo: SDL video unavailable: %s\n", SDL_GetError());
        return nullptr;
    }
    // Where the video driver has a framebuffer of its own (X11's shared-memory image), the window
    // surface stays that plain framebuffer: SDL would otherwise back it with a renderer, which
    // loads OpenGL (a software one, with its threads and memory, on machines without a GPU).
    // Drivers without one (Wayland) keep SDL's renderer-backed surface.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "x11" || driver == "dummy" || driver == "offscreen") {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    auto backend = std::make_unique<CSdlBackend>();
    if (!backend->Open()) {
        return nullptr;
    }
    return backend;
}
