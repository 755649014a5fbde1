// What the table shows and does when a game ends: the game-over status, the statistics, the win or
// lose animation, the play-again panel, and then a new rack or the way back to the lobby (online)
// or the main menu.
#include "engine/match_state.h"
#include "engine/status_lines.h"
#include "framework/app/app.h"
#include "framework/app/app_globals.h"
#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "game/net/game_link.h"
#include "game/stats/info_wnd.h"
#include "game/table/frame_animation.h"
#include "game/table/game_board_screen.h"
#include "game/table/skin_item.h"
#include "game/table/soft_panel.h"
#include "game/table/table_link.h"
#include "game/table/table_shell.h"
#include "game/text/player_name.h"
#include "platform/message_box.h"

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

}  // namespace

void CGameBoardScreen::CountFinishedGame(bool won)
{
    if (m_pPlayerInfo == nullptr) return;
    if (IsOnline()) {
        // Games at this table count in the popup only, for as long as the table lasts.
        ++(won ? m_pPlayerInfo->m_onlineWins : m_pPlayerInfo->m_onlineLosses);
        return;
    }
    m_shell.RecordComputerGame(won, m_shell.AiLevel());
    m_pPlayerInfo->LoadSaveStats(false);
}

void CGameBoardScreen::RunGameEnd(bool won)
{
    CMatchState& state = g_match;
    // The game is over, so nothing waits for a turn: the table's messages (a watcher's request,
    // the opponent's answer or leaving) are taken while the sequence and its panel run.
    LetHeldPackagesGo();
    if (IsOnline()) {
        // A watcher's own side is seat 1's player.
        const std::int32_t localSeat = m_seats.FirstPlayerSeat();
        m_seats.OnGameEnded(won ? localSeat : (localSeat == 1 ? 2 : 1));
    }
    SetStatus(kStatusGameOver, kStatusBlank, true);
    m_nPocketedOpponent = 0;
    m_nPocketedLocal = 0;
    if (OwnSeat() == -1) {
        // A watcher only learns who won.
        const CPlayer* winner = won ? state.player1.get() : state.player2.get();
        std::u16string name = winner != nullptr ? ShortPlayerName(winner->GetName(), 8) : std::u16string();
        const std::u16string line = name + u" won the game";
        m_szStatus1 = won ? std::u16string() : line;
        m_szStatus2 = won ? line : std::u16string();
        Redraw();
        return;
    }
    CountFinishedGame(won);
    if (IsToolbarShown()) {
        ResetMenuButton();
        HideToolbar();
        Redraw();
    }

    CKtSkinData* skin = m_shell.MainSkin();
    const std::string first = FrameItem(won, 1);
    const std::string last = FrameItem(won, 11);
    const POINT at = SkinPosition(skin, first.c_str());
    const SIZE size = SkinSize(skin, first.c_str());
    auto animation = std::make_unique<CFrameAnimation>(598, at.x, at.y, size.cx + 1, size.cy + 1, this);
    for (int index = 1; index <= 11 && skin != nullptr; ++index)
        if (CSurface* frame = skin->GetBitmap(FrameItem(won, index))) animation->AddFrame(frame);
    animation->m_colorKey = SkinKey(skin, first.c_str());
    animation->SetMode(CFrameAnimation::MODE_LOOP);
    animation->m_interval = 400;
    animation->PlayBlocking();

    const POINT panelAt = SkinPosition(skin, last.c_str());
    const SIZE panelSize = SkinSize(skin, last.c_str());
    auto panel = std::make_unique<CSoftPanel>(567, panelAt.x, panelAt.y, panelSize.cx, panelSize.cy, nullptr, this);
    int answer = 0;
    if (skin != nullptr) {
        panel->AddSkinPicture(skin, last);
        panel->SetOption(SkinKey(skin, last.c_str()));
        POINT no{};
        POINT yes{};
        skin->GetPosition("wndMessageboxButtonNo", &no);
        skin->GetPosition("wndMessageboxButtonYes", &yes);
        panel->AddSkinButton(IDNO, no.x, no.y, skin, "wndMessageboxButtonNo", "wndMessageboxButtonNoActive", 0);
        panel->AddSkinButton(IDYES, yes.x, yes.y, skin, "wndMessageboxButtonYes", "wndMessageboxButtonYesActive", 0);
    }
    panel->SetBackdropAlpha(0);
    const std::int32_t otherSeat = OwnSeat() == 1 ? 2 : 1;
    if (IsOnline() && m_pLink != nullptr) m_pLink->SendGameResult(won ? 1 : 0);
    answer = panel->DoModalTimeout(-1);
    panel.reset();
    animation.reset();

    if (answer != IDYES) {
        Hide();
        if (IsOnline()) {
            if (m_pLink != nullptr) {
                m_pLink->SendGameNumber(otherSeat, kReadyNotPlaying);
                m_pLink->LeaveTable();
            }
            m_shell.ShowLobby();
        } else {
            m_shell.ShowMainMenu();
        }
        return;
    }
    const bool againstBot = OpponentIsBot();
    if (IsOnline()) {
        if (againstBot) {
            if (won) m_nOpponentReady = kReadyPlayOn;
        } else if (m_pLink != nullptr) {
            m_pLink->SendGameNumber(otherSeat, kReadyPlayOn);
        }
    }
    m_pGame->FreeObjects();
    m_pGame->Init(m_pGame->Mode(), m_pGame->Params());
    m_pGame->ReleaseFrames();
    if (!won) {
        state.ballInHand = false;
    } else {
        // The winner breaks with the ball in hand.
        state.ballInHand = true;
        state.cueBallPlaced = true;
    }
    if (IsOnline()) {
        // The watchers get the new rack before anything is played on it. Only watchers: the
        // opponent racks its own.
        for (const std::int32_t id : m_seats.OnPlayedOn()) SendTableState(id);
        if (!won && againstBot) {
            state.balls[0].atRest = false;
            SendBotTurnPacket();
            m_nOpponentReady = kReadyPlayOn;
        }
        if (won && m_nOpponentReady == kReadyPlayOn && LocalTurn()) RestartTurnTimer();
        if (m_nOpponentReady == kReadyNotPlaying) SetStatus(kStatusWaitForAgreement, kStatusWaiting, false);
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
