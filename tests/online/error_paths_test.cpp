// What the login screen, the lobby (join, Play Now and its re-login) and the chat screen tell the
// player when the server answers with an error: each code the game distinguishes, a seat taken, no
// table, and a re-login that fails. The loopback server's script hook makes every answer.
#include "framework/app/app_globals.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/menu/main_menu_screen.h"
#include "game/net/game_link.h"
#include "game/table/game_board_screen.h"
#include "game/table/game_toolbar.h"
#include "game/table/power_bar.h"
#include "engine/match_state.h"
#include "online/chat_screen.h"
#include "online/join_screen.h"
#include "online/join_table_row.h"
#include "online/login_screen.h"
#include "online/online_entries.h"
#include "tests/framework/support/later_actions.h"
#include "tests/online/support/online_game.h"
#include "tests/online/support/table_of_three.h"
#include "transport/model/net_package.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

const std::u16string kWrongLogin = u"Incorrect username or password, please retry.";
const std::u16string kDisconnected = u"Disconnected.";
const std::u16string kServerError = u"Server had an error, please try later.";
const std::u16string kNoConnection = u"Connection not available.  \nPlease try again.";
const std::u16string kSeatTaken = u"Your seat at this table is no longer available. Please select another table.";
const std::u16string kNoTable = u"No game table is available.  Please create own table ";
const std::u16string kPleaseWait = u"Please wait. . .";

// A server answer: its type and text chunks.
struct Reply {
    std::int32_t type = 0;
    std::vector<std::string> chunks;
};

// The server's error answer with a code: 7 is a refused request, every other code an error frame
// (which ends the device's client for good).
Reply ErrorAnswer(int code)
{
    if (code == 7) return {MSG_STATUS, {"0"}};
    return {MSG_SERVER_ERROR, {std::to_string(code)}};
}

// An error code the server answers with and the texts the player is told of it.
struct ErrorCase {
    int code;
    std::vector<std::u16string> told;
};

Reply JoinEvent(const char* subCode) { return {MSG_JOIN_TABLE, {subCode}}; }

void SendReply(CGameServer& server, int session, const Reply& reply)
{
    server.SendFrame(session, *TextMessage(reply.type, reply.chunks));
}

// The topmost modal box over the current screen, if any.
CMessageBox* TopBox()
{
    auto* screen = dynamic_cast<CKtScreen*>(GetApp()->GetCurrentScreenObject());
    CMessageBox* box = nullptr;
    while (screen != nullptr && screen->GetOverlay() != nullptr) {
        screen = screen->GetOverlay();
        if (auto* found = dynamic_cast<CMessageBox*>(screen)) box = found;
    }
    return box;
}

// Answers the game's boxes as a player would and keeps their texts: OK for a notice, the row's
// answer for a Retry/Cancel box, and a waiting box only when told to cancel it.
class CBoxPlayer {
public:
    explicit CBoxPlayer(int retryAnswer = IDCANCEL) : m_retryAnswer(retryAnswer) { Poll(m_alive); }
    ~CBoxPlayer() { *m_alive = false; }

    std::vector<std::u16string> texts;
    std::atomic<bool> cancelWaiting = false;
    std::atomic<bool> giveUp = false;  // Cancel whatever box shows, waiting or asking.
    std::atomic<std::size_t> answered = 0;  // Boxes answered so far, for other threads.

private:
    void Poll(std::shared_ptr<bool> alive)
    {
        RunLater(20, [this, alive] {
            if (!*alive) return;
            if (CMessageBox* box = TopBox(); box != nullptr && box != m_lastAnswered) {
                const bool waiting = box->GetType() == MSGBOX_CANCEL_LONG;
                if (!waiting) {
                    texts.push_back(box->Text());
                    ++answered;
                    m_lastAnswered = box;
                    box->EndModal(box->GetType() == MSGBOX_RETRYCANCEL ? (giveUp ? IDCANCEL : m_retryAnswer) : IDOK);
                } else if (cancelWaiting || giveUp) {
                    texts.push_back(box->Text());
                    m_lastAnswered = box;
                    box->EndModal(IDCANCEL);
                }
            }
            Poll(alive);
        });
    }

    int m_retryAnswer;
    CMessageBox* m_lastAnswered = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Sends the answer to the first request of a type that arrives after now (requests of that type
// are withheld by the script), from a thread of its own.
class CLateAnswer {
public:
    // Once: the first such request gets the answer and later ones are the server's as scripted.
    // Every: each one does, as a server would give it; a loaded machine can make the client give up
    // on a slow answer and ask again on a new connection.
    enum class EAnswer { Once, Every };

    // beforeAnswering runs before the first answer goes out, so what it changes on the server holds
    // for whatever the device does on hearing the answer.
    CLateAnswer(CGameServer& server, std::int32_t type, Reply answer, EAnswer which = EAnswer::Once,
                std::function<void()> beforeAnswering = {})
    {
        const std::size_t before = FramesOfType(server, type).size();
        m_thread = std::thread([&server, type, seen = before, which, answer = std::move(answer),
                                beforeAnswering = std::move(beforeAnswering), this]() mutable {
            while (CGameServer::WaitUntil([&] { return FramesOfType(server, type).size() > seen || m_stop; }, 30000) && !m_stop) {
                const std::vector<ReceivedFrame> frames = FramesOfType(server, type);
                if (beforeAnswering) std::exchange(beforeAnswering, {})();
                // Once answers the newest request only, as before any client retry.
                for (std::size_t i = which == EAnswer::Every ? seen : frames.size() - 1; i < frames.size(); ++i)
                    SendReply(server, frames[i].session, answer);
                seen = frames.size();
                if (which == EAnswer::Once) return;
            }
        });
    }
    ~CLateAnswer()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
};

const CKtObject* MainMenuObject(CGameApp& game) { return game.m_pMainMenu; }

void WithholdLogins(CGameServer& server)
{
    ServerScript script;
    script.withheldTypes = {MSG_LOGIN};
    server.SetScript(script);
}

}  // namespace

TEST(ErrorPaths, TheGuestLoginTellsEachErrorAndIsReadyForAnotherAttempt)
{
    const ErrorCase cases[] = {
        {0, {kWrongLogin}},
        {2, {kDisconnected}},
        {4, {kWrongLogin}},
        {7, {kServerError}},
        {11, {kDisconnected}},
        {12, {kDisconnected}},
    };
    for (const ErrorCase& row : cases) {
        SCOPED_TRACE(row.code);
        COnlineGame online;
        ASSERT_TRUE(online.Start());
        CGameApp& game = online.App();
        WithholdLogins(online.harness.server);
        ShowLoginScreen(&game);
        auto* login = GetApp()->GetCurrentScreen<CLoginScreen>();
        ASSERT_NE(login, nullptr);
        {
            CBoxPlayer player;
            CLateAnswer answer(online.harness.server, MSG_LOGIN, ErrorAnswer(row.code));
            login->LoginAsGuest();
            EXPECT_EQ(player.texts, row.told);
        }
        // No link is left behind and the screen takes a new attempt.
        EXPECT_EQ(game.m_pNetLink, nullptr);
        EXPECT_EQ(game.m_pJoinScreen, nullptr);
        EXPECT_EQ(GetApp()->GetCurrentScreen<CLoginScreen>(), login);
        EXPECT_FALSE(login->FindChild(CLoginScreen::ID_BACK)->IsDisabled());
        EXPECT_FALSE(login->FindChild(CLoginScreen::ID_GUEST)->IsDisabled());
        online.Close();
    }
}

TEST(ErrorPaths, RetryAfterALostGuestLoginLogsInAgain)
{
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    CGameApp& game = online.App();
    WithholdLogins(online.harness.server);
    ShowLoginScreen(&game);
    auto* login = GetApp()->GetCurrentScreen<CLoginScreen>();
    ASSERT_NE(login, nullptr);
    {
        CBoxPlayer player(IDRETRY);
        // The second login is answered as usual: the server stops withholding logins before the
        // first one's answer lets the device try again.
        CGameServer& server = online.harness.server;
        CLateAnswer answer(server, MSG_LOGIN, ErrorAnswer(2), CLateAnswer::EAnswer::Once,
                           [&server] { server.SetScript(ServerScript{}); });
        login->LoginAsGuest();
        // The lobby of the second login tells that this server has no table yet.
        EXPECT_EQ(player.texts, (std::vector<std::u16string>{kDisconnected, kNoTable}));
    }
    online.fixture.Harness().AdvanceTime(10);
    EXPECT_NE(game.m_pJoinScreen, nullptr);
    ASSERT_NE(game.m_pNetLink, nullptr);
    EXPECT_TRUE(game.m_pNetLink->IsOnline());
    online.Close();
}

namespace {

// A guest in the lobby, whose Play Now and joins the server answers through the handler.
class CLobbyScene {
public:
    CLobbyScene()
    {
        EXPECT_TRUE(online.Start());
        AnswerNoTableBox(online.App());
        lobby = online.EnterLobbyAsGuest();
        EXPECT_NE(lobby, nullptr);
        if (lobby != nullptr) {
            lobby->AddTable(TableInfo("table,4", "8,30", "1,Ann"));
            lobby->UpdateTableRows();
        }
    }
    ~CLobbyScene() { online.Close(); }

    // Requests of the type get this answer instead of the server's own.
    void Answer(std::int32_t type, const Reply& answer)
    {
        online.harness.server.SetRequestHandler([type, answer](CGameServer& server, int session, const NetMessage& request) {
            if (request.GetType() != type) return false;
            SendReply(server, session, answer);
            return true;
        });
    }

    COnlineGame online;
    CJoinScreen* lobby = nullptr;
};

}  // namespace

TEST(ErrorPaths, PlayNowAndJoinTellEachFailureAndBuildNoTable)
{
    struct Case {
        const char* name;
        bool playNow;
        Reply answer;
        std::vector<std::u16string> told;
        int result;
        bool online;  // The link still counts as online.
    };
    const Case cases[] = {
        {"play now, login refused", true, ErrorAnswer(0), {}, 1, false},
        {"play now, connection lost", true, ErrorAnswer(2), {kNoConnection}, 0, false},
        {"play now, request refused", true, ErrorAnswer(7), {kNoConnection}, 0, false},
        {"play now, reconnect limit", true, ErrorAnswer(11), {kNoConnection}, 0, false},
        {"play now, connection error", true, ErrorAnswer(12), {kNoConnection}, 0, false},
        {"play now, seat taken", true, JoinEvent("0"), {kSeatTaken}, 1, true},
        {"play now, no table", true, JoinEvent("2"), {kNoTable}, 1, true},
        {"play now, a reply without seats", true, JoinEvent("1"), {}, 1, true},
        {"join, connection lost", false, ErrorAnswer(2), {kNoConnection}, 0, false},
        {"join, request refused", false, ErrorAnswer(7), {kNoConnection}, 0, false},
        {"join, no table", false, JoinEvent("2"), {kNoTable}, 1, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CLobbyScene scene;
        ASSERT_NE(scene.lobby, nullptr);
        scene.Answer(row.playNow ? MSG_PLAY_NOW : MSG_JOIN_TABLE, row.answer);
        CGameApp& game = scene.online.App();
        int result = -1;
        {
            CBoxPlayer player;
            result = row.playNow ? scene.lobby->PlayNow() : scene.lobby->JoinFromRow(scene.lobby->Row(0), ROW_SEAT2);
            EXPECT_EQ(player.texts, row.told);
        }
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(game.m_pBoard, nullptr);
        EXPECT_EQ(game.m_pJoinScreen, scene.lobby);  // The lobby stays.
        ASSERT_NE(game.m_pNetLink, nullptr);
        EXPECT_EQ(game.m_pNetLink->IsOnline(), row.online);
    }
}

TEST(ErrorPaths, AJoinToATakenSeatTellsAndListsTheTablesAgain)
{
    CLobbyScene scene;
    ASSERT_NE(scene.lobby, nullptr);
    scene.Answer(MSG_JOIN_TABLE, JoinEvent("0"));
    const std::size_t listsBefore = FramesOfType(scene.online.harness.server, MSG_TABLE_LIST).size();
    {
        CBoxPlayer player;
        EXPECT_EQ(scene.lobby->JoinFromRow(scene.lobby->Row(0), ROW_SEAT1), 1);
        // The new list is empty on this server: the lobby says so after the seat.
        EXPECT_EQ(player.texts, (std::vector<std::u16string>{kSeatTaken, kNoTable}));
    }
    EXPECT_EQ(FramesOfType(scene.online.harness.server, MSG_TABLE_LIST).size(), listsBefore + 1);
    EXPECT_EQ(scene.online.App().m_pBoard, nullptr);
}

TEST(ErrorPaths, AnErrorWithNoRequestWaitingAsksTheLobbyToRetry)
{
    CLobbyScene scene;
    ASSERT_NE(scene.lobby, nullptr);
    CGameApp& game = scene.online.App();
    std::vector<std::u16string> told;
    {
        CBoxPlayer player;
        for (const int session : scene.online.harness.server.Sessions())
            SendReply(scene.online.harness.server, session, ErrorAnswer(2));
        ASSERT_TRUE(PumpUntil(scene.online.fixture, [&] { return !player.texts.empty(); }));
        told = player.texts;
    }
    EXPECT_EQ(told, std::vector<std::u16string>{kNoConnection});
    ASSERT_NE(game.m_pNetLink, nullptr);
    EXPECT_FALSE(game.m_pNetLink->IsOnline());
}

TEST(ErrorPaths, RetryAfterALostConnectionShowsTheTablesAsTheServerHasThemNow)
{
    CLobbyScene scene;  // It shows a table of its own, which the server does not have.
    ASSERT_NE(scene.lobby, nullptr);
    CGameApp& game = scene.online.App();
    CGameServer& server = scene.online.harness.server;
    scene.lobby->m_nOnlineCount = 7;
    scene.lobby->UpdateOnlineCount();
    const std::vector<int> gameSessions = server.Sessions();
    // Meanwhile another device opened a table.
    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other = scene.online.OtherDeviceOpensTable(otherLog, 9, 60);
    ASSERT_NE(other, nullptr);

    for (const int session : gameSessions)
        SendReply(server, session, ErrorAnswer(2));
    {
        CBoxPlayer player(IDRETRY);
        // The error, the question, the login again and what follows it all run from the one
        // package the lobby is handed.
        ASSERT_TRUE(PumpUntil(scene.online.fixture, [&] { return !player.texts.empty() && scene.lobby->WaitingBox() == nullptr; }));
        EXPECT_EQ(player.texts, std::vector<std::u16string>{kNoConnection});
    }
    ASSERT_NE(game.m_pNetLink, nullptr);
    EXPECT_TRUE(game.m_pNetLink->IsOnline());
    ASSERT_EQ(scene.lobby->Tables().size(), 1u);
    EXPECT_EQ(scene.lobby->Tables()[0].m_Settings, (std::vector<std::string>{"9", "60"}));
    EXPECT_TRUE(scene.lobby->Row(0)->IsVisible());
    EXPECT_NE(scene.lobby->OnlineText(), u"Currently Online 7");
    EXPECT_EQ(game.m_pJoinScreen, scene.lobby);
    other->Close(false);
}

TEST(ErrorPaths, SignedInElsewhereChangesNothingInTheLobby)
{
    CLobbyScene scene;
    ASSERT_NE(scene.lobby, nullptr);
    CGameApp& game = scene.online.App();
    for (const int session : scene.online.harness.server.Sessions())
        SendReply(scene.online.harness.server, session, ErrorAnswer(4));
    CBoxPlayer player;
    // Time for the error to reach the lobby; nothing is shown meanwhile or after.
    const auto start = std::chrono::steady_clock::now();
    PumpUntil(scene.online.fixture, [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(500); });
    EXPECT_TRUE(player.texts.empty());
    EXPECT_TRUE(game.m_pNetLink->IsOnline());
    EXPECT_EQ(game.m_pJoinScreen, scene.lobby);
}

TEST(ErrorPaths, AFailedReLoginBeforeAJoinBuildsNothing)
{
    const ErrorCase cases[] = {
        {0, {kWrongLogin}},
        {2, {kNoConnection}},
        {7, {kNoConnection}},
        {12, {kNoConnection}},
    };
    for (const ErrorCase& row : cases) {
        SCOPED_TRACE(row.code);
        CLobbyScene scene;
        ASSERT_NE(scene.lobby, nullptr);
        CGameApp& game = scene.online.App();
        game.m_pNetLink->SetOnline(false);  // A request failed before: the next one logs in again.
        WithholdLogins(scene.online.harness.server);
        int result = -1;
        {
            CBoxPlayer player;
            CLateAnswer answer(scene.online.harness.server, MSG_LOGIN, ErrorAnswer(row.code), CLateAnswer::EAnswer::Every);
            // The login again goes out on a new connection, where the server answers it with the
            // error.
            result = scene.lobby->JoinFromRow(scene.lobby->Row(0), ROW_SEAT2);
            EXPECT_EQ(player.texts, row.told);
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(game.m_pBoard, nullptr);
        EXPECT_EQ(FramesOfType(scene.online.harness.server, MSG_JOIN_TABLE).size(), 0u) << "no join is sent without a login";
    }
}

TEST(ErrorPaths, EachErrorInTheChatScreenEndsOnlinePlayAsItShould)
{
    enum class EEnd { ChatGoesOn, MenuDropsTable, MenuKeepsTable };
    struct Case {
        int code;
        EEnd end;
    };
    const Case cases[] = {
        {0, EEnd::ChatGoesOn},
        {2, EEnd::MenuDropsTable},
        {4, EEnd::MenuKeepsTable},
        {7, EEnd::ChatGoesOn},
        {11, EEnd::MenuDropsTable},
        {12, EEnd::MenuDropsTable},
    };
    for (const ETablePlace place : {ETablePlace::Seat1, ETablePlace::Watcher}) {
        for (const Case& row : cases) {
            SCOPED_TRACE(std::string(place == ETablePlace::Seat1 ? "seat 1, error " : "watcher, error ") + std::to_string(row.code));
            CTableOfThree table(place);
            CGameBoardScreen* board = table.Open();
            ASSERT_NE(board, nullptr);
            CGameApp& game = table.online.App();
            CGameLink* link = game.m_pNetLink;
            ASSERT_NE(link, nullptr);
            if (place == ETablePlace::Seat1) {
                // Seat 2 plays: the player could shoot now.
                SendRequest(*table.At(ETablePlace::Seat2).client, MSG_TO_SEAT, {"1", std::to_string(kSeatGameText), "1"});
                ASSERT_TRUE(table.PumpUntil([&] { return board->OpponentReady() == 1; }));
            }
            const std::int32_t phaseBefore = g_match.gamePhase;
            const std::u16string statusBefore = board->StatusLine1();

            // The box the chat shows, with the table as it stands under it.
            std::vector<std::u16string> told;
            std::int32_t phaseUnderBox = -1;
            std::u16string statusUnderBox;
            PollLater([&] {
                CMessageBox* box = TopBox();
                if (box == nullptr) return false;
                told.push_back(box->Text());
                phaseUnderBox = g_match.gamePhase;
                statusUnderBox = board->StatusLine1();
                box->EndModal(IDOK);
                return true;
            });
            // Inside the chat, the error is held until it has arrived, then let go; once the chat
            // has taken it, a chat that goes on is left with Back. The server's answers to the
            // game's own requests may still be on their way and be held with it, or before it.
            RunLater(20, [&] {
                link->HoldPackages();
                SendReply(table.online.harness.server, table.GameSession(), ErrorAnswer(row.code));
                PollLater([&] {
                    if (!link->IsQueued([](const NetPackage& p) { return p.GetType() == NetPackage::kError; })) return false;
                    link->ReleasePackages();
                    PollLater([&] {
                        if (link->QueuedCount() != 0) return false;
                        if (row.end == EEnd::ChatGoesOn && game.m_pChatScreen != nullptr) game.m_pChatScreen->EndModal(1);
                        return true;
                    });
                    return true;
                });
            });
            board->OnToolbarCommand(CGameToolBar::CMD_CHAT);
            table.online.fixture.Harness().AdvanceTime(10);  // A dropped table goes once the command has returned.

            const bool menu = row.end != EEnd::ChatGoesOn;
            EXPECT_EQ(told, menu ? std::vector<std::u16string>{kDisconnected} : std::vector<std::u16string>{});
            EXPECT_EQ(GetApp()->GetCurrentScreenObject() == MainMenuObject(game), menu);
            EXPECT_EQ(game.m_pBoard != nullptr, row.end != EEnd::MenuDropsTable);
            EXPECT_EQ(game.m_pNetLink != nullptr && game.m_pNetLink->IsOnline(), row.code == 0);
            if (menu) {
                EXPECT_EQ(phaseUnderBox, kPhaseOver);
                // A watcher's status lines are left as they were.
                EXPECT_EQ(statusUnderBox, place == ETablePlace::Watcher ? statusBefore : u"Connection lost...");
            } else {
                EXPECT_EQ(g_match.gamePhase, phaseBefore);
            }
            if (row.end != EEnd::MenuKeepsTable) continue;
            // Resumed from the main menu, the table shows the game over: GO starts no shot.
            EXPECT_EQ(g_match.gamePhase, kPhaseOver);
            static_cast<CMainMenuScreen*>(game.m_pMainMenu)->Resume();
            EXPECT_EQ(GetApp()->GetCurrentScreenObject(), board);
            board->PowerBar()->SetLevel(40);
            board->Redraw();
            table.online.fixture.Harness().Tap(239, 221);  // GO.
            board->OnShoot();                               // And its handler, were GO enabled.
            EXPECT_FALSE(game.AppTimers().contains(CGameBoardScreen::kShotTimerId));
            EXPECT_TRUE(g_match.balls[0].atRest);
        }
    }
}

TEST(ErrorPaths, ATableTheServerNoLongerHasAfterALoginAgainEndsOnlinePlayAsALostConnection)
{
    // The server lets every connection go, as a restarted one does, or one that let a device go:
    // the game's client logs in again by itself at once, but the server seats the new connection
    // at no table. At its table or in the chat, the game ends online play as on a lost connection
    // instead of showing a table nobody else is at any more.
    for (const ETablePlace place : {ETablePlace::Seat1, ETablePlace::Watcher}) {
        for (const bool inChat : {false, true}) {
            SCOPED_TRACE(std::string(place == ETablePlace::Seat1 ? "seat 1" : "watcher") + (inChat ? ", in the chat" : ""));
            CTableOfThree table(place);
            CGameBoardScreen* board = table.Open();
            ASSERT_NE(board, nullptr);
            CGameApp& game = table.online.App();
            CGameServer& server = table.online.harness.server;
            const int gameSession = table.GameSession();
            auto loggedInAgain = [&] {
                for (const ReceivedFrame& frame : server.Received())
                    if (frame.type == MSG_LOGIN && frame.session > gameSession) return true;
                return false;
            };

            CBoxPlayer player;
            if (inChat) {
                // The chat ends itself once it has told the player; a chat still up after a generous
                // while is left with Back, so the test fails instead of waiting for ever.
                const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                RunLater(20, [&server] { server.DropConnections(); });
                PollLater([&] {
                    if (game.m_pChatScreen == nullptr || std::chrono::steady_clock::now() < giveUpAt) return false;
                    game.m_pChatScreen->EndModal(1);
                    return true;
                });
                board->OnToolbarCommand(CGameToolBar::CMD_CHAT);
                ForgetLaterActions();
                table.online.fixture.Harness().AdvanceTime(10);  // A dropped table goes once the command has returned.
            } else {
                server.DropConnections();
                ASSERT_TRUE(table.PumpUntil([&] { return !player.texts.empty() && game.m_pBoard == nullptr; }))
                    << "told " << player.texts.size() << " times";
            }
            EXPECT_TRUE(loggedInAgain());
            EXPECT_EQ(player.texts, std::vector<std::u16string>{kDisconnected});
            EXPECT_EQ(GetApp()->GetCurrentScreenObject(), MainMenuObject(game));
            EXPECT_EQ(game.m_pBoard, nullptr);
            // The table closes the link; the chat, as for a lost connection, leaves it offline.
            EXPECT_TRUE(game.m_pNetLink == nullptr || (inChat && !game.m_pNetLink->IsOnline()));
        }
    }
}

namespace {

void RetryAfterAFailedListRequest(int code)
{
    CLobbyScene scene;
    ASSERT_NE(scene.lobby, nullptr);
    CGameApp& game = scene.online.App();
    CGameServer& server = scene.online.harness.server;
    // Only the first list request is refused; the server answers the rest itself.
    auto refused = std::make_shared<std::atomic<bool>>(false);
    server.SetRequestHandler([refused, code](CGameServer& server, int session, const NetMessage& request) {
        if (request.GetType() != MSG_TABLE_LIST || refused->exchange(true)) return false;
        SendReply(server, session, ErrorAnswer(code));
        return true;
    });
    auto logins = [&server] {
        std::vector<int> sessions;
        for (const ReceivedFrame& frame : server.Received())
            if (frame.type == MSG_LOGIN) sessions.push_back(frame.session);
        return sessions;
    };
    const std::size_t loginsBefore = logins().size();
    int result = -1;
    {
        CBoxPlayer player(IDRETRY);
        // A login never answered would keep the "Connecting" box up for good, and one always
        // refused would ask to retry for good: the test then cancels and fails instead of hanging.
        // Only the one question to retry is due, and the empty list told after it.
        std::atomic<bool> done = false;
        std::thread watchdog([&] {
            CGameServer::WaitUntil([&] { return done || player.answered > 2; }, kWaitMs);
            if (!done) player.giveUp = true;
        });
        result = scene.lobby->Refresh();
        done = true;
        watchdog.join();
        // Logged in again, the lobby lists the tables anew: this server has none yet.
        EXPECT_EQ(player.texts, (std::vector<std::u16string>{kNoConnection, kNoTable}));
        EXPECT_TRUE(scene.lobby->Tables().empty());
    }
    EXPECT_EQ(result, 1);
    ASSERT_NE(game.m_pNetLink, nullptr);
    EXPECT_TRUE(game.m_pNetLink->IsOnline());
    const std::vector<int> sessions = logins();
    // One login again at least (a loaded machine may give up on a slow answer and ask again).
    ASSERT_GE(sessions.size(), loginsBefore + 1);
    // The login again is the first frame of a new connection, as every login is.
    EXPECT_NE(sessions.back(), sessions.front());
    // Logged in again, the lobby's next request is answered: this server has no table yet.
    {
        CBoxPlayer player;
        EXPECT_EQ(scene.lobby->Refresh(), 1);
        EXPECT_EQ(player.texts, std::vector<std::u16string>{kNoTable});
    }
    EXPECT_EQ(game.m_pJoinScreen, scene.lobby);
}

}  // namespace

TEST(ErrorPaths, RetryAfterAFailedRequestLogsInAgainAndTheLobbyGoesOn)
{
    // 7 leaves the connection up and logged in; the other codes come in error frames, which end the
    // device's client for good.
    for (const int code : {7, 2, 11, 12}) {
        SCOPED_TRACE(code);
        RetryAfterAFailedListRequest(code);
    }
}
