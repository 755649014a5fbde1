// Everything the engine reaches outside itself: the table screen and its widgets, the sound
// player, message boxes, the shot timer, the network link, the clock, the cue stick and the
// computer opponent's planning. The table screen implements it; tests implement a recorder.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>

class CBall;

enum class EPlayerSide {
    Local,
    Opponent,
};

class IBilliardHost {
public:
    virtual ~IBilliardHost() = default;

    // --- State the engine reads from the shell.
    // Step records nothing, and Init chooses the breaker differently, while no table screen exists.
    virtual bool HasTableScreen() const = 0;
    virtual bool IsSoundOn() const = 0;
    virtual bool IsAimHintOn() const = 0;
    // The local seat at an online table: 1 or 2, or -1 when watching.
    virtual std::int32_t OwnSeat() const = 0;
    // -1 before the first game, 1 when the local player won the last one, 0 when the opponent did.
    virtual std::int32_t LastWinner() const = 0;
    virtual void SetLastWinner(std::int32_t winner) = 0;
    virtual std::int32_t OpponentReady() const = 0;
    virtual void SetOpponentReady(std::int32_t ready) = 0;
    virtual std::u16string OpponentName() const = 0;  // As the table screen shows it.
    virtual std::u16string DisplayName() const = 0;   // The local player's name from the settings.
    virtual DWORD TickCount() = 0;                    // Milliseconds.
    // Blocks the calling thread for about `ms` milliseconds of the clock TickCount reads, handling
    // no messages meanwhile.
    virtual void SleepMs(DWORD ms) = 0;
    // Whether the program is about to end: pauses shown to the player end at once.
    virtual bool IsEnding() { return false; }

    // --- Table screen output.
    virtual void SetStatus(std::int32_t line1, std::int32_t line2) = 0;  // String ids.
    virtual void CountPocketed(EPlayerSide side) = 0;
    virtual void SetPowerLevel(std::int32_t level) = 0;
    virtual void RedrawTable() = 0;
    virtual void RestartTurnTimer() = 0;  // Also shows the timer, or pauses it when covered.
    virtual void PlaySound(std::int32_t effectId) = 0;
    virtual void LoadBallPictures(CBall& ball) = 0;

    // --- Modal boxes (run with the shot timer killed).
    virtual void ShowSecondFoulWarning() = 0;  // The box with text 26.
    virtual std::int32_t AskGroup() = 0;       // The group selector; 6 means stripes.

    // --- Shot timer and network.
    virtual void StartShotTimer() = 0;  // Application timer 1 at 3 ms with the shot driver.
    virtual void KillShotTimer() = 0;
    virtual void SendGroupPacket(std::int32_t group) = 0;
    // The opponent's shot pocketed balls of both groups on the open table: its player chooses,
    // and the choice comes as a GROUP packet.
    virtual void AwaitGroupChoice() = 0;
    virtual void SendBotTurnPacket() = 0;  // All ball positions, on-table bytes and both targets.

    // --- Game end sequences.
    virtual void OnGameWon() = 0;
    virtual void OnGameLost() = 0;

    // --- Cue stick, aim hint and the computer opponent.
    virtual void ResetCueStick() = 0;          // Centre at the cue ball, angle 0, placed.
    virtual void ShowCueStickAtCueBall() = 0;  // Placed at the cue ball, visible, angle 0.
    virtual void HideCueStick() = 0;
    virtual void ShowAimHint() = 0;            // The local turn's aim hint.
    virtual void PlanComputerShot() = 0;       // Sets the cue ball's velocity for the computer.
};
