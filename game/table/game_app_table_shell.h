// The table screen's view of the game's application: the skins, settings, flags, sound effects,
// avatars and the main menu, read from and written to CGameApp.
#pragma once

#include "game/table/table_shell.h"

class CAppScreen;
class CGameApp;

class CGameAppTableShell : public ITableShell {
public:
    explicit CGameAppTableShell(CGameApp& app) : m_app(app) {}

    CKtSkinData* MainSkin() override;
    bool IsSoundOn() const override;
    void SetSoundOn(bool on) override;
    bool IsAimHintOn() const override;
    void SetAimHintOn(bool on) override;
    std::int32_t AiLevel() const override;
    std::int32_t OwnSeat() const override;
    bool ShowsTurnTimerBar() const override;
    std::u16string DisplayName() const override;
    std::int32_t OwnAvatarIndex() const override;
    CSurface* SmallAvatar(std::int32_t index) override;
    void PlayEffect(std::int32_t id) override;
    void RecordComputerGame(bool localWon, std::int32_t aiLevel) override;
    void AddTurnTime(std::int32_t seconds) override;
    void ShowMainMenu() override;
    void RunOptions(CKtScreen* tableScreen) override;

private:
    CGameApp& m_app;
};

// Makes the match against the computer and its table screen (not yet shown); the main menu's
// stand-alone button calls it through the screen factories.
CAppScreen* CreateStandaloneTable(CGameApp* app);
