/*
 * Builds and takes down the screen a match is played on, and joins the engine to the widgets. The
 * constructor makes the child controls first and the match last, because the match reports back to
 * the screen while it is being set up. From then on control runs two ways: the engine calls the
 * host methods, which pass on to the shell, the cue stick, the power bar or the timers, and the
 * widgets call static notify functions, which turn their target pointer back into the screen. The
 * destructor undoes this in a fixed order and clears the application's pointers to the screen and
 * its match.
 */
#include "game/table/game_board_screen.h"

#include "engine/drawing/aim_hint.h"
#include "engine/drawing/ball_art.h"
#include "engine/drawing/english_ctrl.h"
#include "engine/match_state.h"
#include "engine/status_lines.h"
#include "framework/app/app.h"
#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/controls/hot_spot.h"
#include "framework/controls/label.h"
#include "framework/controls/picture.h"
#include "framework/fonts/strip_font.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "game/app/game_app.h"
#include "game/avatars/avatar_store.h"
#include "framework/render/surface.h"
#include "game/stats/info_wnd.h"
#include "game/table/ball_selector_box.h"
#include "game/table/frame_animation.h"
#include "game/table/game_toolbar.h"
#include "game/table/power_bar.h"
#include "game/table/press_button.h"
#include "game/table/skin_item.h"
#include "game/table/table_shell.h"
#include "game/table/turn_timer.h"
#include "platform/clock.h"

// Set by the constructor and cleared by the destructor, so static code without an object pointer
// can find the living screen.
CGameBoardScreen* CGameBoardScreen::s_board = nullptr;

namespace {

// The screen's match tells the screen when someone else deletes it (the application's exit may
// free the match of a table screen that is still its current screen).
class CTableMatch : public CBilliardGame {
public:
    CTableMatch(enGameMode mode, const CGameParams& params, CGameBoardScreen& board)
        : CBilliardGame(mode, params, board), m_board(&board)
    {
    }
    ~CTableMatch() override
    {
        // Runs before the base class is destroyed. The screen only compares the pointer with its
        // own and lets go of it.
        if (m_board != nullptr) m_board->OnMatchDeleted(this);
    }
    // Called by the screen just before it deletes the match itself, so that the match does not
    // report back to a screen in destruction.
    void Detach() { m_board = nullptr; }

private:
    CGameBoardScreen* m_board;
};

// The player-name font's characters, in the order its glyphs are taken.
constexpr const char* kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890,'?()!-/;:+=. ";
// A COLORREF is laid out as 0x00BBGGRR, so this is a green of 252 with no red or blue.
constexpr COLORREF kNameSeparator = 0x00FC00;

}  // namespace

// The seat protocol is given a function instead of a value for the turn, because the turn changes
// during the match and the match does not exist yet at this point. Stand-alone games start it with
// seat 0, whatever the shell still holds.
CGameBoardScreen::CGameBoardScreen(ITableShell& shell, enGameMode mode, const CGameParams& params, CKtObject* parent)
    : CAppScreen(1, 0, 0, 320, 240, parent), m_shell(shell), m_mode(mode),
      m_seats(mode == kModeOnline ? shell.OwnSeat() : 0, params.gameType, [this] { return TurnSeat(); })
{
    s_board = this;
    CKtSkinData* skin = shell.MainSkin();
    // Without a skin there is no art cache, and LoadBallPictures then leaves the balls as they
    // are.
    if (skin != nullptr) m_pArt = std::make_unique<CBallArtCache>(*skin);
    const bool online = mode == kModeOnline;

    CreateChildren();

    // The toolbar, the avatar hot spots, the power bar and the spin pad.
    m_pToolbar = new CGameToolBar(ID_TOOLBAR, online, shell, this);
    m_pToolbar->SetVisible(false);
    m_pToolbar->SetNotify(this, &CGameBoardScreen::NotifyToolbar);
    AddChild(ID_TOOLBAR, m_pToolbar);
    // One pass for each popup: the id chooses the view at the start and, at the end, which of the
    // two members keeps the pointer. Both popups start hidden and share one notify function.
    for (int id : {ID_TABLE_INFO, ID_PLAYER_INFO}) {
        auto* popup = new CInfoWnd(id, id == ID_TABLE_INFO ? CInfoWnd::VIEW_TABLE : CInfoWnd::VIEW_PLAYER, this,
            shell.MainSkin(), shell.AvatarSkin(), shell.Avatars());
        popup->SetVisible(false);
        popup->SetNotify(this, &CGameBoardScreen::NotifyInfoPopup);
        AddChild(static_cast<UINT>(id), popup);
        (id == ID_TABLE_INFO ? m_pTableInfo : m_pPlayerInfo) = popup;
    }
    auto* leftSpot = new CKtHotSpot(ID_LEFT_AVATAR_SPOT, 7, 195, 37, 28, this);
    leftSpot->SetNotify(this, &CGameBoardScreen::NotifyLeftAvatar);
    AddChild(ID_LEFT_AVATAR_SPOT, leftSpot);
    // Mirrors the left spot on the 320 pixel wide screen: 276 + 37 = 313, which leaves the same 7
    // pixels at the right edge as the left spot has at its own.
    auto* rightSpot = new CKtHotSpot(ID_RIGHT_AVATAR_SPOT, 276, 195, 37, 28, this);
    rightSpot->SetNotify(this, &CGameBoardScreen::NotifyRightAvatar);
    AddChild(ID_RIGHT_AVATAR_SPOT, rightSpot);
    m_pPowerBar = new CPowerBar(ID_POWER, this);
    m_pPowerBar->SetDisplay([this](CKtCanvas* canvas, std::int32_t level) { return SetPower(canvas, level); });
    // Evaluated at each call, so the answer follows the present state: true while a popup is shown
    // or the cue ball is being dragged. The spin pad's filter below is also true while the stylus
    // aims the stick.
    m_pPowerBar->SetPenFilter([this] { return IsPopupShown() || IsDragging(); });
    AddChild(ID_POWER, m_pPowerBar);
    m_pEnglish = new CEnglishCtrl(ID_SPIN, this);
    m_pEnglish->SetPenFilter([this] { return IsPopupShown() || IsDragging() || m_cueStick.IsStylusAiming(); });
    m_pEnglish->SetRedraw([this](int x, int y) { DrawEnglish(GetAppCanvas(), x, y); });
    AddChild(ID_SPIN, m_pEnglish);

    // The player-name font, the back buffer and the chat strip.
    if (skin != nullptr && skin->GetBitmap("ABC") != nullptr) {
        m_pFont = std::make_unique<CKtStripFont>(skin->GetBitmap("ABC"), kNameCharacters, kNameSeparator,
            SkinKey(skin, "ABC"), kKtAbcStripCells);
    }
    const CKtCanvas* appCanvas = GetAppCanvas();
    // Takes the application canvas's size so that copies between the two match pixel for pixel;
    // without a canvas it falls back to the 320 by 240 the screen itself is made with.
    m_pBackBuffer = std::make_unique<CKtCanvas>(appCanvas ? appCanvas->GetWidth() : 320,
        appCanvas ? appCanvas->GetHeight() : 240);
    m_pChatStrip = std::make_unique<CKtCanvas>(199, 26);

    // The turn timer and the status label.
    const POINT timerAt = SkinPosition(skin, "wndTimerProgressFrame");
    const SIZE timerSize = SkinSize(skin, "wndTimerProgressFrame");
    m_pTurnTimer = new CTurnTimer(ID_TURN_TIMER, timerAt.x, timerAt.y, timerSize.cx, timerSize.cy, this);
    m_pTurnTimer->SetVisible(false);
    m_pTurnTimer->SetDrawer([this](CKtCanvas* canvas) { return DrawTurnTimer(canvas); });
    // The sound setting is read when the warning comes, not when the timer is made, so switching
    // sound off during a turn takes effect.
    m_pTurnTimer->SetWarning([this] {
        if (IsSoundOn()) PlaySound(16);
    });
    AddChild(ID_TURN_TIMER, m_pTurnTimer);
    m_pStatusLabel = new CKtLabel(ID_STATUS, 40, 158, 100, 11, this);
    m_pStatusLabel->SetFont(u"Arial", 10, 4, 400, FALSE, FALSE, FALSE, 0, 0, 1, 0, 0, 0, 0);
    m_pStatusLabel->SetTextColor(0xFEFEFE);
    m_pStatusLabel->SetTextFormat(4);
    m_pStatusLabel->SetText(u"");
    AddChild(ID_STATUS, m_pStatusLabel);

    // A game against the computer is played from no seat: whatever seat the last online table
    // left behind (a watcher's above all, who neither shoots nor reads the status lines) is gone.
    if (!online) m_shell.SetOwnSeat(0);
    // Comes before the match is made, so that status lines reported by the match's set-up arrive
    // after these opening ones and not the other way round.
    SetStatus(online ? kStatusBlank : kStatusYourTurnBallInHand, kStatusBlank, false);

    // The match: its set-up already reports to this screen (status, ball pictures, the stick).
    m_pGame = std::make_unique<CTableMatch>(mode, params, *this);
    m_pGame->m_turnTimerRunning = false;
    m_pGame->ReleaseFrames();
    // A plain pointer for the engine's global state; m_pGame stays the owner.
    g_match.currentGame = m_pGame.get();
}

CGameBoardScreen::~CGameBoardScreen()
{
    // The timers stop before anything is freed, so that no shot step or bot time-out is delivered
    // to a half-destroyed screen.
    KillAppTimer(kShotTimerId);
    KillAppTimer(kBotRequestTimerId);
    ReplaceAnimation(nullptr);
    // An online table's received pictures go with it, so the next table cannot show them.
    // (The application is asked directly: while it is being destroyed it is no longer a shell.)
    CGameApp* game = GetGameApp();
    if (m_mode == kModeOnline && game != nullptr) {
        if (CAvatarStore* store = game->m_pAvatarStore) {
            for (int slot = 0; slot < CAvatarStore::kOnlineSlots; ++slot) {
                // The store belongs to the application and outlives this screen, so each slot is
                // set to null after its picture is deleted; otherwise it would keep a dangling
                // pointer. Deleting an empty slot's null does nothing.
                delete store->GetOnlineSmall(slot);
                store->SetOnlineSmall(nullptr, slot);
                delete store->GetOnlineLarge(slot);
                store->SetOnlineLarge(nullptr, slot);
            }
        }
    }
    // A chat screen made over this screen goes first: it names this screen as its parent.
    if (game != nullptr && game->m_pChatScreen != nullptr && game->m_pChatScreen->GetParent() == this) {
        delete game->m_pChatScreen;
        game->m_pChatScreen = nullptr;
    }
    // The application's pointers to this screen and its match go with them.
    if (CGameApp* app = game) {
        // Each pointer is cleared only if it still names this screen or its match. When a new
        // table is made before the old one is deleted, the application may already point to the
        // new one, which must stay.
        if (app->m_pGame == m_pGame.get()) app->m_pGame = nullptr;
        if (app->m_pBoard == this) app->m_pBoard = nullptr;
    }
    if (m_pGame != nullptr) {
        // The cast holds because the constructor puts nothing but a CTableMatch into m_pGame.
        // Detaching has to come before the reset, which runs the match's destructor.
        static_cast<CTableMatch*>(m_pGame.get())->Detach();
        m_pGame.reset();
    }
    // The same test as for the application's pointers: a newer screen has already put itself here.
    if (s_board == this) s_board = nullptr;
}

std::int32_t CGameBoardScreen::StoredAverageTurn() const
{
    return m_pPlayerInfo != nullptr ? static_cast<std::int32_t>(m_pPlayerInfo->Stats().averageTurn) : 0;
}

void CGameBoardScreen::CountTurnTime(std::int32_t seconds)
{
    m_shell.AddTurnTime(seconds);
    if (m_pPlayerInfo != nullptr) m_pPlayerInfo->LoadSaveStats(false);
}

void CGameBoardScreen::OnMatchDeleted(CBilliardGame* match)
{
    // Reports about any match but the screen's own are ignored.
    if (m_pGame.get() != match) return;
    (void)m_pGame.release();
    // The pointer above is released, not reset, because the match is already being destroyed and a
    // reset would delete it twice. The shot timer stops too, as there is no match left for it to
    // move.
    KillAppTimer(kShotTimerId);
}

void CGameBoardScreen::CreateChildren()
{
    CKtSkinData* skin = m_shell.MainSkin();
    AddSkinPicture(ID_BACKGROUND, "wndKuvoGameBoard");
    AddSkinPicture(ID_TURN_LEFT, "wndTurnIndiocatorLeft");
    AddSkinPicture(ID_TURN_RIGHT, "wndTurnIndiocatorRight");
    AddSkinButton(ID_SHOOT, "wndTGBButtonShoot", "wndTGBButtonShootHL", "wndTGBButtonShootDisabled", nullptr,
        &CGameBoardScreen::NotifyShoot);
    AddSkinButton(ID_AIM_RIGHT, "wndTGBRightArrow", "wndTGBRightArrowHL", "wndTGBRightArrowDisabled", nullptr,
        &CGameBoardScreen::NotifyAimRight);
    AddSkinButton(ID_AIM_LEFT, "wndTGBLeftArrow", "wndTGBLeftArrowHL", "wndTGBLeftArrowDisabled", nullptr,
        &CGameBoardScreen::NotifyAimLeft);
    AddSkinButton(ID_MENU, "WndMMButtonRight", "WndMMButtonRightActive", nullptr, nullptr, &CGameBoardScreen::NotifyMenu);
    AddSkinButton(ID_SIT_RIGHT, "wndSitDownButton", "wndSitDownButtonActive", nullptr, nullptr,
        &CGameBoardScreen::NotifySitRight);
    // The left button takes its transparent colour from the right button's skin item; the other
    // buttons pass null and use that of their own normal picture.
    AddSkinButton(ID_SIT_LEFT, "wndSitDownButtonLeft", "wndSitDownButtonLeftActive", nullptr, "wndSitDownButton",
        &CGameBoardScreen::NotifySitLeft);
    CKtButton* playBot = AddSkinButton(ID_PLAY_BOT, "wndPlayBot", "wndPlayBotActive", "wndPlayBotDisabled", nullptr,
        &CGameBoardScreen::NotifyPlayBot);
    // The Play Bot and sit-down buttons belong to online seating, so they start hidden. Finding
    // the sit-down buttons by id works because each child sits in the layer of the same number.
    playBot->SetVisible(false);
    FindLayer(ID_SIT_LEFT)->SetVisible(false);
    FindLayer(ID_SIT_RIGHT)->SetVisible(false);
    (void)skin;
}

// Without a skin the picture is still created and added, with no bitmap, so that its id and layer
// exist for later look-ups.
void CGameBoardScreen::AddSkinPicture(int id, const char* item)
{
    CKtSkinData* skin = m_shell.MainSkin();
    const POINT position = SkinPosition(skin, item);
    const SIZE size = SkinSize(skin, item);
    auto* picture = new CKtPicture(id, position.x, position.y, size.cx, size.cy,
        skin != nullptr ? skin->GetBitmap(item) : nullptr, this);
    picture->SetColorKey(SkinKey(skin, item));
    AddChild(static_cast<UINT>(id), picture);
}

// Position and size come from the normal picture's skin item alone, so the active and disabled
// pictures are expected to cover the same area. The button is returned so that the caller can
// adjust it further.
CKtButton* CGameBoardScreen::AddSkinButton(int id, const char* normal, const char* active, const char* disabled,
    const char* keyItem, KtNotifyHandler handler)
{
    CKtSkinData* skin = m_shell.MainSkin();
    const POINT position = SkinPosition(skin, normal);
    const SIZE size = SkinSize(skin, normal);
    // Only the two aim arrows are of the press-button type; they still report through the same
    // notify call as the others.
    CKtButton* button = id == ID_AIM_LEFT || id == ID_AIM_RIGHT
        ? new CPressButton(id, position.x, position.y, size.cx, size.cy, this)
        : new CKtButton(id, position.x, position.y, size.cx, size.cy, this);
    if (skin != nullptr) {
        button->SetImage(skin->GetBitmap(normal));
        button->SetActiveImage(skin->GetBitmap(active));
        if (disabled != nullptr) button->SetDisabledImage(skin->GetBitmap(disabled));
    }
    button->SetColorKey(SkinKey(skin, keyItem != nullptr ? keyItem : normal));
    if (handler != nullptr) button->SetNotify(this, handler);
    AddChild(static_cast<UINT>(id), button);
    return button;
}

bool CGameBoardScreen::IsOnline() const { return m_mode == kModeOnline; }

// IBilliardHost ---------------------------------------------------------------------------------

bool CGameBoardScreen::IsSoundOn() const { return m_shell.IsSoundOn(); }
bool CGameBoardScreen::IsAimHintOn() const { return m_shell.IsAimHintOn(); }
std::int32_t CGameBoardScreen::OwnSeat() const { return m_shell.OwnSeat(); }
std::u16string CGameBoardScreen::DisplayName() const { return m_shell.DisplayName(); }
DWORD CGameBoardScreen::TickCount() { return GetTickCount(); }

void CGameBoardScreen::SleepMs(DWORD ms) { SleepUnlessClosing(ms); }

bool CGameBoardScreen::IsEnding() { return IsCloseRequestWaiting(); }

void CGameBoardScreen::CountPocketed(EPlayerSide side)
{
    if (side == EPlayerSide::Local) {
        ++m_nPocketedLocal;
    } else {
        ++m_nPocketedOpponent;
    }
}

void CGameBoardScreen::SetPowerLevel(std::int32_t level)
{
    if (m_pPowerBar != nullptr) m_pPowerBar->SetLevel(level);
}

void CGameBoardScreen::PlaySound(std::int32_t effectId) { m_shell.PlayEffect(effectId); }

void CGameBoardScreen::LoadBallPictures(CBall& ball)
{
    if (m_pArt != nullptr) m_pArt->LoadTextures(ball);
}

void CGameBoardScreen::ShowSecondFoulWarning()
{
    // The rules have redrawn the table and waited their 300 ms already; the box comes at once.
    m_shell.ShowMessage(this, 3, 26);
}

std::int32_t CGameBoardScreen::AskGroup()
{
    // The box lives on the stack and runs modally: the engine's call does not return until the box
    // has closed, and its result is handed on unchanged.
    CBallSelectorMBox box(567, m_shell.MainSkin(), this);
    return box.DoModalTimeout(-1);
}

void CGameBoardScreen::StartShotTimer()
{
    // The callback is static and receives the application, the timer id and the tick, but no
    // pointer to a screen. Without an application no timer is started.
    if (CKtApp* app = GetApp()) app->SetTimer(kShotTimerId, kShotTimerMs, &CGameBoardScreen::OnShotTimer);
}

void CGameBoardScreen::KillShotTimer() { KillAppTimer(kShotTimerId); }

void CGameBoardScreen::ResetCueStick()
{
    // The cue ball is ball 0, so an empty table has nothing to place the stick at and the stick
    // keeps its former state.
    if (g_match.balls.empty()) return;
    const CBall& cue = g_match.balls[0];
    m_cueStick.SetCueBallCentre(cue.x, cue.y);
    m_cueStick.StoreAngle(0.0f);
    // Takes no arguments and works from what the stick holds, so the centre and the zero angle
    // must be stored first.
    m_cueStick.PlaceAtCueBall();
}

void CGameBoardScreen::ShowCueStickAtCueBall()
{
    // Placed before it is made visible, so the stick is not shown at the spot of the previous
    // shot.
    ResetCueStick();
    m_cueStick.SetVisible(true);
}

void CGameBoardScreen::HideCueStick() { m_cueStick.SetVisible(false); }

void CGameBoardScreen::ShowAimHint()
{
    // The leading :: picks the engine's free function; without it the name would find this member,
    // which takes no arguments, and the call would not compile.
    if (m_pGame != nullptr && m_pEnglish != nullptr) ::ShowAimHint(*m_pGame, m_cueStick, *m_pEnglish);
}

void CGameBoardScreen::PlanComputerShot()
{
    if (m_pGame == nullptr) return;
    // Only level 0 plays as a beginner; every other value, 1 or 2 alike, gives the advanced
    // opponent.
    const EAiLevel level = m_shell.AiLevel() == 0 ? EAiLevel::Beginner : EAiLevel::Advanced;
    // The screen passes itself as the view, so the planning can show the stick and reset the spin
    // marker through ShowStick and ResetSpinMarker.
    PlayComputerShot(*m_pGame, m_cueStick, level, *this);
}

// Notifications ---------------------------------------------------------------------------------

LRESULT CGameBoardScreen::NotifyShoot(void* target, CKtApp*, CKtControl*, int code)
{
    // The target is the pointer given to SetNotify, cast back with no check, so these functions
    // may only be registered with a CGameBoardScreen as target. Codes other than a click are
    // answered with 0.
    return code == KTN_CLICKED ? static_cast<CGameBoardScreen*>(target)->OnShoot() : 0;
}

LRESULT CGameBoardScreen::NotifyAimRight(void* target, CKtApp*, CKtControl*, int code)
{
    // Both arrows use the same step and differ only in its sign: positive for right, negative for
    // left.
    return code == KTN_CLICKED ? static_cast<CGameBoardScreen*>(target)->OnAim(0.0174f) : 0;
}

LRESULT CGameBoardScreen::NotifyAimLeft(void* target, CKtApp*, CKtControl*, int code)
{
    return code == KTN_CLICKED ? static_cast<CGameBoardScreen*>(target)->OnAim(-0.0174f) : 0;
}

LRESULT CGameBoardScreen::NotifyMenu(void* target, CKtApp*, CKtControl*, int code)
{
    return code == KTN_CLICKED ? static_cast<CGameBoardScreen*>(target)->OnMenuButton() : 0;
}

LRESULT CGameBoardScreen::NotifyToolbar(void* target, CKtApp*, CKtControl*, int code)
{
    // Every code is passed on, not just clicks, because the toolbar's codes are its commands.
    return static_cast<CGameBoardScreen*>(target)->OnToolbarCommand(code);
}

LRESULT CGameBoardScreen::NotifySitLeft(void* target, CKtApp*, CKtControl*, int code)
{
    // The left place is seat 1 and the right place seat 2.
    return code == KTN_CLICKED ? static_cast<CGameBoardScreen*>(target)->OnSitDown(1) : 0;
}

LRESULT CGameBoardScreen::NotifySitRight(void* target, CKtApp*, CKtControl*, int code)
{
    return code == KTN_CLICKED ? static_cast<CGameBoardScreen*>(target)->OnSitDown(2) : 0;
}

LRESULT CGameBoardScreen::NotifyPlayBot(void* target, CKtApp*, CKtControl*, int code)
{
    return code == KTN_CLICKED ? static_cast<CGameBoardScreen*>(target)->OnPlayBot() : 0;
}

LRESULT CGameBoardScreen::NotifyInfoPopup(void* target, CKtApp*, CKtControl* control, int code)
{
    // Both popups report here, and the control tells which one it was; the cast gives null for a
    // control that is no CInfoWnd.
    return static_cast<CGameBoardScreen*>(target)->OnInfoPopupCommand(dynamic_cast<CInfoWnd*>(control), code);
}

LRESULT CGameBoardScreen::NotifyLeftAvatar(void* target, CKtApp*, CKtControl*, int code)
{
    // The flag names the side of the screen that was tapped: false for left, true for right.
    return code == KTN_CLICKED ? static_cast<CGameBoardScreen*>(target)->OnAvatarTap(false) : 0;
}

LRESULT CGameBoardScreen::NotifyRightAvatar(void* target, CKtApp*, CKtControl*, int code)
{
    return code == KTN_CLICKED ? static_cast<CGameBoardScreen*>(target)->OnAvatarTap(true) : 0;
}
