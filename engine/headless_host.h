// A host for simulating without any screen: the tools, benchmarks and the determinism check use
// it. It reports a table screen so that steps are recorded, keeps sound and hints off, and lets
// time pass at 50 ms per reading so the rules' short waits end at once.
#pragma once

#include "engine/billiard_host.h"

class CHeadlessHost : public IBilliardHost {
public:
    bool HasTableScreen() const override { return true; }
    bool IsSoundOn() const override { return false; }
    bool IsAimHintOn() const override { return false; }
    std::int32_t OwnSeat() const override { return 1; }
    std::int32_t LastWinner() const override { return m_lastWinner; }
    void SetLastWinner(std::int32_t winner) override { m_lastWinner = winner; }
    std::int32_t OpponentReady() const override { return 0; }
    void SetOpponentReady(std::int32_t ready) override {}
    std::u16string OpponentName() const override { return {}; }
    std::u16string DisplayName() const override { return u"Player1"; }
    DWORD TickCount() override { return m_tick += 50; }
    void SleepMs(DWORD ms) override { m_tick += ms; }

    void SetStatus(std::int32_t line1, std::int32_t line2) override {}
    void CountPocketed(EPlayerSide side) override {}
    void SetPowerLevel(std::int32_t level) override {}
    void RedrawTable() override {}
    void RestartTurnTimer() override {}
    void PlaySound(std::int32_t effectId) override {}
    void LoadBallPictures(CBall& ball) override {}
    void ShowSecondFoulWarning() override {}
    std::int32_t AskGroup() override { return 0; }
    void StartShotTimer() override {}
    void KillShotTimer() override {}
    void SendGroupPacket(std::int32_t group) override {}
    void AwaitGroupChoice() override {}
    void SendBotTurnPacket() override {}
    void OnGameWon() override {}
    void OnGameLost() override {}
    void ResetCueStick() override {}
    void ShowCueStickAtCueBall() override {}
    void HideCueStick() override {}
    void ShowAimHint() override {}
    void PlanComputerShot() override {}

private:
    std::int32_t m_lastWinner = -1;
    DWORD m_tick = 0;
};
