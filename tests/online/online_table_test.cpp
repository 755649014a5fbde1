// The table screen at a table of the loopback server, with the other devices in the same test
// process: the game on the headless device, and bare clients that play the other seat and watch.
// A whole game to its end, the chat ticker cut short while the opponent's shot is on its way, and
// the connection's errors at the table.
#include "engine/game_packet.h"
#include "engine/match_state.h"
#include "engine/players/player.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/menu/main_menu_screen.h"
#include "game/net/game_link.h"
#include "game/stats/info_wnd.h"
#include "game/table/frame_animation.h"
#include "game/table/game_board_screen.h"
#include "game/table/power_bar.h"
#include "online/join_screen.h"
#include "online/join_table_row.h"
#include "tests/framework/support/later_actions.h"
#include "tests/game/support/game_fixture.h"
#include "tests/online/support/online_game.h"
#include "tests/online/support/seat_messages.h"
#include "tests/transport/support/client_harness.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<CPackageLog::Entry> MessagesOf(const CPackageLog& log, std::int32_t type)
{
    std::vector<CPackageLog::Entry> found;
    for (const CPackageLog::Entry& entry : log.Entries())
        if (entry.kind == NetPackage::kMessage && entry.code == type) found.push_back(entry);
    return found;
}

// The turn time the bare devices send with their packets.
constexpr std::int32_t kSenderTurnTimeSec = 12;

// A table near its end, as seat 1 tells it: seat 1 (solids) has the turn; the cue ball, the 8 in
// front of the top middle pocket, one solid and one stripe lie on the table; the rest on the rail.
GamePacket NearTheEnd()
{
    GamePacket state;
    state.fullState = true;
    state.phase = kPhaseInPlay;
    int rail = 0;
    for (int i = 0; i < kGamePacketBalls; ++i) {
        const CBall& ball = g_match.balls[static_cast<std::size_t>(i)];
        GamePacketBall& place = state.balls[static_cast<std::size_t>(i)];
        bool onTable = true;
        if (ball.kind == kKindCue) {
            place = {159.0f, 100.0f};
        } else if (ball.kind == kKindEight) {
            place = {159.0f, 40.0f};
        } else if (ball.kind == kKindSolid && rail < 100) {
            place = {60.0f, 130.0f};
            rail = 100;  // One solid stays.
        } else if (ball.kind == kKindStripe && rail < 200) {
            place = {260.0f, 130.0f};
            rail = 200;  // One stripe stays.
        } else {
            onTable = false;
        }
        state.onTable[static_cast<std::size_t>(i)] = onTable;
    }
    float railX = 255.0f;
    for (int i = 0; i < kGamePacketBalls; ++i) {
        if (state.onTable[static_cast<std::size_t>(i)]) continue;
        state.balls[static_cast<std::size_t>(i)] = {railX, 185.0f};
        railX -= 12.0f;
    }
    state.stickTipX = 159.0f;
    state.stickTipY = 112.0f;
    state.aimAngleRad = -1.5707964f;
    state.groupsDecided = true;
    state.senderHasTurn = true;
    state.senderTarget = kKindSolid;
    state.otherTarget = kKindStripe;
    state.senderTurnTimeSec = kSenderTurnTimeSec;
    return state;
}

// The game at a table of another device: that device (seat 1) opened an 8-ball table without
// a turn limit, and the game took seat 2 with Play Now.
class OnlineTableAtSeat2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_online.Start());
        m_other = m_online.OtherDeviceOpensTable(m_otherLog, 8, 0);
        ASSERT_NE(m_other, nullptr);
        CJoinScreen* lobby = m_online.EnterLobbyAsGuest();
        ASSERT_NE(lobby, nullptr);
        ASSERT_EQ(lobby->PlayNow(), 1);
        m_board = dynamic_cast<CGameBoardScreen*>(App().m_pBoard);
        ASSERT_NE(m_board, nullptr);
        ASSERT_EQ(App().m_nOwnSeat, 2);
        ASSERT_TRUE(m_otherLog.WaitForCount(NetPackage::kMessage, MSG_JOIN_TABLE, 1));
        // The game announces itself to the whole table with its turn time. The server relays it to
        // whoever sits or watches when it arrives there, so once seat 1 has it, a watcher who
        // comes later never gets it, and the packets seat 1 gets from now on are answers.
        ASSERT_TRUE(CGameServer::WaitUntil(
            [&] {
                const std::vector<GamePacket> packets = PacketsOf(m_otherLog);
                return std::any_of(packets.begin(), packets.end(), [](const GamePacket& p) { return p.turnTime; });
            },
            kWaitMs));
    }

    void TearDown() override
    {
        if (m_watcher) m_watcher->Close(false);
        m_online.Close(m_other.get());
    }

    CGameApp& App() { return m_online.App(); }
    // Runs what arrives without moving the clock (a running ticker stays where it is).
    bool Pump(const std::function<bool()>& done) { return PumpUntil(m_online.fixture, done); }
    // Runs what arrives and lets virtual time pass, so shots are played.
    bool PumpWithTime(const std::function<bool()>& done) { return PumpWithTimeUntil(m_online.fixture, done); }
    // Runs the shot on the virtual clock until every ball rests and the shot driver is done.
    bool RunShotToRest()
    {
        return m_online.fixture.Harness().RunUntil(
            [&] { return g_match.currentGame != nullptr && g_match.currentGame->AllBallsAtRest() &&
                      !App().AppTimers().contains(CGameBoardScreen::kShotTimerId); },
            120000);
    }

    // The ready numbers 1 this device sent seat 1 (one for each table state it took).
    std::size_t ReadyAnswers() const
    {
        std::size_t count = 0;
        for (const CPackageLog::Entry& entry : MessagesOf(m_otherLog, MSG_TO_SEAT))
            count += entry.chunks == std::vector<std::string>{"2", std::to_string(kSeatGameText), "1"} ? 1 : 0;
        return count;
    }

    // Seat 1 tells the table's state and that it plays.
    void OtherSendsStateAndReady(const GamePacket& state)
    {
        SendPacket(*m_other, 2, state);
        SendRequest(*m_other, MSG_TO_SEAT, {"2", std::to_string(kSeatGameText), "1"});
    }

    COnlineGame m_online;
    CPackageLog m_otherLog;
    std::unique_ptr<CNetClient> m_other;
    CPackageLog m_watcherLog;
    std::unique_ptr<CNetClient> m_watcher;
    CGameBoardScreen* m_board = nullptr;
};

TEST_F(OnlineTableAtSeat2, AWholeGameWithAWatcherEndsInTheLobby)
{
    // Seat 1 breaks: on this device the opponent has the turn from the start, and keeps it once
    // seat 1's device has told its state and ready number.
    EXPECT_TRUE(g_match.player2->myTurn);
    EXPECT_FALSE(g_match.player1->myTurn);
    OtherSendsStateAndReady(NearTheEnd());
    ASSERT_TRUE(Pump([&] { return m_board->IsStateKnown() && m_board->OpponentReady() == 1; }));
    EXPECT_TRUE(g_match.player2->myTurn);
    EXPECT_EQ(m_board->StatusLine2(), u"Waiting for opponent ...");
    EXPECT_NE(m_board->StatusLine1(), u"Your turn. Ball in hand.");
    // Seat 1's device is asked for nothing more: this device answered with its own ready number.
    ASSERT_TRUE(m_otherLog.WaitForCount(NetPackage::kMessage, MSG_TO_SEAT, 1));

    // A watcher comes; the seated device tells it in the ticker.
    m_watcher = m_online.harness.MakeClient(m_watcherLog);
    ASSERT_TRUE(LogInAsGuest(*m_watcher, m_watcherLog, m_online.harness.params));
    SendRequest(*m_watcher, MSG_JOIN_TABLE, {"table,1", "-1"});
    ASSERT_TRUE(Pump([&] { return m_board->TickerLine().ends_with(u" joined as watcher"); }));
    EXPECT_EQ(m_board->TickerLine().rfind(u"Guest", 0), 0u);
    EXPECT_EQ(m_board->Watchers(), 1);
    m_online.fixture.Harness().AdvanceTime(3000);  // The ticker slides away.

    // The opponent's turn time from seat 1's packets shows in the opponent's view of the popup.
    m_board->OnAvatarTap(true);
    EXPECT_EQ(m_board->PlayerPopup()->LabelText(CInfoWnd::ID_TURN_TIME), u"Turn Time  -  12 sec");
    m_board->OnInfoPopupCommand(m_board->PlayerPopup(), CInfoWnd::kClosedCode);

    // The watcher asks this device for the table: the popup's figures come with it.
    SendRequest(*m_watcher, MSG_TO_SEAT, {"2", std::to_string(kSeatStateRequest)});
    ASSERT_TRUE(Pump([&] { return !PacketsOf(m_watcherLog).empty(); }));
    const GamePacket first = PacketsOf(m_watcherLog).back();
    EXPECT_TRUE(first.fullState);
    EXPECT_EQ(first.otherTurnTimeSec, 12);
    EXPECT_EQ(first.onlineWins, 0);

    // Seat 1 sinks the 8 while its solids are still up: this device wins. While the play-again
    // panel is up the watcher asks again and learns the win; then the player answers No.
    bool asked = false;
    bool answered = false;
    PollLater([&] {
        CKtScreen* panel = m_board->GetOverlay();
        if (panel == nullptr || !panel->IsModal()) return false;
        if (PacketsOf(m_watcherLog).size() < 2) {
            if (!asked) SendRequest(*m_watcher, MSG_TO_SEAT, {"2", std::to_string(kSeatStateRequest)});
            asked = true;
            return false;
        }
        TapBoxButton(panel, 7);
        answered = true;
        return true;
    });
    SendPacket(*m_other, 2, Shot(159.0f, 100.0f, 0.0f, -4.0f, kSenderTurnTimeSec));
    ASSERT_TRUE(PumpWithTime([&] { return answered && App().GetCurrentScreenObject() == App().m_pJoinScreen; }));
    EXPECT_EQ(m_board->PlayerPopup()->m_onlineWins, 1);
    EXPECT_EQ(m_board->PlayerPopup()->m_onlineLosses, 0);
    const GamePacket afterWin = PacketsOf(m_watcherLog).back();
    EXPECT_EQ(afterWin.onlineWins, 1);  // The watcher's popup: seat 2 won one game.
    EXPECT_EQ(afterWin.onlineLosses, 0);

    // No leads to the lobby with the link still open; seat 1 hears "no more" and the leave.
    ASSERT_NE(App().m_pNetLink, nullptr);
    EXPECT_TRUE(App().m_pNetLink->IsOnline());
    ASSERT_TRUE(m_otherLog.WaitForCount(NetPackage::kMessage, MSG_TABLE_COMMAND, 1));
    const std::vector<CPackageLog::Entry> left = MessagesOf(m_otherLog, MSG_TABLE_COMMAND);
    EXPECT_EQ(left.back().chunks, (std::vector<std::string>{"1", "2"}));
    bool toldNoMore = false;
    for (const CPackageLog::Entry& entry : MessagesOf(m_otherLog, MSG_TO_SEAT))
        toldNoMore |= entry.chunks == std::vector<std::string>{"2", std::to_string(kSeatGameText), "0"};
    EXPECT_TRUE(toldNoMore);
}

TEST_F(OnlineTableAtSeat2, TheOpponentsTimeOutGivesThePlayerTheTurnAndOnlyThatTurnsPacketsArePlayed)
{
    OtherSendsStateAndReady(NearTheEnd());
    ASSERT_TRUE(Pump([&] { return m_board->IsStateKnown() && m_board->OpponentReady() == 1; }));
    ASSERT_TRUE(g_match.player2->myTurn);

    // Seat 1's turn runs out on its device: this device's player has the turn, with the ball in hand.
    GamePacket timeOut;
    timeOut.timeOut = true;
    SendPacket(*m_other, 2, timeOut);
    ASSERT_TRUE(Pump([&] { return g_match.player1->myTurn; }));
    EXPECT_FALSE(g_match.player2->myTurn);
    EXPECT_TRUE(g_match.ballInHand);
    EXPECT_EQ(m_board->StatusLine1(), u"Your turn. Ball in hand.");

    // Asked for the table, this device tells seat 1 that the turn is its own, as seat 1 has it.
    const std::size_t packets = PacketsOf(m_otherLog).size();
    SendRequest(*m_other, MSG_TO_SEAT, {"2", std::to_string(kSeatStateRequest)});
    ASSERT_TRUE(Pump([&] { return PacketsOf(m_otherLog).size() > packets; }));
    const GamePacket told = PacketsOf(m_otherLog).back();
    EXPECT_TRUE(told.fullState);
    EXPECT_TRUE(told.senderHasTurn);

    // Seat 1 plays on out of its turn (a shot, a placed cue ball, a time-out), then talks: once the
    // line shows, every packet before it has come, and none of them was played.
    const CBall cueBefore = g_match.balls[0];
    GamePacket placed;
    placed.cuePlaced = true;
    placed.cueBallX = 120.0f;
    placed.cueBallY = 60.0f;
    placed.stickTipX = 108.0f;
    placed.stickTipY = 60.0f;
    SendPacket(*m_other, 2, Shot(cueBefore.x, cueBefore.y, 3.0f, 0.0f, kSenderTurnTimeSec));
    SendPacket(*m_other, 2, placed);
    SendPacket(*m_other, 2, timeOut);
    SendRequest(*m_other, MSG_TO_SEAT, {"2", std::to_string(kSeatChat), "my turn?"});
    ASSERT_TRUE(Pump([&] { return m_board->TickerLine().ends_with(u"> my turn?"); }));
    EXPECT_TRUE(g_match.balls[0].atRest);
    EXPECT_EQ(g_match.balls[0].x, cueBefore.x);
    EXPECT_EQ(g_match.balls[0].y, cueBefore.y);
    EXPECT_FALSE(App().AppTimers().contains(CGameBoardScreen::kShotTimerId));
    EXPECT_TRUE(g_match.player1->myTurn);
    EXPECT_FALSE(g_match.player2->myTurn);
    EXPECT_EQ(m_board->StatusLine1(), u"Your turn. Ball in hand.");
    m_online.fixture.Harness().AdvanceTime(3000);  // The ticker slides away.

    // The player shoots on the turn the time-out gave (along the table, clear of the 8): seat 1
    // receives the shot from seat 2.
    const std::size_t beforeShot = PacketsOf(m_otherLog).size();
    m_board->CueStick().StoreAngle(0.0f);
    m_board->PowerBar()->SetLevel(20);
    ASSERT_EQ(m_board->OnShoot(), 1);
    ASSERT_TRUE(Pump([&] { return PacketsOf(m_otherLog).size() > beforeShot; }));
    EXPECT_EQ(PacketsOf(m_otherLog).back().Event(), EGamePacketEvent::Shot);
    EXPECT_EQ(MessagesOf(m_otherLog, MSG_SEAT_DATA).back().chunks.at(0), "2");
    ASSERT_TRUE(RunShotToRest());
}

TEST_F(OnlineTableAtSeat2, AWatchersGamePacketsAreDroppedAndItsChatCarriesItsName)
{
    OtherSendsStateAndReady(NearTheEnd());
    ASSERT_TRUE(Pump([&] { return m_board->IsStateKnown() && m_board->OpponentReady() == 1; }));
    m_watcher = m_online.harness.MakeClient(m_watcherLog);
    ASSERT_TRUE(LogInAsGuest(*m_watcher, m_watcherLog, m_online.harness.params));
    SendRequest(*m_watcher, MSG_JOIN_TABLE, {"table,1", "-1"});
    ASSERT_TRUE(Pump([&] { return m_board->TickerLine().ends_with(u" joined as watcher"); }));
    m_online.fixture.Harness().AdvanceTime(3000);

    // The watcher plays a shot and a time-out as if it sat at seat 1, then talks: the server
    // relays all of it under the watcher's id; only the line reaches the table.
    GamePacket timeOut;
    timeOut.timeOut = true;
    SendPacket(*m_watcher, 2, Shot(159.0f, 100.0f, 0.0f, -4.0f, kSenderTurnTimeSec));
    SendPacket(*m_watcher, 2, timeOut);
    SendRequest(*m_watcher, MSG_TO_SEAT, {"2", std::to_string(kSeatChat), "I resign, you win"});
    ASSERT_TRUE(Pump([&] { return m_board->TickerLine() == u"Guest3> I resign, you win"; }));
    EXPECT_TRUE(g_match.balls[0].atRest);
    EXPECT_FALSE(App().AppTimers().contains(CGameBoardScreen::kShotTimerId));
    EXPECT_TRUE(g_match.player2->myTurn);
    EXPECT_NE(m_board->StatusLine1(), u"Your turn. Ball in hand.");
}

TEST_F(OnlineTableAtSeat2, TheOpponentsShotArrivesAfterATapCutsTheChatTickerShort)
{
    CGameLink* link = App().m_pNetLink;
    ASSERT_NE(link, nullptr);
    auto tapChild = [&](int id) {
        const CKtControl* child = m_board->FindChild(id);
        ASSERT_NE(child, nullptr);
        POINT at{};
        child->GetScreenPos(&at);
        m_online.fixture.Harness().Tap(at.x + child->GetWidth() / 2, at.y + child->GetHeight() / 2);
    };
    auto shotStarted = [&] {
        return !g_match.balls[0].atRest || App().AppTimers().contains(CGameBoardScreen::kShotTimerId);
    };
    // GO and the aim arrows are disabled on the opponent's turn, so a tap cannot reach them: their
    // handlers are called as their buttons would.
    struct TapCase {
        const char* name;
        std::function<void()> press;
    };
    const TapCase cases[] = {
        {"menu tab", [&] { tapChild(CGameBoardScreen::ID_MENU); }},
        {"GO", [&] { m_board->OnShoot(); }},
        {"aim arrow", [&] { m_board->OnAim(0.0174f); }},
        {"avatar", [&] { tapChild(CGameBoardScreen::ID_RIGHT_AVATAR_SPOT); }},
    };
    // Seat 1 has the turn; this device answers its state with a ready number.
    OtherSendsStateAndReady(NearTheEnd());
    ASSERT_TRUE(Pump([&] { return ReadyAnswers() > 0; }));
    for (const TapCase& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(g_match.player2->myTurn);

        // A chat line slides in and the opponent's shot waits behind it.
        SendRequest(*m_other, MSG_TO_SEAT, {"2", std::to_string(kSeatChat), "nice one"});
        ASSERT_TRUE(Pump([&] { return m_board->Animation() != nullptr && m_board->Animation()->m_running; }));
        ASSERT_TRUE(link->IsHolding());
        SendPacket(*m_other, 2, Shot(159.0f, 100.0f, 2.0f, 0.0f, kSenderTurnTimeSec));
        ASSERT_TRUE(Pump([&] { return link->QueuedCount() > 0; }));
        EXPECT_FALSE(shotStarted());

        // The tap ends the ticker early; with no time passing the shot comes in and is played.
        row.press();
        EXPECT_FALSE(link->IsHolding());
        ASSERT_TRUE(Pump(shotStarted)) << "the held shot never arrived";
        ASSERT_TRUE(RunShotToRest());
        if (m_board->IsToolbarShown()) m_board->OnMenuButton();
        if (m_board->PlayerPopup()->IsVisible()) m_board->OnInfoPopupCommand(m_board->PlayerPopup(), CInfoWnd::kClosedCode);
        // Seat 1's shot met no ball: the player has the ball in hand, and hands the turn back with
        // a shot of its own into the cushion.
        ASSERT_TRUE(g_match.player1->myTurn);
        m_board->CueStick().StoreAngle(0.0f);
        m_board->PowerBar()->SetLevel(20);
        ASSERT_EQ(m_board->OnShoot(), 1);
        ASSERT_TRUE(RunShotToRest());
    }
}

// The close request comes while this device shows seat 1's hard break. The rest of the shot is not
// shown: the game ends within half a second, where it used to wait until the whole shot had been
// replayed.
class OnlineTableClosing : public OnlineTableAtSeat2 {
protected:
    // Posts the close request as the instance channel does once the shot's picture `present` (the
    // cue's stroke shows 14, then come the replay's) has been shown.
    void CloseAfterPictureOfTheShot(int present)
    {
        OtherSendsStateAndReady(NearTheEnd());
        ASSERT_TRUE(Pump([&] { return m_board->IsStateKnown() && m_board->OpponentReady() == 1; }));
        CGameLink* link = App().m_pNetLink;
        ASSERT_NE(link, nullptr);
        CHeadlessHarness& harness = m_online.fixture.Harness();
        std::uint64_t closedAt = 0;
        int presents = 0;
        harness.Backend().SetPresentObserver([&] {
            if (closedAt != 0 || !link->IsHolding() || ++presents < present) return;
            closedAt = harness.NowMs();
            PostMessageW(App().GetWindow(), WM_CLOSE, 0, 0);
        });
        // Along the table, clear of the 8: a long shot that ends nothing.
        SendPacket(*m_other, 2, Shot(159.0f, 100.0f, 7.5f, 0.4f, kSenderTurnTimeSec));
        const bool ended = PumpWithTime([&] { return harness.QuitReceived(); });
        harness.Backend().SetPresentObserver(nullptr);
        ASSERT_TRUE(ended);
        ASSERT_NE(closedAt, 0u);
        EXPECT_LT(harness.NowMs() - closedAt, 500u) << "the game ended " << harness.NowMs() - closedAt << " ms after the request";
    }
};

TEST_F(OnlineTableClosing, ACloseRequestDuringTheCuesStrokeEndsTheGameAtOnce)
{
    CloseAfterPictureOfTheShot(3);
}

TEST_F(OnlineTableClosing, ACloseRequestDuringTheReplayEndsTheGameAtOnce)
{
    CloseAfterPictureOfTheShot(30);
}

// The game's own table (seat 1) with the Play Bot button; the server answers the bot request as a
// test tells it.
class OnlineTableErrors : public ::testing::Test {
protected:
    CGameBoardScreen* OpenTable(COnlineGame& online)
    {
        if (!online.Start()) return nullptr;
        AnswerNoTableBox(online.App());
        CJoinScreen* lobby = online.EnterLobbyAsGuest();
        if (lobby == nullptr || lobby->CreateTable() != 1) return nullptr;
        return dynamic_cast<CGameBoardScreen*>(online.App().m_pBoard);
    }
};

TEST_F(OnlineTableErrors, EachErrorAtTheTableEndsAsItShould)
{
    enum class EEnd { Nothing, Menu, MenuKeepsTable, BotOff };
    struct ErrorCase {
        const char* name;
        std::int32_t frameType;  // What the server answers the bot request with; -1: it goes away.
        const char* code;
        const char16_t* box;
        EEnd end;
    };
    const ErrorCase cases[] = {
        {"0, wrong login", MSG_SERVER_ERROR, "0", nullptr, EEnd::Nothing},
        {"2, connection lost", MSG_SERVER_ERROR, "2", u"Disconnected.", EEnd::Menu},
        {"12, connection lost", MSG_SERVER_ERROR, "12", u"Disconnected.", EEnd::Menu},
        {"11, reconnect limit", -1, "", u"Disconnected.", EEnd::Menu},
        {"4, signed in elsewhere", MSG_SERVER_ERROR, "4", u"You have signed in on another device.", EEnd::MenuKeepsTable},
        {"7, bot request refused", MSG_STATUS, "0", u"Bot service is temporarily disabled on the server.", EEnd::BotOff},
    };
    for (const ErrorCase& row : cases) {
        SCOPED_TRACE(row.name);
        COnlineGame online;
        CGameBoardScreen* board = OpenTable(online);
        ASSERT_NE(board, nullptr);
        CGameApp& app = online.App();
        online.harness.server.SetRequestHandler([&row](CGameServer& server, int session, const NetMessage& request) {
            if (row.frameType < 0 || request.GetType() != MSG_TABLE_COMMAND || request.ChunkText(0) != "3") return false;
            NetMessage answer(row.frameType, 2);
            answer.GetChunks().AddText(row.code);
            server.SendFrame(session, answer);
            return true;
        });

        std::u16string shownBox;
        std::u16string statusUnderBox;
        PollLater([&] {
            auto* box = dynamic_cast<CMessageBox*>(board->GetOverlay());
            if (box == nullptr) return false;
            shownBox = box->Text();
            statusUnderBox = board->StatusLine1();
            box->EndModal(IDOK);
            return true;
        });
        board->OnPlayBot();
        if (row.frameType < 0) {
            // The server turns every connection away but keeps its port: a stopped server's port
            // may go to another test's server, where the game's reconnections would log in.
            ServerScript turnedAway;
            turnedAway.refusedModes = {EServerMode::Direct, EServerMode::Tunnel, EServerMode::Post};
            online.harness.server.SetScript(turnedAway);
            online.harness.server.DropConnections();
        }
        auto pump = [&](const std::function<bool()>& done) { return PumpWithTimeUntil(online.fixture, done); };
        if (row.box == nullptr) {
            // The request was answered with the error, which the table lets pass.
            ASSERT_TRUE(pump([&] {
                for (const ReceivedFrame& frame : online.harness.server.Received())
                    if (frame.type == MSG_TABLE_COMMAND && !frame.chunks.empty() && frame.chunks[0] == "3") return true;
                return false;
            }));
            // A while longer, in which nothing may show.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            EXPECT_FALSE(pump([&] { return !shownBox.empty() || std::chrono::steady_clock::now() > until; }) &&
                !shownBox.empty());
            EXPECT_EQ(app.GetCurrentScreenObject(), board);
            EXPECT_NE(app.m_pNetLink, nullptr);
            ForgetLaterActions();  // The poll above would wait for a box for ever.
            online.Close();
            continue;
        }
        ASSERT_TRUE(pump([&] { return !shownBox.empty(); }));
        EXPECT_EQ(shownBox, row.box);
        switch (row.end) {
        case EEnd::Menu:
            EXPECT_EQ(statusUnderBox, u"Connection lost...");
            ASSERT_TRUE(pump([&] { return app.m_pBoard == nullptr; })) << "the table screen stays after a lost connection";
            EXPECT_EQ(app.m_pGame, nullptr);
            EXPECT_EQ(app.m_pNetLink, nullptr);
            EXPECT_EQ(app.GetCurrentScreenObject(), app.m_pMainMenu);
            break;
        case EEnd::MenuKeepsTable:
            EXPECT_EQ(statusUnderBox, u"Connection lost...");
            EXPECT_EQ(app.m_pNetLink, nullptr);
            EXPECT_EQ(app.GetCurrentScreenObject(), app.m_pMainMenu);
            online.fixture.Harness().AdvanceTime(50);
            EXPECT_EQ(app.m_pBoard, board);
            EXPECT_EQ(g_match.gamePhase, kPhaseOver);
            break;
        case EEnd::BotOff:
            EXPECT_EQ(app.GetCurrentScreenObject(), board);
            EXPECT_NE(app.m_pNetLink, nullptr);
            EXPECT_TRUE(board->FindChild(CGameBoardScreen::ID_PLAY_BOT)->IsDisabled());
            break;
        case EEnd::Nothing:
            break;
        }
        ForgetLaterActions();
        online.Close();
    }
}

TEST(OnlineTableSeat1, TheCreatorBreaksAndTellsTheJoinerSo)
{
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    CGameBoardScreen* board = online.OpenOwnTable();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(g_match.player1->myTurn);
    EXPECT_FALSE(g_match.player2->myTurn);

    // Another device takes seat 2: it is told the table with the turn at seat 1, and once it
    // answers that it plays, this device has the ball in hand.
    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other = online.SeatOtherDevice(otherLog);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return !PacketsOf(otherLog).empty(); }));
    const GamePacket told = PacketsOf(otherLog).front();
    EXPECT_TRUE(told.fullState);
    EXPECT_TRUE(told.senderHasTurn);
    SendRequest(*other, MSG_TO_SEAT, {"1", std::to_string(kSeatGameText), "1"});
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return board->OpponentReady() == 1; }));
    EXPECT_TRUE(g_match.player1->myTurn);
    EXPECT_EQ(board->StatusLine1(), u"Your turn. Ball in hand.");
    online.Close(other.get());
}

TEST(OnlineTableWatcher, AWatcherLearnsTheTurnFromSeat1AndSeesTheGameEnd)
{
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    CPackageLog seat1Log;
    std::unique_ptr<CNetClient> seat1 = online.OtherDeviceOpensTable(seat1Log, 8, 0);
    ASSERT_NE(seat1, nullptr);
    CPackageLog seat2Log;
    std::unique_ptr<CNetClient> seat2 = online.SeatOtherDevice(seat2Log);
    ASSERT_NE(seat2, nullptr);
    ASSERT_TRUE(seat2Log.WaitForCount(NetPackage::kMessage, MSG_JOIN_TABLE, 1));

    CJoinScreen* lobby = online.EnterLobbyAsGuest();
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(lobby->Tables().size(), 1u);
    ASSERT_EQ(lobby->JoinFromRow(lobby->Row(0), ROW_WATCH), 1);
    auto* board = dynamic_cast<CGameBoardScreen*>(online.App().m_pBoard);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(online.App().m_nOwnSeat, -1);
    EXPECT_FALSE(g_match.player1->myTurn);
    EXPECT_FALSE(g_match.player2->myTurn);

    // The watcher asked seat 1 for the table; seat 1 answers with the turn at seat 1 and its
    // popup's figures.
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return StateAskedBy(seat1Log) != 0; }));
    GamePacket state = NearTheEnd();
    state.senderTurnTimeSec = 7;
    state.otherTurnTimeSec = 9;
    state.onlineWins = 1;
    SendPacket(*seat1, StateAskedBy(seat1Log), state);
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return board->IsStateKnown(); }));
    EXPECT_TRUE(g_match.player1->myTurn);
    EXPECT_FALSE(g_match.player2->myTurn);
    EXPECT_EQ(board->PlayerPopup()->m_watcherTurnTime, 7);
    EXPECT_EQ(board->PlayerPopup()->m_opponentTurnTime, 9);
    EXPECT_EQ(board->PlayerPopup()->m_onlineWins, 1);

    // Seat 1 sinks the 8 too early: the watcher is told that seat 2 won, and nothing else.
    SendPacket(*seat1, 0, Shot(159.0f, 100.0f, 0.0f, -4.0f, kSenderTurnTimeSec));
    ASSERT_TRUE(PumpWithTimeUntil(online.fixture, [&] {
        return g_match.gamePhase == kPhaseOver && !online.App().AppTimers().contains(CGameBoardScreen::kShotTimerId);
    }));
    EXPECT_TRUE(board->StatusLine1().ends_with(u" won the game"));
    EXPECT_EQ(online.App().GetCurrentScreenObject(), board);
    seat2->Close(false);
    online.Close(seat1.get());
}

}  // namespace
