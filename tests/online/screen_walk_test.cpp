// A walk through every screen of the game as a player would take it, on the headless device and
// against the loopback server: each screen's presented picture is taken, checked for colour-key
// pixels reaching the display, and laid out on a contact sheet in the build folder
// (screen-review/screens.png); every text drawn on the way must fit its box.
#include "engine/match_state.h"
#include "framework/app/app_globals.h"
#include "framework/render/text_overflow.h"
#include "framework/screens/screen.h"
#include "framework/widgets/container.h"
#include "framework/widgets/control.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/help/help_screen.h"
#include "game/menu/main_menu_screen.h"
#include "game/options/options_screen.h"
#include "game/pickers/my_text_screen.h"
#include "game/pickers/smileys_screen.h"
#include "game/stats/info_wnd.h"
#include "game/table/game_board_screen.h"
#include "game/table/power_bar.h"
#include "online/chat_screen.h"
#include "online/join_screen.h"
#include "online/login_screen.h"
#include "online/phrase_editor.h"
#include "online/picture_pages_screen.h"
#include "platform/window.h"
#include "tests/framework/support/later_actions.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/picture_files.h"
#include "tests/online/support/online_game.h"
#include "tests/online/support/screen_album.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace {

// The deepest screen shown: the current screen, or the overlay over it, or the one over that.
CKtScreen* TopScreen()
{
    CKtScreen* screen = GetApp()->GetCurrentScreen();
    // With no current screen the loop is skipped and null comes back, which TopIs and TapChild
    // both accept.
    while (screen != nullptr && screen->GetOverlay() != nullptr)
        screen = screen->GetOverlay();
    return screen;
}

// A derived screen counts as well, so the walk can ask for CPicturePagesScreen without naming the
// exact screen that is up.
template <typename TScreen>
bool TopIs()
{
    return dynamic_cast<TScreen*>(TopScreen()) != nullptr;
}

// The two messages are only queued and are handled once the caller has returned to the message
// loop. A tap that opens a modal screen therefore does not hold up the step that posted it.
void PostTap(int x, int y)
{
    PostAppMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
    PostAppMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void TapControl(const CKtControl& control)
{
    POINT position;
    control.GetScreenPos(&position);
    // Taps the centre: a control at 10, 20 that is 60 wide and 30 high is tapped at 40, 35.
    PostTap(position.x + control.GetWidth() / 2, position.y + control.GetHeight() / 2);
}

// Taps the middle of the top screen's child with this id (inside the child `in` when given);
// false when it has none.
bool TapChild(int id, int in = -1)
{
    CKtScreen* screen = TopScreen();
    if (screen == nullptr)
        return false;
    CKtControl* control = nullptr;
    // With -1 the child is looked for on the screen itself. When the child named by in is missing
    // or is no container, control stays null and the answer is false.
    if (in == -1) {
        control = screen->FindChild(id);
    } else if (auto* container = dynamic_cast<CKtContainer*>(screen->FindChild(in))) {
        control = container->FindChild(id);
    }
    if (control == nullptr)
        return false;
    // Visibility is not checked: a hidden child is tapped at its place too, and the tap then goes
    // to whatever is shown there. Callers for whom that matters have to check first.
    TapControl(*control);
    return true;
}

// Ends the message box shown as its button would (OK shares its id with the box's picture).
void AnswerBox(int answer)
{
    auto* box = dynamic_cast<CMessageBox*>(TopScreen());
    ASSERT_NE(box, nullptr) << "no message box shown";
    // Ends the modal run directly instead of posting a tap, so no button has to be found by its
    // id.
    box->EndModal(answer);
}

bool NoTableBoxShown()
{
    auto* box = dynamic_cast<CMessageBox*>(TopScreen());
    // rfind with position 0 looks only at the start of the text, so this is a test for the prefix;
    // whatever follows it in the box does not matter.
    return box != nullptr && box->Text().rfind(u"No game table", 0) == 0;
}

// Null while there is no board. Comparing it with TopScreen() therefore needs a check for null
// first wherever both could be null.
CGameBoardScreen* Board() { return dynamic_cast<CGameBoardScreen*>(static_cast<CGameApp*>(GetApp())->m_pBoard); }

// A walk: steps run one after another from a timer, a fixed stretch of virtual time apart, so
// they go on inside whatever modal run the previous step started. An action only posts input,
// takes a picture or starts a modal run; a wait holds the walk until the game (or the server,
// in real time) got where it should.
class CWalk {
public:
    explicit CWalk(CScreenAlbum& album) : m_album(album) {}

    CWalk& Do(std::function<void()> action)
    {
        // An empty condition is what marks a step as an action; Until does the reverse and leaves
        // the action empty.
        m_steps.push_back({std::move(action), nullptr, {}});
        return *this;
    }
    CWalk& Until(std::function<bool()> condition, std::string what)
    {
        m_steps.push_back({nullptr, std::move(condition), std::move(what)});
        return *this;
    }
    CWalk& Tap(int x, int y) { return Do([x, y] { PostTap(x, y); }); }
    // The pointer what is kept until the step runs, so it must be a literal or otherwise outlive
    // the walk. A child that is not found fails the test but does not stop the walk.
    CWalk& TapId(int id, const char* what, int in = -1)
    {
        return Do([id, what, in] { EXPECT_TRUE(TapChild(id, in)) << "no " << what << " on the screen shown"; });
    }
    // The name is captured by value, because callers pass temporary strings that are gone long
    // before the step runs.
    CWalk& Take(const std::string& name) { return Do([this, name] { m_album.Take(name); }); }
    // Lets about this much virtual time pass.
    CWalk& Wait(std::uint64_t ms)
    {
        // Adds empty steps, so the time is rounded up to whole steps of 400: 800 gives two, 1200
        // three, and 100 would still give one.
        for (std::uint64_t waited = 0; waited < ms; waited += kStepMs)
            Do([] {});
        return *this;
    }

    // Runs every step; answers whether all of them ran.
    bool Run(CHeadlessHarness& harness)
    {
        // Starts the chain with the first timer; from there each step queues the next one.
        ScheduleNext(kStepMs);
        return harness.RunUntil([this] { return m_steps.empty() && m_done; }, 36000000);
    }

private:
    // One step of the walk: either an action or a condition is set, never both. The text is used
    // only for a condition, to name what was waited for.
    struct CStep {
        std::function<void()> action;
        std::function<bool()> condition;
        std::string what;
    };

    // Queues a timer for the step at the front of the queue. Only one such timer is pending at a
    // time, and the step is looked up when it fires, so the steps run strictly in the order they
    // were added.
    void ScheduleNext(std::uint64_t afterMs)
    {
        if (m_steps.empty()) {
            // When the last step is an action, this is reached just before that action is called,
            // because the next step is scheduled first.
            m_done = true;
            return;
        }
        RunLater(afterMs, [this] {
            // The reference is good only until pop_front, which is why the action is moved out
            // before its step is removed.
            CStep& step = m_steps.front();
            if (step.condition) {
                const auto now = std::chrono::steady_clock::now();
                // A default time point stands for no wait begun, so the clock starts at the first
                // look at the condition, not when the step was added.
                if (m_waitingSince == std::chrono::steady_clock::time_point{})
                    m_waitingSince = now;
                // Measured on the real clock, since virtual time can run through thousands of
                // polls before a server thread has had its turn.
                const bool timedOut = now - m_waitingSince > std::chrono::seconds(15);
                if (!step.condition() && !timedOut) {
                    // The server answers in real time; give its threads a moment.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    ScheduleNext(kPollMs);
                    return;
                }
                // A wait that runs out of time is recorded as a failure, and the walk then goes on
                // with the next step.
                EXPECT_FALSE(timedOut) << "the walk waited in vain for " << step.what;
                // Cleared so that the next wait gets its own fifteen seconds instead of what is
                // left of this one.
                m_waitingSince = {};
                m_steps.pop_front();
                ScheduleNext(kStepMs);
                return;
            }
            std::function<void()> action = std::move(step.action);
            m_steps.pop_front();
            // The next step is queued before the action is called. An action may start a modal run
            // that returns only after later steps have ended it; queued afterwards, those steps
            // would never come and the walk would hang.
            ScheduleNext(kStepMs);
            action();
        });
    }

    static constexpr std::uint64_t kStepMs = 400;
    // Much shorter than a step, so a condition that comes true is noticed soon in virtual time.
    static constexpr std::uint64_t kPollMs = 10;
    CScreenAlbum& m_album;
    std::deque<CStep> m_steps;
    std::chrono::steady_clock::time_point m_waitingSince{};
    bool m_done = false;
};

std::string ReviewFolder()
{
    const std::string folder = std::string(KUVO_BUILD_DIR) + "/screen-review";
    // An existing folder is no error, so a later run writes over the files of the one before.
    std::filesystem::create_directories(folder);
    return folder;
}

// The stand-alone part: menus, help, options with the picture screens, and the table in each
// state up to the end of a won and a lost game.
void WalkStandAlone(CWalk& walk, CScreenAlbum& album)
{
    // Nothing runs here: the calls only fill the queue, and each step relies on the screen the one
    // before it left behind. A step added or removed in the middle shifts what all the later taps
    // meet.
    walk.Take("main menu")
        .TapId(CMainMenuScreen::ID_EXIT, "Exit")
        .Take("exit box")
        .Do([] { TapChild(IDNO); })
        .TapId(CMainMenuScreen::ID_HELP, "Help")
        .Take("help 1")
        .TapId(CHelpScreen::ID_NEXT_PAGE, "next page")
        .Take("help 2");
    for (int scroll = 0; scroll < 3; ++scroll)
        walk.TapId(CHelpScreen::ID_SCROLL_DOWN, "scroll down");
    walk.Take("help 2 scrolled");
    // Together with the three taps before it this makes fifteen. The walk does not ask whether the
    // end was reached, so a longer page would need more.
    for (int scroll = 0; scroll < 12; ++scroll)
        walk.TapId(CHelpScreen::ID_SCROLL_DOWN, "scroll down");
    walk.Take("help 2 scrolled to its end");
    // Page 2 is on view at this point, so six taps give the pictures help 3 to help 8.
    for (int page = 3; page <= 8; ++page)
        walk.TapId(CHelpScreen::ID_NEXT_PAGE, "next page").Take("help " + std::to_string(page));
    walk.TapId(CHelpScreen::ID_BACK, "Back")
        .TapId(CMainMenuScreen::ID_OPTIONS, "Options")
        .Take("options")
        .TapId(COptionsScreen::ID_BROWSE, "Browse")
        .Until([] { return TopIs<CPicturePagesScreen>(); }, "the browse screen")
        .Wait(1200)
        .Take("browse")
        .Do([] { dynamic_cast<CPicturePagesScreen*>(TopScreen())->OnBack(); })
        .TapId(COptionsScreen::ID_DOWNLOAD, "Download")
        .Until([] { return TopIs<CLoginScreen>(); }, "the login before the download")
        .Take("login for the download")
        .TapId(CLoginScreen::ID_GUEST, "Guest")
        .Until([] {
            // The cast gives null while a box lies over the screen, so the condition holds only
            // once the waiting is over and there are pages to show.
            auto* pages = dynamic_cast<CPicturePagesScreen*>(TopScreen());
            return pages != nullptr && pages->PageCount() > 0;
        }, "the download screen's pictures")
        .Wait(1200)
        .Take("download")
        .Do([] { dynamic_cast<CPicturePagesScreen*>(TopScreen())->OnBack(); })
        .TapId(COptionsScreen::ID_BACK, "Back")
        .TapId(CMainMenuScreen::ID_STANDALONE, "Play the device")
        .Take("table, ball in hand")
        // Aim at a ball off the line of the rack: touch the table on the far side of the cue ball,
        // on the line from that ball through it.
        .Do([] {
            // Held by reference, because the loop leaves out the cue ball by its address.
            const CBall& cue = g_match.balls[0];
            const CBall* target = &g_match.balls[1];
            // Picks the ball with the smallest y among those still on the table; on a tie the
            // earlier one stays.
            for (const CBall& ball : g_match.balls)
                if (&ball != &cue && ball.onTable && ball.y < target->y) target = &ball;
            // The vector points from the target to the cue ball, and the tap goes 40 further along
            // it. With the cue ball at 100, 200 and the target at 70, 160 it is 30, 40 with length
            // 50, so the tap lands at 124, 232.
            const float dx = cue.x - target->x;
            const float dy = cue.y - target->y;
            const float length = std::sqrt(dx * dx + dy * dy);
            PostTap(static_cast<int>(cue.x + 40.0f * dx / length), static_cast<int>(cue.y + 40.0f * dy / length));
        })
        .Take("table, aiming")
        .TapId(CGameBoardScreen::ID_MENU, "menu tab")
        .Take("table menu")
        .TapId(18, "table information", CGameBoardScreen::ID_TOOLBAR)
        .Take("table information")
        .TapId(CInfoWnd::ID_OK, "table information OK", CGameBoardScreen::ID_TABLE_INFO)
        .TapId(CGameBoardScreen::ID_RIGHT_AVATAR_SPOT, "the computer's picture")
        .Take("player statistics")
        .TapId(CInfoWnd::ID_OK, "statistics OK", CGameBoardScreen::ID_PLAYER_INFO)
        .Wait(800)
        .Tap(CPowerBar::kLeft + 70, 220)
        .TapId(CGameBoardScreen::ID_SHOOT, "GO")
        .Until([] { return g_match.currentGame != nullptr && g_match.currentGame->AllBallsAtRest(); }, "the balls at rest")
        .Wait(1200)
        .Take("table after the shot")
        .Do([&album] {
            // Switched on before the end of the game is announced, so that the frames drawn from
            // there on are recorded. The next step switches it off again, one step of virtual time
            // later.
            album.TakeEachPresent("won");
            // The result is set by hand instead of playing the rack out: 1 goes with OnGameWon
            // here, and 0 with OnGameLost further down.
            Board()->SetLastWinner(1);
            Board()->OnGameWon();
        })
        .Do([&album] { album.StopTakingPresents(); })
        .Take("play again after a win")
        .Do([] { TapChild(IDYES); })
        .Wait(800)
        .Take("a new rack after the win")
        .Do([&album] {
            album.TakeEachPresent("lost");
            Board()->SetLastWinner(0);
            Board()->OnGameLost();
        })
        .Do([&album] { album.StopTakingPresents(); })
        .Take("play again after a loss")
        .Do([] { TapChild(IDNO); })
        .Until([] { return TopIs<CMainMenuScreen>(); }, "the main menu after the loss");
}

// The online part: login, the lobby and its panels, an own table that another device joins,
// the table menu, the chat screen with its pickers and popups, and leaving.
void WalkOnline(CWalk& walk, COnlineGame& online, CPackageLog& otherLog, std::unique_ptr<CNetClient>& other)
{
    // Starts from the main menu as the stand-alone part leaves it, with the box about ending the
    // game expected at once, so it has to be queued after WalkStandAlone.
    walk.TapId(CMainMenuScreen::ID_ONLINE, "Play online")
        .Take("ending the game box")
        .Do([] { TapChild(IDYES); })
        .Until([] { return TopIs<CLoginScreen>(); }, "the login screen")
        .Take("login")
        .TapId(CLoginScreen::ID_USERNAME, "user name box")
        .Take("login keyboard")
        .TapId(CLoginScreen::ID_KEYBOARD_CLOSE, "keyboard close")
        .TapId(CLoginScreen::ID_GUEST, "Guest")
        .Until(NoTableBoxShown, "the empty lobby's box")
        .Take("no table box")
        .Do([] { AnswerBox(IDOK); })
        .Until([] { return TopIs<CJoinScreen>(); }, "the lobby")
        .Take("lobby")
        .TapId(CJoinScreen::ID_FILTER, "Filter")
        .Take("lobby filter")
        .TapId(CJoinScreen::ID_FILTER_DONE, "filter done")
        .Until(NoTableBoxShown, "the filtered empty lobby's box")
        .Do([] { AnswerBox(IDOK); })
        .TapId(CJoinScreen::ID_CREATE, "Create")
        .Take("lobby create")
        .TapId(CJoinScreen::ID_CREATE_DONE, "create done")
        .Until([] { return Board() != nullptr && TopScreen() == Board(); }, "the online table")
        .Wait(1600)
        .Take("online table alone")
        .Do([&online, &otherLog, &other] {
            // Filled in when the step runs. While the walk is being put together the pointer is
            // still null, so the steps capture the caller's variable by reference and not its
            // value.
            other = online.SeatOtherDevice(otherLog);
            ASSERT_NE(other, nullptr);
        })
        .Until([&otherLog] { return otherLog.Entries().size() > 2; }, "the other device at the table")
        .Do([&other] {
            // These go out through the other device's own client, so they reach the table by way
            // of the server as those of a real opponent would.
            SendRequest(*other, MSG_TO_SEAT, {"1", "1", "hi there :)"});
            SendRequest(*other, MSG_TO_SEAT, {"1", "0", "1"});
        })
        .Wait(4000)
        .Take("online table with an opponent")
        .TapId(CGameBoardScreen::ID_MENU, "menu tab")
        .Take("online table menu")
        .TapId(10, "options", CGameBoardScreen::ID_TOOLBAR)
        .Until([] { return TopIs<COptionsScreen>(); }, "the options at the online table")
        .Take("options at an online table")
        .TapId(COptionsScreen::ID_BACK, "Back")
        .Wait(800)
        .TapId(CGameBoardScreen::ID_LEFT_AVATAR_SPOT, "own picture")
        .Take("own statistics online")
        .TapId(CInfoWnd::ID_OK, "online statistics OK", CGameBoardScreen::ID_PLAYER_INFO)
        .Wait(800)
        .TapId(CGameBoardScreen::ID_MENU, "menu tab")
        .TapId(11, "chat", CGameBoardScreen::ID_TOOLBAR)
        .Until([] { return TopIs<CChatScreen>(); }, "the chat screen")
        .Take("chat")
        .TapId(CChatScreen::ID_INPUT, "chat input")
        .Take("chat keyboard")
        .TapId(CChatScreen::ID_KEYBOARD_CLOSE, "keyboard close")
        .TapId(CChatScreen::ID_MY_TEXT, "My Text")
        .Until([] { return TopIs<CMyTextScreen>(); }, "the phrase list")
        .Take("phrase list")
        .TapId(CMyTextScreen::ID_BACK, "Back")
        .TapId(CChatScreen::ID_SMILEYS, "smileys")
        .Until([] { return TopIs<CSmileysScreen>(); }, "the smiley picker")
        .Take("smiley picker")
        .TapId(CSmileysScreen::ID_BACK, "Back")
        .TapId(CChatScreen::ID_EDIT_MY_TEXT, "edit My Text")
        .Until([] { return TopIs<CEditMyTextScreen>(); }, "the phrase editor")
        .Take("phrase editor")
        .TapId(CEditMyTextScreen::ID_BACK, "Back")
        .TapId(CChatScreen::ID_AVATAR_FRAME2, "opponent's picture")
        .Take("chat, opponent's statistics")
        .Do([] {
            // The popup shows where the table screen has the opponent's figures.
            CKtControl* popup = TopScreen()->FindChild(CGameBoardScreen::ID_PLAYER_INFO);
            // The check for visibility matters because TapChild also taps hidden children, and the
            // tap would then land on the chat screen.
            if (popup != nullptr && popup->IsVisible())
                TapChild(CInfoWnd::ID_OK, CGameBoardScreen::ID_PLAYER_INFO);
        })
        .Wait(800)
        .TapId(CChatScreen::ID_BACK, "Back")
        .Until([] { return TopScreen() == Board(); }, "the table after the chat")
        .TapId(CGameBoardScreen::ID_MENU, "menu tab")
        .TapId(9, "leave table", CGameBoardScreen::ID_TOOLBAR)
        .Wait(400)
        .Take("leaving the table")
        .Do([] {
            // Leaving may bring up a box with Yes, a box with OK alone, or none. TapChild answers
            // false when there is no Yes, and only then is the box ended with OK.
            if (dynamic_cast<CMessageBox*>(TopScreen()) != nullptr && !TapChild(IDYES))
                AnswerBox(IDOK);
        })
        .Until([] { return TopIs<CJoinScreen>(); }, "the lobby after leaving")
        .Take("lobby after leaving");
}

// The pictures and settings are prepared first, then both parts of the walk are queued and run in
// one go, and only afterwards are the pictures taken checked and written out.
TEST(ScreenWalk, EveryScreenIsFreeOfKeyColoursAndGoesOnTheContactSheet)
{
    COnlineGame online;
    CTempDir serverPictures;
    // The colours change across each picture and from one to the next. The largest values are 120,
    // 67 * 3 = 201 and 49 * 5 = 245, so none of the casts wraps.
    for (int i = 0; i < 3; ++i)
        WriteHostFile(serverPictures.Join("club" + std::to_string(i) + ".bmp"),
                      MakeBmp24(68, 50, [i](int x, int y) { return PictureColour {static_cast<std::uint8_t>(60 * i), static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y * 5)}; }));
    GameServerOptions options;
    options.pictureFolder = serverPictures.Path();
    ASSERT_TRUE(online.RestartServer(options));
    CGameFixture& game = online.fixture;
    // Written before the game starts, so the photos are in place by the time the browse screen
    // looks for them.
    for (int i = 0; i < 2; ++i)
        WriteHostFile(game.Root().Root() + "/My Documents/photo" + std::to_string(i) + ".bmp",
                      MakeBmp24(80, 60, [i](int x, int y) { return PictureColour {static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(100 + 50 * i), static_cast<std::uint8_t>(y * 4)}; }));

    ASSERT_TRUE(game.Start());
    CScreenAlbum album(game.Harness());
    // A short stretch of time puts the splash on the display; RunToMainMenu would go past it
    // before a picture could be taken.
    game.Harness().AdvanceTime(300);
    game.Harness().RunUntilIdle();
    album.Take("splash");
    game.RunToMainMenu();
    game.Harness().RunUntilIdle();
    *online.App().m_Settings.GetNetClientParams() = online.harness.params;
    // Has to be set before the walk reaches its first login, which comes with the download in the
    // stand-alone part.
    CLoginScreen::SetClientFactory(&HarnessClient);

    // Every text drawn on the way must fit its box; each one that does not is named once, with
    // the screen taken last before it was drawn.
    std::set<std::string> overflows;
    // The observer holds references to the album and the set, so it may not stay installed once
    // this test returns.
    SetTextOverflowObserver([&album, &overflows](const KtTextOverflow& overflow) {
        const std::string after = album.Shots().empty() ? "the start" : album.Shots().back().name;
        overflows.insert("after " + after + ": \"" + std::string(overflow.text.begin(), overflow.text.end()) + "\" is " +
                         std::to_string(overflow.textWidth) + " wide in " + std::to_string(overflow.boxWidth) + ", " +
                         std::to_string(overflow.lines) + " lines where " + std::to_string(overflow.linesThatFit) + " fit");
    });
    // Declared before the client that is given it, and so destroyed after that client.
    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other;
    CWalk walk(album);
    WalkStandAlone(walk, album);
    WalkOnline(walk, online, otherLog, other);
    const bool ran = walk.Run(game.Harness());
    // Removed before the assertion, which leaves the function on failure and would otherwise leave
    // the observer with references to destroyed objects.
    SetTextOverflowObserver(nullptr);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(overflows.empty()) << "texts outside their boxes:\n" << ::testing::PrintToString(overflows);

    // Failures are only noted here, so one run names every picture concerned and the contact sheet
    // is still written for looking at them.
    for (const CScreenAlbum::CShot& shot : album.Shots()) {
        const std::vector<std::string> keyed = ColourKeyPixels(shot);
        EXPECT_TRUE(keyed.empty()) << shot.name << ": key-coloured pixels at " << ::testing::PrintToString(keyed);
    }
    const std::string folder = ReviewFolder();
    EXPECT_TRUE(album.WriteContactSheet(folder + "/screens.png"));
    std::ofstream index(folder + "/index.txt");
    for (std::size_t i = 0; i < album.Shots().size(); ++i) {
        // Files and index lines both count from 1, so the number in front of a name in index.txt
        // is the name of its picture file.
        album.WriteShot(i, folder + "/" + std::to_string(i + 1) + ".png");
        index << i + 1 << ". " << album.Shots()[i].name << '\n';
    }
    // Gets a plain pointer, null if no other device was seated; the client itself still belongs to
    // other and goes with it at the end of the test.
    online.Close(other.get());
}

}  // namespace
