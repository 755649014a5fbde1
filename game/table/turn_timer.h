// The turn timer of an online table with a turn limit: counts the seconds of the local player's
// turn on a 1000 ms platform timer of the main window and shows them as a bar. The table screen
// draws the bar and passes the turn when the time is up.
#pragma once

#include "framework/widgets/control.h"
#include "platform/timers.h"

#include <cstdint>
#include <functional>

// One turn timer exists in the program; its counts are kept here.
extern std::int32_t g_nTurnLimit;     // Seconds; 30 at start.
extern std::int32_t g_nTurnProgress;  // Bar progress in percent (may pass 100 near the end).
extern std::int32_t g_nTurnElapsed;   // Whole seconds counted.
extern bool g_bTurnRunning;

class CTurnTimer : public CKtControl {
public:
    static constexpr std::int32_t kWarningFromPercent = 87;

    CTurnTimer(int id, int x, int y, int width, int height, CKtObject* parent);
    ~CTurnTimer() override;

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    void SetTurnTime(std::int32_t seconds);
    void Start();
    void Stop();
    void Pause(bool pause);
    // One second of the platform timer.
    void OnTick();

    // The table screen's drawing of the bar (it also reports the time-out).
    void SetDrawer(std::function<int(CKtCanvas*)> drawer) { m_drawer = std::move(drawer); }
    // The turn-time warning sound, when sound is on.
    void SetWarning(std::function<void()> warning) { m_warning = std::move(warning); }

private:
    static void TimerProc(HWND window, UINT message, UINT_PTR id, DWORD tick);
    void ArmPlatformTimer();
    void KillPlatformTimer();

    std::function<int(CKtCanvas*)> m_drawer;
    std::function<void()> m_warning;
    bool m_armed = false;
};
