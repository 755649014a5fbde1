// What the table screen shows of the match: everything a table state or a group choice from the
// other seat could change, taken at once so that a test can tell whether a packet was played; and
// the avatar a seat's place shows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CGameBoardScreen;
class CSurface;

struct CTableView {
    std::vector<std::pair<float, float>> balls;
    std::vector<bool> onTable;
    std::int32_t railEnd = 0;
    std::int32_t phase = 0;
    bool player1Turn = false;
    bool player2Turn = false;
    std::int32_t target1 = 0;
    std::int32_t target2 = 0;
    std::int32_t fouls1 = 0;
    std::int32_t fouls2 = 0;
    bool groupsDecided = false;
    bool onEightBall = false;
    std::u16string status1;
    std::u16string status2;
    std::int32_t opponentTurnTime = 0;  // As the player popup would show it.
    bool operator==(const CTableView&) const = default;
};

// The match as it stands now, with the board's status lines and popup.
CTableView ViewOfTable(const CGameBoardScreen& board);

// The picture a seat's avatar place (a child id of the board) shows, or null while it is hidden.
const CSurface* AvatarShown(CGameBoardScreen& board, int id);
