// The table screen's shot: the Shoot button, the shot timer's simulation and replay, the cue
// stroke, the aim arrows and the online turn timer's restart and stop.
#include "engine/drawing/ball_drawing.h"
#include "engine/drawing/english_ctrl.h"
#include "engine/match_state.h"
#include "framework/app/app.h"
#include "framework/app/app_globals.h"
#include "framework/canvas/canvas.h"
#include "game/table/frame_animation.h"
#include "game/table/game_board_screen.h"
#include "game/table/power_bar.h"
#include "game/table/table_link.h"
#include "game/table/table_shell.h"
#include "game/table/turn_timer.h"
#include "platform/clock.h"

#include <cmath>

namespace {

constexpr std::int32_t kEffectCueStrike = 3;
// The replay shows a drawn step at most this often: a handheld needed about this long to draw one,
// and a desktop would otherwise show the whole shot in a blink.
constexpr DWORD kReplayFrameMs = 15;

// Waits for the next frame's turn; false when a close request waits, which ends the replay: the
// program's end does not wait for the rest of the shot to be shown.
bool PaceReplayFrame(DWORD& lastFrame)
{
    const DWORD now = GetTickCount();
    const DWORD spent = now - lastFrame;
    // The unsigned subtraction above stays right when the tick count wraps. With 6 ms spent this
    // waits 9 more; with 20 ms spent it waits 0, yet still makes the call so that a close request
    // is noticed on a slow device too.
    const bool paced = SleepUnlessClosing(spent >= kReplayFrameMs ? 0 : kReplayFrameMs - spent);
    // Taken again after the wait, so the next frame's time does not include this sleep.
    lastFrame = GetTickCount();
    return paced;
}

}  // namespace

// Turns the power level into the cue ball's start speed. The speed grows with the square of the
// power and falls as the spin offset grows; the 7/3 keeps the divisor above zero without spin.
// Power 50 without spin gives 2500 / 89 = 28.1, then 0.2 * 28.1 / 2.33 = about 2.41. With spin (3,
// 4) the divisor becomes 2.5 + 2.33 and the speed drops to about 1.16.
float ShotSpeed(int power, int spinX, int spinY)
{
    float f = static_cast<float>(power) * 0.011235955f;
    if (power < 10) f *= 15.0f;
    const float s = f * static_cast<float>(power);
    const double spin = 0.1 * static_cast<double>(spinX * spinX + spinY * spinY);
    float v = static_cast<float>(0.2 * static_cast<double>(s) / (spin + 7.0 / 3.0));
    if (v < 0.3f) v *= 3.0f;
    return v;
}

// Returns 0 when the press is refused outright (dragging, a popup, no seat, the opponent's turn)
// and 1 otherwise, even if no shot follows because balls still move, the game is over, the power
// is zero or the stick is hidden.
int CGameBoardScreen::OnShoot()
{
    if (m_bDragging || IsPopupShown()) return 0;
    StopAnimation();
    if (IsOnline() && OwnSeat() == -1) return 0;
    CMatchState& state = g_match;
    if (state.player2 == nullptr || state.player2->myTurn) return 0;
    const int power = m_pPowerBar->Level();
    if (!AllBallsAtRest() || state.gamePhase == kPhaseOver || power == 0 || !m_cueStick.IsVisible()) return 1;

    // Clearing the flag makes sure one turn's time is counted only once.
    if (m_bTurnClock) {
        CountTurnTime(TurnSeconds(m_nTurnClockStart));
        m_bTurnClock = false;
    }
    if (state.gamePhase == kPhaseBeforeFirstShot) state.gamePhase = kPhaseInPlay;
    m_seats.OnShotStarted(m_seats.OwnSeat());
    // The speed and angle are read here because the spin is cleared and the stick hidden further
    // down.
    const float v = ShotSpeed(power, m_pEnglish->SpinX(), m_pEnglish->SpinY());
    const float angle = m_cueStick.Angle();
    (void)m_pGame->StrikeCueBall(std::cos(angle) * v, std::sin(angle) * v);
    m_pEnglish->ClearSpin();
    if (IsOnline()) {
        StopTurnTimer();
        m_pTurnTimer->SetVisible(false);
        GamePacket packet;
        packet.shot = true;
        // Filled after the strike but before the shot timer runs the simulation, so the packet
        // describes the start of the shot, not a ball already under way.
        packet.cueVelocityX = state.balls[0].vx;
        packet.cueVelocityY = state.balls[0].vy;
        packet.cueBallX = state.balls[0].x;
        packet.cueBallY = state.balls[0].y;
        packet.senderTurnTimeSec = StoredAverageTurn();
        SendTurnEvent(0, packet);
    }
    // The shot is not simulated here: the timer leads to RunShot through OnShotTimer.
    StartShotTimer();
    state.player1->shooter = true;
    state.player2->shooter = false;
    // Hiding the stick also blocks a second shot, since OnShoot goes no further while it is
    // invisible.
    m_cueStick.SetVisible(false);
    state.ballInHand = false;
    state.cueBallPlaced = false;
    state.legalFirstContact = false;
    return 1;
}

// The timer callback has no object of its own, so it reaches the screen through s_board, which may
// be null by then. Killing the timer first makes it fire once per shot.
void CGameBoardScreen::OnShotTimer(CKtApp*, UINT, DWORD)
{
    KillAppTimer(kShotTimerId);
    if (s_board != nullptr) s_board->RunShot();
}

// Simulates the whole shot first and then replays the recorded frames. The simulation and the
// end-of-shot rules do not depend on the replay, which is skipped when the screen is hidden,
// covered by an overlay or without a canvas.
void CGameBoardScreen::RunShot()
{
    KillAppTimer(kShotTimerId);
    if (m_pGame == nullptr) return;
    CMatchState& state = g_match;
    // Must run before SimulateShot, which moves the balls on; the cue stroke later draws the table
    // from this snapshot.
    for (int i = 0; i < state.ballCount && i < kMaxBalls; ++i) {
        const CBall& ball = state.balls[static_cast<std::size_t>(i)];
        BallSnapshot& snapshot = state.preShotFrame.balls[static_cast<std::size_t>(i)];
        snapshot.x = ball.x;
        snapshot.y = ball.y;
        snapshot.orientation = ball.orientation;
        snapshot.pictures = ball.pictures;
    }
    if (m_pLink != nullptr && !m_pLink->HoldsPackages()) m_pLink->HoldPackages();
    m_pGame->SimulateShot();

    CKtCanvas* canvas = GetAppCanvas();
    if (IsShown() && GetOverlay() == nullptr && canvas != nullptr) {
        PlayCueStrokeAnimation(canvas, m_pPowerBar->Level());
        // A reference into the game's own storage, so it must not be used after ReleaseFrames
        // below.
        const std::vector<ShotFrame>& frames = m_pGame->Frames();
        const int count = static_cast<int>(frames.size());
        auto playEvents = [&](int k) {
            for (int i = 0; i < state.ballCount && i < kMaxBalls; ++i)
                for (std::int32_t id : frames[static_cast<std::size_t>(k)].balls[static_cast<std::size_t>(i)].events)
                    m_pGame->PlaySoundEvent(id);
        };
        DWORD lastFrame = GetTickCount();
        // Only each third recorded frame is drawn: 0, 3, 6 and so on. The sounds of the two
        // skipped frames are played together with the next drawn one, so frame 3 also brings the
        // events of 1 and 2.
        for (int k = 0; k < count && PaceReplayFrame(lastFrame); k += 3) {
            if (IsSoundOn()) {
                if (k == 0) {
                    playEvents(0);
                } else {
                    playEvents(k - 2);
                    playEvents(k - 1);
                    playEvents(k);
                }
            }
            canvas->BeginPaint(nullptr, nullptr);
            CopyBackBuffer(canvas, false);
            DrawTurnIndicator(canvas);
            DrawFrame(RowsOf(*canvas), frames[static_cast<std::size_t>(k)], state.ballCount);
            DrawPlayerNames(canvas);
            HideToolbar();
            DrawGroupIndicators(canvas);
            DrawCalledPocketIfOnEight(canvas);
            DrawTurnTimerIfRunning(canvas);
            UpdateShotButtons(canvas);
            canvas->EndPaint(nullptr);
        }
        m_pGame->ReleaseFrames();
    }
    m_pEnglish->ClearSpin();
    m_seats.OnShotEnded(GetOverlay() != nullptr);
    if (GetOverlay() == nullptr) {
        // The packages wait for the rules too: the other device may already play the turn they
        // pass (place its ball in hand, shoot) while a box of the rules is up here, and its packets
        // must meet this device on that turn, not on the shot's.
        m_pGame->EndOfShot();
    }
    LetHeldPackagesGo();
    // Covers the path on which no replay ran and the frames were not yet released. The pointer is
    // tested again because EndOfShot has run since the first test.
    if (m_pGame != nullptr) m_pGame->ReleaseFrames();
    // Input that piled up during the blocking replay is dropped, so it cannot act on the next
    // turn.
    FlushInputMessages();
}

// Does nothing unless packages are being held, so it can be called without checking first.
void CGameBoardScreen::LetHeldPackagesGo()
{
    if (IsOnline() && m_pLink != nullptr && m_pLink->HoldsPackages()) m_pLink->ReleasePackages();
}

// Draws the stick pulling back and coming forward, blocking until done. The simulation has already
// moved the cue ball, so it is put back at its position before the shot for the stroke and
// returned to its resting place afterwards.
void CGameBoardScreen::PlayCueStrokeAnimation(CKtCanvas* canvas, int power)
{
    CMatchState& state = g_match;
    m_cueStick.SetVisible(true);
    m_bBoardDrawEnabled = false;
    CBall& cue = state.balls[0];
    const float restX = cue.x;
    const float restY = cue.y;
    cue.x = state.preShotFrame.balls[0].x;
    cue.y = state.preShotFrame.balls[0].y;
    const float angle = m_cueStick.Angle();
    auto stroke = [&](int pull) {
        canvas->BeginPaint(nullptr, nullptr);
        m_cueStick.SetCueBallCentre(cue.x, cue.y);
        m_cueStick.PlaceAtCueBall();
        m_cueStick.DrawBack(pull);
        CopyBackBuffer(canvas, false);
        DrawFrame(RowsOf(*canvas), state.preShotFrame, state.ballCount);
        DrawTurnIndicator(canvas);
        DrawGroupIndicators(canvas);
        DrawCalledPocketIfOnEight(canvas);
        m_cueStick.SetAngle(angle, TableView().Balls());
        m_cueStick.ShiftSideways(m_pEnglish->SpinX());
        DrawStick(canvas, false);
        DrawAnimation(canvas);
        canvas->EndPaint(nullptr);
        return SleepUnlessClosing(50);
    };
    // A close request ends the stroke too.
    bool shown = true;
    // Each step of ten power levels is one picture of 50 ms. Power 45 pulls back through 0, 1, 2,
    // 3, 4 and returns through 4, 3, 2, 1, 0: ten pictures, about half a second.
    for (int n = 0; n < power && shown; n += 10) shown = stroke(n / 10);
    for (int n = power; n >= 0 && shown; n -= 10) shown = stroke(n / 10);
    // Reached after a cut-short stroke as well, so the drawing flag and the cue ball's place are
    // always restored.
    m_bBoardDrawEnabled = true;
    cue.x = restX;
    cue.y = restY;
    if (IsSoundOn()) PlaySound(kEffectCueStrike);
}

// Turns the stick by delta and repaints the table with it. The return values follow OnShoot: 0 for
// a refused press, 1 otherwise.
int CGameBoardScreen::OnAim(float delta)
{
    if (m_bDragging || IsPopupShown()) return 0;
    StopAnimation();
    if (OwnSeat() == -1) return 0;
    if (!m_cueStick.IsVisible()) return 1;
    CKtCanvas* canvas = GetAppCanvas();
    const float angle = m_cueStick.Angle() + delta;
    // Without a canvas the new angle is still stored, so the turn is not lost.
    if (canvas == nullptr) {
        m_cueStick.StoreAngle(angle);
        return 1;
    }
    canvas->BeginPaint(nullptr, nullptr);
    DrawTableUnderStick(canvas);
    DrawOverlay(canvas);
    PlaceTurnShift(angle);
    DrawStick(canvas, IsAimHintOn());
    DrawAnimation(canvas);
    DrawCalledPocketIfOnEight(canvas);
    DrawTurnTimerIfRunning(canvas);
    canvas->EndPaint(nullptr);
    return 1;
}

// Only the player whose turn it is here gets a running timer; on the opponent's turn it is stopped
// and the table redrawn.
void CGameBoardScreen::RestartTurnTimer()
{
    if (!IsOnline() || m_pTurnTimer == nullptr) return;
    if (OpponentTurnNow()) {
        m_pTurnTimer->Stop();
        Redraw();
        return;
    }
    m_pTurnTimer->Stop();
    // One second is added to the limit: a limit of 30 starts the timer at 31.
    m_pTurnTimer->SetTurnTime(m_pGame->Params().turnTimeLimit + 1);
    m_pTurnTimer->Start();
    m_pGame->m_turnTimerRunning = true;
}

// Acts only while the running flag is set, so a repeated call has no effect.
void CGameBoardScreen::StopTurnTimer()
{
    if (m_pTurnTimer != nullptr && m_pGame != nullptr && m_pGame->m_turnTimerRunning) {
        m_pTurnTimer->Stop();
        m_pGame->m_turnTimerRunning = false;
    }
}

// Expects a start taken from SecondOfDay less than a day ago. Start 86390 and now 5 give -86385,
// corrected to 15 seconds.
std::int32_t CGameBoardScreen::TurnSeconds(std::int32_t start)
{
    std::int32_t seconds = SecondOfDay() - start;
    if (seconds < 0) seconds += 24 * 60 * 60;  // The turn ran across midnight (UTC).
    return seconds;
}

// Ranges from 0 to 86399; 01:02:03 gives 3723. UTC keeps a change of time zone or daylight saving
// from distorting a turn's length.
std::int32_t CGameBoardScreen::SecondOfDay()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    return (now.wHour * 60 + now.wMinute) * 60 + now.wSecond;
}
