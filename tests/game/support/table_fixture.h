// A headless device running one table screen: a fresh device root, the headless harness on the
// virtual clock, a small application with its main window and a 320 x 240 memory canvas, and a
// stand-in for the game's application that records what the table asks of it.
#pragma once

#include "engine/billiard_game.h"
#include "framework/app/app.h"
#include "framework/skins/skin_data.h"
#include "game/table/game_board_screen.h"
#include "game/table/table_shell.h"
#include "platform/clock.h"
#include "platform/headless/harness.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTableTestApp : public CKtApp {
public:
    void GetCreateParams(KtCreateParams* params) override;
    int OnInit(GXDisplayProperties*) override { return 1; }
    int OnExit() override { return 0; }
};

class CFakeTableShell : public ITableShell {
public:
    CFakeTableShell();

    CKtSkinData* MainSkin() override { return &m_skin; }
    bool IsSoundOn() const override { return m_sound; }
    void SetSoundOn(bool on) override { m_sound = on; }
    bool IsAimHintOn() const override { return m_hint; }
    void SetAimHintOn(bool on) override { m_hint = on; }
    std::int32_t AiLevel() const override { return m_aiLevel; }
    std::int32_t OwnSeat() const override { return m_seat; }
    void SetOwnSeat(std::int32_t seat) override { m_seat = seat; }
    bool ShowsTurnTimerBar() const override { return true; }
    std::u16string DisplayName() const override { return u"Tester"; }
    std::int32_t OwnAvatarIndex() const override { return ownAvatar; }
    std::int32_t ownAvatar = 0;
    CSurface* SmallAvatar(std::int32_t) override { return nullptr; }
    CAvatarStore* Avatars() override { return avatars; }
    CAvatarStore* avatars = nullptr;  // Not owned.
    void PlayEffect(std::int32_t id) override { effects.push_back(id); }
    void RecordComputerGame(bool localWon, std::int32_t level) override { games.push_back({localWon, level}); }
    void AddTurnTime(std::int32_t seconds) override { turnTimes.push_back(seconds); }
    int ShowMessage(CKtScreen*, int, UINT stringId) override
    {
        messages.push_back(static_cast<int>(stringId));
        messageTimesMs.push_back(CPlatformClock::NowMs());
        if (onMessage) onMessage(static_cast<int>(stringId));
        return messageAnswer;
    }
    void SetSeatAvatar(std::int32_t seat, std::int32_t avatar) override
    {
        if (seat == 1 || seat == 2) seatAvatars[seat - 1] = avatar;
    }
    void ShowMainMenu() override { ++mainMenuShown; }
    void ShowLobby() override { ++lobbyShown; }
    void RunOptions(CKtScreen*) override { ++optionsRun; }

    struct Game {
        bool localWon;
        std::int32_t level;
    };
    CKtSkinData m_skin;
    bool m_sound = false;
    bool m_hint = false;
    std::int32_t m_aiLevel = 0;
    std::int32_t m_seat = 0;
    std::int32_t seatAvatars[2] = {-5, -5};  // As the table last wrote them (-5: never).
    std::vector<std::int32_t> effects;
    std::vector<Game> games;
    std::vector<std::int32_t> turnTimes;
    int mainMenuShown = 0;
    int lobbyShown = 0;
    std::vector<int> messages;
    std::vector<std::uint64_t> messageTimesMs;  // The virtual clock when each box was shown.
    int messageAnswer = 1;
    std::function<void(int stringId)> onMessage;  // Called while the box would be up.
    int optionsRun = 0;
};

// Answers every modal box over the living table screen with the button the function names for the
// box's id, polled on application timer 90 (so it acts inside the box's own message loop).
void AnswerTableBoxesWith(CKtApp& app, std::function<int(int boxId)> answer);
void StopAnsweringTableBoxes(CKtApp& app);

class CTableFixture {
public:
    CTableFixture();
    ~CTableFixture();

    CHeadlessHarness& Harness() { return m_harness; }
    CTableTestApp& App() { return m_app; }
    CFakeTableShell& Shell() { return m_shell; }
    CKtCanvas* Canvas() const;
    // Makes the table screen of a stand-alone game and shows it.
    CGameBoardScreen& StartGame(enGameType type = kGameEightBall);
    // Makes the table screen of an online game (the shell's own seat decides the side) and shows it.
    CGameBoardScreen& StartOnlineGame(enGameType type = kGameEightBall, std::int32_t turnLimit = 0);
    CGameBoardScreen* Board() const { return m_board.get(); }
    // Runs the shot on the virtual clock until every ball rests and the shot driver is done.
    bool RunShotToRest();

    // The canvas pixel as 0xRRGGBB.
    std::uint32_t Pixel(int x, int y) const;
    // Answers every modal box over the table screen with this button id (polled on an application
    // timer, so it acts inside the box's own message loop).
    void AnswerBoxesWith(std::function<int(int boxId)> answer);

private:
    std::string m_root;
    CHeadlessHarness m_harness;
    CTableTestApp m_app;
    HWND m_window = nullptr;
    CFakeTableShell m_shell;
    std::unique_ptr<CGameBoardScreen> m_board;
};
