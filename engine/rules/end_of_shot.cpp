// The rules of 8-ball and 9-ball: what a ball dropping into a pocket means during the shot, and
// what the table decides once every ball rests.
#include "engine/billiard_game.h"

#include "engine/ball.h"
#include "engine/billiard_host.h"
#include "engine/match_state.h"
#include "engine/physics/physics_constants.h"
#include "engine/status_lines.h"

namespace {

constexpr std::int32_t kSoundGameWon = 1;
constexpr std::int32_t kSoundGameLost = 2;

// The AskGroup reply that means stripes; AssignGroups takes any other reply as solids.
constexpr std::int32_t kGroupSelectorStripes = 6;

constexpr int kEightBallRecord = 5;
constexpr int kNineBallRecord = 9;

constexpr std::int32_t OtherGroup(std::int32_t kind) { return kind == kKindStripe ? kKindSolid : kKindStripe; }

}  // namespace

// Runs during the shot and records flags for EndOfShotNineBall to weigh later. Order matters: once
// the cue ball drops, legalFirstContact is false, so a ball that follows it neither wins nor keeps
// the turn.
void CBilliardGame::OnPocketed9Ball(CBall& ball)
{
    if (ball.kind == kKindCue) {
        ball.onTable = false;
        m_state.legalFirstContact = false;
        m_state.scratch = true;
    } else if (ball.kind == kKindNine) {
        if (m_state.legalFirstContact) {
            m_state.nineBallWon = true;
        }
    } else {
        const bool localShoots = m_state.player1->myTurn;
        m_host.CountPocketed(localShoots ? EPlayerSide::Local : EPlayerSide::Opponent);
        if (!m_state.scratch && m_state.legalFirstContact) {
            m_state.keepTurn = true;
            SetShooterStatus(kStatusYourTurn, kStatusBlank, kStatusBlank, kStatusWaiting);
        }
        ++m_state.pottedCount;
    }
    // A drop counts as a cushion touch, so IsLegalShot needs no separate rail contact after a pot.
    m_railTouched = true;
}

// The shooter keeps the turn on an open table or with a ball of their own group, unless a foul
// came first. If the cue ball drops later in the shot, keepTurn stays set and is cleared when the
// shot is judged.
void CBilliardGame::OnPocketed8Ball(CBall& ball)
{
    if (ball.kind == kKindCue) {
        m_state.legalFirstContact = false;
        ball.onTable = false;
        m_state.scratch = true;
    } else {
        ++m_state.pottedCount;
    }
    if (ball.kind != kKindEight) {
        m_state.lastPotted = &ball;
    }
    if (!m_state.scratch && m_state.legalFirstContact) {
        const std::int32_t target = GetActivePlayer()->target;
        if (target == kKindOpenTable || target == ball.kind) {
            m_state.keepTurn = true;
        }
    }
    m_railTouched = true;
}

// Starts at 1 to pass over the cue ball. Solids alone give true, a solid and a stripe give false,
// and a table without group balls also gives false.
bool CBilliardGame::OneGroupLeft() const
{
    bool found = false;
    std::int32_t kind = 0;
    for (int i = 1; i < m_state.ballCount; ++i) {
        const CBall& ball = m_state.balls[static_cast<std::size_t>(i)];
        if (!ball.onTable || ball.kind == kKindEight) {
            continue;
        }
        if (found && ball.kind != kind) {
            return false;
        }
        found = true;
        kind = ball.kind;
    }
    return found;
}

bool CBilliardGame::OnlyCueAndBlackLeft() const
{
    bool any = false;
    for (int i = 0; i < m_state.ballCount; ++i) {
        const CBall& ball = m_state.balls[static_cast<std::size_t>(i)];
        if (!ball.onTable) {
            continue;
        }
        if (ball.kind != kKindCue && ball.kind != kKindEight) {
            return false;
        }
        any = true;
    }
    return any;
}

// Must run after the foul is counted and before ToggleTurns, because myTurn decides whose count is
// read. On a third foul it stores the winner and plays the sound itself, which leaves the caller
// just ReportGameOver; on false nothing has changed.
bool CBilliardGame::CheckThreeFouls()
{
    const CPlayer& player1 = *m_state.player1;
    const CPlayer& player2 = *m_state.player2;
    std::int32_t sound = 0;
    if (player2.myTurn && player2.consecutiveFouls == 3) {
        m_host.SetLastWinner(1);
        sound = kSoundGameWon;
    } else if (!player2.myTurn && player1.consecutiveFouls == 3) {
        m_host.SetLastWinner(0);
        sound = kSoundGameLost;
    } else {
        return false;
    }
    HoldForGameOver();
    m_host.PlaySound(sound);
    return true;
}

// Compares squared distances, 144 being 12 squared: a ball 11 away blocks the spot, one exactly 12
// away does not. Starting at 1 keeps the cue ball from blocking itself.
bool CBilliardGame::IsSpotFree(float x, float y) const
{
    for (int i = 1; i < m_state.ballCount; ++i) {
        const CBall& ball = m_state.balls[static_cast<std::size_t>(i)];
        if (ball.onTable && (x - ball.x) * (x - ball.x) + (y - ball.y) * (y - ball.y) < 144.0f) {
            return false;
        }
    }
    return true;
}

// Rebuilds the rail from its empty end, so balls line up in record order whatever order they
// dropped in. A respotted object ball must have onTable set before the call, or it still takes a
// slot.
void CBilliardGame::RelayRail()
{
    m_state.railEnd = kRailEmptyEnd;
    for (int i = 1; i < m_state.ballCount; ++i) {
        CBall& ball = m_state.balls[static_cast<std::size_t>(i)];
        if (!ball.onTable) {
            ball.x = static_cast<float>(m_state.railEnd - 6);
            m_state.railEnd -= kRailSlot;
        }
    }
}

// Chooses by who has the turn at the moment of the call, so calling it before or after ToggleTurns
// changes which player the first pair of lines is for.
void CBilliardGame::SetShooterStatus(std::int32_t localLine1, std::int32_t localLine2, std::int32_t otherLine1,
                                     std::int32_t otherLine2)
{
    if (m_state.player1->myTurn) {
        m_host.SetStatus(localLine1, localLine2);
    } else {
        m_host.SetStatus(otherLine1, otherLine2);
    }
}

// Tries the head spot, then its column from y 31 to 127, then its row from x 37 to 181, in steps
// of 6, and stops at the first free place. The scratch flag stays set for the rules that follow.
void CBilliardGame::RespotCueBall()
{
    CBall& cueBall = m_state.balls[0];
    auto tryAt = [&](float x, float y) {
        if (!IsSpotFree(x, y)) {
            return false;
        }
        cueBall.x = x;
        cueBall.y = y;
        return true;
    };
    bool placed = tryAt(kHeadSpotX, kHeadSpotY);
    for (int y = 31; !placed && y <= 127; y += 6) {
        placed = tryAt(kHeadSpotX, static_cast<float>(y));
    }
    for (int x = 37; !placed && x <= 181; x += 6) {
        placed = tryAt(static_cast<float>(x), kHeadSpotY);
    }
    cueBall.onTable = true;
    m_state.railEnd += kRailSlot;
    RelayRail();
}

// Needs a legal first contact together with a cushion touch or a pot; cueBallPlaced alone also
// passes, whatever the other two flags say.
bool CBilliardGame::IsLegalShot() const
{
    return (m_state.legalFirstContact && m_railTouched) || m_state.cueBallPlaced;
}

void CBilliardGame::EndOfShot()
{
    // Without this return, a call after the game has ended could announce a second result.
    if (m_state.gamePhase == kPhaseOver) {
        return;
    }
    m_host.SetPowerLevel(0);
    if (!m_state.balls[0].onTable) {
        SetShooterStatus(kStatusScratch, kStatusWaiting, kStatusYourTurnBallInHand, kStatusBlank);
        RespotCueBall();
    }
    if (IsEightBall()) {
        EndOfShotEightBall();
    } else {
        EndOfShotNineBall();
    }
}

// Marks a scratch even when the cue ball did not drop, so NextTurn has one condition for ball in
// hand. It leaves the turn alone; the caller must toggle it.
void CBilliardGame::CallFoul()
{
    // After a dropped cue ball EndOfShot has already sent the scratch message, which this one
    // would replace.
    if (!m_state.scratch) {
        SetShooterStatus(kStatusFoul, kStatusWaiting, kStatusYourTurnBallInHand, kStatusBlank);
    }
    CBall& cueBall = m_state.balls[0];
    cueBall.Stop();
    cueBall.onTable = false;
    m_state.scratch = true;
}

void CBilliardGame::EndOfShotNineBall()
{
    CPlayer& player1 = *m_state.player1;
    CPlayer& player2 = *m_state.player2;
    CBall& nine = m_state.balls[kNineBallRecord];
    if (!nine.onTable) {
        // The cue ball may have followed a legally potted 9, so the win needs both flags.
        // Otherwise the 9 is respotted and play goes on.
        if (m_state.nineBallWon && !m_state.scratch) {
            HoldForGameOver();
            AnnounceWinner(!player2.myTurn);
            return;
        }
        nine.x = kNineSpotX;
        nine.y = kNineSpotY;
        nine.onTable = true;
        m_state.railEnd += kRailSlot;
        // The 9 is back on the table: a later 9 must earn its own win, and the balls still on the
        // rail close the gap it left.
        m_state.nineBallWon = false;
        RelayRail();
    }

    if (!IsLegalShot() && m_state.gamePhase != kPhaseBeforeFirstShot) {
        const bool localShot = player1.myTurn;
        CallFoul();
        // CallFoul does not pass the turn, so myTurn still marks the player who fouled.
        CPlayer& shooter = player2.myTurn ? player2 : player1;
        ++shooter.consecutiveFouls;
        if (m_host.OwnSeat() != -1 && localShot && player1.consecutiveFouls == 2) {
            m_host.RedrawTable();
            StampTick();
            m_host.KillShotTimer();
            WaitSinceStamp(300);
            m_host.ShowSecondFoulWarning();
        }
        if (CheckThreeFouls()) {
            ReportGameOver(player2.consecutiveFouls == 3);
            return;
        }
        ToggleTurns();
    }

    player1.target = LowestBallKind();
    player2.target = LowestBallKind();
    // After a foul, scratch is set and the turn has already passed; entering this block would pass
    // it back.
    if (!m_state.scratch && m_state.gamePhase != kPhaseBeforeFirstShot) {
        if (m_state.keepTurn) {
            m_state.keepTurn = false;
        } else {
            SetShooterStatus(kStatusBlank, kStatusWaiting, kStatusYourTurn, kStatusBlank);
            ToggleTurns();
        }
    }
    // A ball potted during a foul must not carry a kept turn into the next shot.
    if (m_state.scratch) {
        m_state.keepTurn = false;
    }
    NextTurn();
}

// A dropped 8 is judged before the targets are updated, so EightBallOver sees onEightBall as it
// stood before this shot. Potting the last ball of the first group to be cleared together with the
// 8 therefore counts as potting the 8 too early.
void CBilliardGame::EndOfShotEightBall()
{
    CPlayer& player1 = *m_state.player1;
    CPlayer& player2 = *m_state.player2;
    if (!m_state.breakChecked) {
        m_state.breakChecked = true;
        // With a single cushion hit, the cleared flag makes IsLegalShot fail unless cueBallPlaced
        // is set, and the foul follows below; two hits pass.
        if (m_state.breakCushionHits < 2) {
            m_state.balls[0].x = kHeadSpotX;
            m_state.balls[0].y = kHeadSpotY;
            m_state.legalFirstContact = false;
        }
    }
    if (!m_state.balls[kEightBallRecord].onTable) {
        EightBallOver();
        return;
    }

    // Done once, when the first group is cleared. If player1 has solids and just stripes remain,
    // nothing on the table matches player1's target, so player1 moves on to the 8.
    if (!m_state.onEightBall && OneGroupLeft() && !OnlyCueAndBlackLeft()) {
        m_state.onEightBall = true;
        bool playerOneGroupLeft = false;
        for (int i = 0; i < m_state.ballCount; ++i) {
            const CBall& ball = m_state.balls[static_cast<std::size_t>(i)];
            playerOneGroupLeft = playerOneGroupLeft || (ball.onTable && ball.kind == player1.target);
        }
        if (playerOneGroupLeft) {
            player2.target = kKindEight;
        } else {
            player1.target = kKindEight;
        }
    }
    if (OnlyCueAndBlackLeft()) {
        player1.target = kKindEight;
        player2.target = kKindEight;
    }

    if (!IsLegalShot() && m_state.gamePhase != kPhaseBeforeFirstShot) {
        CallFoul();
        ToggleTurns();
    }

    if (!m_state.scratch && m_state.gamePhase != kPhaseBeforeFirstShot) {
        if (m_state.keepTurn) {
            if (m_state.legalFirstContact) {
                SetShooterStatus(kStatusYourTurn, kStatusBlank, kStatusBlank, kStatusWaiting);
            }
            m_state.keepTurn = false;
            if (!m_state.groupsDecided) {
                AssignGroups();
            }
        } else {
            // The turn passes before the status is sent, so the texts address the incoming player;
            // the nine-ball rules do it the other way round.
            ToggleTurns();
            SetShooterStatus(kStatusYourTurn, kStatusBlank, kStatusBlank, kStatusWaiting);
        }
    }
    // Balls sunk in a fouled shot must not settle the groups. Two potted before a scratch reset
    // the count from 2 to 0; a legal pot next makes it 1, and AssignGroups takes the single-ball
    // path instead of comparing pairs.
    if (m_state.scratch && m_state.gamePhase != kPhaseBeforeFirstShot && m_state.keepTurn) {
        if (!m_state.groupsDecided && m_state.pottedCount > 0) {
            m_state.pottedCount = 0;
        }
        m_state.keepTurn = false;
    }
    NextTurn();
}

void CBilliardGame::AssignGroupsFromLastPotted()
{
    // Only while a potted ball is known: after one assignment the next pair has nothing to add.
    if (m_state.lastPotted == nullptr) {
        return;
    }
    CPlayer& shooter = *GetActivePlayer();
    CPlayer& other = &shooter == m_state.player1.get() ? *m_state.player2 : *m_state.player1;
    shooter.target = m_state.lastPotted->kind;
    other.target = OtherGroup(m_state.lastPotted->kind);
    m_state.groupsDecided = true;
    m_state.lastPotted = nullptr;
}

// One potted ball gives the shooter its group. With more, potted records are compared pair by pair
// in record order, so the first pair can settle the matter. On return groupsDecided is true and
// lastPotted is null, whichever path was taken.
void CBilliardGame::AssignGroups()
{
    CPlayer& player1 = *m_state.player1;
    CPlayer& player2 = *m_state.player2;
    const std::int32_t potted = m_state.pottedCount;
    if (potted == 1) {
        AssignGroupsFromLastPotted();
        m_state.groupsDecided = true;
        m_state.lastPotted = nullptr;
        return;
    }
    if (potted >= 2) {
        bool scanning = true;
        for (int a = 1; scanning && a < m_state.ballCount; ++a) {
            const CBall& first = m_state.balls[static_cast<std::size_t>(a)];
            if (first.onTable) {
                continue;
            }
            for (int b = a + 1; scanning && b < m_state.ballCount; ++b) {
                const CBall& second = m_state.balls[static_cast<std::size_t>(b)];
                if (second.onTable) {
                    continue;
                }
                if (first.kind == second.kind) {
                    // Computer mode stops at the first equal pair. Online mode keeps scanning:
                    // after solid, solid, stripe, a later mixed pair can still ask the local
                    // player and replace the targets.
                    if (m_mode == kModeComputer) {
                        AssignGroupsFromLastPotted();
                        scanning = false;
                    } else if (m_mode == kModeOnline) {
                        AssignGroupsFromLastPotted();
                    }
                } else if (m_mode == kModeComputer && player2.myTurn) {
                    if (m_state.lastPotted != nullptr) {
                        player2.target = m_state.lastPotted->kind;
                        player1.target = OtherGroup(m_state.lastPotted->kind);
                    }
                    scanning = false;
                } else if (player1.myTurn && m_host.OwnSeat() != -1) {
                    // A mixed pair leaves the choice to the local player. Ending the scan
                    // afterwards keeps further mixed pairs from asking again.
                    m_host.RedrawTable();
                    StampTick();
                    m_host.KillShotTimer();
                    const bool stripes = m_host.AskGroup() == kGroupSelectorStripes;
                    player1.target = stripes ? kKindStripe : kKindSolid;
                    player2.target = stripes ? kKindSolid : kKindStripe;
                    m_state.groupsDecided = true;
                    WaitSinceStamp(300);
                    if (m_mode == kModeOnline) {
                        m_host.SendGroupPacket(player1.target);
                    }
                    scanning = false;
                } else if (m_mode == kModeOnline) {
                    // The shooter's device asks its player; the choice follows from there.
                    m_host.AwaitGroupChoice();
                }
            }
        }
    }
    m_state.groupsDecided = true;
    m_state.lastPotted = nullptr;
}

// Expects the turn to have been passed already. Player2 without a scratch takes the first branch
// and player1 the second; player2 with a scratch skips both and reaches OpponentTurn at the end.
void CBilliardGame::NextTurn()
{
    CPlayer& player1 = *m_state.player1;
    CPlayer& player2 = *m_state.player2;
    CBall& cueBall = m_state.balls[0];
    if (player2.myTurn && !m_state.scratch) {
        if (m_mode == kModeComputer) {
            m_state.cueBallPlaced = true;
            if (IsEightBall()) {
                StampTick();
                WaitSinceStamp(200);
            }
            m_host.RedrawTable();
            // Nine-ball enters play before the computer plans, eight-ball after it, so the
            // eight-ball planner still runs in the phase before the first shot. Merging the two
            // tests would change that.
            if (!IsEightBall() && m_state.gamePhase == kPhaseBeforeFirstShot) {
                m_state.gamePhase = kPhaseInPlay;
            }
            m_host.PlanComputerShot();
            if (IsEightBall() && m_state.gamePhase == kPhaseBeforeFirstShot) {
                m_state.gamePhase = kPhaseInPlay;
            }
            cueBall.atRest = false;
            m_host.StartShotTimer();
            player1.shooter = false;
            player2.shooter = true;
        } else if (m_mode == kModeOnline) {
            player1.shooter = false;
            player2.shooter = false;
            if (!IsEightBall()) {
                cueBall.onTable = true;
            }
            if (IsServerBotName(player2.GetName()) && m_host.OwnSeat() != -1) {
                m_host.SendBotTurnPacket();
            }
            m_host.KillShotTimer();
            if (IsEightBall()) {
                m_host.RedrawTable();
            }
        }
    } else if (player1.myTurn) {
        player1.shooter = false;
        player2.shooter = false;
        m_host.KillShotTimer();
        if (m_mode == kModeOnline && m_host.OwnSeat() != -1 && m_host.HasTableScreen() && m_host.OpponentReady() == 1
            && m_params.turnTimeLimit != 0) {
            m_host.RestartTurnTimer();
        }
        if (m_host.IsAimHintOn() && m_mode != kModeOnline) {
            m_host.ShowAimHint();
        } else if (IsEightBall()) {
            m_host.ShowCueStickAtCueBall();
        }
        // Turns the foul into ball in hand and puts back the cue ball that CallFoul took off.
        // Clearing scratch also keeps OpponentTurn from running below.
        if (m_state.scratch) {
            m_state.ballInHand = true;
            m_host.SetStatus(kStatusYourTurnBallInHand, kStatusBlank);
            m_state.cueBallPlaced = true;
            m_state.scratch = false;
            cueBall.onTable = true;
        }
        m_host.RedrawTable();
    }
    // Reset for the coming shot, or an old cushion touch could make it pass as legal.
    m_state.firstContactPending = true;
    m_railTouched = false;
    if (m_state.scratch) {
        OpponentTurn();
    }
}

void CBilliardGame::EightBallOver()
{
    const CPlayer& player1 = *m_state.player1;
    const CPlayer& player2 = *m_state.player2;
    const bool localShot = player1.myTurn;
    StampTick();
    m_state.gamePhase = kPhaseOver;
    m_host.KillShotTimer();
    if (!m_state.onEightBall && localShot) {
        m_host.HideCueStick();
    }
    WaitSinceStamp(300);

    const bool called = m_state.eightInCalledPocket;
    bool localWon = false;
    // Before the onEightBall stage, potting the 8 loses for the shooter. After it, the local
    // player needs the 8 as target, the called pocket and no scratch. An opponent on the 8 is
    // judged by the same conditions, so a scratch or a wrong pocket makes the local player win.
    if (!m_state.onEightBall) {
        localWon = !localShot;
    } else if (localShot) {
        localWon = player1.target == kKindEight && called && !m_state.scratch;
    } else if (player2.target == kKindEight) {
        localWon = m_state.scratch || !called;
    } else {
        localWon = true;
    }
    AnnounceWinner(localWon);
}

void CBilliardGame::HoldForGameOver()
{
    StampTick();
    m_state.gamePhase = kPhaseOver;
    m_host.KillShotTimer();
    WaitSinceStamp(300);
}

void CBilliardGame::AnnounceWinner(bool localWon)
{
    m_host.SetLastWinner(localWon ? 1 : 0);
    m_host.PlaySound(localWon ? kSoundGameWon : kSoundGameLost);
    ReportGameOver(localWon);
}

// With the ready flag at 0, NextTurn does not restart the turn timer until it is 1 again.
void CBilliardGame::ReportGameOver(bool localWon)
{
    m_host.SetOpponentReady(0);
    if (localWon) {
        m_host.OnGameWon();
    } else {
        m_host.OnGameLost();
    }
}
