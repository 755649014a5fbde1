// The state of the running match in one place: the balls, the players, the pockets, the table
// outline and every phase and rule flag. The engine and the table screen read and write it on the
// user-interface thread only.
#pragma once

#include "engine/ball.h"
#include "engine/pocket.h"
#include "engine/players/player.h"
#include "engine/random.h"
#include "engine/shot_frame.h"
#include "engine/table_outline.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CBilliardGame;
class CGameParams;

struct CMatchState {
    // Returns everything to its value at program load (tests and a fresh process).
    void ResetToLoadValues();

    std::vector<CBall> balls;  // Record 0 is the cue ball; 8-ball record 5 is the 8, 9-ball record n ball n.
    std::int32_t ballCount = 0;
    std::int32_t railEnd = 0;  // The next ball on the return rail stops its centre 6 px short of it.
    ShotFrame preShotFrame;
    std::unique_ptr<CPlayer> player1;  // Always the local player.
    std::unique_ptr<CPlayer> player2;
    CBilliardGame* currentGame = nullptr;
    // The match whose Init made the balls and players: only it may free them, so that deleting a
    // replaced match after its successor was set up leaves the successor's objects alone.
    CBilliardGame* objectsOwner = nullptr;
    std::array<CPocket, 6> pockets{};
    TablePolygon tableOutline;
    CSoundEventList soundEvents;  // Raised while one ball is processed in a step.
    std::int32_t breakCushionHits = 0;
    DWORD tickStamp = 0;
    bool legalFirstContact = false;
    bool scratch = false;  // A scratch or foul: the next player gets the ball in hand.
    bool groupsDecided = false;
    bool onEightBall = false;
    bool keepTurn = false;
    bool nineBallWon = false;
    std::int32_t pottedCount = 0;
    std::int32_t gamePhase = 0;  // enGamePhase.
    bool breakChecked = false;
    CBall* lastPotted = nullptr;
    bool cueBallPlaced = true;
    bool ballInHand = true;
    bool firstContactPending = true;
    std::int32_t calledPocket = 1;
    bool eightInCalledPocket = true;
    CGameParams* gameParams = nullptr;  // Owned by the shell: parameters for the next match.
    CRandom random;  // Seeded by the shell at start; only the balls' drawn orientation uses it.
};

extern CMatchState g_match;
