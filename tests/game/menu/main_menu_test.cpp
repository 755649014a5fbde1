// The main menu's actions with the message boxes answered by taps, the real table screen and the
// menu music recorded.
#include "engine/billiard_game.h"
#include "engine/game_params.h"
#include "engine/match_state.h"
#include "framework/controls/button.h"
#include "framework/controls/check_box.h"
#include "framework/sound/music_player.h"
#include "game/app/message_box.h"
#include "game/app/screen_factories.h"
#include "game/table/game_board_screen.h"
#include "game/menu/main_menu_screen.h"
#include "game/settings/options_record.h"
#include "game/settings/settings.h"
#include "game/sound/sound_hooks.h"
#include "platform/clock.h"
#include "platform/device_root.h"
#include "platform/resource_table.h"
#include "platform/window.h"
#include "tests/framework/sound/sound_test_support.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// The recording is registered under this number in the last test and opened by it in
// StartRecordedMusic, so both must use the same one.
constexpr UINT kRecordedMusicId = 930;

// The menu music as the device plays it (the real player on the null sink) over a short recording,
// so its fade runs the way it does in the game.
class CRecordedMenuMusic : public IMenuMusic {
public:
    // Counts the living objects, so a test can tell music that was destroyed from music that
    // merely stopped, though the app owns the object.
    CRecordedMenuMusic() { ++s_alive; }
    ~CRecordedMenuMusic() override { --s_alive; }
    BOOL Stop(BOOL fade) override { return m_player.Stop(fade); }
    BOOL IsStopped() const override { return m_player.IsStopped(); }

    CKtMusicPlayer m_player;
    static inline int s_alive = 0;
};

// Has the form of the startMenuMusic hook and hands ownership to the caller. On each failure it
// returns null and the half-prepared object is destroyed on the way out.
std::unique_ptr<IMenuMusic> StartRecordedMusic()
{
    auto music = std::make_unique<CRecordedMenuMusic>();
    if (!music->m_player.OpenResource(nullptr, kRecordedMusicId, u"SOUND", CKtMusicPlayer::kWaveSource)) return nullptr;
    music->m_player.AddSegment(0, 1000);
    music->m_player.AddSegment(1000, 2000);
    if (!music->m_player.Start()) return nullptr;
    return music;
}

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // started game standing on its main menu.
        ASSERT_TRUE(m_game.Start());
        m_game.RunToMainMenu();
        m_game.Harness().RunUntilIdle();
    }

    CMainMenuScreen* Menu() { return m_game.App().m_pMainMenu; }
    CKtControl* Child(int id) { return Menu()->FindChild(id); }
    // Taps the control at its place on the screen, so the input takes the same way as a player's.
    // A failed ASSERT here leaves only this helper, not the test that called it.
    void Tap(int id)
    {
        CKtControl* control = Child(id);
        ASSERT_NE(control, nullptr);
        POINT position;
        control->GetScreenPos(&position);
        TapAt(m_game.Harness(), position, control->GetWidth(), control->GetHeight());
    }
    // Answers the next message box by tapping its button.
    void AnswerBoxWith(int button)
    {
        // Must be set up before the Tap that opens the box, because that Tap returns only once the
        // modal box is answered. The text is copied before the button is tapped, as the box may be
        // gone afterwards.
        RunLater(20, [this, button] {
            auto* box = dynamic_cast<CMessageBox*>(Menu()->GetOverlay());
            ASSERT_NE(box, nullptr);
            m_lastBoxText = box->Text();
            CKtControl* control = box->FindChild(button);
            ASSERT_NE(control, nullptr);
            POINT position;
            control->GetScreenPos(&position);
            TapAt(m_game.Harness(), position, control->GetWidth(), control->GetHeight());
        });
    }
    // Leaves the test on the menu with a match under way. The menu has then been left once, so its
    // music does not start again.
    void StartMatchFromMenu()
    {
        Tap(CMainMenuScreen::ID_STANDALONE);
        ASSERT_NE(m_game.App().m_pBoard, nullptr);
        Menu()->Show();
        m_game.Harness().RunUntilIdle();
    }

    CGameFixture m_game;
    std::u16string m_lastBoxText;
};

TEST_F(MainMenuTest, MusicPlaysOnTheMenuUntilItIsFirstLeft)
{
    EXPECT_EQ(CGameFixture::Music().starts, 1);
    EXPECT_NE(m_game.App().m_pMenuMusic, nullptr);
    // The Back key is swallowed here, and stops the music.
    int handled = 0;
    // Sent straight to the screen so that the handled flag can be read back.
    Menu()->ProcessMessage(&m_game.App(), WM_KEYDOWN, KEY_BACK, 0, &handled);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(m_game.App().m_pMenuMusic, nullptr);
    EXPECT_TRUE(IsWindow(m_game.App().GetWindow()));
}

TEST_F(MainMenuTest, SwitchingSoundOffStopsTheMusicAtOnceAndOnRestartsItOnlyBeforeTheMenuWasLeft)
{
    Tap(CMainMenuScreen::ID_SOUND);
    EXPECT_EQ(m_game.App().m_bSound, 0);
    EXPECT_EQ(m_game.App().m_Settings.GetSound(), 0);
    // One stop, and false means without a fade. The start count of 2 further down is the fixture's
    // own start plus this restart.
    EXPECT_EQ(CGameFixture::Music().stops, std::vector<bool>{false});
    EXPECT_FALSE(dynamic_cast<CKtCheckBox*>(Child(CMainMenuScreen::ID_SOUND))->IsChecked());
    Tap(CMainMenuScreen::ID_SOUND);
    EXPECT_EQ(m_game.App().m_bSound, 1);
    EXPECT_EQ(CGameFixture::Music().starts, 2);

    // Sets by hand the state that leaving the menu produces, without starting a match.
    m_game.App().m_bMenuMusic = 0;
    Tap(CMainMenuScreen::ID_SOUND);
    // Cleared after switching off, so that only the effect of switching on is counted.
    m_game.Effects().m_played.clear();
    Tap(CMainMenuScreen::ID_SOUND);
    EXPECT_EQ(CGameFixture::Music().starts, 2);
    ASSERT_EQ(m_game.Effects().m_played.size(), 1u);  // A click instead.
    EXPECT_EQ(m_game.Effects().m_played[0].startMs, EffectClipOf(SOUND_BUTTON).startMs);
}

TEST_F(MainMenuTest, StandAloneStartsAMatchOnTheTableScreenAndResumeFollowsTheMatch)
{
    EXPECT_FALSE(Child(CMainMenuScreen::ID_RESUME)->IsVisible());
    // Set before the match starts, because the game type is taken over at the start; both the game
    // and its parameters are checked for it below.
    m_game.App().m_Settings.SetNineBall(1);
    StartMatchFromMenu();
    EXPECT_EQ(CGameBoardScreen::Current(), m_game.App().m_pBoard);
    ASSERT_NE(m_game.App().Game(), nullptr);
    EXPECT_EQ(m_game.App().Game()->Mode(), kModeComputer);
    EXPECT_FALSE(m_game.App().Game()->IsEightBall());
    EXPECT_EQ(m_game.App().m_bMenuMusic, 0);
    EXPECT_EQ(m_game.App().m_pMenuMusic, nullptr);
    ASSERT_NE(m_game.App().m_pGameParams, nullptr);
    EXPECT_EQ(m_game.App().m_pGameParams->gameType, kGameNineBall);
    EXPECT_EQ(m_game.App().m_pGameParams->turnTimeLimit, 0);
    EXPECT_TRUE(Child(CMainMenuScreen::ID_RESUME)->IsVisible());
    EXPECT_EQ(CGameFixture::Music().starts, 1);  // Not again once the menu was left.

    Tap(CMainMenuScreen::ID_RESUME);
    EXPECT_EQ(m_game.App().GetCurrentScreenObject(), m_game.App().m_pBoard);

    // Ends the match by setting its phase instead of playing it out, then shows the menu again so
    // that Resume is judged anew.
    m_game.App().Game()->State().gamePhase = kPhaseOver;
    Menu()->Show();
    m_game.Harness().RunUntilIdle();
    EXPECT_FALSE(Child(CMainMenuScreen::ID_RESUME)->IsVisible());
}

TEST_F(MainMenuTest, ANewGameDuringAMatchAsksAndNoKeepsTheOldMatch)
{
    StartMatchFromMenu();
    // Kept to show by identity that No leaves the match alone. After Yes the pointers are not
    // compared, since a new object may get the same address.
    CKtScreen* board = m_game.App().m_pBoard;
    CBilliardGame* match = m_game.App().Game();

    AnswerBoxWith(IDNO);
    Tap(CMainMenuScreen::ID_STANDALONE);
    EXPECT_EQ(m_lastBoxText, u"Starting a new game will end the current game. Are you sure you want to continue?");
    EXPECT_EQ(m_game.App().m_pBoard, board);
    EXPECT_EQ(m_game.App().Game(), match);

    AnswerBoxWith(IDYES);
    Tap(CMainMenuScreen::ID_STANDALONE);
    ASSERT_NE(m_game.App().Game(), nullptr);
    EXPECT_EQ(m_game.App().Game()->State().gamePhase, kPhaseBeforeFirstShot);
    EXPECT_EQ(m_game.App().GetCurrentScreenObject(), m_game.App().m_pBoard);
}

TEST_F(MainMenuTest, ExitAsksAndNoKeepsTheGameRunningWithItsMusic)
{
    AnswerBoxWith(IDNO);
    Tap(CMainMenuScreen::ID_EXIT);
    EXPECT_EQ(m_lastBoxText, u"Are you sure you want to exit?");
    EXPECT_TRUE(IsWindow(m_game.App().GetWindow()));
    // The question cuts the music off without a fade, and answering No starts it a second time.
    EXPECT_EQ(CGameFixture::Music().stops, std::vector<bool>{false});
    EXPECT_EQ(CGameFixture::Music().starts, 2);
}

TEST_F(MainMenuTest, ExitDuringAMatchAsksWithItsOwnQuestionAndYesEndsTheProgramWithTheSettingsSaved)
{
    StartMatchFromMenu();
    // Changed only in memory, so the value 1 in the stored record shows that leaving the program
    // saved it.
    m_game.App().m_nAiLevel = 1;
    AnswerBoxWith(IDYES);
    Tap(CMainMenuScreen::ID_EXIT);
    EXPECT_EQ(m_lastBoxText, u"A game is in progress. Are you sure \nyou want to exit?");
    EXPECT_FALSE(IsWindow(m_game.App().GetWindow()));
    EXPECT_TRUE(m_game.Harness().QuitReceived());
    m_game.Close();
    OptionsRecord saved;
    ReadOptionsRecord(ReadGameValue(kOptionsValue), saved);
    EXPECT_EQ(saved.advanced, 1);
}

// The player who chose Exit is there to answer: a save that fails is told in the game's box
// before the program ends.
TEST_F(MainMenuTest, ExitTellsASettingsSaveThatFailedThenEndsTheProgram)
{
    // The lock's name taken by a folder: the registry cannot be written.
    const std::string lock = DeviceSystemFolder() + "/registry.lock";
    // A folder under the lock's name cannot be opened as a file for writing, so the save fails.
    // The file has to go first, as both cannot have the same name.
    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    AnswerBoxWith(IDYES);
    // Two boxes appear in turn. The exit question is answered at 20, so at 100 the overlay is the
    // failure notice, whose text replaces the question in m_lastBoxText. EndModal closes it
    // without a tap.
    RunLater(100, [this] {
        auto* box = dynamic_cast<CMessageBox*>(Menu()->GetOverlay());
        ASSERT_NE(box, nullptr);
        m_lastBoxText = box->Text();
        box->EndModal(IDOK);
    });
    Tap(CMainMenuScreen::ID_EXIT);
    EXPECT_EQ(m_lastBoxText, kSettingsNotSavedNotice);
    EXPECT_FALSE(IsWindow(m_game.App().GetWindow()));
    EXPECT_TRUE(m_game.Harness().QuitReceived());
    m_game.Close();
    // Only after Close, so that the save is still blocked while the program ends.
    std::filesystem::remove(lock);
}

TEST_F(MainMenuTest, OnlineWithoutTheOnlineScreensSaysSoAndStaysOnTheMenu)
{
    AnswerBoxWith(IDOK);
    Tap(CMainMenuScreen::ID_ONLINE);
    EXPECT_EQ(m_lastBoxText, u"Connection not available.  \nPlease try again.");
    EXPECT_EQ(m_game.App().GetCurrentScreenObject(), Menu());
    // Choosing Online counts as leaving the menu even though the player ends up back on it.
    EXPECT_EQ(m_game.App().m_bMenuMusic, 0);
}

TEST_F(MainMenuTest, ATapDuringTheMusicShowsItsScreenAtOnceWhileTheMusicFadesOnItsOwn)
{
    // 16000 bytes of 8-bit mono at 8000 samples a second make two seconds of sound, which the two
    // segments in StartRecordedMusic cover.
    const std::vector<BYTE> wave = MakeWave(PcmFormat(1, 8000, 8), CountingBytes(16000));
    CResourceRegistrar recording(u"SOUND", kRecordedMusicId, wave.data(), wave.size());
    // The fixture's music has to end first, and the hook has to be in place before StartMusic asks
    // for new music.
    m_game.App().StopMusic(0);
    GameSoundHooks().startMenuMusic = &StartRecordedMusic;
    m_game.App().StartMusic();
    ASSERT_NE(m_game.App().m_pMenuMusic, nullptr);
    m_game.Harness().AdvanceTime(300);

    // Static, so that the lambda can write to it without a capture. It is set to zero again below
    // because the initializer runs only once, even when the test is repeated.
    static std::uint64_t s_loginShownAt = 0;
    s_loginShownAt = 0;
    ScreenFactories().showLogin = [](CGameApp*) { s_loginShownAt = CPlatformClock::NowMs(); };
    const std::uint64_t tappedAt = CPlatformClock::NowMs();
    Tap(CMainMenuScreen::ID_ONLINE);
    ASSERT_NE(s_loginShownAt, 0u);
    EXPECT_LT(s_loginShownAt - tappedAt, 20u) << "the login screen waits for no fade";

    // The music fades out meanwhile and is gone once it has.
    ASSERT_NE(m_game.App().FadingMusic(), nullptr);
    EXPECT_FALSE(m_game.App().FadingMusic()->IsStopped());
    EXPECT_EQ(CRecordedMenuMusic::s_alive, 1);
    // The limit on the turns makes a fade that never ends fail the checks below instead of hanging
    // the test.
    for (int i = 0; i < 5000 && m_game.App().FadingMusic() != nullptr; ++i) {
        m_game.Harness().AdvanceTime(50);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_EQ(m_game.App().FadingMusic(), nullptr);
    EXPECT_EQ(CRecordedMenuMusic::s_alive, 0);
    EXPECT_GE(CPlatformClock::NowMs() - tappedAt, 1700u) << "the whole fade was heard";
}

}  // namespace
