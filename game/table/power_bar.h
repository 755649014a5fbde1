// The shot-power slider below the table: the player sets the power with the stylus, and the
// computer opponent shows its chosen power on it. The table screen draws the bar.
#pragma once

#include "framework/controls/hot_spot.h"

#include <cstdint>
#include <functional>

class CPowerBar : public CKtHotSpot {
public:
    static constexpr int kLeft = 117;
    static constexpr int kTop = 215;
    static constexpr int kWidth = 89;
    static constexpr int kHeight = 13;

    CPowerBar(int id, CKtObject* parent);

    void SetRect(const RECT* rect) override { CKtHotSpot::SetRect(rect); }
    void SetBounds(int x, int y, int width, int height) override { CKtHotSpot::SetBounds(x, y, width, height); }
    // Pen down and pen move set the level; the message is never reported as handled.
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    static RECT GetBarRect() { return {kLeft, kTop, kLeft + kWidth, 236}; }
    // Hands the level to the table screen's power display, which stores and draws it.
    int ShowPower(CKtCanvas* canvas, std::int32_t level);

    std::int32_t Level() const { return m_level; }
    void SetLevel(std::int32_t level) { m_level = level; }
    int BarHeight() const { return m_barHeight; }
    int BarWidth() const { return m_barWidth; }

    // The table screen's power display: answers 1 when it accepted the level.
    void SetDisplay(std::function<int(CKtCanvas*, std::int32_t)> display) { m_display = std::move(display); }
    // Whether the pen is to be ignored now (an information popup shown, the cue ball dragged).
    void SetPenFilter(std::function<bool()> ignorePen) { m_ignorePen = std::move(ignorePen); }

private:
    std::function<int(CKtCanvas*, std::int32_t)> m_display;
    std::function<bool()> m_ignorePen;
    int m_barHeight = kHeight;
    int m_barWidth = kWidth;
    std::int32_t m_level = 0;
};
