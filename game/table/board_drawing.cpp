// How the table screen draws itself: the back buffer with the table and the buttons, the balls,
// the stick, the status lines, the player names, the group indicators, the called-pocket arrow,
// the power bar, the spin pad marker and the turn-timer bar.
#include "engine/ball_renderer.h"
#include "engine/drawing/ball_drawing.h"
#include "engine/drawing/english_ctrl.h"
#include "engine/match_state.h"
#include "engine/status_lines.h"
#include "framework/app/app.h"
#include "framework/app/app_globals.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/controls/label.h"
#include "framework/controls/picture.h"
#include "framework/fonts/strip_font.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "game/avatars/avatar_store.h"
#include "game/net/game_link.h"
#include "game/stats/info_wnd.h"
#include "game/table/frame_animation.h"
#include "game/table/game_board_screen.h"
#include "game/table/game_toolbar.h"
#include "game/table/power_bar.h"
#include "game/table/skin_item.h"
#include "game/table/table_shell.h"
#include "game/table/turn_timer.h"
#include "game/text/player_name.h"
#include "platform/resources.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kTargetEight = 4;

// Indexed by a player's target minus 5, so the order matters: target 5 shows the first entry and
// target 13 the last.
constexpr const char* kNineBallIcons[9] = {"wndNineBallYellow", "wndNineBallBlue", "wndNineBallRed",
    "wndNineBallPurple", "wndNineBallOrange", "wndNineBallGreen", "wndNineBallDark_red", "wndNineBallBlack",
    "wndNineBallYellow_stripped"};

// LoadStringW answers the number of characters copied, 0 for an id without a string, so an unknown
// id gives an empty line. Text longer than the buffer is cut.
std::u16string LoadStatusText(std::int32_t id)
{
    WCHAR buffer[CGameBoardScreen::kStatusLength] = {};
    const int length = LoadStringW(nullptr, static_cast<UINT>(id), buffer, static_cast<int>(std::size(buffer)));
    return std::u16string(buffer, static_cast<std::size_t>(std::max(0, length)));
}

}  // namespace

// Status lines -----------------------------------------------------------------------------------

void CGameBoardScreen::SetStatus(std::int32_t id1, std::int32_t id2, bool sticky)
{
    // The lines shown may differ from the ids passed in, because the target and the seats can
    // replace them. The turn clock at the end tests the original ids, so a replaced text does not
    // disturb it.
    m_bStatusSticky = sticky;
    std::int32_t line1 = id1;
    std::int32_t line2 = id2;
    const CMatchState& state = g_match;
    // On the 8 the player's own turn asks for a call even while the arrow marks a pocket (the last
    // one called, or the game's first): a tap calls another, a shot without one plays for the mark.
    if (state.player1 != nullptr && state.player1->target == kTargetEight && state.player1->myTurn) {
        if (id1 == kStatusYourTurnBallInHand) line1 = kStatusBallInHandCallPocket;
        if (id1 == kStatusYourTurn) line1 = kStatusCallPocket;
    }
    // SetStatus may run before there is a game; that counts as not online.
    const bool online = m_pGame != nullptr ? IsOnline() : false;
    // With a seat free, a watcher is invited to sit down and a seated player is told to wait. The
    // watcher's line is made sticky whatever the caller asked, because DrawStatus shows a watcher
    // sticky lines only.
    if (online && !IsOpponentSeated()) {
        if (OwnSeat() == -1) {
            line1 = kStatusBlank;
            line2 = kStatusPressSitDown;
            m_bStatusSticky = true;
        } else {
            line2 = kStatusWaitingToJoin;
        }
    } else if (!online && id2 == kStatusWaiting) {
        // Without an online opponent there is nobody to wait for, so the second line stays empty.
        line2 = kStatusBlank;
    }
    m_szStatus1 = LoadStatusText(line1);
    m_szStatus2 = LoadStatusText(line2);

    // Testing m_bTurnClock keeps the first start time when the same turn's status is set again,
    // for instance from ball in hand to a plain turn. Online, the clock does not start while the
    // other seat is free.
    if ((id1 == kStatusYourTurnBallInHand || id1 == kStatusYourTurn) && !m_bTurnClock && (!online || IsOpponentSeated())) {
        m_nTurnClockStart = SecondOfDay();
        m_bTurnClock = true;
    } else if (id1 == kStatusTimeOut && m_bTurnClock) {
        // The seconds are counted before the flag is cleared, so a second time-out status for the
        // same turn adds nothing.
        CountTurnTime(TurnSeconds(m_nTurnClockStart));
        m_bTurnClock = false;
    }
}

void CGameBoardScreen::DrawStatus(CKtCanvas* canvas)
{
    if (canvas == nullptr || !IsShown() || m_bChatOpen) return;
    if (OwnSeat() == -1 && !m_bStatusSticky) return;
    // One label serves both lines, so text and rectangle must be set anew before each of its two
    // draws.
    m_pStatusLabel->SetText(m_szStatus1.c_str());
    m_pStatusLabel->SetTextRect(40, 158, 100, 11);
    m_pStatusLabel->Draw(canvas);
    m_pStatusLabel->SetText(m_szStatus2.c_str());
    m_pStatusLabel->SetTextRect(183, 158, 100, 11);
    m_pStatusLabel->Draw(canvas);
}

// The whole picture --------------------------------------------------------------------------------

void CGameBoardScreen::Redraw() { Draw(GetAppCanvas()); }

// Composes the picture from back to front: the back buffer, names and balls, the stick, the spin
// pad, then the toolbar, popups and overlay. It answers 0 when the board is not drawn, also when
// the chat is drawn in its place.
int CGameBoardScreen::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr || !IsShown()) return 0;
    if (m_bChatOpen) {
        CKtScreen::Draw(canvas);
        return 0;
    }
    if (!m_bBoardDrawEnabled || m_pGame == nullptr) return 0;
    // While balls roll the canvas is left alone, yet the answer is 1 as after a full draw.
    if (!AllBallsAtRest()) return 1;
    CMatchState& state = g_match;
    const bool online = IsOnline();

    // The helpers below open and close paint pairs of their own inside this one, so each
    // BeginPaint needs its EndPaint before the last one closes the frame.
    canvas->BeginPaint(nullptr, nullptr);
    // Copying the whole buffer wipes the last frame's balls, stick and texts, so all that is not
    // in the buffer must be drawn after it.
    CopyBackBuffer(canvas, true);
    if (LocalTurn()) SetPower(canvas, m_pPowerBar->Level());
    DrawPlayerNames(canvas);
    UpdateShotButtons(canvas);
    DrawStatus(canvas);
    DrawTurnTimerIfRunning(canvas);
    // Online, the balls stay off the picture until the table's state is known, as their positions
    // would mean nothing before.
    if (!online || IsStateKnown()) DrawBallsOn(canvas);
    DrawOverlay(canvas);

    const CBall& cue = state.balls[0];
    m_cueStick.SetCueBallCentre(cue.x, cue.y);
    DrawTurnIndicator(canvas);
    DrawGroupIndicators(canvas);
    // The ticker's background is kept before the stick is drawn over it.
    m_pChatStrip->DrawBitmap(0, 0, 199, 13, canvas->GetSurface(), 61, 178, 0xFFFFFFFF, 100, 0);

    const float angle = m_cueStick.Angle();
    // Against the computer the stick is drawn here only for the player's turn. On the computer's
    // turn no branch applies and the stick's visibility stays as it was; ShowStick draws the
    // computer's stick.
    if (!online) {
        if (LocalTurn() && state.gamePhase != kPhaseOver) {
            if (cue.onTable) {
                PlaceTurnShift(angle);
                m_cueStick.SetVisible(true);
                DrawStick(canvas, IsAimHintOn());
            }
        } else if (LocalTurn()) {
            m_cueStick.SetVisible(false);
        }
    } else if (state.gamePhase != kPhaseOver) {
        // Online the stick is drawn for whoever has the turn, without the guide. With the cue ball
        // on the table this waits for the known state.
        if (!cue.onTable || IsStateKnown()) {
            PlaceTurnShift(angle);
            m_cueStick.SetVisible(true);
            DrawStick(canvas, false);
            if (!cue.onTable) DrawAnimation(canvas);
        } else {
            m_cueStick.SetVisible(false);
        }
    } else {
        m_cueStick.SetVisible(false);
    }

    // When it is not refused, this call copies the table rows again and redraws the balls, stick,
    // names of the groups and status over them. The toolbar, popups and overlay must therefore
    // follow it, or they would be painted over.
    DrawEnglish(canvas, m_pEnglish->MarkerX(), m_pEnglish->MarkerY());
    // Drawn again here because DrawEnglish returns before its own arrow on the opponent's turn or
    // during a drag.
    DrawCalledPocketIfOnEight(canvas);

    if (IsToolbarShown()) {
        RECT saved{};
        canvas->BeginPaint(m_pToolbar->GetRect(), &saved);
        m_pToolbar->Draw(canvas);
        canvas->EndPaint(&saved);
    }
    // UpdateShotButtons above may just have enabled the shot buttons, so a visible popup disables
    // them afterwards. Once no popup is visible, the next draw compares the wanted state with the
    // disabled one and enables them again if the turn allows.
    for (CInfoWnd* popup : {m_pTableInfo, m_pPlayerInfo}) {
        if (popup == nullptr || !popup->IsVisible()) continue;
        for (int id : {ID_SHOOT, ID_AIM_RIGHT, ID_AIM_LEFT}) {
            if (CKtControl* button = FindChild(id)) {
                button->SetDisabled(true);
                button->Draw(canvas);
            }
        }
        RECT saved{};
        canvas->BeginPaint(popup->GetRect(), &saved);
        popup->Draw(canvas);
        canvas->EndPaint(&saved);
    }
    // Drawn last, so the overlay lies over the toolbar and the popups.
    if (CKtScreen* overlay = GetOverlay()) overlay->Draw(canvas);
    canvas->EndPaint(nullptr);
    return 1;
}

// Draws the visible button layers into the back buffer only. The screen shows them after the next
// copy of that buffer, so callers follow with Redraw when the change must be seen.
void CGameBoardScreen::DrawButtons()
{
    CKtCanvas* canvas = GetAppCanvas();
    if (canvas != nullptr) canvas->BeginPaint(nullptr, nullptr);
    for (UINT number = 2; number <= 10; ++number) {
        CKtLayer* layer = FindLayer(number);
        if (layer != nullptr && layer->IsVisible()) layer->Draw(m_pBackBuffer.get());
    }
    // The Play Bot button lies in the free seat's place, over the background just drawn.
    if (CKtLayer* bot = FindLayer(ID_PLAY_BOT); bot != nullptr && bot->IsVisible()) bot->Draw(m_pBackBuffer.get());
    if (canvas != nullptr) canvas->EndPaint(nullptr);
}

void CGameBoardScreen::UpdateShotButtons(CKtCanvas* canvas)
{
    const CMatchState& state = g_match;
    if (state.player1 == nullptr) return;
    // Each value starts as unchanged, so a case that matches no branch, such as an online table
    // where neither player has the turn, leaves the buttons as they are.
    int arrows = -1;  // -1 unchanged, 0 disabled, 1 enabled.
    int shoot = -1;
    // The shoot button needs a power level of at least 4; at level 3 the aim arrows may be enabled
    // while it stays disabled.
    const bool powered = m_pPowerBar->Level() >= 4;
    if (IsOnline()) {
        // A watcher, a free seat, an opponent who is not ready or a finished game each rule out a
        // shot, whatever the turn says.
        if (OwnSeat() == -1 || !IsOpponentSeated() || m_nOpponentReady != kReadyPlayOn || state.gamePhase == kPhaseOver) {
            arrows = shoot = 0;
        } else if (LocalTurn() && (state.gamePhase == kPhaseBeforeFirstShot || AllBallsAtRest())) {
            arrows = 1;
            shoot = powered ? 1 : 0;
        }
    } else if (LocalTurn()) {
        arrows = 1;
        shoot = powered ? 1 : 0;
    }
    // Tested last so that it overrides the cases above: nothing can be pressed during a drag or on
    // the opponent's turn.
    if (m_bDragging || OpponentTurnNow()) arrows = shoot = 0;

    auto apply = [&](int id, int enabled) {
        auto* button = static_cast<CKtButton*>(FindChild(id));
        // A button already in the wanted state is not redrawn, which makes it cheap to call this
        // on every frame.
        if (enabled < 0 || button == nullptr || button->IsDisabled() == (enabled == 0)) return;
        button->SetDisabled(enabled == 0);
        // The back buffer keeps the buttons as last drawn.
        button->Draw(m_pBackBuffer.get());
        // Without a canvas only the back buffer is brought up to date.
        if (canvas != nullptr) button->Draw(canvas);
    };
    apply(ID_SHOOT, shoot);
    apply(ID_AIM_RIGHT, arrows);
    apply(ID_AIM_LEFT, arrows);
}

// Takes a new power level and shows it. It answers 0 and keeps the old level during a drag, while
// the stylus aims, on the opponent's turn, at an online table with a free seat, or for a level of
// 0 or less.
int CGameBoardScreen::SetPower(CKtCanvas* canvas, std::int32_t level)
{
    if (m_bDragging || OpponentTurnNow() || m_cueStick.IsStylusAiming() || level <= 0) return 0;
    if (IsOnline() && !IsOpponentSeated()) return 0;
    m_pPowerBar->SetLevel(level);
    // The level is already stored here, so a call without a canvas still counts as done.
    if (canvas == nullptr) return 1;
    canvas->BeginPaint(nullptr, nullptr);
    // Comes after SetLevel because the shoot button depends on the stored level: going from 3 to 4
    // enables it.
    UpdateShotButtons(canvas);
    DrawPowerFill(canvas, level);
    canvas->EndPaint(nullptr);
    return 1;
}

void CGameBoardScreen::DrawPowerFill(CKtCanvas* canvas, std::int32_t level)
{
    const RECT bar = CPowerBar::GetBarRect();
    RECT saved{};
    canvas->BeginPaint(&bar, &saved);
    // The bar's background is restored before the fill is drawn; otherwise a lower level would
    // leave the longer old fill visible.
    CopyBackBuffer(canvas, true);
    CKtSkinData* skin = m_shell.MainSkin();
    // The level is used directly as a width in pixels: level 30 shows the leftmost 30 columns of
    // the fill picture. The limit keeps a high level from reading past the picture.
    if (CSurface* fill = skin != nullptr ? skin->GetBitmap("wndPower") : nullptr)
        canvas->DrawBitmap(bar.left, bar.top, std::min(level, fill->GetWidth()), m_pPowerBar->BarHeight(), fill, 0, 0,
            0xFFFFFFFF, 100, 0);
    canvas->EndPaint(&saved);
}

// Redraws the spin marker at x, y and then the whole table area with all that lies on it. It
// answers 0 without drawing when the player cannot set spin, such as on the opponent's turn or
// with no opponent seated.
int CGameBoardScreen::DrawEnglish(CKtCanvas* canvas, int x, int y)
{
    if (canvas == nullptr || m_bDragging || m_cueStick.IsStylusAiming() || OpponentTurnNow()) return 0;
    if (IsOnline() && !IsOpponentSeated()) return 0;
    if (m_pGame == nullptr || g_match.balls.empty()) return 0;
    canvas->BeginPaint(nullptr, nullptr);
    const RECT pen = CEnglishCtrl::PenRect();
    const RECT pad{pen.left, pen.top, pen.right - 1, pen.bottom - 1};
    RECT saved{};
    canvas->BeginPaint(&pad, &saved);
    // The pad's background is copied back first, which removes the marker from its old place.
    CopyBackBuffer(canvas, true);
    CKtSkinData* skin = m_shell.MainSkin();
    if (CSurface* marker = skin ? skin->GetBitmap("wndEnglishCtrl") : nullptr) {
        const COLORREF key = SkinKey(skin, "wndEnglishCtrl");
        // The marker is 7 by 7, so starting 3 pixels to the left and above puts its middle pixel
        // on x, y.
        canvas->DrawBitmap(x - 3, y - 3, 7, 7, marker, 0, 0, key, 100, 0);
    }
    canvas->EndPaint(&saved);

    // Only the table rows are copied this time, so the rows below them keep their picture. The
    // calls that follow put back what this copy wipes.
    CopyBackBuffer(canvas, false);
    DrawBallsOn(canvas);
    const CBall& cue = g_match.balls[0];
    m_cueStick.SetCueBallCentre(cue.x, cue.y);
    if (LocalTurn() && g_match.gamePhase != kPhaseOver && cue.onTable) {
        PlaceTurnShift(m_cueStick.Angle());
        m_cueStick.SetVisible(true);
        DrawStick(canvas, IsAimHintOn());
    }
    DrawAnimation(canvas);
    DrawTurnIndicator(canvas);
    DrawGroupIndicators(canvas);
    DrawStatus(canvas);
    DrawOverlay(canvas);
    DrawCalledPocketIfOnEight(canvas);
    DrawTurnTimerIfRunning(canvas);
    canvas->EndPaint(nullptr);
    return 1;
}

// Pieces -----------------------------------------------------------------------------------------

void CGameBoardScreen::CopyBackBuffer(CKtCanvas* canvas, bool wholeCanvas)
{
    // The shorter copy ends at kTableRows and leaves the canvas below it as it was.
    const int height = wholeCanvas ? m_pBackBuffer->GetHeight() : kTableRows;
    canvas->DrawBitmap(0, 0, m_pBackBuffer->GetWidth(), height, m_pBackBuffer->GetSurface(), 0, 0, 0xFFFFFFFF, 100, 0);
}

// Restores the table and what lies under the stick, so that a stick drawn next does not leave its
// former picture behind. The called pocket's arrow is not included; ShowStick adds it itself.
void CGameBoardScreen::DrawTableUnderStick(CKtCanvas* canvas)
{
    CopyBackBuffer(canvas, false);
    DrawBallsOn(canvas);
    DrawTurnIndicator(canvas);
    DrawGroupIndicators(canvas);
    DrawStatus(canvas);
}

void CGameBoardScreen::DrawTurnIndicator(CKtCanvas* canvas)
{
    if (CKtLayer* layer = FindLayer(LocalTurn() ? ID_TURN_LEFT : ID_TURN_RIGHT)) layer->Draw(canvas);
}

void CGameBoardScreen::DrawBallsOn(CKtCanvas* canvas) { DrawBalls(RowsOf(*canvas), Balls()); }

// Puts the stick at the cue ball's present place, sets the angle and then shifts it by the side
// spin. Callers pass the stick's current angle, so the aim is kept when the ball has moved. There
// must be at least one ball.
void CGameBoardScreen::PlaceTurnShift(float angle)
{
    const CBall& cue = g_match.balls[0];
    m_cueStick.SetCueBallCentre(cue.x, cue.y);
    m_cueStick.PlaceAtCueBall();
    m_cueStick.SetAngle(angle, TableView().Balls());
    m_cueStick.ShiftSideways(m_pEnglish->SpinX());
}

void CGameBoardScreen::DrawStick(CKtCanvas* canvas, bool guide)
{
    CKtSkinData* skin = m_shell.MainSkin();
    CSurface* picture = skin != nullptr ? skin->GetBitmap24("wndCueStick") : nullptr;
    if (picture == nullptr || g_match.balls.empty()) return;
    // The guide is drawn only off line, even when the caller asks for it at an online table.
    m_cueStick.Draw(RowsOf(*canvas), RowsOf(*picture), guide && !IsOnline() ? EGuide::Shown : EGuide::Hidden,
        ArtOf(g_match.balls[0].pictures));
}

// Asks about the active player, so the arrow is shown for the opponent's call on the 8 as well as
// the local player's.
bool CGameBoardScreen::OnEightCallable() const
{
    const CMatchState& state = g_match;
    if (!state.onEightBall || state.gamePhase == kPhaseOver || m_pGame == nullptr) return false;
    const CPlayer* active = m_pGame->GetActivePlayer();
    return active != nullptr && active->target == kTargetEight;
}

void CGameBoardScreen::DrawCalledPocketIfOnEight(CKtCanvas* canvas)
{
    if (OnEightCallable()) DrawCalledPocket(canvas, g_match.calledPocket);
}

void CGameBoardScreen::DrawCalledPocket(CKtCanvas* canvas, std::int32_t pocketId)
{
    // An id outside the list, such as -1, draws nothing, so callers need not check whether a
    // pocket is marked.
    if (pocketId < 0 || pocketId >= static_cast<std::int32_t>(g_match.pockets.size())) return;
    const CPocket& pocket = g_match.pockets[static_cast<std::size_t>(pocketId)];
    CKtSkinData* skin = m_shell.MainSkin();
    CSurface* arrow = skin != nullptr ? skin->GetBitmap("wndEightBallHitArrow") : nullptr;
    if (arrow == nullptr) return;
    const COLORREF key = SkinKey(skin, "wndEightBallHitArrow");
    // The corner of the pocket's bounding box; the arrow starts 3 pixels inside it. With a radius
    // of 9 it starts at x - 6, and its 12 pixels are centred on the pocket.
    const int left = static_cast<int>(pocket.x - pocket.radius);
    const int top = static_cast<int>(pocket.y - pocket.radius);
    canvas->DrawBitmap(left + 3, top + 3, 12, 12, arrow, 0, 0, key, 100, 0);
}

void CGameBoardScreen::DrawBallIcon(CKtCanvas* canvas, const char* item, int x, int y, int r)
{
    CKtSkinData* skin = m_shell.MainSkin();
    CSurface* picture = skin != nullptr ? skin->GetBitmap(item) : nullptr;
    CSurface* target = canvas->GetSurface();
    if (picture == nullptr || target == nullptr) return;
    const COLORREF key = SkinKey(skin, item);
    CKtCanvas icon(16, 16);
    // Filled with the key colour first, so the parts of the icon that a smaller picture does not
    // cover stay transparent.
    icon.FillRect(0, 0, 15, 15, key, key, 100);
    icon.DrawBitmap(0, 0, 16, 16, picture, 0, 0, 0xFFFFFFFF, 100, 0);
    // The test below compares the real row length with the padded one. A width of 320 needs 960
    // bytes, which packed rows also have; a width of 318 needs 960 too but packs into 954, so it
    // takes the plain keyed draw.
    const int width = target->GetWidth();
    // The soft blit walks rows padded to four pixels; the canvas's rows are packed.
    if (target->GetPitch() != (width + 3) / 4 * 4 * 3 || target->GetAngle() != icon.GetSurface()->GetAngle()) {
        canvas->DrawBitmap(x - r, y - r, 16, 16, icon.GetSurface(), 0, 0, key, 100, 0);
        return;
    }
    SoftKeyBlit(target->GetPixels(), width, target->GetHeight(), icon.GetSurface()->GetPixels(), 16, 16, x - r,
        y - r, key, 3);
}

void CGameBoardScreen::DrawGroupIndicators(CKtCanvas* canvas)
{
    const CMatchState& state = g_match;
    if (state.player1 == nullptr || state.player2 == nullptr || m_pGame == nullptr) return;
    // In 8-ball the target is a group or the 8, and any other value, as on an open table, gives no
    // icon. In 9-ball the target names one ball.
    if (m_pGame->IsEightBall()) {
        auto item = [](std::int32_t target) -> const char* {
            switch (target) {
            case kKindSolid: return "solidBall";
            case kKindStripe: return "strippedBall";
            case kTargetEight: return "blackBall";
            default: return nullptr;
            }
        };
        if (const char* local = item(state.player1->target)) DrawBallIcon(canvas, local, 48, 189, 8);
        if (const char* other = item(state.player2->target)) DrawBallIcon(canvas, other, 271, 189, 8);
        return;
    }
    auto icon = [](std::int32_t target) -> const char* {
        // Targets 5 to 13 become indexes 0 to 8; the range check keeps other values from reading
        // outside the table.
        return target >= 5 && target <= 13 ? kNineBallIcons[target - 5] : nullptr;
    };
    // The numbers differ from the 8-ball call but the place is the same: 47 - 7 and 48 - 8 both
    // give 40, and 188 - 7 and 189 - 8 both give 181.
    if (const char* local = icon(state.player1->target)) DrawBallIcon(canvas, local, 47, 188, 7);
    if (const char* other = icon(state.player2->target)) DrawBallIcon(canvas, other, 272, 189, 8);
}

std::pair<std::u16string, std::u16string> CGameBoardScreen::SeatLabels() const
{
    if (!IsOnline()) return {u"You", u"Device"};
    const CMatchState& state = g_match;
    // A watcher sees the name of seat 1's player on the left; without that player object the own
    // display name is used.
    const std::u16string leftName = OwnSeat() == -1 && state.player1 ? std::u16string(state.player1->GetName()) : DisplayName();
    std::u16string rightName = state.player2 ? std::u16string(state.player2->GetName()) : std::u16string();
    // Replaced before shortening, so the label reads as a whole word and not as a cut server name.
    if (IsServerBotName(rightName)) rightName = u"Bot";
    return {ShortPlayerName(leftName, kSeatLabelCharacters), ShortPlayerName(rightName, kSeatLabelCharacters)};
}

void CGameBoardScreen::DrawPlayerNames(CKtCanvas* canvas)
{
    if (m_pFont == nullptr) return;
    const std::pair<std::u16string, std::u16string> names = SeatLabels();
    if (!IsOnline()) {
        const RECT left{4, 226, 46, 239};
        // "Device" in the strip font is as wide as the layout's 42-pixel box: the box reaches the screen's edge.
        const RECT right{273, 226, 319, 239};
        canvas->DrawTextWrapped(names.first.c_str(), &left, 5, m_pFont.get(), 100, 0xFFFFFF);
        canvas->DrawTextWrapped(names.second.c_str(), &right, 5, m_pFont.get(), 100, 0xFFFFFF);
        return;
    }
    // Online names get a left box 9 pixels wider than the fixed label's, ending at 55 instead of
    // 46.
    const RECT left{4, 226, 55, 239};
    const RECT right{264, 226, 310, 239};
    canvas->DrawTextWrapped(names.first.c_str(), &left, 4, m_pFont.get(), 100, 0xFFFFFF);
    canvas->DrawTextWrapped(names.second.c_str(), &right, 5, m_pFont.get(), 100, 0xFFFFFF);
}

// Ends the turn when its time is up, and otherwise draws the frame and the progress bar. It
// answers 0 when the bar is not to be shown.
int CGameBoardScreen::DrawTurnTimer(CKtCanvas* canvas)
{
    // Tested before the checks on canvas and visibility, so the turn still times out when the bar
    // is switched off or covered. The timer is stopped before the message is posted, so it does
    // not go on counting for a turn that is over.
    if (g_nTurnElapsed >= g_nTurnLimit) {
        m_pTurnTimer->Stop();
        PostAppMessage(WM_TURN_TIMEOUT, 0, 0);
        return 1;
    }
    if (canvas == nullptr || !m_shell.ShowsTurnTimerBar() || !IsShown() || GetOverlay() != nullptr) return 0;
    CKtSkinData* skin = m_shell.MainSkin();
    if (skin == nullptr) return 0;
    POINT position{};
    m_pTurnTimer->GetScreenPos(&position);
    if (CSurface* frame = skin->GetBitmap("wndTimerProgressFrame")) {
        const COLORREF key = SkinKey(skin, "wndTimerProgressFrame");
        canvas->DrawBitmap(position.x, position.y, m_pTurnTimer->GetWidth(), m_pTurnTimer->GetHeight(), frame, 0, 0,
            key, 100, 0);
    }
    CSurface* bar = skin->GetBitmap("wndTimerProgress");
    if (g_bTurnRunning && g_nTurnProgress > 0 && bar != nullptr) {
        POINT at{};
        skin->GetPosition("wndTimerProgress", &at);
        // Progress is a percentage of the timer's width: 50 on a timer 80 pixels wide shows 40
        // columns. The picture's own width is the upper limit.
        const int columns = std::min(g_nTurnProgress * m_pTurnTimer->GetWidth() / 100, bar->GetWidth());
        canvas->DrawBitmap(at.x, at.y, columns, bar->GetHeight(), bar, 0, 0, 0xFFFFFFFF, 100, 0);
    }
    return 1;
}

void CGameBoardScreen::DrawTurnTimerIfRunning(CKtCanvas* canvas)
{
    // An online table must have its game object here; Draw and DrawEnglish return earlier when
    // there is none.
    if (IsOnline() && m_pGame->m_turnTimerRunning && m_pTurnTimer->IsVisible()) DrawTurnTimer(canvas);
}

void CGameBoardScreen::DrawAnimation(CKtCanvas* canvas)
{
    if (m_pAnimation != nullptr && m_pAnimation->m_running) m_pAnimation->Draw(canvas);
}

// Sets the pictures of both sides, where -1 leaves a side as it is. The player popup gets the same
// numbers, so both show the same players.
void CGameBoardScreen::SetAvatars(std::int32_t left, std::int32_t right)
{
    if (m_pPlayerInfo != nullptr) m_pPlayerInfo->SetPicture(left, right);
    CKtSkinData* skin = m_shell.MainSkin();
    auto place = [&](int id, int x, int y, CSurface* picture, SIZE size) {
        // Position and size are used only when the child is made; afterwards just the image is
        // replaced. A side therefore keeps the place and size arguments of its first picture.
        auto* child = static_cast<CKtPicture*>(FindChild(id));
        if (child == nullptr) {
            child = new CKtPicture(id, x, y, size.cx, size.cy, picture, this);
            AddChild(static_cast<UINT>(id), child);
        } else {
            child->SetImage(picture);
        }
    };
    auto sizeOf = [](CSurface* picture) {
        // Without a picture the child still gets a size, so an image set later has room to appear.
        return picture != nullptr ? SIZE{picture->GetWidth(), picture->GetHeight()} : SIZE{37, 28};
    };
    // Numbers 13 and 14 are the received pictures of seats 1 and 2 (the left side uses them only
    // while watching).
    auto pictureFor = [&](std::int32_t number, bool leftSide) -> CSurface* {
        CAvatarStore* store = m_shell.Avatars();
        // Number 13 becomes index 0 and 14 index 1. When nothing has been received for the seat,
        // the lookup falls through to the shell's small avatar of that number.
        if (number >= 13 && store != nullptr && (!leftSide || OwnSeat() == -1))
            if (CSurface* received = store->GetOnlineSmall(number - 13)) return received;
        return m_shell.SmallAvatar(number);
    };
    // The computer's pictures, made the size of the simple one. The server's bot may sit in seat
    // 1 of a table a watcher sees.
    auto placeComputer = [&](int id, int x, std::int32_t number) {
        const char* item = number == kServerBotAvatar ? "wndbotOnline" : (m_shell.AiLevel() == 0 ? "wndbotSimple" : "wndbotAdvanced");
        CSurface* picture = skin != nullptr ? skin->GetBitmap(item) : nullptr;
        // When the simple picture is missing, the chosen picture's own size is used.
        CSurface* sized = skin != nullptr ? skin->GetBitmap("wndbotSimple") : nullptr;
        place(id, x, 195, picture, sizeOf(sized != nullptr ? sized : picture));
    };
    if (left == kServerBotAvatar) {
        placeComputer(ID_LEFT_AVATAR, 7, left);
    } else if (left != -1) {
        CSurface* picture = pictureFor(left, true);
        place(ID_LEFT_AVATAR, 7, 195, picture, sizeOf(picture));
    }
    // Must come before the lookup below, since -1 means no change and is not a picture number.
    if (right == -1) return;
    if (right == kComputerAvatar || right == kServerBotAvatar) {
        placeComputer(ID_RIGHT_AVATAR, 276, right);
        return;
    }
    CSurface* picture = pictureFor(right, false);
    place(ID_RIGHT_AVATAR, 276, 195, picture, sizeOf(picture));
}

// Pictures drawn into the back buffer come back with each copy of it, so Draw does not draw them
// itself.
void CGameBoardScreen::DrawAvatarsOnBackBuffer()
{
    for (int id : {ID_LEFT_AVATAR, ID_RIGHT_AVATAR})
        if (CKtControl* avatar = FindChild(id); avatar != nullptr && avatar->IsVisible()) avatar->Draw(m_pBackBuffer.get());
}

// The computer's shot on the table ------------------------------------------------------------------

void CGameBoardScreen::ShowStick(const CCueStick& stick, int power)
{
    CKtCanvas* canvas = GetAppCanvas();
    if (canvas == nullptr || !IsShown() || GetOverlay() != nullptr) return;
    canvas->BeginPaint(nullptr, nullptr);
    // The table is redrawn before each stick picture, which removes the stick of the previous
    // call.
    DrawTableUnderStick(canvas);
    DrawCalledPocketIfOnEight(canvas);
    CKtSkinData* skin = m_shell.MainSkin();
    if (CSurface* picture = skin != nullptr ? skin->GetBitmap24("wndCueStick") : nullptr)
        stick.Draw(RowsOf(*canvas), RowsOf(*picture), EGuide::Hidden, ArtOf(g_match.balls[0].pictures));
    // A negative power leaves the bar alone. The level is set directly because SetPower refuses it
    // on the opponent's turn, which is when the computer plays.
    if (power >= 0) {
        m_pPowerBar->SetLevel(power);
        DrawPowerFill(canvas, power);
    }
    canvas->EndPaint(nullptr);
}

void CGameBoardScreen::ResetSpinMarker()
{
    // The marker and the spin are reset together; resetting one alone would show a spin that
    // differs from the one played.
    m_pEnglish->ResetMarker();
    m_pEnglish->ClearSpin();
}

// Match helpers ------------------------------------------------------------------------------------

std::span<const CBall> CGameBoardScreen::Balls() const
{
    const CMatchState& state = g_match;
    // Limited by both the stored count and the list: a count of 10 with 16 balls gives 10, and a
    // negative count gives none. The span only refers to the match's list, so it must not be kept
    // across a change of that list.
    const std::size_t count = std::min<std::size_t>(state.balls.size(), static_cast<std::size_t>(std::max(0, state.ballCount)));
    return {state.balls.data(), count};
}

CShotTableView CGameBoardScreen::TableView() const
{
    // The second argument is true only for an existing game that is not 8-ball; without a game it
    // is false.
    return CShotTableView(Balls(), m_pGame != nullptr && !m_pGame->IsEightBall());
}

// No game counts as at rest, so callers that wait for the balls are not held up before one starts.
bool CGameBoardScreen::AllBallsAtRest() const { return m_pGame == nullptr || m_pGame->AllBallsAtRest(); }

bool CGameBoardScreen::LocalTurn() const { return g_match.player1 != nullptr && g_match.player1->myTurn; }

// Not simply the opposite of LocalTurn: both are false when the players do not exist or neither
// has the turn.
bool CGameBoardScreen::OpponentTurnNow() const { return g_match.player2 != nullptr && g_match.player2->myTurn; }

// False off line, where the computer is the opponent and needs no seat.
bool CGameBoardScreen::NoOpponent() const { return IsOnline() && !IsOpponentSeated(); }

bool CGameBoardScreen::IsToolbarShown() const { return m_pToolbar != nullptr && m_pToolbar->IsVisible(); }
