// The headless backend: the device display kept in memory, message boxes printed and answered
// from a queue of answers (then $KUVO_MESSAGEBOX_ANSWER, then the box's default button), the main
// window's state recorded for tests.
#pragma once

#include "platform/backend.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct CShownMessageBox {
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    int answer = 0;
};

class CHeadlessBackend : public IBackend {
public:
    // An announcing backend (the program run with KUVO_HEADLESS=1) reports on stderr what happens
    // to its window, so scripts and tests can follow it.
    explicit CHeadlessBackend(bool announce = false) : m_announce(announce) {}

    void PresentFrameBuffer(const std::uint16_t* pixels, int widthPx, int heightPx, int strideBytes,
                            const RECT& changed) override;
    bool LockViewSurface(KtViewSurface* view) override;
    void PresentViewRects(const RECT* rects, int count) override;
    int ShowMessageBox(std::u16string_view text, std::u16string_view caption, UINT type) override;
    void OnWindowShown(bool visible, bool minimised) override;
    void OnWindowRaised() override;
    void OnWindowTitle(std::u16string_view title) override;
    bool PlaysSound() const override { return false; }

    // The last presented frame buffer (empty before the first present), rows packed.
    std::vector<std::uint16_t> FrameBuffer() const;
    int FrameWidth() const;
    int FrameHeight() const;
    int PresentCount() const;
    // Called on the presenting thread after each present (a test taking every frame of a
    // sequence drawn without a pause); empty stops it.
    void SetPresentObserver(std::function<void()> observer);

    // Tests of the desktop presentation: from now on the backend keeps a view as the SDL window
    // shows the display (the device profile's view turned upright and scaled by its view scale),
    // which the display code draws into directly.
    void KeepView();
    // The view (0x00RRGGBB, rows packed), its size, how many times rectangles were presented in it
    // and the rectangles of the last time.
    std::vector<std::uint32_t> View() const;
    int ViewWidth() const;
    int ViewHeight() const;
    int ViewPresentCount() const;
    std::vector<RECT> LastPresentedViewRects() const;

    void QueueMessageBoxAnswer(int answer);
    std::vector<CShownMessageBox> ShownMessageBoxes() const;

    bool IsWindowShown() const;
    bool IsWindowMinimised() const;
    int RaiseCount() const;
    std::u16string WindowTitle() const;

private:
    const bool m_announce = false;
    mutable std::mutex m_mutex;  // Guards everything below: the program and a test thread may both look.
    std::vector<std::uint16_t> m_frame;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_presentCount = 0;
    std::vector<std::uint32_t> m_view;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    DWORD m_viewTurn = 0;
    int m_viewScale = 1;
    int m_viewPresents = 0;
    std::vector<RECT> m_lastViewRects;
    std::deque<int> m_answers;
    std::vector<CShownMessageBox> m_shownBoxes;
    bool m_windowShown = false;
    bool m_windowMinimised = false;
    int m_raiseCount = 0;
    std::u16string m_title;
    std::function<void()> m_presentObserver;  // Only set and called on the program's thread.
};
