// The options screen over the main menu on the headless device: what it starts from, the avatar
// carousel, removal of own pictures, the game-type change on Back, and the limits of an online game.
#include "game/options/options_screen.h"

#include "engine/billiard_game.h"
#include "engine/game_params.h"
#include "engine/headless_host.h"
#include "engine/match_state.h"
#include "engine/players/player.h"
#include "framework/app/app_globals.h"
#include "framework/controls/check_box.h"
#include "framework/controls/picture.h"
#include "framework/render/surface.h"
#include "framework/widgets/layer.h"
#include "game/app/message_box.h"
#include "game/app/screen_factories.h"
#include "game/avatars/avatar_store.h"
#include "game/menu/main_menu_screen.h"
#include "game/options/avatar_carousel.h"
#include "game/options/options_seams.h"
#include "game/settings/options_record.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records the restart question instead of showing the box.
class CTestOptionsScreen : public COptionsScreen {
public:
    using COptionsScreen::COptionsScreen;
    // OnBack gets its reply from here, so a test sets m_answer before calling OnBack and reads
    // m_asked afterwards to see whether the question came up at all.
    int AskRestartNeeded() override
    {
        ++m_asked;
        return m_answer;
    }
    int m_asked = 0;
    // IDOK agrees to the change. The game-type test also passes 2, the box closed in another way,
    // and expects the next game's parameters to stay untouched.
    int m_answer = IDOK;
};

// One avatar announcement caught by the replaced seams: the seat it was addressed to and what was
// sent.
struct SAnnouncement {
    int seat;
    int index;  // -1: the player's own picture.
};
// Kept at namespace scope because the seam lambdas in SetUp capture nothing and can reach only
// objects with static storage. It outlives a test, so SetUp empties it, and the online test
// empties it again for each row.
std::vector<SAnnouncement> g_announcements;

// Returns a plain owning pointer. The tests hand the picture straight to the avatar store and
// never delete it themselves.
CSurface* BlankPicture(int width, int height)
{
    auto* picture = new CSurface(nullptr, CSurface::KIND_MEMORY, width, height, 3, 0);
    picture->AllocPixels();
    return picture;
}

// Each test gets a started game at its main menu. The tests fill Settings() first and then call
// Open(), because the screen takes its starting values when it is opened.
class OptionsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_game.Start());
        m_game.RunToMainMenu();
        ASSERT_NE(m_game.App().m_pMainMenu, nullptr);
        ASSERT_NE(m_game.App().m_pAvatarStore, nullptr);
        g_announcements.clear();
        // OptionsSeams() is shared by the whole program, so the complete set is copied before
        // anything is replaced. That one copy also restores the browse and download seams that a
        // single test overrides later.
        m_savedSeams = OptionsSeams();
        OptionsSeams().sendAvatarIndex = [](CGameApp*, int seat, int index) { g_announcements.push_back({seat, index}); };
        // An own picture has no avatar index, so it is recorded as -1, which no avatar uses.
        OptionsSeams().sendMyAvatar = [](CGameApp*, int seat) { g_announcements.push_back({seat, -1}); };
    }
    void TearDown() override
    {
        OptionsSeams() = m_savedSeams;
        // The game is deleted while the application and m_host, which was passed to it, still
        // exist.
        EndGame();
        m_game.Close();
    }

    CSettings& Settings() { return m_game.App().m_Settings; }
    // Activates the screen directly instead of running it modally, so the test calls the handlers
    // itself and can look at the state between two steps. The test owns the screen.
    std::unique_ptr<CTestOptionsScreen> Open()
    {
        auto screen = std::make_unique<CTestOptionsScreen>(m_game.App().m_pMainMenu);
        screen->OnActivate(&m_game.App());
        return screen;
    }
    // Puts a bare game into the application, without a table screen. The pointer is overwritten,
    // so a game started earlier has to be ended with EndGame() first.
    void StartGame(enGameMode mode, int gameType)
    {
        CGameParams params;
        params.gameType = gameType;
        m_game.App().m_pGame = new CBilliardGame(mode, params, m_host);
    }
    // May be called with no game running: deleting null does nothing, and the pointer is cleared
    // afterwards. TearDown relies on this after tests that have already ended their game.
    void EndGame()
    {
        delete m_game.App().m_pGame;
        m_game.App().m_pGame = nullptr;
    }
    // A picture needs both its large and its small version. With the 12 built-in avatars at 0 to
    // 11, the first one added gets index 12.
    void AddUserPicture()
    {
        m_game.App().m_pAvatarStore->AddLarge(BlankPicture(CAvatarStore::kLargeWidth, CAvatarStore::kLargeHeight));
        m_game.App().m_pAvatarStore->AddSmall(BlankPicture(CAvatarStore::kSmallWidth, CAvatarStore::kSmallHeight));
    }
    // The cast is unchecked, so the id must belong to an existing check box of the screen.
    static CKtCheckBox* Box(COptionsScreen& screen, int id) { return static_cast<CKtCheckBox*>(screen.FindChild(id)); }
    static bool Disabled(COptionsScreen& screen, int id) { return screen.FindChild(id)->IsDisabled(); }
    // In these tests layer 22 shows level 0 and layer 23 shows level 1. An online game that locks
    // the level hides both.
    static bool LayerShown(COptionsScreen& screen, UINT layer) { return screen.FindLayer(layer)->IsVisible(); }
    // Presses a check box the way a click does: it toggles, then its handler runs.
    static void Press(COptionsScreen& screen, int id)
    {
        CKtCheckBox* box = Box(screen, id);
        box->SetChecked(!box->IsChecked());
        if (id == COptionsScreen::ID_NINE_BALL) screen.OnNineBall();
        if (id == COptionsScreen::ID_EIGHT_BALL) screen.OnEightBall();
        if (id == COptionsScreen::ID_SHARE_PICTURE) screen.OnMyPictureBox();
        if (id == COptionsScreen::ID_CHAT) screen.OnChatBox();
    }

    CGameFixture m_game;
    CHeadlessHost m_host;
    KtOptionsSeams m_savedSeams;
};

TEST_F(OptionsScreenTest, StartsFromTheStoredSettings)
{
    Settings().SetNineBall(1);
    Settings().SetChatOn(1);
    Settings().SetSharePicture(0);
    Settings().SetAvatarIndex(3);
    auto screen = Open();
    EXPECT_FALSE(Box(*screen, COptionsScreen::ID_EIGHT_BALL)->IsChecked());
    EXPECT_TRUE(Box(*screen, COptionsScreen::ID_NINE_BALL)->IsChecked());
    EXPECT_TRUE(Box(*screen, COptionsScreen::ID_CHAT)->IsChecked());
    EXPECT_FALSE(Box(*screen, COptionsScreen::ID_SHARE_PICTURE)->IsChecked());
    // Avatar 3 is built in, and Remove works on the user's own pictures alone.
    EXPECT_TRUE(Disabled(*screen, COptionsScreen::ID_REMOVE));
    EXPECT_EQ(screen->Carousel()->GetSelected(), 3);
    // The row opens with the selected avatar in its first slot, so the three slots show 3, 4 and
    // 5.
    EXPECT_EQ(screen->Carousel()->ShownInSlot(0), 3);
    EXPECT_EQ(screen->Carousel()->ShownInSlot(2), 5);
    EXPECT_NE(screen->Carousel()->SlotPicture(0)->Image(), nullptr);
    // Nothing runs, so the level shows the application's.
    EXPECT_EQ(LayerShown(*screen, 22), m_game.App().m_nAiLevel == 0);
    // Exactly one of the two level layers is visible, whichever level the application has.
    EXPECT_NE(LayerShown(*screen, 22), LayerShown(*screen, 23));
}

TEST_F(OptionsScreenTest, CarouselTurnsAroundTheEndWithoutChangingTheSelection)
{
    // 11 is the last built-in avatar, so the row has to wrap from the start: 11, then 12 becomes
    // 0, then 1.
    Settings().SetAvatarIndex(11);
    auto screen = Open();
    CAvatarCarousel& carousel = *screen->Carousel();
    struct SStep {
        const char* name;
        void (CAvatarCarousel::*turn)();
        int slots[3];
    };
    // The rows build on each other, as one carousel goes through them all. The left arrow moves
    // the first slot forward (11 to 0) and the right arrow moves it back (0 to 11, then 11 to 10).
    const SStep kSteps[] = {
        {"start", nullptr, {11, 0, 1}},
        {"left", &CAvatarCarousel::OnLeftArrow, {0, 1, 2}},
        {"right", &CAvatarCarousel::OnRightArrow, {11, 0, 1}},
        {"right again", &CAvatarCarousel::OnRightArrow, {10, 11, 0}},
    };
    for (const SStep& step : kSteps) {
        SCOPED_TRACE(step.name);
        if (step.turn != nullptr) (carousel.*step.turn)();
        for (int k = 0; k < 3; ++k) EXPECT_EQ(carousel.ShownInSlot(k), step.slots[k]);
        // Turning moves the row only; the selection changes when a slot is tapped.
        EXPECT_EQ(carousel.GetSelected(), 11);
    }
    // A stored index the store does not hold (a lost picture file) selects avatar 0.
    Settings().SetAvatarIndex(40);
    EXPECT_EQ(Open()->Carousel()->GetSelected(), 0);
}

TEST_F(OptionsScreenTest, RemoveIsForOwnPicturesOnly)
{
    AddUserPicture();
    // Starting at 10 brings the user's picture, index 12, into the third slot without turning the
    // row.
    Settings().SetAvatarIndex(10);
    auto screen = Open();
    CAvatarCarousel& carousel = *screen->Carousel();
    EXPECT_TRUE(Disabled(*screen, COptionsScreen::ID_REMOVE));
    // Slots show 10, 11, 12: tapping the third selects the user's picture.
    int handled = 0;
    // The slots have consecutive ids, so adding 2 reaches the third. The button-up message alone
    // is enough to select; `handled` is needed for the call and is not checked.
    SendToWidget(carousel.FindChild(CAvatarCarousel::ID_SLOT_SPOT + 2), WM_LBUTTONUP, 0, 0, &handled);
    EXPECT_EQ(carousel.GetSelected(), 12);
    EXPECT_FALSE(Disabled(*screen, COptionsScreen::ID_REMOVE));
    // Removing it selects avatar 11 and disables Remove again.
    screen->OnRemove();
    // The count falls from 13 to 12, and the selection steps from the removed 12 to its neighbour
    // 11.
    EXPECT_EQ(m_game.App().m_pAvatarStore->GetCount(), CAvatarStore::kBuiltInCount);
    EXPECT_EQ(carousel.GetSelected(), 11);
    EXPECT_TRUE(Disabled(*screen, COptionsScreen::ID_REMOVE));
    // A built-in picture is never removed.
    screen->OnRemove();
    EXPECT_EQ(m_game.App().m_pAvatarStore->GetCount(), CAvatarStore::kBuiltInCount);
    EXPECT_EQ(carousel.GetSelected(), 11);
    screen->OnBack();
    // The setting was 10 before the screen opened; Back writes the selection that the removal left
    // behind.
    EXPECT_EQ(Settings().GetAvatarIndex(), 11);
}

TEST_F(OptionsScreenTest, RemovingWhileTheRowStartsAtZeroKeepsTheRowInRange)
{
    AddUserPicture();
    Settings().SetAvatarIndex(12);
    auto screen = Open();
    CAvatarCarousel& carousel = *screen->Carousel();
    carousel.OnLeftArrow();  // First shown: 12 + 1 wraps to 0.
    // The case depends on this start: the picture to be removed is selected while the row begins
    // at 0, where one step back without wrapping would give -1.
    ASSERT_EQ(carousel.FirstShown(), 0);
    screen->OnRemove();
    EXPECT_EQ(carousel.GetSelected(), 11);
    // The row follows the new selection, so the slots show 11, 0 and 1.
    EXPECT_EQ(carousel.FirstShown(), 11);
    for (int k = 0; k < 3; ++k) EXPECT_GE(carousel.ShownInSlot(k), 0);
}

TEST_F(OptionsScreenTest, BackStoresChoicesAndChangesTheNextGameTypeAsTheRunningGameAllows)
{
    struct SCase {
        const char* name;
        int runningType;  // -1: no game.
        int answer;
        int asked;
        int nextType;  // The next game's type after Back (-1: parameters untouched).
    };
    // The question comes only when a running game has a type other than the chosen one. With no
    // game, or with the same type, Back goes through without asking.
    const SCase kCases[] = {
        {"no game: replaced without asking", -1, IDOK, 0, kGameNineBall},
        {"8-ball game: asked, agreed", kGameEightBall, IDOK, 1, kGameNineBall},
        {"8-ball game: asked, box closed otherwise", kGameEightBall, 2, 1, -1},
        {"9-ball game: same type, nothing", kGameNineBall, IDOK, 0, -1},
    };
    for (const SCase& row : kCases) {
        SCOPED_TRACE(row.name);
        // Each row starts from a stored 8-ball, so the 1 expected after Back must have been
        // written by Back.
        Settings().SetNineBall(0);
        // The first row leaves new parameters behind. Clearing them lets a null pointer after Back
        // mean that nothing was replaced.
        delete m_game.App().m_pGameParams;
        m_game.App().m_pGameParams = nullptr;
        // The game must exist before Open(), because the screen takes the type it shows from the
        // running game.
        if (row.runningType >= 0) StartGame(kModeComputer, row.runningType);
        auto screen = Open();
        // The boxes show the running game's type; 9-ball is chosen by pressing the box that is not
        // yet checked, or by unchecking 8-ball when 9-ball already shows.
        if (row.runningType == kGameNineBall) {
            // The first press switches to 8-ball and the second, by unchecking it, returns to
            // 9-ball. The boxes end where they began, yet Back still stores 9-ball over the stored
            // 8-ball.
            Press(*screen, COptionsScreen::ID_EIGHT_BALL);
            Press(*screen, COptionsScreen::ID_EIGHT_BALL);
        } else {
            EXPECT_TRUE(Box(*screen, COptionsScreen::ID_EIGHT_BALL)->IsChecked());
            Press(*screen, COptionsScreen::ID_NINE_BALL);
        }
        EXPECT_TRUE(Box(*screen, COptionsScreen::ID_NINE_BALL)->IsChecked());
        EXPECT_FALSE(Box(*screen, COptionsScreen::ID_EIGHT_BALL)->IsChecked());
        screen->m_answer = row.answer;
        screen->OnBack();
        EXPECT_EQ(screen->GetModalResult(), COptionsScreen::kResultLeft);
        EXPECT_EQ(screen->m_asked, row.asked);
        // The choice is stored even when the question is not agreed to; the answer decides only
        // about the next game's parameters.
        EXPECT_EQ(Settings().GetNineBall(), 1);
        if (row.nextType < 0) {
            EXPECT_EQ(m_game.App().m_pGameParams, nullptr);
        } else {
            ASSERT_NE(m_game.App().m_pGameParams, nullptr);
            EXPECT_EQ(m_game.App().m_pGameParams->gameType, row.nextType);
            EXPECT_EQ(m_game.App().m_pGameParams->turnTimeLimit, 0);
        }
        EndGame();
    }
}

TEST_F(OptionsScreenTest, LevelFlipsWithArrowsAndBoxTapAndIsStoredAtOnce)
{
    // The application's level and the stored one are set alike, so that each later check shows a
    // change in both.
    m_game.App().m_nAiLevel = 0;
    Settings().SetAdvanced(0);
    auto screen = Open();
    // There are two levels, so either arrow and a tap on the box all flip between them: 0 to 1, 1
    // to 0, and 0 to 1 again. OnBack is not called here, which shows that the setting does not
    // wait for it.
    screen->OnDifficultyRight();
    EXPECT_EQ(m_game.App().m_nAiLevel, 1);
    EXPECT_TRUE(LayerShown(*screen, 23));
    EXPECT_FALSE(LayerShown(*screen, 22));
    EXPECT_EQ(Settings().GetAdvanced(), 1);
    screen->OnLevelBoxPressed();
    EXPECT_EQ(m_game.App().m_nAiLevel, 0);
    EXPECT_TRUE(LayerShown(*screen, 22));
    EXPECT_EQ(Settings().GetAdvanced(), 0);
    screen->OnDifficultyLeft();
    EXPECT_EQ(m_game.App().m_nAiLevel, 1);
    EXPECT_EQ(Settings().GetAdvanced(), 1);
}

TEST_F(OptionsScreenTest, BackStoresOnlyWhatThePlayerChanged)
{
    // At an online 8-ball table the game-type boxes show the table's game, greyed.
    Settings().SetNineBall(1);
    // The stored values differ on purpose from what the screen will show: 9-ball against the
    // table's 8-ball, and 40 against avatar 0. A Back that copied the controls into the settings
    // would overwrite both.
    Settings().SetChatOn(0);
    Settings().SetAvatarIndex(40);  // A picture that is gone: the carousel shows avatar 0.
    StartGame(kModeOnline, kGameEightBall);
    auto screen = Open();
    EXPECT_TRUE(Box(*screen, COptionsScreen::ID_EIGHT_BALL)->IsChecked());
    screen->OnBack();
    EXPECT_EQ(Settings().GetNineBall(), 1);
    EXPECT_EQ(Settings().GetChatOn(), 0);
    EXPECT_EQ(Settings().GetAvatarIndex(), 40);
    EndGame();
    // Without a game, a changed chat switch and avatar are stored; the game type is not touched.
    auto again = Open();
    Press(*again, COptionsScreen::ID_CHAT);
    // The row goes from 0, 1, 2 to 1, 2, 3, so the second slot tapped below holds avatar 2. This
    // real choice may replace the stored 40.
    again->Carousel()->OnLeftArrow();
    int handled = 0;
    SendToWidget(again->Carousel()->FindChild(CAvatarCarousel::ID_SLOT_SPOT + 1), WM_LBUTTONUP, 0, 0, &handled);
    const int chosen = again->Carousel()->GetSelected();
    again->OnBack();
    EXPECT_EQ(Settings().GetNineBall(), 1);
    EXPECT_EQ(Settings().GetChatOn(), 1);
    EXPECT_EQ(Settings().GetAvatarIndex(), chosen);
}

TEST_F(OptionsScreenTest, SharePictureBoxKeepsTheChosenAvatarAndTickedTakesTheSelectionAtOnce)
{
    Settings().SetSharePicture(1);
    Settings().SetAvatarIndex(5);
    auto screen = Open();
    Press(*screen, COptionsScreen::ID_SHARE_PICTURE);
    // The box was ticked at the start, so this press unticks it.
    EXPECT_EQ(Settings().GetAvatarIndex(), 5);  // Not shared is not forgotten.
    EXPECT_FALSE(screen->SharePicture());
    int handled = 0;
    SendToWidget(screen->Carousel()->FindChild(CAvatarCarousel::ID_SLOT_SPOT + 1), WM_LBUTTONUP, 0, 0, &handled);
    const int chosen = screen->Carousel()->GetSelected();
    // The row shows 5, 6, 7 and the tap selects 6. If it were still 5, the check after the next
    // press could not tell a write from no write.
    ASSERT_NE(chosen, 5);
    Press(*screen, COptionsScreen::ID_SHARE_PICTURE);
    EXPECT_EQ(Settings().GetAvatarIndex(), chosen);
    Press(*screen, COptionsScreen::ID_CHAT);
    // The screen started from the stored switch and was pressed once, so the two must now be
    // opposite.
    EXPECT_EQ(Settings().GetChatOn() != 0, !screen->ChatOn());  // The chat switch waits for Back.
    // The third press leaves the box unticked. Back stores that, while the avatar written when it
    // was ticked stays.
    Press(*screen, COptionsScreen::ID_SHARE_PICTURE);
    screen->OnBack();
    EXPECT_EQ(Settings().GetSharePicture(), 0);
    EXPECT_EQ(Settings().GetAvatarIndex(), chosen);
}

TEST_F(OptionsScreenTest, OnlineGameLocksLevelAndGameTypeAndBackAnnouncesTheAvatar)
{
    struct SCase {
        const char* name;
        bool share;
        int ownSeat;
        const char16_t* opponent;
        std::vector<int> sent;  // Announced indexes (-1: own picture), all to seat 0.
    };
    // The first and last rows differ only in the opponent's name, so the name alone keeps a bot
    // from getting an announcement. A seat of -1 is a spectator, who announces nothing.
    const SCase kCases[] = {
        {"not shared", false, 1, u"Ann", {0}},
        {"shared", true, 1, u"Ann", {-1}},
        {"watching", false, -1, u"Ann", {}},
        {"against the bot", false, 1, u"Bot_3", {}},
    };
    for (const SCase& row : kCases) {
        SCOPED_TRACE(row.name);
        g_announcements.clear();
        Settings().SetSharePicture(row.share ? 1 : 0);
        // The stored type is 8-ball while the table plays 9-ball, so the checked 9-ball box below
        // must come from the table.
        Settings().SetNineBall(0);
        m_game.App().m_nAiLevel = 0;
        m_game.App().m_nOwnSeat = row.ownSeat;
        delete m_game.App().m_pGameParams;
        m_game.App().m_pGameParams = nullptr;
        StartGame(kModeOnline, kGameNineBall);
        if (CPlayer* opponent = m_game.App().m_pGame->State().player2.get()) opponent->SetName(row.opponent);
        auto screen = Open();
        EXPECT_FALSE(LayerShown(*screen, 22));
        EXPECT_FALSE(LayerShown(*screen, 23));
        for (int id : {COptionsScreen::ID_LEVEL_LEFT, COptionsScreen::ID_LEVEL_RIGHT, COptionsScreen::ID_EIGHT_BALL,
                       COptionsScreen::ID_NINE_BALL})
            EXPECT_TRUE(Disabled(*screen, id)) << id;
        EXPECT_TRUE(Box(*screen, COptionsScreen::ID_NINE_BALL)->IsChecked());
        // Calling the handlers directly goes past the greyed controls, so this shows that the
        // handlers themselves refuse to change the level online.
        screen->OnLevelBoxPressed();
        screen->OnDifficultyLeft();
        EXPECT_EQ(m_game.App().m_nAiLevel, 0);
        EXPECT_FALSE(LayerShown(*screen, 22));
        screen->OnBack();
        EXPECT_EQ(screen->GetModalResult(), COptionsScreen::kResultLeft);
        // Back at an online table prepares no parameters for a next game.
        EXPECT_EQ(m_game.App().m_pGameParams, nullptr);
        std::vector<int> sent;
        for (const SAnnouncement& a : g_announcements) {
            // The player sits at seat 1, so the announcement goes to the opponent's seat 0.
            EXPECT_EQ(a.seat, 0);
            sent.push_back(a.index);
        }
        EXPECT_EQ(sent, row.sent);
        EndGame();
    }
    // Sets the seat back after the rows, the last of which left it at 1.
    m_game.App().m_nOwnSeat = 0;
}

TEST_F(OptionsScreenTest, AnOnlineGameThatIsOverLocksTheChoicesOnlyAtItsTable)
{
    // The player left the 9-ball table (its screen stays hidden until the next table is made);
    // the stand-alone choices are 8-ball against the advanced computer.
    Settings().SetNineBall(0);
    m_game.App().m_nAiLevel = 1;
    // A plain screen stands in as the table; it only has to be the board the application points
    // to, so that it can be compared with the options screen's parent.
    CAppScreen table(1, 0, 0, 320, 240, nullptr);
    m_game.App().m_pBoard = &table;
    StartGame(kModeOnline, kGameNineBall);
    // The game object stays in m_pGame and its mode stays online; only its phase says that it is
    // over. What separates the two rows is therefore the parent screen.
    g_match.gamePhase = kPhaseOver;
    struct SCase {
        const char* name;
        CKtObject* parent;
        bool locked;
    };
    const SCase kCases[] = {
        {"from its table", &table, true},
        {"from the main menu", m_game.App().m_pMainMenu, false},
    };
    for (const SCase& row : kCases) {
        SCOPED_TRACE(row.name);
        // Open() always uses the main menu as parent, so the screen is made by hand here.
        auto screen = std::make_unique<CTestOptionsScreen>(row.parent);
        screen->OnActivate(&m_game.App());
        for (int id : {COptionsScreen::ID_LEVEL_LEFT, COptionsScreen::ID_LEVEL_RIGHT, COptionsScreen::ID_EIGHT_BALL,
                       COptionsScreen::ID_NINE_BALL})
            EXPECT_EQ(Disabled(*screen, id), row.locked) << id;
        // Locked, the boxes show the table's 9-ball; unlocked, the stored 8-ball. That makes
        // `locked` the expected state of the 9-ball box and the opposite of the 8-ball box.
        EXPECT_EQ(Box(*screen, COptionsScreen::ID_NINE_BALL)->IsChecked(), row.locked);
        EXPECT_NE(Box(*screen, COptionsScreen::ID_EIGHT_BALL)->IsChecked(), row.locked);
        // Unlocked, the level is 1 and layer 23 shows it; locked, both layers are hidden. Layer 22
        // is therefore hidden in both rows.
        EXPECT_EQ(LayerShown(*screen, 23), !row.locked);
        EXPECT_FALSE(LayerShown(*screen, 22));
    }
    // `table` is a local that is gone before TearDown closes the game, so the application must not
    // keep pointing to it.
    m_game.App().m_pBoard = nullptr;
}

TEST_F(OptionsScreenTest, AddedPicturesAreSelected)
{
    // Acts as a browse that added one picture, and reports it with 1. The download below adds
    // nothing and returns 0.
    OptionsSeams().runAvatarBrowse = [](CGameApp* app, CAppScreen*) {
        app->m_pAvatarStore->AddLarge(BlankPicture(CAvatarStore::kLargeWidth, CAvatarStore::kLargeHeight));
        app->m_pAvatarStore->AddSmall(BlankPicture(CAvatarStore::kSmallWidth, CAvatarStore::kSmallHeight));
        return 1;
    };
    OptionsSeams().runPictureDownload = [](CGameApp*, CAppScreen*) { return 0; };
    Settings().SetAvatarIndex(2);
    auto screen = Open();
    screen->OnDownload();
    // After a download that brought nothing, the selection stays as it was.
    EXPECT_EQ(screen->Carousel()->GetSelected(), 2);
    screen->OnBrowse();
    // The new picture follows the built-in ones at index 12; it is selected and the row is turned
    // to start with it.
    EXPECT_EQ(screen->Carousel()->GetSelected(), 12);
    EXPECT_EQ(screen->Carousel()->ShownInSlot(0), 12);
    EXPECT_FALSE(Disabled(*screen, COptionsScreen::ID_REMOVE));
}

TEST_F(OptionsScreenTest, MainMenuRunsItWithTheStylus)
{
    ASSERT_NE(ScreenFactories().runOptions, nullptr);
    Settings().SetNineBall(0);
    Settings().SetAdvanced(0);
    m_game.App().m_nAiLevel = 0;
    // Taps queued before the modal run: the 9-ball box, the level box, then Back.
    for (POINT tap : {POINT{190, 120}, POINT{150, 145}, POINT{30, 224}}) {
        // The messages have to be queued first, because the modal run below does not return until
        // the Back tap closes the screen.
        PostAppMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(tap.x, tap.y));
        PostAppMessage(WM_LBUTTONUP, 0, MAKELPARAM(tap.x, tap.y));
    }
    // This runs the real screen, not the test class. No game is running, so changing the type
    // raises no question that would wait for an answer.
    EXPECT_EQ(ScreenFactories().runOptions(&m_game.App(), m_game.App().m_pMainMenu), COptionsScreen::kResultLeft);
    EXPECT_EQ(Settings().GetNineBall(), 1);
    EXPECT_EQ(Settings().GetAdvanced(), 1);
    EXPECT_EQ(m_game.App().m_nAiLevel, 1);
    ASSERT_NE(m_game.App().m_pGameParams, nullptr);
    EXPECT_EQ(m_game.App().m_pGameParams->gameType, kGameNineBall);
}

}  // namespace

namespace {

// The options screen run from the main menu's own button, with the taps given while it is up.
class COptionsFromMenu {
public:
    // Keeps a reference to the fixture, and the delayed call in Run() uses this object, so both
    // must live until the screen has closed.
    explicit COptionsFromMenu(CGameFixture& game) : m_game(game) {}

    // Opens the screen, then taps the children in turn (noting what the level shows first).
    void Run(std::vector<int> taps)
    {
        // Scheduled before the button is tapped, since the tap opens the screen modally. `taps` is
        // copied because it is used later, and it must end with ID_BACK, or the screen stays open.
        RunLater(50, [this, taps] {
            auto* screen = dynamic_cast<COptionsScreen*>(m_game.App().m_pMainMenu->GetOverlay());
            ASSERT_NE(screen, nullptr);
            m_shownAdvanced = screen->FindLayer(23)->IsVisible();
            m_shownBeginner = screen->FindLayer(22)->IsVisible();
            for (int id : taps) Tap(screen->FindChild(id));
        });
        Tap(m_game.App().m_pMainMenu->FindChild(CMainMenuScreen::ID_OPTIONS));
    }
    // Both flags count: the advanced layer must be visible and the beginner layer hidden. They are
    // taken before the taps, so this tells the level at opening, not the one chosen afterwards.
    bool ShownAdvanced() const { return m_shownAdvanced && !m_shownBeginner; }

private:
    void Tap(CKtControl* control)
    {
        // Taps need screen coordinates, so the control's position is asked for on the screen
        // rather than within its parent.
        POINT position;
        control->GetScreenPos(&position);
        TapAt(m_game.Harness(), position, control->GetWidth(), control->GetHeight());
    }

    CGameFixture& m_game;
    bool m_shownAdvanced = false;
    bool m_shownBeginner = false;
};

TEST(OptionsFromTheMenu, TheChosenLevelIsStoredAtCloseAndShownAgainAfterARestart)
{
    std::vector<std::uint8_t> stored;
    {
        // The inner block destroys the first game completely before the second one is made; only
        // the bytes in `stored` carry over.
        CGameFixture game;
        ASSERT_TRUE(game.Start());
        game.RunToMainMenu();
        COptionsFromMenu options(game);
        options.Run({COptionsScreen::ID_LEVEL_RIGHT, COptionsScreen::ID_BACK});
        EXPECT_FALSE(options.ShownAdvanced());
        game.Close();
        // Read after Close(), when the options have been written. The size is asserted before a
        // byte is picked out by its offset.
        stored = ReadGameValue(kOptionsValue);
        ASSERT_EQ(stored.size(), kOptionsRecordSize);
        EXPECT_EQ(stored[486], 1);
    }
    CGameFixture game;
    // The record has to be in place before Start(), so that the second game loads it as a restart
    // would.
    WriteGameValue(kOptionsValue, stored);
    ASSERT_TRUE(game.Start());
    game.RunToMainMenu();
    COptionsFromMenu options(game);
    options.Run({COptionsScreen::ID_BACK});
    EXPECT_TRUE(options.ShownAdvanced());
    game.Close();
    // The second session taps nothing but Back, so the byte must come through loading and saving
    // unchanged.
    EXPECT_EQ(ReadGameValue(kOptionsValue)[486], 1);
}

}  // namespace
