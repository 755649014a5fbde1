/*
 * Shows a modal message box by drawing a finished picture into a small SDL window and running an
 * event loop of its own until an answer is known. The window opens hidden, is filled and then
 * shown. The loop gives the window's events and all keyboard input to Handle, where 0 means no
 * answer yet, and stores other events for the caller. The desktop is checked before the window is
 * made and after each wait, because once it is gone the window must be forgotten instead of
 * destroyed.
 */
#include "platform/sdl/sdl_message_box.h"

#include "platform/base/log.h"
#include "platform/base/utf16.h"
#include "platform/message_box_picture.h"
#include "platform/sdl/sdl_event_translator.h"

#include <string>

namespace {

// How often the box looks whether the desktop went away while nothing arrives.
constexpr int kDisplayCheckMs = 250;

class CMessageBoxWindow {
public:
    explicit CMessageBoxWindow(const CMessageBoxPicture& picture) : m_picture(picture) {}
    // m_window is null when creation failed or after Abandon. If only the drawing failed, the
    // window exists and is destroyed here.
    ~CMessageBoxWindow()
    {
        if (m_window) {
            SDL_DestroyWindow(m_window);
        }
    }
    CMessageBoxWindow(const CMessageBoxWindow&) = delete;
    CMessageBoxWindow& operator=(const CMessageBoxWindow&) = delete;

    bool Open(SDL_Window* owner, std::u16string_view caption)
    {
        // Without an owner the box is centred on the first display.
        int x = SDL_WINDOWPOS_CENTERED_DISPLAY(0);
        int y = SDL_WINDOWPOS_CENTERED_DISPLAY(0);
        if (owner) {
            // Centred over the owner.
            int ownerX = 0, ownerY = 0, ownerWidth = 0, ownerHeight = 0;
            SDL_GetWindowPosition(owner, &ownerX, &ownerY);
            SDL_GetWindowSize(owner, &ownerWidth, &ownerHeight);
            // An owner at x 100 and 800 wide with a box 300 wide gives 100 + 500 / 2 = 350. A box
            // wider than its owner starts to the left of it.
            x = ownerX + (ownerWidth - m_picture.Width()) / 2;
            y = ownerY + (ownerHeight - m_picture.Height()) / 2;
        }
        m_window = SDL_CreateWindow(Utf16ToUtf8(caption).c_str(), x, y, m_picture.Width(), m_picture.Height(),
                                    SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
        if (!m_window) {
            return false;
        }
        if (owner) {
            SDL_SetWindowModalFor(m_window, owner);
        }
        // The picture is drawn while the window is still hidden, so the box is not shown without
        // it.
        if (!Draw()) {
            return false;
        }
        SDL_ShowWindow(m_window);
        SDL_RaiseWindow(m_window);
        // Without a window manager nothing gives the box the keyboard.
        SDL_SetWindowInputFocus(m_window);
        return true;
    }

    Uint32 Id() const { return SDL_GetWindowID(m_window); }

    // The answer an event of the box gives, 0 for none yet.
    int Handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_KEYDOWN: {
            const SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                return m_picture.ReturnAnswer();
            }
            return key == SDLK_ESCAPE ? m_picture.CloseAnswer() : 0;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // A button answers when pressed and released on it.
            if (event.button.button != SDL_BUTTON_LEFT) {
                return 0;
            }
            const int under = m_picture.ButtonAt(event.button.x, event.button.y);
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                // The press is only remembered; the answer comes with the release.
                m_pressed = under;
                return 0;
            }
            // Pressing one button and releasing over another gives 0. A release with no earlier
            // press on the box also gives 0, since m_pressed is then 0.
            const int answer = under == m_pressed ? under : 0;
            m_pressed = 0;
            return answer;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                // Draw only fills the window's surface. This copies it to the screen, and does so
                // again whenever the window is uncovered, without another drawing.
                SDL_UpdateWindowSurface(m_window);
            }
            return event.window.event == SDL_WINDOWEVENT_CLOSE ? m_picture.CloseAnswer() : 0;
        default:
            return 0;
        }
    }

    // A box that goes with a desktop that went away must not speak to it again.
    void Abandon() { m_window = nullptr; }

private:
    bool Draw()
    {
        // SDL owns this surface and frees it with the window, so only the source is freed below.
        // The source merely wraps the picture's pixels, 4 bytes each, and freeing it leaves them
        // alone.
        SDL_Surface* target = SDL_GetWindowSurface(m_window);
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint32_t*>(m_picture.Pixels().data()), m_picture.Width(), m_picture.Height(), 32,
            m_picture.Width() * 4, SDL_PIXELFORMAT_RGB888);
        const bool drawn = target && source && SDL_BlitSurface(source, nullptr, target, nullptr) == 0;
        SDL_FreeSurface(source);
        return drawn;
    }

    // Not owned: the picture must outlive the window.
    const CMessageBoxPicture& m_picture;
    SDL_Window* m_window = nullptr;
    int m_pressed = 0;
};

}  // namespace

int ShowSdlMessageBox(SDL_Window* owner, std::u16string_view text, std::u16string_view caption, UINT type,
                      std::vector<SDL_Event>* waiting, const std::function<bool()>& displayGone)
{
    const CMessageBoxPicture picture(text, type);
    CMessageBoxWindow box(picture);
    // displayGone is asked first so that no window is created on a desktop that went away.
    if (displayGone() || !box.Open(owner, caption)) {
        LogLine("the message box cannot be shown: %s", SDL_GetError());
        return picture.CloseAnswer();
    }
    const Uint32 boxId = box.Id();
    for (;;) {
        SDL_Event event;
        const bool arrived = SDL_WaitEventTimeout(&event, kDisplayCheckMs) != 0;
        // This comes before the event is looked at, so nothing below touches the window of a lost
        // desktop.
        if (displayGone()) {
            box.Abandon();
            return picture.CloseAnswer();
        }
        if (!arrived) {
            continue;
        }
        // The box has the keyboard while it is shown, whichever window the desktop's focus is
        // still on.
        const bool keyboard = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT ||
                              event.type == SDL_TEXTEDITING;
        // The box's own events and all key events end here, even when they give no answer; they
        // are not added to `waiting`.
        if (keyboard || SdlEventWindow(event) == boxId) {
            if (const int answer = box.Handle(event)) {
                return answer;
            }
        } else if (event.type == SDL_QUIT) {
            // The request to quit is passed on as well as closing the box, so the caller can still
            // act on it.
            waiting->push_back(event);
            return picture.CloseAnswer();
        } else if (event.type < SDL_USEREVENT && event.type != SDL_SYSWMEVENT) {
            // (The X server's own event is SDL's only until the next is taken.)
            waiting->push_back(event);
        }
    }
}
