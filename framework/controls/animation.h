// A frame animation: widget timer 1 steps through the frames (not owned) and repaints the screen.
#pragma once

#include "framework/widgets/control.h"

#include <vector>

class CKtCanvas;
class CSurface;

class CKtAnimation : public CKtControl {
public:
    static constexpr UINT kTimerId = 1;
    static constexpr UINT kDefaultPeriodMs = 250;

    CKtAnimation(int id, int x, int y, int width, int height, CKtObject* parent);
    ~CKtAnimation() override;

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    void AddFrame(CSurface* frame) { m_frames.push_back(frame); }
    // Runs from the current frame on: starting again does not rewind.
    void Start();
    void Stop();
    bool IsRunning() const { return m_running != 0; }
    void SetPeriod(UINT periodMs) { m_periodMs = periodMs; }
    void SetColorKey(COLORREF key) { m_colorKey = key; }
    void SetAlpha(int alpha) { m_alpha = alpha; }
    // -1 until the first tick.
    int CurrentFrame() const { return m_current; }

private:
    COLORREF m_colorKey = 0xFFFFFFFF;
    int m_alpha = 100;
    std::vector<CSurface*> m_frames;
    int m_current = -1;
    BYTE m_running = 0;
    UINT m_periodMs = kDefaultPeriodMs;
};
