// A table screen stand-in that records every call the engine makes, as short text lines, and
// answers the engine's questions from fields a test sets.
#pragma once

#include "engine/billiard_host.h"

#include <string>
#include <vector>

// Getters answer from the public fields, which a test may change at any moment, while most of the
// other calls append a line to the list. Time is simulated: it moves only when the engine reads
// the clock or sleeps.
class CRecordingHost : public IBilliardHost {
public:
    bool HasTableScreen() const override { return hasTableScreen; }
    bool IsSoundOn() const override { return soundOn; }
    bool IsAimHintOn() const override { return aimHintOn; }
    std::int32_t OwnSeat() const override { return ownSeat; }
    std::int32_t LastWinner() const override { return lastWinner; }
    void SetLastWinner(std::int32_t winner) override;
    std::int32_t OpponentReady() const override { return opponentReady; }
    void SetOpponentReady(std::int32_t ready) override;
    std::u16string OpponentName() const override { return opponentName; }
    std::u16string DisplayName() const override { return displayName; }
    // Each reading first moves the clock on by 50, so a loop polling for a deadline still ends:
    // from 0 the readings are 50, 100, 150.
    DWORD TickCount() override { return tick += 50; }
    void SleepMs(DWORD ms) override
    {
        // Adds to the clock instead of waiting: after a reading of 50, a sleep of 200 makes the
        // next reading 300.
        tick += ms;
        ++sleeps;
    }

    void SetStatus(std::int32_t line1, std::int32_t line2) override;
    void CountPocketed(EPlayerSide side) override;
    void SetPowerLevel(std::int32_t level) override;
    void RedrawTable() override { Record("redraw"); }
    void RestartTurnTimer() override { Record("turn timer"); }
    void PlaySound(std::int32_t effectId) override;
    // Leaves no line and does not touch the ball.
    void LoadBallPictures(CBall& ball) override {}

    void ShowSecondFoulWarning() override { Record("second foul warning"); }
    std::int32_t AskGroup() override;

    void StartShotTimer() override { Record("start timer"); }
    void KillShotTimer() override { Record("kill timer"); }
    void SendGroupPacket(std::int32_t group) override;
    void AwaitGroupChoice() override { Record("await group choice"); }
    void SendBotTurnPacket() override { Record("bot turn packet"); }

    void OnGameWon() override { Record("won"); }
    void OnGameLost() override { Record("lost"); }

    // Leaves no line, so Saw cannot tell whether it was called.
    void ResetCueStick() override {}
    void ShowCueStickAtCueBall() override { Record("stick shown"); }
    void HideCueStick() override { Record("stick hidden"); }
    void ShowAimHint() override { Record("aim hint"); }
    void PlanComputerShot() override { Record("plan computer shot"); }

    // True when some recorded line equals text.
    bool Saw(const std::string& text) const;
    // Empties the lines only; the clock, the sleep count and the answers keep their values.
    void ClearCalls() { calls.clear(); }

    bool hasTableScreen = true;
    bool soundOn = false;
    bool aimHintOn = false;
    std::int32_t ownSeat = 1;
    // Both a preset answer and the place where SetLastWinner puts its value.
    std::int32_t lastWinner = -1;
    std::int32_t opponentReady = 1;
    std::u16string opponentName;
    std::u16string displayName = u"Me";
    std::int32_t groupAnswer = 6;
    DWORD tick = 0;
    int sleeps = 0;  // SleepMs calls: a timed wait sleeps instead of polling the clock.
    std::vector<std::string> calls;

private:
    void Record(std::string line) { calls.push_back(std::move(line)); }
};
