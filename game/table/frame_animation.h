// A list of pictures played at one place of the table screen: the win and lose animations (played
// blocking), the join animations (looping on the widget timer) and the sliding chat ticker (played
// once on the widget timer).
#pragma once

#include "framework/widgets/control.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CKtCanvas;
class CSurface;

class CFrameAnimation : public CKtControl {
public:
    enum : int { MODE_NONE = 0, MODE_STOP_ON_TAP = 1, MODE_LOOP = 2, MODE_ONCE = 3 };
    // Sent to the current top-level screen when a stop-on-tap animation is tapped.
    static constexpr UINT kTappedMessage = 0x50B;
    // The ticker's frame at which the whole line shows; it rests there for a second.
    static constexpr int kTickerRestFrame = 8;
    static constexpr int kTickerWidth = 199;
    static constexpr int kTickerHeight = 13;

    CFrameAnimation(int id, int x, int y, int width, int height, CKtObject* parent);
    ~CFrameAnimation() override;

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    void Start();
    void Stop();
    void SetMode(int mode) { m_mode = mode; }
    // Plays every frame at once over a copy of the canvas, leaving the last one on the screen;
    // false when there are no frames.
    bool PlayBlocking();

    // Frames are not owned (the skin container's pictures), unless added with AddOwnedFrame.
    void AddFrame(CSurface* frame) { m_frames.push_back(frame); }
    // Empties the play order (owned pictures stay).
    void ClearFrames() { m_frames.clear(); }
    // A picture of its own: the canvas lives as long as the animation.
    void AddOwnedFrame(std::unique_ptr<CKtCanvas> frame);

    // Whether a timer-driven frame may be drawn now (the table shown, uncovered, no menu open).
    void SetCanShow(std::function<bool()> canShow) { m_canShow = std::move(canShow); }
    // Drawn after each ticker frame, inside the same paint (the cue stick again).
    void SetAfterFrame(std::function<void(CKtCanvas*)> afterFrame) { m_afterFrame = std::move(afterFrame); }
    // A played-once animation has passed its last frame.
    void SetOnFinished(std::function<void()> finished) { m_onFinished = std::move(finished); }
    // The frame timer stopped, at the end or early (stopped, tapped or replaced): whatever the
    // animation holds back while it plays is let go here.
    void SetOnStopped(std::function<void()> stopped) { m_onStopped = std::move(stopped); }

    std::int32_t m_repeat = 1;
    std::int32_t m_softRadius = 0;
    COLORREF m_colorKey = 0xFFFFFFFF;
    std::int32_t m_alpha = 100;
    std::int32_t m_current = -1;
    bool m_running = false;
    std::int32_t m_interval = 250;
    std::int32_t m_mode = MODE_NONE;

    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    CSurface* Frame(int index) const { return m_frames[static_cast<std::size_t>(index)]; }

private:
    void DrawFrameAt(CKtCanvas* canvas, int index, int width, int height);
    void OnTimer();
    bool CanShow() const { return !m_canShow || m_canShow(); }

    std::vector<CSurface*> m_frames;
    std::vector<std::unique_ptr<CKtCanvas>> m_ownedFrames;
    std::function<bool()> m_canShow;
    std::function<void(CKtCanvas*)> m_afterFrame;
    std::function<void()> m_onFinished;
    std::function<void()> m_onStopped;
};
