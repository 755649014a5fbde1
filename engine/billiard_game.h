// The running match: set-up and racks, the simulation step with its recording, and the rules at
// the end of a shot. Its state lives in a CMatchState (the global g_match unless given another);
// everything outside the engine is reached through an IBilliardHost.
#pragma once

#include "engine/ball_kind.h"
#include "engine/game_params.h"
#include "engine/shot_frame.h"
#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CBall;
class CPlayer;
class IBilliardHost;
struct CMatchState;

class CBilliardGame {
public:
    CBilliardGame(enGameMode mode, const CGameParams& params, IBilliardHost& host);
    CBilliardGame(enGameMode mode, const CGameParams& params, IBilliardHost& host, CMatchState& state);
    virtual ~CBilliardGame();
    CBilliardGame(const CBilliardGame&) = delete;
    CBilliardGame& operator=(const CBilliardGame&) = delete;

    // Sets up a new rack; also the restart after a game (after FreeObjects).
    void Init(enGameMode mode, const CGameParams& params);
    void FreeObjects();
    void Rack8Ball();
    void Rack9Ball();

    // One simulation step of all balls, recorded into Frames(); nothing without a table screen.
    void Step();
    // Steps until every ball rests, at most kMaxStepsPerShot times; a shot still moving then is
    // stopped where it is. Returns the number of steps taken. afterStep, when given, runs after
    // every step with the step's number (from 1).
    int SimulateShot(const std::function<void(int step)>& afterStep = {});
    // Gives the cue ball its velocity for a shot; refuses a velocity that is not finite.
    [[nodiscard]] bool StrikeCueBall(float vx, float vy);
    bool AllBallsAtRest() const;
    std::int32_t LowestBallKind() const;
    const std::vector<ShotFrame>& Frames() const { return m_frames; }
    // Empties the recording and keeps its storage for the next shot (simulation loops).
    void ClearFrames() { m_frames.clear(); }
    // Empties the recording and gives its storage back: the table keeps no recording between
    // shots, and each shot's grows only as long as that shot runs.
    void ReleaseFrames() { std::vector<ShotFrame>().swap(m_frames); }

    void PlaySoundEvent(std::int32_t id);
    void StampTick();
    void WaitSinceStamp(DWORD ms);
    void OpponentTurn();
    void EndOfShot();

    // A full table state received from the other device has set the phase.
    void OnFullStateReceived(std::int32_t phase);

    CPlayer* GetActivePlayer() const;
    void SetSeat(std::int32_t seat) { m_seat = seat; }
    std::int32_t Seat() const { return m_seat; }
    CPlayer* GetSeatPlayer(std::int32_t seat) const { return nullptr; }

    enGameMode Mode() const { return m_mode; }
    const CGameParams& Params() const { return m_params; }
    bool IsEightBall() const { return m_params.gameType != kGameNineBall; }
    CMatchState& State() { return m_state; }
    const CMatchState& State() const { return m_state; }
    IBilliardHost& Host() { return m_host; }

    // --- The per-ball operations of a step, in the order Step applies them.
    void StopIfSlow(CBall& ball);
    void CollideBalls(int index);
    bool CheckPockets(CBall& ball);
    void StartRailRoll(CBall& ball);
    void CollideOutline(int index);
    void ClampToTable(CBall& ball);
    void BounceStraightCushions(CBall& ball);

    // --- Rules.
    void OnPocketed9Ball(CBall& ball);
    void OnPocketed8Ball(CBall& ball);
    bool OneGroupLeft() const;
    bool OnlyCueAndBlackLeft() const;
    bool CheckThreeFouls();
    bool IsSpotFree(float x, float y) const;
    void RelayRail();

    bool m_turnTimerRunning = false;  // Set by the table screen while the local turn timer runs.
    bool m_railTouched = false;       // A ball met a cushion or dropped during this shot.

private:
    CMatchState& m_state;
    IBilliardHost& m_host;
    CGameParams m_params;
    enGameMode m_mode = kModeComputer;
    std::int32_t m_seat = -1;
    std::vector<ShotFrame> m_frames;

    // Rows of the table where no pocket is within capture reach along y: a ball there cannot be
    // captured, so the step leaves out its pocket test. Empty when the pockets are unusual.
    struct CPocketFreeRows {
        float top = 1.0f;     // From this row ...
        float bottom = 0.0f;  // ... to this one.
        float below = 0.0f;   // And from this row down (the return rail); 0 with no pocket rows.
        bool Contains(float y) const { return (y >= top && y <= bottom) || (below > 0.0f && y >= below); }
    };
    CPocketFreeRows PocketFreeRows() const;
    static constexpr std::size_t kPocketCount = 6;
    // The pocket rows of the last step and the pockets' rows and radii they were worked out from.
    bool m_pocketRowsKnown = false;
    std::array<std::uint64_t, kPocketCount> m_pocketRowsKey{};
    CPocketFreeRows m_pocketRows;
    // The balls' positions, one array per coordinate, kept by Step for its pair scan: a ball off
    // the table stands far beyond any pair distance. Step fills it at its start; after that only
    // a contact moves a ball that a later pair scan of the step looks at, and the scan writes it.
    struct CBallPositions {
        alignas(16) std::array<float, kMaxBalls> x;
        alignas(16) std::array<float, kMaxBalls> y;
    };
    void FillBallPositions(CBallPositions& positions) const;
    // CollideBalls for Step: the pairs of ball `index` with the later balls in `candidates`
    // (every later ball that might be in contact), finding further candidates from positions
    // after a contact moves the ball.
    void CollideBallsFrom(int index, std::uint32_t candidates, CBallPositions& positions);
    // CollideOutline once its probe may leave the free area.
    void CollideOutlineEdges(int index);
    // The impact of a pair found in contact by CollideBalls (d is their distance).
    void ResolveContact(CBall& a, CBall& b, float dx, float dy, float d);
    void SetUpPlayers();
    void RackBalls(float mass);
    void PlaceBall(int index, float x, float y, std::int32_t kind, std::int32_t colour);
    void RandomiseOrientations();
    bool PlayerTwoHasTurn() const;
    void ToggleTurns();
    void SetShooterStatus(std::int32_t localLine1, std::int32_t localLine2, std::int32_t otherLine1,
                          std::int32_t otherLine2);
    void RespotCueBall();
    bool IsLegalShot() const;
    // A foul: the status line says so (unless a scratch already did) and the cue ball leaves the
    // table, to come back in hand.
    void CallFoul();
    void EndOfShotNineBall();
    void EndOfShotEightBall();
    void AssignGroups();
    void AssignGroupsFromLastPotted();
    void NextTurn();
    void EightBallOver();
    // The game is over: the shot timer stops and the table holds still for 300 ms before the result.
    void HoldForGameOver();
    // The game is over: records the winner, plays the fanfare, then ReportGameOver.
    void AnnounceWinner(bool localWon);
    // Tells the host the game has ended and which side won.
    void ReportGameOver(bool localWon);
};
