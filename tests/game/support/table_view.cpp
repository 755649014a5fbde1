/*
 * Copies the global match and the board's status texts into one plain value, so that two views
 * taken at different times can be compared as a whole. It also finds the picture shown at an
 * avatar place.
 */
#include "tests/game/support/table_view.h"

#include "engine/match_state.h"
#include "engine/players/player.h"
#include "framework/controls/picture.h"
#include "game/stats/info_wnd.h"
#include "game/table/game_board_screen.h"

#include <cstddef>

CTableView ViewOfTable(const CGameBoardScreen& board)
{
    CTableView view;
    // Goes up to the match's own ball count, keeping place and table flag at the same index.
    for (int i = 0; i < g_match.ballCount; ++i) {
        const CBall& ball = g_match.balls[static_cast<std::size_t>(i)];
        view.balls.emplace_back(ball.x, ball.y);
        view.onTable.push_back(ball.onTable);
    }
    view.railEnd = g_match.railEnd;
    view.phase = g_match.gamePhase;
    view.player1Turn = g_match.player1->myTurn;
    view.player2Turn = g_match.player2->myTurn;
    view.target1 = g_match.player1->target;
    view.target2 = g_match.player2->target;
    view.fouls1 = g_match.player1->consecutiveFouls;
    view.fouls2 = g_match.player2->consecutiveFouls;
    view.groupsDecided = g_match.groupsDecided;
    view.onEightBall = g_match.onEightBall;
    view.status1 = board.StatusLine1();
    view.status2 = board.StatusLine2();
    view.opponentTurnTime = board.PlayerPopup()->m_opponentTurnTime;
    return view;
}

const CSurface* AvatarShown(CGameBoardScreen& board, int id)
{
    // The cast gives null for a missing child and for one that is not a picture, so both answer
    // like a hidden one.
    const auto* picture = dynamic_cast<const CKtPicture*>(board.FindChild(id));
    return picture != nullptr && picture->IsVisible() ? picture->Image() : nullptr;
}
