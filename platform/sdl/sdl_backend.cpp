#include "platform/sdl/sdl_backend.h"

#include "platform/device.h"
#include "platform/frame_view.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/utf8.h"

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
        if (m_texture) {
            SDL_DestroyTexture(m_texture);
        }
        if (m_renderer) {
            SDL_DestroyRenderer(m_renderer);
        }
        if (m_window) {
            SDL_DestroyWindow(m_window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Open()
    {
        const CDeviceProfile& profile = DeviceProfile();
        FrameViewSize(profile.frameWidth, profile.frameHeight, profile.rotationAngle, &m_viewWidth, &m_viewHeight);
        m_window = SDL_CreateWindow("Kuvo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_viewWidth * profile.viewScale,
                                    m_viewHeight * profile.viewScale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!m_window) {
            std::fprintf(stderr, "kuvo: SDL_CreateWindow failed: %s\n", SDL_GetError());
            return false;
        }
        // No vsync: the program presents when it has drawn, and the present must not wait.
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
        if (!m_renderer) {
            m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!m_renderer) {
            std::fprintf(stderr, "kuvo: SDL_CreateRenderer failed: %s\n", SDL_GetError());
            return false;
        }
        SDL_RenderSetLogicalSize(m_renderer, m_viewWidth, m_viewHeight);
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, m_viewWidth, m_viewHeight);
        if (!m_texture) {
            std::fprintf(stderr, "kuvo: SDL_CreateTexture failed: %s\n", SDL_GetError());
            return false;
        }
        m_view.assign(static_cast<std::size_t>(m_viewWidth) * m_viewHeight, 0);
        return true;
    }

    void PresentFrameBuffer(const std::uint16_t* pixels, int widthPx, int heightPx, int strideBytes) override
    {
        const CDeviceProfile& profile = DeviceProfile();
        int viewWidth = 0, viewHeight = 0;
        FrameViewSize(widthPx, heightPx, profile.rotationAngle, &viewWidth, &viewHeight);
        if (!pixels || viewWidth != m_viewWidth || viewHeight != m_viewHeight) {
            return;
        }
        FrameToView(pixels, widthPx, heightPx, strideBytes, profile.rotationAngle, m_view.data());
        Show();
    }

    void PumpEvents() override
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            HandleEvent(event);
        }
    }

    int EventPollIntervalMs() const override { return 5; }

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
        if (!visible) {
            SDL_HideWindow(m_window);
        } else if (minimised) {
            SDL_MinimizeWindow(m_window);
        } else {
            SDL_ShowWindow(m_window);
            SDL_RestoreWindow(m_window);
            Show();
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

    void Show()
    {
        SDL_UpdateTexture(m_texture, nullptr, m_view.data(), m_viewWidth * static_cast<int>(sizeof(std::uint16_t)));
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
        SDL_RenderFlush(m_renderer);
    }

    // Window pixels arrive as view pixels (the renderer's logical size); the system reports them
    // on its own screen, which is smaller than the view on the larger displays.
    void PenAt(UINT message, int x, int y)
    {
        const CDeviceProfile& profile = DeviceProfile();
        const int viewX = std::clamp(x, 0, m_viewWidth - 1);
        const int viewY = std::clamp(y, 0, m_viewHeight - 1);
        PostPenMessage(message, viewX * profile.screenWidth / m_viewWidth, viewY * profile.screenHeight / m_viewHeight);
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
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                SetHostFocus(true);
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                SetHostFocus(false);
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                Show();
            }
            break;
        default:
            break;
        }
    }

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    std::vector<std::uint16_t> m_view;
    bool m_penDown = false;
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "kuvo: SDL video unavailable: %s\n", SDL_GetError());
        return nullptr;
    }
    auto backend = std::make_unique<CSdlBackend>();
    if (!backend->Open()) {
        return nullptr;
    }
    return backend;
}
