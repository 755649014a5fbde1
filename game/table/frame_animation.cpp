/*
 * Plays a list of pictures at one place on the canvas, either inside one blocking call or step by
 * step on a widget timer. On the timer path, Start sets the timer, OnMessage passes its ticks to
 * OnTimer, and the mode decides whether the frames loop or end with the callbacks. Both paths and
 * Draw share m_current, where -1 means that no frame has been shown yet. An empty list is
 * harmless: the playing and drawing methods return early.
 */
#include "game/table/frame_animation.h"

#include "engine/drawing/ball_drawing.h"
#include "framework/app/app.h"
#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/pen_buttons.h"
#include "framework/render/surface.h"
#include "framework/widgets/rect_region.h"
#include "game/table/soft_blit.h"
#include "platform/clock.h"

// The rectangle includes its right and bottom edges, hence the -1: x 10 and width 199 end at 208.
CFrameAnimation::CFrameAnimation(int id, int x, int y, int width, int height, CKtObject* parent)
    : CKtControl(id, RECT{x, y, x + width - 1, y + height - 1}, nullptr, parent)
{
    const CKtRectRegion region(*GetRect());
    SetRegion(&region);
}

// Ends the timer without going through Stop, so the stopped callback does not run during
// destruction.
CFrameAnimation::~CFrameAnimation()
{
    KillWidgetTimer(this, 1);
}

void CFrameAnimation::AddOwnedFrame(std::unique_ptr<CKtCanvas> frame)
{
    // The play order holds a plain pointer, taken before the canvas is moved away; m_ownedFrames
    // keeps the picture behind it alive.
    m_frames.push_back(frame->GetSurface());
    m_ownedFrames.push_back(std::move(frame));
}

// Leaves m_current alone, so playing goes on from the frame after the current one.
void CFrameAnimation::Start()
{
    SetWidgetTimer(this, 1, static_cast<UINT>(m_interval));
    m_running = true;
}

void CFrameAnimation::Stop()
{
    KillWidgetTimer(this, 1);
    m_running = false;
    // Runs on each call, even if the timer was not running, and after m_running is cleared, so the
    // callback sees a stopped animation.
    if (m_onStopped) m_onStopped();
}

void CFrameAnimation::DrawFrameAt(CKtCanvas* canvas, int index, int width, int height)
{
    POINT position{};
    GetScreenPos(&position);
    canvas->DrawBitmap(position.x, position.y, width, height, Frame(index), 0, 0, m_colorKey, m_alpha, 0);
}

bool CFrameAnimation::PlayBlocking()
{
    if (m_frames.empty()) return false;
    CKtCanvas* canvas = GetAppCanvas();
    ++m_current;
    if (m_current < 0 || m_current >= FrameCount()) m_current = 0;
    if (canvas != nullptr && canvas->GetSurface() != nullptr) {
        // A copy of the canvas as it was. It is drawn back before each frame so that earlier
        // frames do not show through.
        CKtCanvas background(canvas->GetWidth(), canvas->GetHeight());
        background.DrawBitmap(0, 0, canvas->GetWidth(), canvas->GetHeight(), canvas->GetSurface(), 0, 0, 0xFFFFFFFF,
            100, 0);
        for (int pass = 0; pass < m_repeat; ++pass) {
            for (int index = m_current; index < FrameCount(); ++index) {
                canvas->BeginPaint(nullptr, nullptr);
                // Softening in place changes nothing with radius 0, and the frames are the skin's.
                if (m_softRadius > 0) {
                    const PixelRows rows = RowsOf(*Frame(index));
                    BlitSoftColorKey(rows, rows, 0, 0, m_colorKey, m_softRadius);
                }
                canvas->DrawBitmap(0, 0, canvas->GetWidth(), canvas->GetHeight(), background.GetSurface(), 0, 0,
                    m_colorKey, m_alpha, 0);
                DrawFrameAt(canvas, index, Frame(index)->GetWidth(), Frame(index)->GetHeight());
                canvas->EndPaint(nullptr);
            }
        }
    }
    // Set even when nothing could be drawn; the next call then steps past the end and begins at
    // frame 0.
    m_current = FrameCount() - 1;
    SleepUnlessClosing(m_repeat < 2 ? 300 : 100);
    return true;
}

int CFrameAnimation::Draw(CKtCanvas* canvas)
{
    if (m_frames.empty() || canvas == nullptr) return 0;
    if (m_current < 0 || m_current >= FrameCount()) m_current = 0;
    if (m_softRadius == 0) {
        DrawFrameAt(canvas, m_current, GetWidth(), GetHeight());
        return 1;
    }
    POINT position{};
    GetScreenPos(&position);
    // A soft edge has to blend with what lies beneath, so that part of the canvas is copied, the
    // frame is blended into the copy, and the result is drawn back.
    CKtCanvas under(GetWidth(), GetHeight());
    under.DrawBitmap(0, 0, GetWidth(), GetHeight(), canvas->GetSurface(), position.x, position.y, 0xFFFFFFFF, 100, 0);
    BlitSoftColorKey(RowsOf(under), RowsOf(*Frame(m_current)), 0, 0, m_colorKey, m_softRadius);
    canvas->DrawBitmap(position.x, position.y, GetWidth(), GetHeight(), under.GetSurface(), 0, 0, m_colorKey, m_alpha, 0);
    return 1;
}

LRESULT CFrameAnimation::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    if (IsPenDown(message)) {
        *handled = 1;
        // A tap stops the animation in whatever mode it is; only stop-on-tap also tells the
        // current screen.
        Stop();
        m_current = -1;
        if (m_mode == MODE_STOP_ON_TAP && app != nullptr) {
            int ignored = 0;
            SendWidgetMessage(app->GetCurrentScreenObject(), kTappedMessage, 0, 0, &ignored);
        }
    } else if (message == WM_CLOSE) {
        KillWidgetTimer(this, 1);
        *handled = 1;
    } else if (message == KTM_TIMER && wParam == 1) {
        OnTimer();
    }
    return 0;
}

void CFrameAnimation::OnTimer()
{
    if (m_frames.empty()) return;
    CKtCanvas* canvas = GetAppCanvas();
    if (m_mode == MODE_LOOP) {
        // The frame advances even while drawing is not allowed, so a covered loop reappears
        // further on.
        ++m_current;
        if (m_current < 0 || m_current >= FrameCount()) m_current = 0;
        if (canvas != nullptr && CanShow()) DrawFrameAt(canvas, m_current, Frame(m_current)->GetWidth(), Frame(m_current)->GetHeight());
    } else if (m_mode == MODE_ONCE) {
        ++m_current;
        if (m_current == kTickerRestFrame) SleepUnlessClosing(1000);
        if (m_current >= FrameCount()) {
            // Stop comes first, so the stopped callback runs before the finished one, and
            // m_onFinished may start something new without this call stopping it.
            Stop();
            if (m_onFinished) m_onFinished();
            return;
        }
        if (canvas != nullptr && CanShow()) {
            canvas->BeginPaint(nullptr, nullptr);
            DrawFrameAt(canvas, m_current, kTickerWidth, kTickerHeight);
            if (m_afterFrame) m_afterFrame(canvas);
            canvas->EndPaint(nullptr);
        }
    }
}
