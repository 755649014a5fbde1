// How the lobby starts an online table: the table screen's part registers the entry (a static
// registrar); while it is empty the lobby cannot open a table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CKtScreen;
class CGameApp;
class ITableLink;

struct OnlineTableStart {
    int ownSeat = 1;             // 1 or 2, or -1 watching.
    int game = 8;                // 8 or 9.
    int timer = 0;               // Turn time limit in seconds: 30, 60 or 0.
    int tableNumber = 0;
    std::u16string opponentName;
    bool opponentSeated = false;
    // A watcher's view of both seats (index 0 seat 1): who sits there, if anybody.
    std::u16string seatNames[2];
    bool seatsTaken[2] = {false, false};
    std::vector<int> watcherIds;
    int stateFrom = 0;           // Ask this seat or watcher id for the table state; 0: nobody.
    bool created = false;        // The player's own new table: the bot can be asked for, the state is known.
    bool announce = true;        // Ask the other seat's avatar, send the own, send the turn time.
    bool askSeatAvatars = false; // A watcher asks both seats for their avatars.
    bool sendTurnTime = true;
};

struct KtOnlineTableSeams {
    // Deletes any old table screen and match, makes the online match and its table screen, applies
    // the start, shows it and answers it (stored by the caller in CGameApp::m_pBoard).
    CKtScreen* (*startTable)(CGameApp* app, ITableLink* link, const OnlineTableStart& start) = nullptr;
};

KtOnlineTableSeams& OnlineTableSeams();
