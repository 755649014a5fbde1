// The table screen's information popup: the table view tells the table's number, game type and
// turn timer (or the computer's level); the player view tells a player's name, wins, losses, turn
// time and pocketed balls with the player's picture. The player view holds the statistics record
// (read when the popup is made) and the online counters of the current table.
#pragma once

#include "framework/widgets/container.h"
#include "game/stats/player_stats.h"

#include <cstdint>
#include <string>

class CAvatarStore;
class CKtLabel;
class CKtPicture;
class CKtSkinData;
class CSurface;

// What the table screen knows and the popup shows.
struct InfoWndFacts {
    bool online = false;
    int tableNumber = 0;
    int gameType = 0;       // 0 8-ball, 1 9-ball.
    int turnTimer = 0;      // Seconds; 0 none.
    int aiLevel = 0;        // 0 Beginner, 1 Advanced.
    int ownSeat = 0;        // -1 watching.
    std::u16string displayName;   // The player's (a watcher: seat 1's name).
    std::u16string opponentName;
    int ownPocketed = 0;
    int otherPocketed = 0;
};

class CInfoWnd : public CKtContainer {
public:
    enum : int { VIEW_PLAYER = 0, VIEW_TABLE = 1 };
    enum : int {
        ID_NAME = 11,
        ID_WINS = 12,
        ID_LOSSES = 13,
        ID_TURN_TIME = 14,
        ID_POCKETED = 15,
        ID_TABLE = 16,
        ID_GAME_TYPE = 17,
        ID_DIFFICULTY = 18,
        ID_BACKDROP = 8,
        ID_BACKGROUND = 9,
        ID_OK = 10,
        ID_PICTURE = 20,
    };
    // Opponent pictures that are not avatars.
    static constexpr int kComputerPicture = 100;
    static constexpr int kServerBotPicture = 101;
    // Notification code to the parent when OK is pressed.
    static constexpr int kClosedCode = 10;

    CInfoWnd(int id, int view, CKtObject* parent, CKtSkinData* mainSkin, CKtSkinData* avatarSkin, CAvatarStore* avatars);

    int Draw(CKtCanvas* canvas) override;
    // The focus messages are taken, so the popup never holds the focus.
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    static LRESULT OnOk(void* popup, CKtApp* app, CKtControl* button, int code);

    void SetFacts(const InfoWndFacts& facts) { m_facts = facts; }
    void SetOpponentMode(std::uint8_t opponent) { m_opponentView = opponent; }
    // Each value is stored unless it is -1.
    void SetPicture(int avatarIndex, int opponentPicture);
    void ShowPicture(CKtCanvas* canvas);
    bool LoadSaveStats(bool save) { return m_stats.LoadSave(save); }
    // One turn of the player (not of a watcher), saved at once.
    void AddTurnTime(std::uint32_t seconds);
    // A finished game of the player (not for a watcher): stand-alone ones are saved at once.
    void CountGame(bool won);

    int View() const { return m_view; }
    PlayerStats& Stats() { return m_stats.Record(); }
    int m_onlineWins = 0;
    int m_watcherTurnTime = 0;
    int m_onlineLosses = 0;
    int m_opponentTurnTime = 0;

    // The picture the player view shows now.
    CSurface* ShownPicture() const { return PlayerPicture(); }
    // The label texts of the current view, as drawn (for the player view: name, wins, losses, turn
    // time, pocketed; for the table view: table, game type, difficulty; empty when not drawn).
    std::u16string LabelText(int id) const;

private:
    void UpdateTexts();
    CSurface* PlayerPicture() const;

    int m_view;
    std::uint8_t m_opponentView = 0;
    CPlayerStats m_stats;
    int m_avatarIndex = 0;
    int m_opponentPicture = 0;
    InfoWndFacts m_facts;
    CKtSkinData* m_mainSkin;
    CAvatarStore* m_avatars;
};
