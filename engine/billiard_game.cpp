/*
 * Sets up a match in a CMatchState, racks it, runs a shot's steps until the balls rest and hands
 * the turn to the second player. Construction goes through Init, which fills pockets and outline,
 * creates the players, racks by game type and takes one Step. StrikeCueBall then clears the cue
 * ball's atRest flag, which is what lets SimulateShot run. The game only refers to its state, so
 * objectsOwner and currentGame tell which game may clear it. A restart calls FreeObjects, then
 * Init.
 */
#include "engine/billiard_game.h"

#include "engine/ball.h"
#include "engine/billiard_host.h"
#include "engine/match_state.h"
#include "engine/physics/physics_constants.h"
#include "engine/players/computer_player.h"
#include "engine/players/network_player.h"
#include "engine/rack.h"
#include "engine/shot_geometry.h"
#include "engine/status_lines.h"
#include "engine/vector_math.h"

#include <cmath>

namespace {

// Pi / 180: 90 degrees become about 1.5708 radians.
constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

CBilliardGame::CBilliardGame(enGameMode mode, const CGameParams& params, IBilliardHost& host)
    : CBilliardGame(mode, params, host, g_match)
{
}

CBilliardGame::CBilliardGame(enGameMode mode, const CGameParams& params, IBilliardHost& host, CMatchState& state)
    : m_state(state), m_host(host), m_params(params), m_mode(mode)
{
    Init(mode, params);
    // Set after Init, so nothing its closing Step leaves in these two members carries into the
    // first shot.
    m_seat = -1;
    m_railTouched = false;
}

CBilliardGame::~CBilliardGame()
{
    FreeObjects();
    // The state can outlive this game, and another game may already be the current one; only a
    // pointer to this game is cleared.
    if (m_state.currentGame == this) {
        m_state.currentGame = nullptr;
    }
}

void CBilliardGame::Init(enGameMode mode, const CGameParams& params)
{
    m_params = params;
    m_mode = mode;
    // Takes the state over from any earlier game sharing it: that game's FreeObjects, run later by
    // its destructor, then finds another owner and leaves the new rack alone.
    m_state.objectsOwner = this;
    m_state.pottedCount = 0;

    m_state.player1 = std::make_unique<CPlayer>();

    m_state.breakChecked = false;
    m_state.keepTurn = false;
    m_state.breakCushionHits = 0;
    m_state.gamePhase = kPhaseBeforeFirstShot;
    m_turnTimerRunning = false;
    m_state.scratch = false;
    m_state.firstContactPending = true;
    // A pocket called in an earlier game must not carry over into this one.
    m_state.calledPocket = 1;

    for (std::size_t id = 0; id < m_state.pockets.size(); ++id) {
        CPocket& pocket = m_state.pockets[id];
        pocket.id = static_cast<std::int32_t>(id);
        pocket.x = kTablePockets[id].x;
        pocket.y = kTablePockets[id].y;
        pocket.radius = 10;
    }

    m_state.railEnd = kRailEmptyEnd;
    m_state.tableOutline.closed = 1;
    m_state.tableOutline.vertexCount = kOutlineVertexCount;
    m_state.tableOutline.offsetX = 0;
    m_state.tableOutline.offsetY = 0;
    m_state.tableOutline.vertices.assign(kTableOutline.begin(), kTableOutline.end());

    // Must precede the racks, which write the target of both players.
    SetUpPlayers();

    if (m_params.gameType == kGameNineBall) {
        // Nine balls plus the cue ball at index 0. The loops run to ballCount, so it must match
        // the vector's size.
        m_state.balls.assign(10, CBall{});
        m_state.ballCount = 10;
        Rack9Ball();
    } else {
        m_state.balls.assign(16, CBall{});
        m_state.ballCount = 16;
        Rack8Ball();
    }

    m_host.ResetCueStick();
    Step();
}

void CBilliardGame::SetUpPlayers()
{
    CPlayer& player1 = *m_state.player1;
    const bool hasScreen = m_host.HasTableScreen();
    // Needs player2 to exist already, since a last winner of 0 gives it the turn. Both -1 (no game
    // yet) and 1 let the local player break; any other value sets neither turn.
    auto chooseBreakerByLastWinner = [&] {
        const std::int32_t lastWinner = m_host.LastWinner();
        if (lastWinner == -1 || lastWinner == 1) {
            player1.myTurn = true;
            m_host.SetStatus(kStatusYourTurnBallInHand, kStatusBlank);
        } else if (lastWinner == 0) {
            m_state.player2->myTurn = true;
            m_host.SetStatus(kStatusBlank, kStatusWaiting);
        }
    };

    switch (m_mode) {
    case kModeTwoPlayers:
        m_state.player2 = std::make_unique<CPlayer>();
        break;
    case kModeComputer:
        m_state.player2 = std::make_unique<CComputerPlayer>();
        if (hasScreen) {
            chooseBreakerByLastWinner();
        } else {
            player1.myTurn = true;
        }
        break;
    case kModeOnline: {
        player1.SetName(m_host.DisplayName());
        m_state.player2 = std::make_unique<CNetworkPlayer>();
        if (hasScreen) {
            // Without a table screen the seat decides: seat 1 means the local player breaks, seat
            // 2 the opponent. A watcher's -1 gives nobody the turn here.
            chooseBreakerByLastWinner();
        } else if (m_host.OwnSeat() == 1) {
            player1.myTurn = true;
        } else if (m_host.OwnSeat() == 2) {
            m_state.player2->myTurn = true;
        }
        m_state.player2->SetName(u"");
        const std::u16string opponent = hasScreen ? m_host.OpponentName() : std::u16string{};
        // For a watcher, or while the opponent's name is still empty, player2 keeps the empty name
        // set above.
        if (hasScreen && m_host.OwnSeat() != -1 && !opponent.empty()) {
            m_state.player2->SetName(opponent);
        }
        break;
    }
    }
}

void CBilliardGame::FreeObjects()
{
    // Makes a second call harmless, and stops a game from clearing objects that a later Init on
    // the same state has claimed.
    if (m_state.objectsOwner != this) {
        return;
    }
    m_state.objectsOwner = nullptr;
    // Nothing may keep pointing at what a finished game owned.
    m_state.lastPotted = nullptr;
    m_state.balls.clear();
    m_state.ballCount = 0;
    m_state.player1.reset();
    m_state.player2.reset();
    m_state.tableOutline.vertices.clear();
}

void CBilliardGame::RackBalls(float mass)
{
    // Gives every ball its number, equal to its index, and puts it on the table at rest.
    // LowestBallKind depends on both number and onTable, so this runs before the nine-ball targets
    // are set.
    for (int i = 0; i < m_state.ballCount; ++i) {
        CBall& ball = m_state.balls[static_cast<std::size_t>(i)];
        ball.onTable = true;
        ball.number = i;
        ball.atRest = true;
        ball.vx = 0.0f;
        ball.vy = 0.0f;
        ball.mass = mass;
    }
}

void CBilliardGame::PlaceBall(int index, float x, float y, std::int32_t kind, std::int32_t colour)
{
    CBall& ball = m_state.balls[static_cast<std::size_t>(index)];
    ball.x = x;
    ball.y = y;
    ball.kind = kind;
    ball.colour = colour;
    // Comes last because the host receives the ball itself, with its kind and colour already
    // filled in.
    m_host.LoadBallPictures(ball);
}

void CBilliardGame::Rack8Ball()
{
    RackBalls(0.3f);
    const std::span<const CRackPlace> places = RackPlaces(kGameEightBall);
    for (int i = 0; i < m_state.ballCount; ++i) {
        const CRackPlace& place = places[static_cast<std::size_t>(i)];
        PlaceBall(i, place.x, place.y, place.kind, place.colour);
    }
    m_state.ballInHand = true;
    m_state.player1->target = kKindOpenTable;
    m_state.player2->target = kKindOpenTable;
    m_state.groupsDecided = false;
    m_state.eightInCalledPocket = true;
    m_state.onEightBall = false;
    RandomiseOrientations();
}

void CBilliardGame::Rack9Ball()
{
    RackBalls(3.0f);
    const std::span<const CRackPlace> places = RackPlaces(kGameNineBall);
    for (int i = 0; i < m_state.ballCount; ++i) {
        const CRackPlace& place = places[static_cast<std::size_t>(i)];
        PlaceBall(i, place.x, place.y, place.kind, place.colour);
    }
    m_state.ballInHand = true;
    m_state.nineBallWon = false;
    // On a full rack the lowest ball is number 1, so both players start with target 1 + 4 = 5.
    m_state.player1->target = LowestBallKind();
    m_state.player2->target = LowestBallKind();
    RandomiseOrientations();
}

// Picks a direction from two random angles and stores it as a vector of length 6, snapped to whole
// numbers because OrientationToAngles takes three integers. With a = 0 the sines drop out and the
// result is (0, 6, 0).
void CBilliardGame::RandomiseOrientations()
{
    for (CBall& ball : m_state.balls) {
        const float a = static_cast<float>(m_state.random.Below(90)) * kDegreesToRadians;
        const float b = static_cast<float>(m_state.random.Below(180)) * kDegreesToRadians;
        float sinA = 0.0f;
        float cosA = 0.0f;
        float sinB = 0.0f;
        float cosB = 0.0f;
        SinCos(a, sinA, cosA);
        SinCos(b, sinB, cosB);
        ball.orientation = {SnapToInteger(cosB * sinA * 6.0f), SnapToInteger(cosA * 6.0f),
                            SnapToInteger(sinB * sinA * 6.0f), 1.0f};
    }
}

int CBilliardGame::SimulateShot(const std::function<void(int step)>& afterStep)
{
    int steps = 0;
    while (!AllBallsAtRest()) {
        // Tested before stepping, so at most kMaxStepsPerShot steps run. Stopping every ball here
        // leaves the table at rest for whatever follows the shot.
        if (steps >= kMaxStepsPerShot) {
            for (CBall& ball : m_state.balls) {
                ball.Stop();
            }
            break;
        }
        Step();
        ++steps;
        if (afterStep) {
            afterStep(steps);
        }
    }
    return steps;
}

bool CBilliardGame::StrikeCueBall(float vx, float vy)
{
    // A NaN or infinite velocity would spread into the positions, so it is refused before the cue
    // ball is touched.
    if (m_state.balls.empty() || !std::isfinite(vx) || !std::isfinite(vy)) {
        return false;
    }
    CBall& cueBall = m_state.balls[0];
    cueBall.vx = vx;
    cueBall.vy = vy;
    cueBall.atRest = false;
    return true;
}

bool CBilliardGame::AllBallsAtRest() const
{
    // An empty table does not count as at rest, so a state without balls is not taken for a
    // finished shot.
    if (m_state.ballCount <= 0) {
        return false;
    }
    for (int i = 0; i < m_state.ballCount; ++i) {
        if (!m_state.balls[static_cast<std::size_t>(i)].atRest) {
            return false;
        }
    }
    return true;
}

std::int32_t CBilliardGame::LowestBallKind() const
{
    if (m_state.ballCount < 2) {
        return 0;
    }
    // Starts at 1 to skip the cue ball. With balls 1 and 2 potted, ball 3 is found first and the
    // answer is 3 + 4 = 7; 0 means no numbered ball is left.
    for (int i = 1; i < m_state.ballCount; ++i) {
        const CBall& ball = m_state.balls[static_cast<std::size_t>(i)];
        if (ball.onTable) {
            return ball.number + 4;
        }
    }
    return 0;
}

void CBilliardGame::PlaySoundEvent(std::int32_t id)
{
    // An id of -1 stands for no sound.
    if (id != -1) {
        m_host.PlaySound(id);
    }
}

void CBilliardGame::StampTick()
{
    m_state.tickStamp = m_host.TickCount();
}

void CBilliardGame::WaitSinceStamp(DWORD ms)
{
    // Sleeping until the deadline instead of reading the clock in a loop leaves the core free for
    // the rest of the desktop; the pause and what the player sees during it are the same.
    for (;;) {
        // Unsigned subtraction stays right when the tick counter wraps: a stamp of 0xFFFFFFF0 and
        // a reading of 0x10 give 32 ms.
        const DWORD elapsed = m_host.TickCount() - m_state.tickStamp;
        if (elapsed >= ms || m_host.IsEnding()) {
            return;
        }
        // Cannot underflow, as elapsed is below ms here; 150 of 200 ms gone leaves a sleep of 50.
        // The sleep is only approximate, so the loop reads the clock again.
        m_host.SleepMs(ms - elapsed);
    }
}

void CBilliardGame::OpponentTurn()
{
    if (!PlayerTwoHasTurn()) {
        return;
    }
    CBall& cueBall = m_state.balls[0];
    if (m_mode == kModeComputer) {
        m_state.scratch = false;
        // A foul takes the cue ball off the table, so it is put back before the shot is planned or
        // awaited.
        cueBall.onTable = true;
        StampTick();
        WaitSinceStamp(200);
        if (m_host.HasTableScreen()) {
            m_host.RedrawTable();
        }
        // Planning sets the cue ball's velocity, so it comes before the ball is marked as moving
        // and the timer starts driving the shot.
        m_host.PlanComputerShot();
        cueBall.atRest = false;
        m_host.StartShotTimer();
    } else if (m_mode == kModeOnline) {
        m_state.scratch = false;
        cueBall.onTable = true;
        m_state.player1->shooter = false;
        m_state.player2->shooter = false;
        // Only the bot's opponent hands it the turn and waits for its shot; a watcher's table
        // stays at rest until the shot comes.
        if (IsServerBotName(m_state.player2->GetName()) && m_host.OwnSeat() != -1) {
            cueBall.atRest = false;
            m_host.SendBotTurnPacket();
        }
        m_host.KillShotTimer();
        m_host.RedrawTable();
    }
}

void CBilliardGame::OnFullStateReceived(std::int32_t phase)
{
    m_state.gamePhase = phase;
    // A game already in play has had its break: the break rule must not judge a later shot.
    if (phase == kPhaseInPlay) {
        m_state.breakChecked = true;
    }
}

CPlayer* CBilliardGame::GetActivePlayer() const
{
    // Falls back to player2 without looking at its turn flag, so the result is null once
    // FreeObjects has released the players.
    return m_state.player1 && m_state.player1->myTurn ? m_state.player1.get() : m_state.player2.get();
}

bool CBilliardGame::PlayerTwoHasTurn() const
{
    return m_state.player2 && m_state.player2->myTurn;
}

void CBilliardGame::ToggleTurns()
{
    // Flips both flags independently: the turn passes over only if exactly one was set. Both
    // players must exist.
    m_state.player1->myTurn = !m_state.player1->myTurn;
    m_state.player2->myTurn = !m_state.player2->myTurn;
}
