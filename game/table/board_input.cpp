// The table screen's input: aiming with the stylus, placing the cue ball by hand, calling a
// pocket for the 8, the menu button and the toolbar's commands, and the turn time-out.
#include "engine/drawing/ball_drawing.h"
#include "engine/drawing/english_ctrl.h"
#include "engine/match_state.h"
#include "engine/status_lines.h"
#include "framework/app/app.h"
#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/controls/pen_buttons.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "game/stats/info_wnd.h"
#include "game/table/frame_animation.h"
#include "game/app/screen_factories.h"
#include "game/table/game_board_screen.h"
#include "game/table/game_toolbar.h"
#include "game/table/power_bar.h"
#include "game/table/table_link.h"
#include "game/table/table_shell.h"
#include "game/table/turn_timer.h"
#include "platform/clock.h"
#include "platform/rect.h"
#include "platform/window.h"

#include <algorithm>
#include <cmath>

namespace {

// Inside() leaves out the right and bottom edges, so this covers x 31 to 288 and y 31 to 142. It
// bounds where aiming can start, where a scratched cue ball may be put, and the hand area during
// play.
constexpr RECT kTableArea{31, 31, 289, 143};
// Larger than the table on every side, so a stylus that slides over the rail while aiming still
// turns the stick, and its release there is still reported.
constexpr RECT kAimReportArea{1, 1, 318, 193};
constexpr std::int32_t kEffectClick = 11;
constexpr std::int32_t kEffectMenu = 13;
// The level the table asks the server's bot to play at.
constexpr std::int32_t kBotLevel = 2;

bool Inside(const RECT& rect, int x, int y) { return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom; }

// A pocket is tested as a square around its centre, with edges cut to whole pixels. A centre of
// 160 with radius 10 gives 150 to 170, so taps at x 150 to 169 count.
RECT PocketRect(const CPocket& pocket)
{
    return {static_cast<LONG>(pocket.x - pocket.radius), static_cast<LONG>(pocket.y - pocket.radius),
        static_cast<LONG>(pocket.x + pocket.radius), static_cast<LONG>(pocket.y + pocket.radius)};
}

bool InAnyPocket(int x, int y)
{
    for (const CPocket& pocket : g_match.pockets)
        if (Inside(PocketRect(pocket), x, y)) return true;
    return false;
}

}  // namespace

// Stylus messages go to the three pen handlers. Moves and releases then go on to CAppScreen as
// well, while a press that OnPenDown claims and the turn time-out end here.
LRESULT CGameBoardScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    // A caller may pass no flag. The local one takes its place, so the cases below can write
    // through the pointer without a test.
    if (handled == nullptr) handled = &local;
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
        // Nonzero comes back only while the toolbar or a popup is open. The press is then used up
        // and starts nothing on the table.
        if (OnPenDown(x, y) != 0) {
            *handled = 1;
            return 1;
        }
        break;
    case WM_MOUSEMOVE:
        OnPenMove(x, y);
        break;
    case WM_LBUTTONUP:
        OnPenUp(x, y);
        break;
    case WM_TURN_TIMEOUT:
        OnTurnTimeout();
        *handled = 1;
        return 0;
    case KTM_DEACTIVATE:
        KillAppTimer(kShotTimerId);
        break;
    case KTM_KILLFOCUS:
    case KTM_SETFOCUS:
        // Losing the focus passes true and pauses the turn clock; getting it back passes false and
        // lets it run on.
        if (IsOnline() && m_pGame->m_turnTimerRunning) m_pTurnTimer->Pause(message == KTM_KILLFOCUS);
        break;
    default:
        break;
    }
    return CAppScreen::OnMessage(app, message, wParam, lParam, handled);
}

LRESULT CGameBoardScreen::OnActivate(CKtApp*)
{
    if (!IsOnline()) {
        SetAvatars(m_shell.OwnAvatarIndex(), kComputerAvatar);
    } else if (!IsOpponentSeated()) {
        // A watcher has seat -1 and no picture of its own here, so the left side gets 0 just like
        // the empty right side.
        const std::int32_t left = OwnSeat() == -1 ? 0 : m_shell.OwnAvatarIndex();
        SetAvatars(left, 0);
        m_shell.SetSeatAvatar(1, left);
    } else if (OwnSeat() == -1) {
        // A watcher shows the seated players' pictures as they gave them, never its own.
    } else {
        SetAvatars(m_shell.OwnAvatarIndex(), -1);
        m_shell.SetSeatAvatar(1, m_shell.OwnAvatarIndex());
    }
    // Resumes a turn clock paused on the way to another screen, for example by
    // LeaveForToolbarScreen() before the main menu was shown.
    if (m_pGame != nullptr && m_pGame->m_turnTimerRunning) m_pTurnTimer->Pause(false);
    // Coming back from another screen, a free seat still offers the bot.
    if (IsOnline()) {
        UpdateFreeSeat();
    } else {
        DrawButtons();
    }
    return 0;
}

// Finds an object ball whose box covers the point, or returns nullptr if the spot is free. The
// returned pointer refers to the ball in the table's own list, not to a copy.
const CBall* CGameBoardScreen::BallAtPoint(int x, int y) const
{
    const std::span<const CBall> balls = Balls();
    // Index 0 is the cue ball. It is skipped so that a cue ball being picked up or dragged never
    // blocks itself.
    for (std::size_t i = 1; i < balls.size(); ++i) {
        const CBall& ball = balls[i];
        // The box is square and its edges are truncated: a ball at x 100 gives 86 to 113, so x 86
        // to 112 count as on the ball.
        const RECT box{static_cast<LONG>(static_cast<double>(ball.x) - 13.8), static_cast<LONG>(static_cast<double>(ball.y) - 13.8),
            static_cast<LONG>(static_cast<double>(ball.x) + 13.8), static_cast<LONG>(static_cast<double>(ball.y) + 13.8)};
        if (Inside(box, x, y)) return &ball;
    }
    return nullptr;
}

// Where a ball in hand may be. Before the first shot it is a strip at the left end, and a press
// may land two pixels further right (91) than a drag may go (89), so a ball at the edge can still
// be picked up.
RECT CGameBoardScreen::HandArea(bool press) const
{
    switch (g_match.gamePhase) {
    case kPhaseBeforeFirstShot: return press ? RECT{31, 31, 92, 143} : RECT{31, 31, 90, 143};
    case kPhaseInPlay: return kTableArea;
    // An empty rectangle contains no point, so in other phases the cue ball can be neither picked
    // up nor dragged.
    default: return RECT{0, 0, 0, 0};
    }
}

bool CGameBoardScreen::AnimationRuns() const { return m_pAnimation != nullptr && m_pAnimation->m_running; }

void CGameBoardScreen::StopAnimation()
{
    if (AnimationRuns()) m_pAnimation->Stop();
}

// Paints one complete aiming frame straight onto the application's canvas. With a point the stick
// turns towards it; with nullptr it keeps its angle, as OnPenUp needs after the cue ball was
// placed.
void CGameBoardScreen::RedrawAimingPicture(const POINT* point)
{
    CKtCanvas* canvas = GetAppCanvas();
    // Both checks come before BeginPaint, so no early return can leave the paint open without its
    // EndPaint.
    if (canvas == nullptr || g_match.balls.empty()) return;
    canvas->BeginPaint(nullptr, nullptr);
    const CBall& cue = g_match.balls[0];
    // The stick takes its position from the cue ball, so the centre has to be set before
    // PlaceAtCueBall() and before any angle is worked out from it.
    m_cueStick.SetCueBallCentre(cue.x, cue.y);
    m_cueStick.PlaceAtCueBall();
    // The back buffer goes first because it covers the previous frame. Each later call draws over
    // it, so the order of the calls decides what lies on top.
    CopyBackBuffer(canvas, false);
    DrawTurnIndicator(canvas);
    DrawBallsOn(canvas);
    DrawGroupIndicators(canvas);
    DrawStatus(canvas);
    DrawOverlay(canvas);
    float angle = m_cueStick.Angle();
    // A point in a pocket does not turn the stick, so tapping a pocket to call it keeps the aim
    // the player has already set.
    if (point != nullptr && !InAnyPocket(point->x, point->y)) angle = m_cueStick.AngleTo({point->x, point->y});
    m_cueStick.SetAngle(angle, TableView().Balls());
    // Side spin moves the stick off the centre line. The shift comes after placing and turning, as
    // it applies to the stick in its final direction.
    m_cueStick.ShiftSideways(m_pEnglish->SpinX());
    DrawStick(canvas, IsAimHintOn());
    DrawAnimation(canvas);
    DrawCalledPocketIfOnEight(canvas);
    DrawTurnTimerIfRunning(canvas);
    canvas->EndPaint(nullptr);
}

// One press can do several things in turn: pick up the cue ball, start aiming, call a pocket and
// place the ball after a scratch. The result is 1 only when the toolbar or a popup holds the table
// back, and 0 otherwise.
LRESULT CGameBoardScreen::OnPenDown(int x, int y)
{
    if (AnimationRuns() || NoOpponent() || OwnSeat() == -1 || m_pGame == nullptr) return 0;
    if (IsToolbarShown() || IsPopupShown()) return 1;
    CMatchState& state = g_match;
    if (LocalTurn()) {
        if (state.ballInHand && Inside(HandArea(true), x, y) && BallAtPoint(x, y) == nullptr) {
            const CBall& cue = state.balls[0];
            const RECT cueBox{static_cast<LONG>(cue.x - 9), static_cast<LONG>(cue.y - 9), static_cast<LONG>(cue.x + 9),
                static_cast<LONG>(cue.y + 9)};
            // Only a press within about 9 pixels of the centre starts a drag: with the cue ball at
            // x 60 that is 51 to 68. A press elsewhere in the hand area leaves the ball where it
            // is.
            m_bDragging = Inside(cueBox, x, y) ? 1 : 0;
            // The start position is the first free spot. OnPenUp puts the ball back on the saved
            // spot, so a press and release without a move must find it here.
            m_freeSpotX = cue.x;
            m_freeSpotY = cue.y;
        }
        // This can happen on the same press that started a drag. OnPenMove looks at m_bDragging
        // first, so the drag wins and its first valid move hides the stick.
        if (m_cueStick.IsVisible() && Inside(kTableArea, x, y)) {
            m_cueStick.SetStylusAiming(true);
            const POINT point{x, y};
            RedrawAimingPicture(&point);
        }
    }
    if (state.onEightBall && LocalTurn() && state.player1->target == 4) {
        for (const CPocket& pocket : state.pockets) {
            if (Inside(PocketRect(pocket), x, y)) {
                // A tap on another pocket later replaces the call, and online each such tap is
                // sent, so the other side follows the change.
                state.calledPocket = pocket.id;
                if (IsOnline()) {
                    GamePacket packet;
                    packet.pocket = true;
                    packet.calledPocket = pocket.id;
                    SendTurnEvent(0, packet);
                }
                Redraw();
                break;
            }
        }
    }
    if (state.gamePhase == kPhaseOver) return 0;
    // After a scratch the press places the cue ball, but only on the cloth and on no other ball: a
    // ball put on the rail or on another ball would leave the table or overlap it.
    if (AllBallsAtRest() && LocalTurn() && state.scratch && Inside(kTableArea, x, y) && BallAtPoint(x, y) == nullptr) {
        CBall& cue = state.balls[0];
        cue.x = static_cast<float>(x);
        cue.y = static_cast<float>(y);
        cue.Stop();
        cue.onTable = true;
        // With the flag cleared, the next press skips this block and the ball is not moved a
        // second time.
        state.scratch = false;
        state.cueBallPlaced = true;
    }
    return 0;
}

// Without a drag a move turns the stick; with one it carries the cue ball. Both need resting balls
// and the local player's turn, and both draw at once without sending anything.
LRESULT CGameBoardScreen::OnPenMove(int x, int y)
{
    if (AnimationRuns() || OwnSeat() == -1 || NoOpponent() || m_pGame == nullptr) return 0;
    if (IsToolbarShown() || IsPopupShown()) return 0;
    if (!AllBallsAtRest() || !LocalTurn()) return 0;
    CMatchState& state = g_match;
    CBall& cue = state.balls[0];
    if (!m_bDragging) {
        // Aiming follows the stylus only near the cue ball: with the ball at x 100, from 14 to
        // 185. Further away the stick stays as it was.
        const RECT window{static_cast<LONG>(cue.x - 86), static_cast<LONG>(cue.y - 86), static_cast<LONG>(cue.x + 86),
            static_cast<LONG>(cue.y + 86)};
        if (!Inside(window, x, y)) return 0;
        m_cueStick.SetCueBallCentre(cue.x, cue.y);
        // The aiming flag is set by a press on the cloth and cleared on release, so a move that
        // did not begin there cannot turn the stick.
        if (!m_cueStick.IsVisible() || !m_cueStick.IsStylusAiming() || !Inside(kAimReportArea, x, y)) return 0;
        const POINT point{x, y};
        RedrawAimingPicture(&point);
        return 0;
    }
    if (!Inside(HandArea(false), x, y)) return 0;
    // The ball moves before the test for other balls, so it can end up on one. The saved free spot
    // and the picture then stay as they were: dragged from a free (60, 80) onto a ball at (70,
    // 80), it goes back to (60, 80) on release.
    cue.x = static_cast<float>(x);
    cue.y = static_cast<float>(y);
    if (BallAtPoint(x, y) != nullptr) return 0;
    m_cueStick.SetCueBallCentre(cue.x, cue.y);
    m_freeSpotX = cue.x;
    m_freeSpotY = cue.y;
    if (!cue.onTable) {
        cue.onTable = true;
        state.scratch = false;
    }
    // Hiding the stick also tells OnPenUp that the cue ball was really moved; there it shows the
    // stick again and reports the new position.
    m_cueStick.SetVisible(false);
    if (CKtCanvas* canvas = GetAppCanvas()) {
        canvas->BeginPaint(nullptr, nullptr);
        CopyBackBuffer(canvas, false);
        DrawBallsOn(canvas);
        DrawCalledPocketIfOnEight(canvas);
        DrawTurnIndicator(canvas);
        DrawGroupIndicators(canvas);
        DrawTurnTimerIfRunning(canvas);
        DrawStatus(canvas);
        DrawOverlay(canvas);
        canvas->EndPaint(nullptr);
    }
    state.cueBallPlaced = true;
    return 0;
}

// Ends the drag or the aiming and reports the result online. The opponent gets the final position
// and angle rather than each step of the movement.
LRESULT CGameBoardScreen::OnPenUp(int x, int y)
{
    if (AnimationRuns() || OwnSeat() == -1 || m_pGame == nullptr) return 0;
    CMatchState& state = g_match;
    CBall& cue = state.balls[0];
    if (m_bDragging) {
        // Cleared before the toolbar and popup check below, so a drag cannot outlive the release
        // even when that check returns early.
        m_bDragging = 0;
        // Back to the last free spot: always when released over the table, and also when the last
        // move left the cue ball lying on an object ball.
        if (Inside(kTableArea, x, y) || BallAtPoint(static_cast<int>(cue.x), static_cast<int>(cue.y)) != nullptr) {
            cue.x = m_freeSpotX;
            cue.y = m_freeSpotY;
        }
    }
    if (IsToolbarShown() || IsPopupShown()) return 0;
    m_cueStick.SetStylusAiming(false);
    if (AllBallsAtRest() && LocalTurn()) {
        if (NoOpponent()) return 0;
        // A hidden stick here means that OnPenMove carried the ball. The stick is shown before the
        // redraw, so the new frame includes it.
        if (state.ballInHand && !m_cueStick.IsVisible()) {
            m_cueStick.SetCueBallCentre(cue.x, cue.y);
            m_cueStick.SetVisible(true);
            RedrawAimingPicture(nullptr);
            // Filled after RedrawAimingPicture(), which has moved the stick to the new ball
            // position; before it, the tip would still belong to the old one.
            if (IsOnline()) {
                GamePacket packet;
                packet.cuePlaced = true;
                packet.cueBallX = cue.x;
                packet.cueBallY = cue.y;
                packet.stickTipX = m_cueStick.TipX();
                packet.stickTipY = m_cueStick.TipY();
                packet.aimAngleRad = m_cueStick.Angle();
                SendTurnEvent(m_nSendSeat, packet);
            }
        }
        // The release after a placement can send this packet too, following the placement packet.
        // The angle is the one last drawn.
        if (IsOpponentSeated() && IsOnline() && Inside(kAimReportArea, x, y)) {
            GamePacket packet;
            packet.aim = true;
            packet.aimAngleRad = m_cueStick.Angle();
            SendTurnEvent(m_nSendSeat, packet);
        }
    }
    return 0;
}

// Passes the turn locally first, then tells the other side, and lets a bot opponent start its
// shot. A watcher does nothing, as it has no turn to pass.
void CGameBoardScreen::OnTurnTimeout()
{
    if (OwnSeat() == -1 || m_pGame == nullptr) return;
    CMatchState& state = g_match;
    PassTimedOutTurn();
    if (IsOnline()) {
        GamePacket packet;
        packet.timeOut = true;
        packet.senderTurnTimeSec = StoredAverageTurn();
        SendTurnEvent(m_nSendSeat, packet);
        if (OpponentIsBot()) {
            state.balls[0].atRest = false;  // Input waits until the bot's shot has run.
            SendBotTurnPacket();
        }
    }
    StopTurnTimer();
    Redraw();
}

void CGameBoardScreen::PassTimedOutTurn()
{
    // The turn passes before the line is set, as the line is the new turn's: on the 8 it asks for
    // the pocket.
    const bool ownTurnRanOut = LocalTurn();
    CMatchState& state = g_match;
    // Both flags are flipped, so exactly one stays set if one was set before: true and false
    // become false and true.
    state.player1->myTurn = !state.player1->myTurn;
    state.player2->myTurn = !state.player2->myTurn;
    // Uses the value read before the flip, since asking again here would answer for the new turn.
    // If the local player ran out of time it now waits; otherwise it gets the ball in hand.
    if (ownTurnRanOut) {
        SetStatus(kStatusTimeOut, kStatusWaiting, false);
    } else {
        SetStatus(kStatusYourTurnBallInHand, kStatusBlank, false);
    }
}

// Menu button and toolbar ------------------------------------------------------------------------

void CGameBoardScreen::SetMenuButtonPictures(bool open)
{
    auto* menu = static_cast<CKtButton*>(FindChild(ID_MENU));
    CKtSkinData* skin = m_shell.MainSkin();
    if (menu == nullptr || skin == nullptr) return;
    menu->SetImage(skin->GetBitmap(open ? "WndMMButtonLeft" : "WndMMButtonRight"));
    menu->SetActiveImage(skin->GetBitmap(open ? "WndMMButtonLeftActive" : "WndMMButtonRightActive"));
    // This draws into the back buffer only, so the new picture reaches the screen with the next
    // copy of it.
    menu->Draw(m_pBackBuffer.get());
}

void CGameBoardScreen::ResetMenuButton() { SetMenuButtonPictures(false); }

void CGameBoardScreen::HideToolbar()
{
    if (m_pToolbar != nullptr) m_pToolbar->SetVisible(false);
}

// Common steps before another screen covers the table. The clock stays paused afterwards: the
// options command resumes it itself, and after the main menu OnActivate() does.
void CGameBoardScreen::LeaveForToolbarScreen()
{
    StopAnimation();
    PlaySound(kEffectClick);
    ResetMenuButton();
    if (IsOnline() && m_pGame->m_turnTimerRunning) m_pTurnTimer->Pause(true);
    HideToolbar();
}

// The toolbar stays up for 200 ms after the redraw, so the player sees the switched setting before
// it closes.
void CGameBoardScreen::CloseToolbarAfterToggle()
{
    Redraw();
    Wait(200);
    HideToolbar();
    ResetMenuButton();
    Redraw();
}

// Blocks the caller until ms milliseconds have passed since the stamp taken here. Without a game
// there is no stamp to measure from, so it returns at once.
void CGameBoardScreen::Wait(DWORD ms)
{
    if (m_pGame == nullptr) return;
    m_pGame->StampTick();
    m_pGame->WaitSinceStamp(ms);
}

// Catches up on rules that were put off while another screen was open. It does nothing while balls
// still roll or no rules wait, so it may be called after any screen closes.
void CGameBoardScreen::RunDeferredRules()
{
    if (m_pGame == nullptr || !AllBallsAtRest() || !m_seats.RulesWait()) return;
    // The shot is settled first, so that the held packets are applied to a table whose turn and
    // score are already up to date.
    m_pGame->EndOfShot();
    TakeHeldPackets();
}

int CGameBoardScreen::OnMenuButton()
{
    if (IsPopupShown()) return 0;
    StopAnimation();
    // While balls roll in a running game the toolbar does not toggle, though the tap still stops
    // the animation. Once the game is over it opens regardless of the balls.
    if (AllBallsAtRest() || g_match.gamePhase == kPhaseOver) {
        const bool open = !IsToolbarShown();
        if (IsOnline()) {
            const bool disabled = (OwnSeat() > 0 && !IsOpponentSeated()) || !m_shell.IsChatOn() || OpponentIsBot();
            m_pToolbar->EnableChat(disabled);
        }
        m_pToolbar->SetVisible(open);
        Redraw();
        SetMenuButtonPictures(open);
        // The redraw came before the picture changed, so the button is drawn directly on the
        // screen as well.
        if (auto* menu = FindChild(ID_MENU)) menu->Draw(GetAppCanvas());
        PlaySound(kEffectMenu);
    }
    return 1;
}

// Each command has to close the toolbar and reset the menu button itself, at once or after its
// screen returns, or the button would keep showing the open picture.
int CGameBoardScreen::OnToolbarCommand(int code)
{
    switch (code) {
    case CGameToolBar::CMD_MAIN_MENU:
        LeaveForToolbarScreen();
        Hide();
        m_shell.ShowMainMenu();
        break;
    case CGameToolBar::CMD_OPTIONS:
        LeaveForToolbarScreen();
        m_shell.RunOptions(this);
        if (IsOnline() && m_pGame->m_turnTimerRunning) m_pTurnTimer->Pause(false);
        // Runs after the options screen has closed and the clock has resumed, so a shot that ended
        // behind it gets its rules now.
        RunDeferredRules();
        if (!IsOnline()) {
            SetAvatars(m_shell.OwnAvatarIndex(), kComputerAvatar);
        } else if (OwnSeat() > 0) {
            // A picture chosen in the options is the one the chat screen shows from now on.
            SetAvatars(m_shell.OwnAvatarIndex(), -1);
            m_shell.SetSeatAvatar(1, m_shell.OwnAvatarIndex());
        }
        DrawAvatarsOnBackBuffer();
        Redraw();
        break;
    case CGameToolBar::CMD_SOUND:
        // The setting changes before the click is played, so the click already follows the new
        // setting.
        m_shell.SetSoundOn(!m_shell.IsSoundOn());
        PlaySound(kEffectClick);
        CloseToolbarAfterToggle();
        break;
    case CGameToolBar::CMD_HINT:
        PlaySound(kEffectClick);
        m_shell.SetAimHintOn(!m_shell.IsAimHintOn());
        CloseToolbarAfterToggle();
        break;
    case CGameToolBar::CMD_TABLE_INFO:
        PlaySound(kEffectClick);
        ResetMenuButton();
        Redraw();
        Wait(200);
        HideToolbar();
        ShowInfoPopup(m_pTableInfo, 0);
        break;
    case CGameToolBar::CMD_CHAT: {
        StopAnimation();
        if (IsOnline() && m_pGame != nullptr && m_pGame->m_turnTimerRunning) m_pTurnTimer->Pause(true);
        HideToolbar();
        Wait(10);
        if (ScreenFactories().runChat == nullptr) {
            ResetMenuButton();
            Redraw();
            break;
        }
        // Stays set for as long as runChat() blocks, so other code can tell that the chat screen
        // covers the table.
        m_bChatOpen = 1;
        ScreenFactories().runChat(this);
        // A chat screen that ended online play (connection lost) has the table dropped after this
        // command returns: nothing more may touch it now.
        if (CKtApp* app = GetApp(); app != nullptr && app->AppTimers().contains(kDropTableTimerId)) return 1;
        m_bChatOpen = 0;
        if (IsOnline() && m_pGame != nullptr && m_pGame->m_turnTimerRunning) m_pTurnTimer->Pause(false);
        ResetMenuButton();
        RunDeferredRules();
        PlaySound(kEffectClick);
        Redraw();
        break;
    }
    case CGameToolBar::CMD_LEAVE:
        StopAnimation();
        PlaySound(kEffectClick);
        StopTurnTimer();
        // 6 is the value of IDYES: only a yes leaves the table, and any other answer just closes
        // the toolbar.
        if (m_shell.ShowMessage(this, 0, 57) == 6) {
            StopTurnTimer();
            Hide();
            if (m_pLink != nullptr) m_pLink->LeaveTable();
            // With the phase set to over, HandArea() is empty and a press can no longer place the
            // cue ball.
            g_match.gamePhase = kPhaseOver;
            // The table screen is freed by the next table's creator, after this handler returned.
            m_shell.ShowLobby();
        } else {
            HideToolbar();
            ResetMenuButton();
            Redraw();
        }
        break;
    default:
        // The chat screen belongs to online play's screens.
        HideToolbar();
        ResetMenuButton();
        Redraw();
        break;
    }
    return 1;
}

// This only asks for the seat and notes the request; the player's own seat number is not changed
// here.
int CGameBoardScreen::OnSitDown(int seat)
{
    StopAnimation();
    if (m_pLink != nullptr) m_pLink->RequestSeat(seat);
    m_seats.OnSeatRequested(seat);
    m_shell.SetSeatAvatar(1, m_shell.OwnAvatarIndex());
    return 1;
}

int CGameBoardScreen::OnPlayBot()
{
    if (CKtControl* bot = FindChild(ID_PLAY_BOT)) {
        // Disabled until the request is settled, so a second tap cannot ask for another bot.
        bot->SetDisabled(true);
        bot->Draw(m_pBackBuffer.get());
    }
    if (m_pLink != nullptr) m_pLink->RequestBot(kBotLevel);
    Redraw();
    // 180000 ms gives the bot three minutes to sit down before OnBotRequestTimeout() offers the
    // button again.
    if (CKtApp* app = GetApp()) app->SetTimer(kBotRequestTimerId, 180000, &CGameBoardScreen::OnBotRequestTimeout);
    return 1;
}

// A static timer callback without an object, so it reaches the table through s_board, which can be
// null by the time it fires. The timer is killed first, so one request gives one time-out.
void CGameBoardScreen::OnBotRequestTimeout(CKtApp*, UINT, DWORD)
{
    KillAppTimer(kBotRequestTimerId);
    CGameBoardScreen* board = s_board;
    // With two players seated the request is no longer open, so there is nothing to report.
    if (board == nullptr || board->m_nSeatedPlayers >= 2) return;
    board->m_shell.ShowMessage(board, 3, 49);
    if (CKtControl* bot = board->FindChild(ID_PLAY_BOT)) {
        bot->SetDisabled(false);
        bot->Draw(board->m_pBackBuffer.get());
    }
    board->Redraw();
}

int CGameBoardScreen::OnAvatarTap(bool right)
{
    if (m_bDragging || m_cueStick.IsStylusAiming() || IsPopupShown()) return 0;
    StopAnimation();
    // A seated player without an opponent gets no popup, while a watcher may still open one.
    if (IsOnline() && OwnSeat() > 0 && !IsOpponentSeated()) return 0;
    ResetMenuButton();
    HideToolbar();
    PlaySound(kEffectClick);
    ShowInfoPopup(m_pPlayerInfo, right ? 1 : 0);
    return 1;
}

bool CGameBoardScreen::IsPopupShown() const
{
    return (m_pTableInfo != nullptr && m_pTableInfo->IsVisible()) || (m_pPlayerInfo != nullptr && m_pPlayerInfo->IsVisible());
}

void CGameBoardScreen::CountPocketedBalls()
{
    const CMatchState& state = g_match;
    // In other games the counts keep their old values, as there are no ball groups to count by.
    if (m_pGame == nullptr || !m_pGame->IsEightBall() || !state.player1 || !state.player2) return;
    m_nPocketedLocal = 0;
    m_nPocketedOpponent = 0;
    // Until the groups are decided no ball belongs to either player, so both counts stay 0.
    if (state.player1->target == kKindOpenTable || state.player2->target == kKindOpenTable) return;
    for (const CBall& ball : Balls()) {
        if (ball.onTable || ball.kind == kKindCue) continue;
        if (ball.kind == state.player1->target) ++m_nPocketedLocal;
        if (ball.kind == state.player2->target) ++m_nPocketedOpponent;
    }
    // A player on the 8 has the 8 as target, so the loop no longer matches the group already
    // cleared. The count is set to 8 directly.
    if (state.player1->target == kKindEight) m_nPocketedLocal = 8;
    if (state.player2->target == kKindEight) m_nPocketedOpponent = 8;
}

void CGameBoardScreen::ShowInfoPopup(CInfoWnd* popup, int opponentMode)
{
    if (popup == nullptr) return;
    FillInfoPopup(popup, opponentMode);
    popup->SetVisible(true);
    Redraw();
}

void CGameBoardScreen::PreparePlayerPopup(int opponentMode)
{
    if (m_pPlayerInfo != nullptr) FillInfoPopup(m_pPlayerInfo, opponentMode);
}

// Counts the pocketed balls afresh on each call, then hands the popup a full set of facts. It does
// not show the popup, so PreparePlayerPopup() can use it to update one quietly.
void CGameBoardScreen::FillInfoPopup(CInfoWnd* popup, int opponentMode)
{
    CountPocketedBalls();
    InfoWndFacts facts;
    facts.online = IsOnline();
    facts.tableNumber = m_nTableNumber;
    facts.gameType = m_pGame != nullptr && !m_pGame->IsEightBall() ? 1 : 0;
    facts.turnTimer = m_pGame != nullptr ? m_pGame->Params().turnTimeLimit : 0;
    facts.aiLevel = m_shell.AiLevel();
    facts.ownSeat = OwnSeat();
    // A watcher has no place at the table, so the name of seat 1's player stands where a player
    // would see its own.
    facts.displayName = OwnSeat() == -1 ? m_szSeat1Name : DisplayName();
    facts.opponentName = m_szOpponentName;
    facts.ownPocketed = m_nPocketedLocal;
    facts.otherPocketed = m_nPocketedOpponent;
    popup->SetFacts(facts);
    popup->SetOpponentMode(static_cast<std::uint8_t>(opponentMode));
}

int CGameBoardScreen::OnInfoPopupCommand(CInfoWnd* popup, int code)
{
    // Codes other than closing are reported as handled without any effect.
    if (code != CInfoWnd::kClosedCode || popup == nullptr) return 1;
    PlaySound(kEffectClick);
    Redraw();
    Wait(200);
    popup->SetVisible(false);
    Redraw();
    return 1;
}
