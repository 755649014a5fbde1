/*
 * Turns one-second platform timer ticks into a turn count and redraws of the bar. Start, or
 * Pause(false), arms the timer; TimerProc passes each tick to OnTick, which advances the global
 * counts and calls the drawer. Start does not clear the elapsed seconds: SetTurnTime or Stop does,
 * so one of them has to come before a new turn.
 */
#include "game/table/turn_timer.h"

#include "framework/app/app.h"
#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/widgets/rect_region.h"
#include "platform/timers.h"

std::int32_t g_nTurnLimit = 30;
std::int32_t g_nTurnProgress = 0;
std::int32_t g_nTurnElapsed = 0;
bool g_bTurnRunning = false;

namespace {

// The platform timer's callback finds its widget here: there is one turn timer.
CTurnTimer* s_timer = nullptr;

}  // namespace

CTurnTimer::CTurnTimer(int id, int x, int y, int width, int height, CKtObject* parent)
    : CKtControl(id, RECT{x, y, x + width - 1, y + height - 1}, nullptr, parent)
{
    const CKtRectRegion region(*GetRect());
    SetRegion(&region);
    // The widget constructed last receives the ticks.
    s_timer = this;
}

CTurnTimer::~CTurnTimer()
{
    KillPlatformTimer();
    // A newer widget may have taken the pointer already; it must keep it.
    if (s_timer == this) s_timer = nullptr;
}

int CTurnTimer::Draw(CKtCanvas* canvas) { return m_drawer ? m_drawer(canvas) : 0; }

LRESULT CTurnTimer::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    if (message == KTM_TIMER && wParam == 1) {
        // This widget timer only redraws; seconds are counted in OnTick alone.
        Draw(GetAppCanvas());
    } else if (message == WM_CLOSE) {
        KillWidgetTimer(this, 1);
        if (handled != nullptr) *handled = 1;
    }
    return 0;
}

void CTurnTimer::SetTurnTime(std::int32_t seconds)
{
    g_nTurnLimit = seconds;
    g_nTurnElapsed = 0;
    g_nTurnProgress = 0;
}

void CTurnTimer::Start()
{
    g_bTurnRunning = true;
    g_nTurnProgress = 1;
    ArmPlatformTimer();
    SetVisible(true);
    Draw(GetAppCanvas());
}

void CTurnTimer::Stop()
{
    SetVisible(false);
    g_bTurnRunning = false;
    g_nTurnElapsed = 0;
    g_nTurnProgress = 1;
    KillPlatformTimer();
}

// Unlike Stop, this keeps the elapsed seconds and the progress, so the turn resumes where it
// stood.
void CTurnTimer::Pause(bool pause)
{
    if (pause) {
        g_bTurnRunning = false;
        SetVisible(false);
        KillPlatformTimer();
    } else {
        g_bTurnRunning = true;
        SetVisible(true);
        ArmPlatformTimer();
    }
}

void CTurnTimer::OnTick()
{
    if (!g_bTurnRunning) return;
    // Counting ends once elapsed is limit + 1, so a limit of 30 takes 31 ticks.
    if (g_nTurnElapsed <= g_nTurnLimit) {
        // A limit of 0 would divide by zero: such a table has no timer, so count as a 1-second one.
        const double limit = g_nTurnLimit > 0 ? g_nTurnLimit : 1;
        // The cast drops the fraction each time: with a limit of 30 a tick adds 4, so progress
        // goes 1, 5, 9 and first passes 87 at the 22nd tick, with 89. The warning then sounds on
        // every counted tick.
        g_nTurnProgress = static_cast<std::int32_t>(100.0 / limit + 1.0 + g_nTurnProgress);
        if (g_nTurnProgress > kWarningFromPercent && m_warning) m_warning();
        ++g_nTurnElapsed;
    }
    // Also reached after the count has ended, so the drawer is still called until Stop or Pause.
    Draw(GetAppCanvas());
}

void CTurnTimer::TimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    if (s_timer != nullptr) s_timer->OnTick();
}

void CTurnTimer::ArmPlatformTimer()
{
    // Setting a timer again with the same window and id replaces it, so repeated starts do not
    // double the ticks.
    const HWND window = GetAppWindow();
    if (window == nullptr) return;
    ::SetTimer(window, static_cast<UINT_PTR>(GetId()), 1000, &CTurnTimer::TimerProc);
    m_armed = true;
}

void CTurnTimer::KillPlatformTimer()
{
    if (!m_armed) return;
    const HWND window = GetAppWindow();
    if (window != nullptr) ::KillTimer(window, static_cast<UINT_PTR>(GetId()));
    m_armed = false;
}
