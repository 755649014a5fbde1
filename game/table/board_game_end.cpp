// What the table shows and does when a game ends: the game-over status, the statistics, the win or
// lose animation, the play-again panel, and then a new rack or the way back to the main menu.
#include "engine/match_state.h"
#include "framework/app/app.h"
#include "framework/app/app_globals.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "game/table/frame_animation.h"
#include "game/table/game_board_screen.h"
#include "game/table/soft_panel.h"
#include "game/table/table_link.h"
#include "game/table/table_shell.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

std::string FrameItem(bool won, int index)
{
    char name[32];
    std::snprintf(name, sizeof(name), won ? "wndAnimGameWin%02d" : "wndAnimGameLose%02d", index);
    return name;
}

// Where a skin item stands, its size and its colour key (none without a skin).
struct SkinItemBox {
    POINT at{};
    int width = 0;
    int height = 0;
    COLORREF key = 0xFFFFFFFF;
};

SkinItemBox BoxOf(CKtSkinData* skin, const std::string& item)
{
    SkinItemBox box;
    if (skin != nullptr) {
        skin->GetPosition(item, &box.at);
        skin->GetPixels(item, &box.width, &box.height);
        skin->GetColorKey(item, &box.key);
    }
    return box;
}

}  // namespace

void CGameBoardScreen::RunGameEnd(bool won)
{
    CMatchState& state = g_match;
    SetStatus(43, 44, true);
    m_nPocketedOpponent = 0;
    m_nPocketedLocal = 0;
    if (OwnSeat() == -1) {
        // A watcher only learns who won.
        const CPlayer* winner = won ? state.player1.get() : state.player2.get();
        std::u16string name = winner != nullptr ? std::u16string(winner->GetName()).substr(0, 8) : std::u16string();
        const std::u16string line = name + u" won the game";
        m_szStatus1 = won ? std::u16string() : line;
        m_szStatus2 = won ? line : std::u16string();
        Redraw();
        return;
    }
    if (!IsOnline()) m_shell.RecordComputerGame(won, m_shell.AiLevel());
    if (IsToolbarShown()) {
        ResetMenuButton();
        HideToolbar();
        Redraw();
    }

    CKtSkinData* skin = m_shell.MainSkin();
    const std::string first = FrameItem(won, 1);
    const std::string last = FrameItem(won, 11);
    const SkinItemBox frameBox = BoxOf(skin, first);
    auto animation = std::make_unique<CFrameAnimation>(598, frameBox.at.x, frameBox.at.y, frameBox.width + 1,
        frameBox.height + 1, this);
    for (int index = 1; index <= 11 && skin != nullptr; ++index)
        if (CSurface* frame = skin->GetBitmap(FrameItem(won, index))) animation->AddFrame(frame);
    animation->m_colorKey = frameBox.key;
    animation->SetMode(CFrameAnimation::MODE_LOOP);
    animation->m_interval = 400;
    animation->PlayBlocking();

    const SkinItemBox panelBox = BoxOf(skin, last);
    auto panel =
        std::make_unique<CSoftPanel>(567, panelBox.at.x, panelBox.at.y, panelBox.width, panelBox.height, nullptr, this);
    int answer = 0;
    if (skin != nullptr) {
        panel->AddSkinPicture(skin, last);
        panel->SetOption(panelBox.key);
        POINT no{};
        POINT yes{};
        skin->GetPosition("wndMessageboxButtonNo", &no);
        skin->GetPosition("wndMessageboxButtonYes", &yes);
        panel->AddSkinButton(7, no.x, no.y, skin, "wndMessageboxButtonNo", "wndMessageboxButtonNoActive", 0);
        panel->AddSkinButton(6, yes.x, yes.y, skin, "wndMessageboxButtonYes", "wndMessageboxButtonYesActive", 0);
    }
    panel->SetBackdropAlpha(0);
    const std::int32_t otherSeat = OwnSeat() == 1 ? 2 : 1;
    if (IsOnline() && m_pLink != nullptr) m_pLink->SendGameResult(won ? 1 : 0);
    answer = panel->DoModalTimeout(-1);
    panel.reset();
    animation.reset();

    if (answer != 6) {
        if (IsOnline() && m_pLink != nullptr) {
            m_pLink->SendGameNumber(otherSeat, 0);
            m_pLink->LeaveTable();
        }
        Hide();
        m_shell.ShowMainMenu();
        return;
    }
    const bool againstBot = OpponentIsBot();
    if (IsOnline()) {
        if (againstBot) {
            if (won) m_nOpponentReady = 1;
        } else if (m_pLink != nullptr) {
            m_pLink->SendGameNumber(otherSeat, 1);
        }
    }
    m_pGame->FreeObjects();
    m_pGame->Init(m_pGame->Mode(), m_pGame->Params());
    m_pGame->ClearFrames();
    if (!won) {
        state.ballInHand = false;
    } else {
        // The winner breaks with the ball in hand.
        state.ballInHand = true;
        state.cueBallPlaced = true;
    }
    if (IsOnline()) {
        if (!won && againstBot) {
            state.balls[0].atRest = false;
            SendBotTurnPacket();
            m_nOpponentReady = 1;
        }
        if (OwnSeat() == 1 && m_nWatchers > 0 && m_bOpponentSeated)
            for (std::int32_t id : m_WatcherIds) SendTableState(id);
        if (won && m_nOpponentReady == 1 && LocalTurn()) RestartTurnTimer();
        if (m_nOpponentReady == 0) SetStatus(50, 42, false);
        Redraw();
        return;
    }
    if (won) {
        Redraw();
        return;
    }
    // Against the computer after a loss: it breaks now.
    state.cueBallPlaced = true;
    m_pGame->StampTick();
    m_pGame->WaitSinceStamp(200);
    Redraw();
    PlanComputerShot();
    if (state.gamePhase == kPhaseBeforeFirstShot) state.gamePhase = kPhaseInPlay;
    state.balls[0].atRest = false;
    StartShotTimer();
    state.player1->shooter = false;
    state.player2->shooter = true;
}
