// The table screen at an online table, fed the other device's messages directly and sending
// through a recording link: shots both ways, full table states, group choices, the server's bot,
// time-outs, and packets that must be dropped.
#include "engine/match_state.h"
#include "framework/app/app_globals.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/picture.h"
#include "framework/widgets/layer.h"
#include "game/app/message_box.h"
#include "game/avatars/avatar_store.h"
#include "game/net/game_link.h"
#include "platform/base/bytes.h"
#include "framework/render/surface.h"
#include "game/stats/info_wnd.h"
#include "game/table/frame_animation.h"
#include "game/table/game_board_screen.h"
#include "game/table/game_toolbar.h"
#include "game/table/power_bar.h"
#include "game/table/table_link.h"
#include "online/online_table_seam.h"
#include "tests/game/support/group_choice_table.h"
#include "tests/game/support/table_fixture.h"
#include "tests/game/support/table_view.h"
#include "transport/model/net_error.h"
#include "transport/model/net_information.h"
#include "transport/model/net_message.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// A full table state in the phase, with every ball where it stands on this table now.
GamePacket FullStateOfThisTable(std::int32_t phase)
{
    GamePacket state;
    state.fullState = true;
    state.phase = phase;
    for (std::size_t i = 0; i < 16; ++i) state.balls[i] = {g_match.balls[i].x, g_match.balls[i].y};
    return state;
}

class CRecordingLink : public ITableLink {
public:
    struct Sent {
        std::int32_t seat;
        GamePacket packet;
    };
    void SendGamePacket(std::int32_t seat, const GamePacket& packet) override { packets.push_back({seat, packet}); }
    void SendGameNumber(std::int32_t seat, std::int32_t number) override { numbers.push_back({seat, number}); }
    void SendGameResult(std::int32_t) override {}
    void LeaveTable() override { ++left; }
    void RequestSeat(std::int32_t) override {}
    void RequestBot(std::int32_t) override { ++botRequests; }
    void RequestAvatar() override { ++avatarRequests; }
    void SendMyAvatar(std::int32_t) override {}
    void SetOnline(bool) override {}
    bool HoldsPackages() const override { return holding; }
    void HoldPackages() override
    {
        holding = true;
        ++holds;
    }
    void ReleasePackages() override { holding = false; }

    std::vector<Sent> packets;
    std::vector<std::pair<std::int32_t, std::int32_t>> numbers;
    int left = 0;
    int botRequests = 0;
    int avatarRequests = 0;
    bool holding = false;
    int holds = 0;
};

class OnlineTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fixture.Shell().m_seat = 1;
        m_board = &m_fixture.StartOnlineGame();
        m_board->SetLink(&m_link);
        m_board->OnPlayerJoined(2, u"Opponent");
        m_board->SetStateKnown(true);
        m_board->Redraw();
        m_link.packets.clear();
        m_link.numbers.clear();
    }

    void RunShotToRest()
    {
        ASSERT_TRUE(m_fixture.RunShotToRest());
    }

    // Instead of opening the table, this device watched it with the opponent at seat 2 and sat
    // down at seat 1: the opponent's device tells it the table.
    void JoinBesideOpponent()
    {
        m_fixture.Shell().m_seat = -1;
        m_board = &m_fixture.StartOnlineGame();
        m_board->SetLink(&m_link);
        m_board->OnPlayerJoined(2, u"Opponent");
        m_board->OnSitDown(1);
        m_board->OnSeatGranted();
        ASSERT_EQ(m_board->OwnSeat(), 1);
        m_board->SetStateKnown(true);
        m_link.packets.clear();
        m_link.numbers.clear();
    }

    LRESULT Deliver(const std::vector<std::uint8_t>& payload, int sender = 2)
    {
        NetMessage message(MSG_SEAT_DATA, 2);
        const std::string seat = std::to_string(sender);
        message.GetChunks().Add(seat.data(), static_cast<std::uint32_t>(seat.size()));
        message.GetChunks().Add("0", 1);
        // The transport puts a zero byte after a received payload.
        std::vector<std::uint8_t> received = payload;
        received.push_back(0);
        message.GetChunks().Add(received.data(), static_cast<std::uint32_t>(received.size()));
        return m_board->OnNetPackage(nullptr, &message);
    }

    // A chat line from the opponent (seat 2), as the server relays it.
    LRESULT DeliverChat(const std::string& text, const std::string& sender = "2")
    {
        NetMessage chat(MSG_TO_SEAT, 2);
        chat.GetChunks().Add(sender.data(), static_cast<std::uint32_t>(sender.size()));
        chat.GetChunks().Add("1", 1);
        chat.GetChunks().Add(text.data(), static_cast<std::uint32_t>(text.size()));
        return m_board->OnNetPackage(nullptr, &chat);
    }

    // A message to the seats whose chunks are these texts, as the server relays it.
    LRESULT DeliverSeatTexts(std::initializer_list<const char*> texts)
    {
        NetMessage message(MSG_TO_SEAT, 2);
        for (const char* text : texts)
            message.GetChunks().AddText(text);
        return m_board->OnNetPackage(nullptr, &message);
    }

    // The link outlives the table screen, which may let held packages go when it is deleted.
    CRecordingLink m_link;
    CTableFixture m_fixture;
    CGameBoardScreen* m_board = nullptr;
};

TEST_F(OnlineTable, ALocalShotGoesToTheTableAndHoldsPackagesWhileItRuns)
{
    ASSERT_TRUE(g_match.player1->myTurn);
    m_board->PowerBar()->SetLevel(60);
    m_board->SetOpponentReady(1);
    ASSERT_EQ(m_board->OnShoot(), 1);
    ASSERT_EQ(m_link.packets.size(), 1u);
    const GamePacket& shot = m_link.packets[0].packet;
    EXPECT_EQ(m_link.packets[0].seat, 0);
    EXPECT_EQ(shot.Event(), EGamePacketEvent::Shot);
    EXPECT_FLOAT_EQ(shot.cueVelocityX, g_match.balls[0].vx);
    EXPECT_FLOAT_EQ(shot.cueBallX, g_match.balls[0].x);
    RunShotToRest();
    EXPECT_EQ(m_link.holds, 1);
    EXPECT_FALSE(m_link.holding);
}

TEST_F(OnlineTable, AReceivedShotIsSimulatedHereWithTheStrokeOfPower65)
{
    g_match.player1->myTurn = false;
    g_match.player2->myTurn = true;
    g_match.gamePhase = 1;
    GamePacket shot;
    shot.shot = true;
    shot.cueVelocityX = 5.0f;
    shot.cueBallX = g_match.balls[0].x;
    shot.cueBallY = g_match.balls[0].y;
    Deliver(GamePacketBytes(shot));
    EXPECT_EQ(m_board->PowerBar()->Level(), 65);
    EXPECT_TRUE(g_match.player2->shooter);
    const float startX = g_match.balls[0].x;
    RunShotToRest();
    EXPECT_NE(g_match.balls[0].x, startX);
}

TEST_F(OnlineTable, AFullStateSetsBallsRailTurnAndTargetsAndWinsOverOtherFlags)
{
    JoinBesideOpponent();
    GamePacket state = FullStateOfThisTable(1);
    for (int i : {3, 7, 9}) {
        state.onTable[static_cast<std::size_t>(i)] = false;
        state.balls[static_cast<std::size_t>(i)] = {100.0f + 12.0f * i, 185.0f};
    }
    state.senderHasTurn = true;
    state.senderTarget = kKindSolid;
    state.otherTarget = kKindStripe;
    state.groupsDecided = true;
    Deliver(GamePacketBytes(state));
    EXPECT_EQ(g_match.railEnd, 225);
    EXPECT_FALSE(g_match.balls[7].onTable);
    EXPECT_FALSE(g_match.player1->myTurn);
    EXPECT_TRUE(g_match.player2->myTurn);
    EXPECT_EQ(g_match.player1->target, kKindStripe);
    EXPECT_EQ(g_match.player2->target, kKindSolid);
    EXPECT_TRUE(g_match.groupsDecided);
    EXPECT_EQ(g_match.gamePhase, 1);

    // Shot and full state together: only the shot is taken.
    state.shot = true;
    state.cueVelocityX = 2.0f;
    state.cueBallX = g_match.balls[0].x;
    state.cueBallY = g_match.balls[0].y;
    state.onTable.fill(true);
    Deliver(GamePacketBytes(state));
    EXPECT_FALSE(g_match.balls[7].onTable);
    EXPECT_FALSE(g_match.balls[0].atRest);
    RunShotToRest();
}

TEST_F(OnlineTable, AGroupChoiceGivesTheOpponentItsGroupAndUsTheOther)
{
    m_board->AwaitGroupChoice();  // The opponent's shot pocketed both groups on the open table.
    GamePacket group;
    group.group = true;
    group.chosenGroup = 1;
    Deliver(GamePacketBytes(group));
    EXPECT_EQ(g_match.player2->target, kKindStripe);
    EXPECT_EQ(g_match.player1->target, kKindSolid);
    EXPECT_TRUE(g_match.groupsDecided);
}

TEST_F(OnlineTable, DamagedPacketsChangeNothing)
{
    GamePacket shot;
    shot.shot = true;
    shot.cueVelocityX = std::numeric_limits<float>::quiet_NaN();
    shot.cueBallX = g_match.balls[0].x;
    shot.cueBallY = g_match.balls[0].y;
    const float x = g_match.balls[0].x;
    Deliver(GamePacketBytes(shot));
    std::vector<std::uint8_t> shortPacket = GamePacketBytes(GamePacket{});
    shortPacket.resize(100);
    Deliver(shortPacket);
    EXPECT_TRUE(g_match.balls[0].atRest);
    EXPECT_FLOAT_EQ(g_match.balls[0].x, x);
    EXPECT_FALSE(m_fixture.App().AppTimers().contains(1));
}

TEST_F(OnlineTable, AgainstTheServersBotATimeOutSendsTheBotTurnAndNoPacketToTheTable)
{
    m_board->OnPlayerJoined(2, u"BOT_strong");
    EXPECT_EQ(std::u16string(g_match.player2->GetName()), u"Bot_");
    m_link.packets.clear();
    m_board->SetOpponentReady(1);
    PostAppMessage(WM_TURN_TIMEOUT, 0, 0);
    m_fixture.Harness().RunUntilIdle();
    ASSERT_EQ(m_link.packets.size(), 1u);
    EXPECT_EQ(m_link.packets[0].seat, 2);
    EXPECT_EQ(m_link.packets[0].packet.Event(), EGamePacketEvent::BotTurn);
    EXPECT_TRUE(g_match.player2->myTurn);

    // A local shot against the bot sends nothing.
    g_match.player1->myTurn = true;
    g_match.player2->myTurn = false;
    g_match.balls[0].atRest = true;
    m_board->PowerBar()->SetLevel(30);
    m_link.packets.clear();
    EXPECT_EQ(m_board->OnShoot(), 1);
    EXPECT_TRUE(m_link.packets.empty());
    // After the shot the turn passes to the bot, which is asked for its shot with a bot-turn packet.
    ASSERT_TRUE(m_fixture.Harness().RunUntil([&] { return !m_fixture.App().AppTimers().contains(1); }, 60000));
    if (g_match.player2->myTurn) {
        ASSERT_FALSE(m_link.packets.empty());
        EXPECT_EQ(m_link.packets.back().packet.Event(), EGamePacketEvent::BotTurn);
    }
}

TEST_F(OnlineTable, APersonsTimeOutPassesTheTurnAndAnOpponentLeavingClearsTheSeat)
{
    PostAppMessage(WM_TURN_TIMEOUT, 0, 0);
    m_fixture.Harness().RunUntilIdle();
    ASSERT_EQ(m_link.packets.size(), 1u);
    EXPECT_EQ(m_link.packets[0].packet.Event(), EGamePacketEvent::TimeOut);
    EXPECT_TRUE(g_match.player2->myTurn);
    EXPECT_EQ(m_board->StatusLine1(), u"Time out.");

    NetMessage left(MSG_TABLE_COMMAND, 2);
    left.GetChunks().Add("1", 1);
    left.GetChunks().Add("2", 1);
    m_board->OnNetPackage(nullptr, &left);
    EXPECT_FALSE(m_board->IsOpponentSeated());
    EXPECT_EQ(m_board->StatusLine1(), u"Opponen left the table.");
    EXPECT_EQ(m_board->OpponentReady(), 0);
}

}  // namespace

namespace {

TEST_F(OnlineTable, LeavingAsksFirstAndOnlyYesLeavesTheTable)
{
    m_fixture.Shell().messageAnswer = 7;
    m_board->OnToolbarCommand(9);
    EXPECT_EQ(m_fixture.Shell().messages, (std::vector<int>{57}));
    EXPECT_EQ(m_link.left, 0);
    EXPECT_TRUE(m_board->IsShown());
    m_fixture.Shell().messageAnswer = 6;
    m_board->OnToolbarCommand(9);
    EXPECT_EQ(m_link.left, 1);
    EXPECT_EQ(g_match.gamePhase, kPhaseOver);
    EXPECT_FALSE(m_board->IsShown());
    EXPECT_EQ(m_fixture.Shell().lobbyShown, 1);
}

}  // namespace

namespace {

TEST_F(OnlineTable, AChatLineSlidesThroughTheTickerWhilePackagesWait)
{
    m_fixture.Canvas()->FillRect(61, 178, 198, 12, 0, 0, 100);
    DeliverChat("Nice shot, this line is longer than the ticker can show at once");
    CFrameAnimation* ticker = m_board->Animation();
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(ticker->FrameCount(), 16);
    EXPECT_TRUE(m_link.holding);
    // Its eighth frame rests for a second; past the sixteenth the packages go on.
    m_fixture.Harness().AdvanceTime(900);
    EXPECT_TRUE(ticker->m_running);
    EXPECT_TRUE(m_link.holding);
    m_fixture.Harness().AdvanceTime(2000);
    EXPECT_FALSE(ticker->m_running);
    EXPECT_FALSE(m_link.holding);
    // The strip's text rows were drawn: something other than the rail's background lies there.
    bool drawn = false;
    for (int x = 0; x < 199 && !drawn; ++x)
        drawn = m_board->ChatStrip()->GetSurface()->GetPixel(x, 19) != m_board->ChatStrip()->GetSurface()->GetPixel(0, 19);
    EXPECT_TRUE(drawn);
}

}  // namespace

namespace {

TEST_F(OnlineTable, ALostConnectionEndsTheGameWithTheDisconnectedBox)
{
    NetError error;
    error.SetCode(2);
    m_board->OnNetError(nullptr, &error);
    EXPECT_EQ(g_match.gamePhase, kPhaseOver);
    EXPECT_EQ(m_fixture.Shell().messages, (std::vector<int>{10}));
    EXPECT_FALSE(m_board->IsShown());
    EXPECT_EQ(m_fixture.Shell().mainMenuShown, 1);
    EXPECT_FALSE(m_fixture.App().AppTimers().contains(1));
}

}  // namespace

namespace {

TEST_F(OnlineTable, AReceivedAvatarPictureShowsAsTheOpponentsAvatar)
{
    CAvatarStore store(nullptr);
    m_fixture.Shell().avatars = &store;
    // A 68 x 50 picture: the 64-byte header, then rows of 204 bytes, all one colour.
    CByteWriter header;
    header.U32(0x4D42);
    header.U32(0);
    header.I32(68);
    header.U32(0);
    header.I32(50);
    header.Zeros(12);
    header.U32(204 * 50);
    header.Zeros(28);
    std::vector<std::uint8_t> payload = header.Data();
    ASSERT_EQ(payload.size(), 64u);
    payload.resize(64 + 204 * 50, 0x40);
    Deliver(payload, 2);
    ASSERT_NE(store.GetOnlineLarge(1), nullptr);
    ASSERT_NE(store.GetOnlineSmall(1), nullptr);
    EXPECT_EQ(store.GetOnlineSmall(1)->GetWidth(), 39);
    auto* right = static_cast<CKtPicture*>(m_board->FindChild(CGameBoardScreen::ID_RIGHT_AVATAR));
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->Image(), store.GetOnlineSmall(1));
    EXPECT_EQ(m_fixture.Shell().seatAvatars[1], 14);  // The chat screen shows the same picture.
    // A damaged picture changes nothing.
    payload.resize(payload.size() - 10);
    Deliver(payload, 2);
    EXPECT_EQ(right->Image(), store.GetOnlineSmall(1));
    delete store.GetOnlineLarge(1);
    store.SetOnlineLarge(nullptr, 1);
    delete store.GetOnlineSmall(1);
    store.SetOnlineSmall(nullptr, 1);
    m_fixture.Shell().avatars = nullptr;
}

}  // namespace

TEST_F(OnlineTable, TheRightPlaceShowsPlayBotWhileTheSeatIsFreeAndTheOpponentOnceSeated)
{
    auto rightAvatarShown = [&] {
        const CKtControl* avatar = m_board->FindChild(CGameBoardScreen::ID_RIGHT_AVATAR);
        return avatar != nullptr && avatar->IsVisible();
    };
    auto playBotShown = [&] {
        const CKtLayer* layer = m_board->FindLayer(CGameBoardScreen::ID_PLAY_BOT);
        const CKtControl* button = m_board->FindChild(CGameBoardScreen::ID_PLAY_BOT);
        return layer != nullptr && layer->IsVisible() && button != nullptr && button->IsVisible();
    };
    // The place as the back buffer keeps it (what every redraw shows).
    auto place = [&] {
        std::vector<std::uint32_t> pixels;
        for (int y = 196; y < 222; y += 3)
            for (int x = 277; x < 312; x += 3)
                pixels.push_back(m_board->BackBuffer()->GetSurface()->GetPixel(x, y));
        return pixels;
    };
    // A tap in the middle of the place.
    auto tapPlace = [&] {
        m_fixture.Harness().Tap(294, 209);
        m_fixture.Harness().RunUntilIdle();
    };
    ASSERT_TRUE(rightAvatarShown());
    const std::vector<std::uint32_t> opponentPicture = place();
    tapPlace();
    m_board->OnInfoPopupCommand(m_board->PlayerPopup(), 10);  // The tap showed the opponent's figures.
    EXPECT_EQ(m_link.botRequests, 0);

    m_board->OnPlayerLeft(2);
    EXPECT_TRUE(playBotShown());
    EXPECT_FALSE(rightAvatarShown()) << "the opponent's old picture would cover the Play Bot button";
    const std::vector<std::uint32_t> playBot = place();
    EXPECT_NE(playBot, opponentPicture) << "the departed player's picture stays in the back buffer";
    // Another screen over the table and back: the free seat still offers the bot.
    m_board->OnActivate(&m_fixture.App());
    EXPECT_TRUE(playBotShown());
    EXPECT_EQ(place(), playBot);

    tapPlace();
    EXPECT_EQ(m_link.botRequests, 1);
    tapPlace();
    EXPECT_EQ(m_link.botRequests, 1) << "a request that waits for its answer is not sent twice";

    m_board->OnPlayerJoined(2, u"BOT_strong");
    EXPECT_FALSE(playBotShown());
    EXPECT_TRUE(rightAvatarShown()) << "the bot's picture replaces the Play Bot button";
    EXPECT_NE(place(), playBot);
    tapPlace();
    m_board->OnInfoPopupCommand(m_board->PlayerPopup(), 10);
    EXPECT_EQ(m_link.botRequests, 1) << "a tap on the bot's picture never asks for another bot";

    // The bot leaves as well: the button is offered again, ready to be pressed.
    m_board->OnPlayerLeft(2);
    EXPECT_TRUE(playBotShown());
    EXPECT_FALSE(m_board->FindChild(CGameBoardScreen::ID_PLAY_BOT)->IsDisabled());
    tapPlace();
    EXPECT_EQ(m_link.botRequests, 2);
}

TEST_F(OnlineTable, ABotSeatedOnTheDepartedPlayersTurnIsAskedForItsShot)
{
    struct Case {
        bool opponentsTurn;
        int phase;
        bool asked;
    };
    for (const Case& row : {Case{true, kPhaseInPlay, true}, Case{true, kPhaseBeforeFirstShot, true},
             Case{false, kPhaseInPlay, false}, Case{true, kPhaseOver, false}}) {
        SCOPED_TRACE(row.opponentsTurn);
        SCOPED_TRACE(row.phase);
        g_match.gamePhase = row.phase;
        g_match.player1->myTurn = !row.opponentsTurn;
        g_match.player2->myTurn = row.opponentsTurn;
        m_board->OnPlayerLeft(2);
        m_link.packets.clear();
        m_board->OnPlayerJoined(2, u"BOT_3");
        const bool asked = !m_link.packets.empty() && m_link.packets.back().packet.Event() == EGamePacketEvent::BotTurn;
        EXPECT_EQ(asked, row.asked);
        if (asked) {
            EXPECT_EQ(m_link.packets.back().seat, 2);
            EXPECT_FALSE(g_match.balls[0].atRest) << "the table waits for the bot's shot";
            g_match.balls[0].atRest = true;
        }
    }
    // On the own turn the table takes input again once the bot has said it is ready.
    g_match.gamePhase = kPhaseInPlay;
    g_match.player1->myTurn = true;
    g_match.player2->myTurn = false;
    m_board->OnPlayerLeft(2);
    m_board->OnPlayerJoined(2, u"BOT_4");
    m_board->OnReadyNumber(1);
    EXPECT_EQ(m_board->Animation() != nullptr && m_board->Animation()->m_running, false);
    m_board->PowerBar()->SetLevel(40);
    m_link.packets.clear();
    EXPECT_EQ(m_board->OnShoot(), 1);
    EXPECT_TRUE(g_match.player1->shooter);
    EXPECT_TRUE(m_link.packets.empty()) << "the bot is sent no shot";
    ASSERT_TRUE(m_fixture.Harness().RunUntil([&] { return !m_fixture.App().AppTimers().contains(1); }, 60000));
}

TEST(OnlineNineBallTable, TheSecondFoulWarningComesThreeHundredMillisecondsAfterTheShotEnds)
{
    CTableFixture fixture;
    fixture.Shell().m_seat = 1;
    CGameBoardScreen& board = fixture.StartOnlineGame(kGameNineBall);
    board.OnPlayerJoined(2, u"Opponent");
    g_match.gamePhase = kPhaseInPlay;
    g_match.player1->myTurn = true;
    g_match.player2->myTurn = false;
    g_match.player1->consecutiveFouls = 1;
    g_match.legalFirstContact = false;  // The cue ball touched nothing: a foul.
    g_match.cueBallPlaced = false;
    const std::uint64_t endedMs = CPlatformClock::NowMs();
    board.Game()->EndOfShot();
    ASSERT_EQ(fixture.Shell().messages, (std::vector<int>{26}));
    const std::uint64_t waitedMs = fixture.Shell().messageTimesMs.at(0) - endedMs;
    EXPECT_GE(waitedMs, 300u);
    EXPECT_LT(waitedMs, 400u) << "the rules' pause and the table's pause must not add up";
}

TEST(OnlineNineBallTable, TheOpponentsPacketsWaitWhileTheSecondFoulWarningIsUp)
{
    // The opponent's device passes itself the turn at once and may place its ball in hand and
    // shoot while this device's box is up: its packets must wait until the turn has passed here.
    CTableFixture fixture;
    CRecordingLink link;
    fixture.Shell().m_seat = 1;
    CGameBoardScreen& board = fixture.StartOnlineGame(kGameNineBall);
    board.SetLink(&link);
    board.OnPlayerJoined(2, u"Opponent");
    board.SetStateKnown(true);
    board.SetOpponentReady(1);
    board.Redraw();
    ASSERT_TRUE(g_match.player1->myTurn);
    g_match.player1->consecutiveFouls = 1;
    // Straight up from the head spot: the cue ball runs between the long cushions and meets no ball.
    board.CueStick().StoreAngle(-1.5707964f);
    board.PowerBar()->SetLevel(20);
    std::vector<bool> heldWhileUp;
    fixture.Shell().onMessage = [&](int) { heldWhileUp.push_back(link.holding); };
    ASSERT_EQ(board.OnShoot(), 1);
    ASSERT_TRUE(fixture.RunShotToRest());
    ASSERT_EQ(fixture.Shell().messages, (std::vector<int>{26}));
    EXPECT_EQ(heldWhileUp, (std::vector<bool>{true}));
    EXPECT_TRUE(g_match.player2->myTurn);
    EXPECT_FALSE(link.holding) << "the packages never go on after the rules";
}

TEST_F(OnlineTable, EverySeatsAvatarNumberIsKeptForTheChatScreen)
{
    CFakeTableShell& shell = m_fixture.Shell();
    shell.ownAvatar = 4;
    // Showing the table: the own seat's picture.
    m_board->OnActivate(&m_fixture.App());
    EXPECT_EQ(shell.seatAvatars[0], 4);

    // The opponent's number, then its own picture (number 14: the received picture of seat 2).
    DeliverSeatTexts({"2", "2", "9"});
    EXPECT_EQ(shell.seatAvatars[1], 9);

    // A picture chosen in the options is the own seat's from then on.
    shell.ownAvatar = 6;
    m_board->OnToolbarCommand(10);
    EXPECT_EQ(shell.optionsRun, 1);
    EXPECT_EQ(shell.seatAvatars[0], 6);

    // A watcher sitting down takes its own picture to the seat.
    shell.m_seat = -1;
    m_board = &m_fixture.StartOnlineGame();
    m_board->SetLink(&m_link);
    m_board->OnPlayerJoined(1, u"Ann");
    m_board->OnPlayerJoined(2, u"Opponent");
    DeliverSeatTexts({"2", "2", "9"});
    shell.seatAvatars[0] = -5;
    m_board->OnSitDown(2);
    EXPECT_EQ(shell.seatAvatars[0], 6);
    // A watcher keeps each seat's number apart.
    DeliverSeatTexts({"1", "2", "3"});
    EXPECT_EQ(shell.seatAvatars[0], 3);
    EXPECT_EQ(shell.seatAvatars[1], 9);
    // Coming back from another screen, a watcher keeps showing both players' pictures.
    m_board->OnActivate(&m_fixture.App());
    EXPECT_EQ(shell.seatAvatars[0], 3);
    // A player who leaves takes the seat's picture along.
    m_board->OnPlayerLeft(1);
    EXPECT_EQ(shell.seatAvatars[0], 0);
    EXPECT_EQ(shell.seatAvatars[1], 9);
    shell.m_seat = 1;
    m_board->OnPlayerLeft(2);
    EXPECT_EQ(shell.seatAvatars[1], 0);
}

namespace {

// The centre of a child of the table screen, on the screen.
POINT CentreOf(const CKtObject* child)
{
    POINT at{};
    child->GetScreenPos(&at);
    return {at.x + child->GetWidth() / 2, at.y + child->GetHeight() / 2};
}

TEST_F(OnlineTable, ATickerStoppedEarlyDuringTheOpponentsTurnLetsTheHeldPackagesGo)
{
    // GO and the aim arrows are disabled on the opponent's turn, so a tap cannot reach them: their
    // buttons' handlers are called as the buttons would.
    struct TapCase {
        const char* name;
        int child;  // Tapped in its middle; 0: the handler is called.
        std::function<void()> press;
    };
    const TapCase cases[] = {
        {"menu tab", CGameBoardScreen::ID_MENU, nullptr},
        {"GO", 0, [&] { m_board->OnShoot(); }},
        {"aim arrow", 0, [&] { m_board->OnAim(0.0174f); }},
        {"avatar", CGameBoardScreen::ID_RIGHT_AVATAR_SPOT, nullptr},
        {"the ticker itself", -1, nullptr},
    };
    g_match.player1->myTurn = false;
    g_match.player2->myTurn = true;
    m_board->SetOpponentReady(1);
    for (const TapCase& row : cases) {
        SCOPED_TRACE(row.name);
        DeliverChat("well played");
        CFrameAnimation* ticker = m_board->Animation();
        ASSERT_NE(ticker, nullptr);
        ASSERT_TRUE(ticker->m_running);
        ASSERT_TRUE(m_link.holding);
        m_fixture.Harness().AdvanceTime(250);
        if (row.press) {
            row.press();
        } else {
            const CKtObject* child = row.child < 0 ? static_cast<CKtObject*>(ticker) : m_board->FindChild(row.child);
            ASSERT_NE(child, nullptr);
            const POINT at = CentreOf(child);
            m_fixture.Harness().Tap(at.x, at.y);
        }
        EXPECT_FALSE(m_link.holding) << "the opponent's shot and time-out would never arrive";
        // Whatever the tap opened is closed again for the next case.
        if (m_board->IsToolbarShown()) m_board->OnMenuButton();
        if (m_board->PlayerPopup()->IsVisible()) m_board->OnInfoPopupCommand(m_board->PlayerPopup(), CInfoWnd::kClosedCode);
        m_fixture.Harness().RunUntilIdle();
    }
    // A new line replacing a running one leaves one hold, let go at its end.
    DeliverChat("first");
    DeliverChat("second");
    EXPECT_TRUE(m_link.holding);
    m_fixture.Harness().AdvanceTime(3000);
    EXPECT_FALSE(m_link.holding);
}

}  // namespace

namespace {

GamePacket ShotFrom(float x, float y)
{
    GamePacket shot;
    shot.shot = true;
    shot.cueVelocityX = 3.0f;
    shot.cueBallX = x;
    shot.cueBallY = y;
    return shot;
}

// What a shot, a placed cue ball, a called pocket or a time-out may change on a table.
struct TurnView {
    float cueX = 0.0f;
    float cueY = 0.0f;
    bool cueAtRest = true;
    bool shotRuns = false;
    bool player1Turn = false;
    bool player2Turn = false;
    bool ballInHand = false;
    std::int32_t calledPocket = 0;
    std::u16string status1;
    std::u16string status2;
    bool operator==(const TurnView&) const = default;
};

TurnView ViewOfTurn(CTableFixture& fixture, const CGameBoardScreen& board)
{
    const CBall& cue = g_match.balls[0];
    return {cue.x, cue.y, cue.atRest, fixture.App().AppTimers().contains(CGameBoardScreen::kShotTimerId),
        g_match.player1->myTurn, g_match.player2->myTurn, g_match.ballInHand, g_match.calledPocket, board.StatusLine1(),
        board.StatusLine2()};
}

// Who sends a turn's packet, who has the turn on the receiving device, and whether it is played.
struct TurnSituation {
    const char* name;
    int sender;
    bool player1Turn;
    bool played;
};

constexpr float kPlacedX = 120.0f;
constexpr float kPlacedY = 60.0f;
constexpr std::int32_t kCalledPocket = 4;

// Delivers a shot, a cue ball placement, a called pocket and a time-out in each situation: a packet that is not
// played changes nothing the player sees; one that is played does what its event does.
void CheckTurnEvents(CTableFixture& fixture, CGameBoardScreen& board,
    const std::function<void(const GamePacket&, int)>& deliver, std::initializer_list<TurnSituation> situations)
{
    GamePacket shot = ShotFrom(85.0f, 82.0f);
    GamePacket placed;
    placed.cuePlaced = true;
    placed.cueBallX = kPlacedX;
    placed.cueBallY = kPlacedY;
    placed.stickTipX = kPlacedX - 12.0f;
    placed.stickTipY = kPlacedY;
    GamePacket called;
    called.pocket = true;
    called.calledPocket = kCalledPocket;
    GamePacket timeOut;
    timeOut.timeOut = true;
    const struct {
        const char* name;
        GamePacket packet;
    } events[] = {{"shot", shot}, {"cue ball placed", placed}, {"called pocket", called}, {"time-out", timeOut}};
    for (const auto& event : events) {
        for (const TurnSituation& situation : situations) {
            SCOPED_TRACE(std::string(event.name) + ", " + situation.name);
            g_match.gamePhase = kPhaseInPlay;
            g_match.player1->myTurn = situation.player1Turn;
            g_match.player2->myTurn = !situation.player1Turn;
            g_match.ballInHand = false;
            g_match.calledPocket = 1;
            CBall& cue = g_match.balls[0];
            cue.x = 85.0f;
            cue.y = 82.0f;
            cue.onTable = true;
            cue.atRest = true;
            board.SetStatus(41, 44, false);
            const TurnView before = ViewOfTurn(fixture, board);
            deliver(event.packet, situation.sender);
            const TurnView after = ViewOfTurn(fixture, board);
            if (!situation.played) {
                EXPECT_TRUE(after == before) << "a packet from the seat without the turn was played";
                continue;
            }
            switch (event.packet.Event()) {
            case EGamePacketEvent::Shot:
                EXPECT_FALSE(after.cueAtRest);
                EXPECT_TRUE(after.shotRuns);
                ASSERT_TRUE(fixture.RunShotToRest());
                break;
            case EGamePacketEvent::CuePlaced:
                EXPECT_EQ(after.cueX, kPlacedX);
                EXPECT_EQ(after.cueY, kPlacedY);
                break;
            case EGamePacketEvent::Pocket:
                EXPECT_EQ(after.calledPocket, kCalledPocket);
                break;
            default:
                // The sender's turn ran out: the other side has it now.
                EXPECT_NE(after.player1Turn, before.player1Turn);
                EXPECT_NE(after.player2Turn, before.player2Turn);
                break;
            }
        }
    }
}

TEST_F(OnlineTable, OnlyTheSeatWhoseTurnItIsShootsPlacesTheCueBallCallsAPocketOrTimesOut)
{
    m_board->SetOpponentReady(1);
    CheckTurnEvents(m_fixture, *m_board,
        [&](const GamePacket& packet, int sender) { Deliver(GamePacketBytes(packet), sender); },
        {{"the opponent during the own turn", 2, true, false}, {"the opponent on its turn", 2, false, true}});

    // The opponent's time-out on its turn gives the player the turn with the ball in hand.
    g_match.player1->myTurn = false;
    g_match.player2->myTurn = true;
    GamePacket timeOut;
    timeOut.timeOut = true;
    Deliver(GamePacketBytes(timeOut), 2);
    EXPECT_TRUE(g_match.player1->myTurn);
    EXPECT_TRUE(g_match.ballInHand);
    EXPECT_EQ(m_board->StatusLine1(), u"Your turn. Ball in hand.");

    // A player on the 8 given the turn so is asked for the pocket, as after any foul.
    g_match.player1->target = 4;
    g_match.player1->myTurn = false;
    g_match.player2->myTurn = true;
    Deliver(GamePacketBytes(timeOut), 2);
    EXPECT_TRUE(g_match.player1->myTurn);
    EXPECT_EQ(m_board->StatusLine1(), u"Ball in hand. Call a pocket.");
}

TEST_F(OnlineTable, OnlyTheOtherSeatPlaysAndOnlyTheTablesPeopleTalk)
{
    m_board->OnPlayerJoined(-7, u"GUEST_77");  // A watcher the table knows.
    m_fixture.Harness().AdvanceTime(3000);
    g_match.player1->myTurn = false;
    g_match.player2->myTurn = true;
    struct SenderCase {
        const char* name;
        std::string sender;
        bool shotTaken;
        bool chatTaken;
    };
    const SenderCase cases[] = {
        {"own seat", "1", false, false},
        {"the whole table", "0", false, false},
        {"a known watcher", "-7", false, true},
        {"a stranger", "-9", false, false},
        {"a seat that does not exist", "3", false, false},
        {"the opponent", "2", true, true},
    };
    for (const SenderCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::size_t heldBefore = static_cast<std::size_t>(m_link.holds);
        DeliverChat("hi", row.sender);
        EXPECT_EQ(static_cast<std::size_t>(m_link.holds) > heldBefore, row.chatTaken);
        m_fixture.Harness().AdvanceTime(3000);

        Deliver(GamePacketBytes(ShotFrom(g_match.balls[0].x, g_match.balls[0].y)), std::stoi(row.sender));
        EXPECT_EQ(m_fixture.App().AppTimers().contains(CGameBoardScreen::kShotTimerId), row.shotTaken);
        if (row.shotTaken) RunShotToRest();
    }
    // Each line carries its speaker's name: the watcher's as its joining told it.
    DeliverChat("gg", "-7");
    EXPECT_EQ(m_board->TickerLine(), u"Guest77> gg");  // Guests stay apart by their numbers.
    m_fixture.Harness().AdvanceTime(3000);
    DeliverChat("gg", "2");
    EXPECT_EQ(m_board->TickerLine(), u"Oppon> gg");
    m_fixture.Harness().AdvanceTime(3000);
}

TEST_F(OnlineTable, WatchersComingAndGoingShowInTheTicker)
{
    m_board->OnPlayerJoined(-4, u"GUEST_4");
    EXPECT_EQ(m_board->TickerLine(), u"Guest4 joined as watcher");
    EXPECT_EQ(m_board->Watchers(), 1);
    m_fixture.Harness().AdvanceTime(3000);
    m_board->OnPlayerLeft(-4);
    EXPECT_EQ(m_board->TickerLine(), u"Watcher left table.");
    EXPECT_EQ(m_board->Watchers(), 0);
    m_fixture.Harness().AdvanceTime(3000);
    // An id the table never saw changes nothing.
    m_board->OnPlayerLeft(-5);
    EXPECT_EQ(m_board->Watchers(), 0);
    EXPECT_FALSE(m_link.holding);
}

TEST_F(OnlineTable, TurnTimesTravelWithShotsTimeOutsAndTableStates)
{
    CInfoWnd& popup = *m_board->PlayerPopup();
    popup.Stats().averageTurn = 13;
    popup.m_onlineWins = 2;
    popup.m_onlineLosses = 1;
    popup.m_opponentTurnTime = 8;

    // Our figures go out with a shot and with a table state (a watcher's gets all of them).
    m_board->PowerBar()->SetLevel(40);
    m_board->SetOpponentReady(1);
    ASSERT_EQ(m_board->OnShoot(), 1);
    ASSERT_FALSE(m_link.packets.empty());
    EXPECT_EQ(m_link.packets.back().packet.senderTurnTimeSec, 13);
    RunShotToRest();
    m_board->SendTableState(2);
    EXPECT_EQ(m_link.packets.back().packet.senderTurnTimeSec, 13);
    EXPECT_EQ(m_link.packets.back().packet.onlineWins, 0);
    m_board->SendTableState(-3);
    const GamePacket& toWatcher = m_link.packets.back().packet;
    EXPECT_EQ(toWatcher.senderTurnTimeSec, 13);
    EXPECT_EQ(toWatcher.otherTurnTimeSec, 8);
    EXPECT_EQ(toWatcher.onlineWins, 2);
    EXPECT_EQ(toWatcher.onlineLosses, 1);

    // The opponent's come in with each of its packets and show in the opponent's view.
    GamePacket turnTime;
    turnTime.turnTime = true;
    turnTime.senderTurnTimeSec = 27;
    Deliver(GamePacketBytes(turnTime));
    EXPECT_EQ(popup.m_opponentTurnTime, 27);
    m_board->OnAvatarTap(true);
    EXPECT_EQ(popup.LabelText(CInfoWnd::ID_TURN_TIME), u"Turn Time  -  27 sec");
    EXPECT_EQ(popup.LabelText(CInfoWnd::ID_WINS), u"Wins  -  1");
    m_board->OnInfoPopupCommand(&popup, CInfoWnd::kClosedCode);
}

}  // namespace

namespace {

// A watcher's table: seat 1 is "Ann", seat 2 "Bob".
class WatchedTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fixture.Shell().m_seat = -1;
        m_board = &m_fixture.StartOnlineGame();
        m_board->SetLink(&m_link);
        m_board->OnPlayerJoined(1, u"Ann");
        m_board->OnPlayerJoined(2, u"Bob");
    }

    // The watcher came to the table asking a seat (or a watcher's id) for its state.
    void AskTableOf(int id)
    {
        OnlineTableStart start;
        start.ownSeat = -1;
        start.seatsTaken[0] = start.seatsTaken[1] = true;
        start.seatNames[0] = u"Ann";
        start.seatNames[1] = u"Bob";
        start.stateFrom = id;
        start.announce = false;
        m_board->ApplyOnlineStart(start);
    }

    void Deliver(const GamePacket& packet, int sender)
    {
        NetMessage message(MSG_SEAT_DATA, 2);
        const std::string seat = std::to_string(sender);
        message.GetChunks().Add(seat.data(), static_cast<std::uint32_t>(seat.size()));
        message.GetChunks().Add("0", 1);
        std::vector<std::uint8_t> received = GamePacketBytes(packet);
        received.push_back(0);
        message.GetChunks().Add(received.data(), static_cast<std::uint32_t>(received.size()));
        m_board->OnNetPackage(nullptr, &message);
    }

    CRecordingLink m_link;
    CTableFixture m_fixture;
    CGameBoardScreen* m_board = nullptr;
};

TEST_F(WatchedTable, AnotherWatcherTakingTheFreeSeatReplacesItsSitDownButton)
{
    m_board->OnPlayerLeft(2);
    ASSERT_TRUE(m_board->FindLayer(CGameBoardScreen::ID_SIT_RIGHT)->IsVisible());
    m_board->OnPlayerJoined(-6, u"Cid");
    m_fixture.Harness().AdvanceTime(3000);
    m_board->OnWatcherSeated(2, -6, u"Cid");
    EXPECT_FALSE(m_board->FindLayer(CGameBoardScreen::ID_SIT_RIGHT)->IsVisible());
    EXPECT_TRUE(m_board->FindLayer(CGameBoardScreen::ID_RIGHT_AVATAR)->IsVisible());
    EXPECT_FALSE(m_board->FindChild(CGameBoardScreen::ID_RIGHT_AVATAR_SPOT)->IsDisabled());
    EXPECT_EQ(m_board->TickerLine(), u"Watcher left table.");
    EXPECT_EQ(m_board->Watchers(), 1);  // This device.
    EXPECT_EQ(std::u16string(g_match.player2->GetName()), u"Cid");
}

TEST_F(WatchedTable, NobodyHasTheTurnBeforeTheTableStateTellsIt)
{
    EXPECT_FALSE(g_match.player1->myTurn);
    EXPECT_FALSE(g_match.player2->myTurn);
}

TEST_F(WatchedTable, ATableStateFromEitherSeatGivesEachSeatItsOwnTurnGroupAndFouls)
{
    m_fixture.Shell().m_seat = -1;
    struct StateCase {
        const char* name;
        int sender;
        bool seat1Turn;
        std::int32_t seat1Target;
    };
    // The sender has the turn, solids and one foul; the other seat stripes and two fouls.
    const StateCase cases[] = {
        {"from seat 1", 1, true, kKindSolid},
        {"from seat 2", 2, false, kKindStripe},
    };
    for (const StateCase& row : cases) {
        SCOPED_TRACE(row.name);
        GamePacket state = FullStateOfThisTable(1);
        state.stickTipX = g_match.balls[0].x;
        state.stickTipY = g_match.balls[0].y;
        state.senderHasTurn = true;
        state.senderTarget = kKindSolid;
        state.otherTarget = kKindStripe;
        AskTableOf(row.sender);
        Deliver(state, row.sender);
        EXPECT_EQ(g_match.player1->myTurn, row.seat1Turn);
        EXPECT_EQ(g_match.player2->myTurn, !row.seat1Turn);
        EXPECT_EQ(g_match.player1->target, row.seat1Target);

        // The sender's turn runs out: the other seat has it.
        GamePacket timeOut;
        timeOut.timeOut = true;
        Deliver(timeOut, row.sender);
        EXPECT_EQ(g_match.player1->myTurn, !row.seat1Turn);
        EXPECT_EQ(g_match.player2->myTurn, row.seat1Turn);
    }
}

TEST_F(WatchedTable, AWatcherPlaysOnlyThePacketsOfTheSeatWhoseTurnItIs)
{
    m_board->SetStateKnown(true);
    CheckTurnEvents(m_fixture, *m_board, [&](const GamePacket& packet, int sender) { Deliver(packet, sender); },
        {{"seat 2 during seat 1's turn", 2, true, false}, {"seat 1 during seat 2's turn", 1, false, false},
            {"seat 1 on its turn", 1, true, true}, {"seat 2 on its turn", 2, false, true}});
}

TEST_F(WatchedTable, TheWatchersPopupTakesEachSeatsFiguresFromItsPackets)
{
    CInfoWnd& popup = *m_board->PlayerPopup();
    // Seat 2's table state: its own time, its popup's time of seat 1, its wins and losses.
    GamePacket state = FullStateOfThisTable(0);
    state.stickTipX = g_match.balls[0].x;
    state.stickTipY = g_match.balls[0].y;
    state.senderTurnTimeSec = 11;
    state.otherTurnTimeSec = 22;
    state.onlineWins = 3;
    state.onlineLosses = 4;
    AskTableOf(2);
    Deliver(state, 2);
    EXPECT_EQ(popup.m_watcherTurnTime, 22);   // Seat 1 ("the player" to a watcher).
    EXPECT_EQ(popup.m_opponentTurnTime, 11);  // Seat 2.
    EXPECT_EQ(popup.m_onlineWins, 4);         // Games seat 1 won.
    EXPECT_EQ(popup.m_onlineLosses, 3);

    // A shot of seat 1 tells only seat 1's time; seat 2's stays.
    GamePacket shot = ShotFrom(g_match.balls[0].x, g_match.balls[0].y);
    shot.senderTurnTimeSec = 9;
    Deliver(shot, 1);
    EXPECT_EQ(popup.m_watcherTurnTime, 9);
    EXPECT_EQ(popup.m_opponentTurnTime, 11);
    ASSERT_TRUE(m_fixture.RunShotToRest());
}

}  // namespace

namespace {

TEST(OnlineTableSeat2, TheOtherSeatBreaksWhenTheTableIsJoined)
{
    CTableFixture fixture;
    CRecordingLink link;
    fixture.Shell().m_seat = 2;
    CGameBoardScreen& board = fixture.StartOnlineGame();
    board.SetLink(&link);
    EXPECT_FALSE(g_match.player1->myTurn);
    EXPECT_TRUE(g_match.player2->myTurn);
    board.OnPlayerJoined(1, u"Ann");
    board.SetOpponentSeated(true);
    NetMessage ready(MSG_TO_SEAT, 2);
    ready.GetChunks().Add("1", 1);
    ready.GetChunks().Add("0", 1);
    ready.GetChunks().Add("1", 1);
    board.OnNetPackage(nullptr, &ready);
    EXPECT_EQ(board.StatusLine2(), u"Waiting for opponent ...");
    EXPECT_NE(board.StatusLine1(), u"Your turn. Ball in hand.");
    fixture.Harness().RunUntilIdle();
}

TEST_F(OnlineTable, SignedInElsewhereEndsTheGameAndSaysSoButKeepsTheTable)
{
    NetError error;
    error.SetCode(4);
    m_board->OnNetError(nullptr, &error);
    EXPECT_EQ(g_match.gamePhase, kPhaseOver);
    EXPECT_EQ(m_board->StatusLine1(), u"Connection lost...");
    EXPECT_EQ(m_fixture.Shell().messages, (std::vector<int>{55}));
    EXPECT_FALSE(m_board->IsShown());
    EXPECT_EQ(m_fixture.Shell().mainMenuShown, 1);
    EXPECT_FALSE(m_fixture.App().AppTimers().contains(kDropTableTimerId));
    // Nothing more reaches the abandoned table.
    error.SetCode(2);
    m_board->OnNetError(nullptr, &error);
    EXPECT_EQ(m_fixture.Shell().messages.size(), 1u);
}

TEST_F(OnlineTable, OnlyARefusedBotRequestTellsThatTheBotIsOff)
{
    struct RefusedCase {
        const char* name;
        std::int32_t type;
        const char* command;
        bool told;
    };
    const RefusedCase cases[] = {
        {"the bot request", MSG_TABLE_COMMAND, "3", true},
        {"a seat request", MSG_TABLE_COMMAND, "2", false},
        {"a table list", MSG_TABLE_LIST, "3", false},
    };
    // The Play Bot button is disabled while any request is on its way; that alone tells nothing.
    m_board->OnPlayBot();
    for (const RefusedCase& row : cases) {
        SCOPED_TRACE(row.name);
        m_fixture.Shell().messages.clear();
        NetMessage request(row.type, 2);
        request.GetChunks().AddText(row.command);
        NetError error;
        error.SetCode(NetError::kRequestRefused);
        error.SetMessage(&request);
        m_board->OnNetError(nullptr, &error);
        EXPECT_EQ(m_fixture.Shell().messages, row.told ? std::vector<int>{49} : std::vector<int>{});
    }
    EXPECT_TRUE(m_board->FindChild(CGameBoardScreen::ID_PLAY_BOT)->IsDisabled());
}

TEST(OnlineTableAfterALoginAgain, ATableTheServerNoLongerSeatsEndsAsALostConnection)
{
    // The client logged in again by itself: the table asks the other seat for its picture, which
    // the server relays only for a device it seats at a table. Its refusal ends the table as a lost
    // connection does; a refusal of such a request at any other time only marks the link offline.
    struct CheckCase {
        const char* name;
        bool loggedInAgain;
        bool acceptedFirst;  // The server relayed the check before the refusal came.
        bool ends;
    };
    const CheckCase cases[] = {
        {"refused after a login again", true, false, true},
        {"refused after the check was relayed", true, true, false},
        {"refused without a login again", false, false, false},
    };
    for (const CheckCase& row : cases) {
        SCOPED_TRACE(row.name);
        CRecordingLink link;
        CTableFixture fixture;
        fixture.Shell().m_seat = 1;
        CGameBoardScreen& board = fixture.StartOnlineGame();
        board.SetLink(&link);
        board.OnPlayerJoined(2, u"Opponent");
        const int requestsBefore = link.avatarRequests;

        if (row.loggedInAgain) {
            NetInformation again;
            again.SetCode(NetInformation::kLoggedInAgain);
            board.OnNetReply(nullptr, &again);
            EXPECT_EQ(link.avatarRequests, requestsBefore + 1);
        }
        NetMessage check(MSG_TO_SEAT, 1);
        check.GetChunks().AddText("2");
        check.GetChunks().AddText(std::to_string(kSeatAvatarRequest).c_str());
        if (row.acceptedFirst) {
            NetInformation accepted;
            accepted.SetCode(NetInformation::kRequestAccepted);
            accepted.SetMessage(&check);
            board.OnNetReply(nullptr, &accepted);
        }
        NetError refused;
        refused.SetCode(NetError::kRequestRefused);
        refused.SetMessage(&check);
        board.OnNetError(nullptr, &refused);

        EXPECT_EQ(fixture.Shell().messages, row.ends ? std::vector<int>{10} : std::vector<int>{});
        EXPECT_EQ(fixture.Shell().mainMenuShown, row.ends ? 1 : 0);
        EXPECT_EQ(board.IsShown(), !row.ends);
        EXPECT_EQ(g_match.gamePhase == kPhaseOver, row.ends);
    }
}

TEST_F(OnlineTable, OnlineNoAtTheGameEndLeavesForTheLobbyAndAWinCounts)
{
    m_fixture.AnswerBoxesWith([](int) { return 7; });
    m_board->SetLastWinner(1);
    m_board->OnGameWon();
    StopAnsweringTableBoxes(m_fixture.App());
    EXPECT_EQ(m_board->PlayerPopup()->m_onlineWins, 1);
    EXPECT_EQ(m_link.left, 1);
    ASSERT_FALSE(m_link.numbers.empty());
    EXPECT_EQ(m_link.numbers.back(), (std::pair<std::int32_t, std::int32_t>{2, 0}));
    EXPECT_EQ(m_fixture.Shell().lobbyShown, 1);
    EXPECT_EQ(m_fixture.Shell().mainMenuShown, 0);
    EXPECT_FALSE(m_board->IsShown());
}

}  // namespace

namespace {

CGameBoardScreen* s_joinedBoard = nullptr;

void OpponentJoinsNow(CKtApp* app, UINT id, DWORD)
{
    app->KillTimer(id);
    if (s_joinedBoard != nullptr) s_joinedBoard->OnPlayerJoined(2, u"Dan");
}

TEST_F(OnlineTable, SomeoneSittingDownEndsTheTablesMessageBox)
{
    m_board->OnPlayerLeft(2);
    CMessageBox box(19, 0, m_board);
    box.SetText(u"Are you sure you want to leave the game table?");
    s_joinedBoard = m_board;
    m_fixture.App().SetTimer(91, 50, &OpponentJoinsNow);
    EXPECT_EQ(box.Run(), 0);  // Not Yes: the player stays at the table.
    s_joinedBoard = nullptr;
    EXPECT_TRUE(m_board->IsOpponentSeated());
}

}  // namespace


namespace {

// The opponent's table with the opponent to shoot: three balls on the rail, solids and stripes
// decided, the 8 to be called.
GamePacket OpponentsTable()
{
    GamePacket state = FullStateOfThisTable(kPhaseInPlay);
    for (int i : {3, 7, 9}) {
        state.onTable[static_cast<std::size_t>(i)] = false;
        state.balls[static_cast<std::size_t>(i)] = {100.0f + 12.0f * static_cast<float>(i), 185.0f};
    }
    state.senderHasTurn = true;
    state.senderTarget = kKindSolid;
    state.otherTarget = kKindStripe;
    state.groupsDecided = true;
    state.onEightBall = true;
    state.senderTurnTimeSec = 44;
    return state;
}

TEST_F(OnlineTable, TheOpponentsTableStateIsTakenOnlyWhereThisDeviceAwaitsOne)
{
    struct StateCase {
        const char* name;
        std::function<void()> before;
        bool taken;
    };
    const StateCase cases[] = {
        {"this device opened the table", [] {}, false},
        {"after sitting down beside the opponent", [&] { JoinBesideOpponent(); }, true},
        {"after the table it told",
            [&] {
                JoinBesideOpponent();
                GamePacket told = FullStateOfThisTable(kPhaseInPlay);  // The player's turn, open table.
                Deliver(GamePacketBytes(told));
                ASSERT_TRUE(g_match.player1->myTurn);
            },
            false},
        {"the opponent left before telling", [&] { JoinBesideOpponent(); m_board->OnPlayerLeft(2); m_board->OnPlayerJoined(2, u"Opponent"); }, false},
        {"the player shot before it came",
            [&] {
                JoinBesideOpponent();
                g_match.player1->myTurn = true;
                g_match.player2->myTurn = false;
                m_board->PowerBar()->SetLevel(30);
                m_board->CueStick().SetVisible(true);
                ASSERT_EQ(m_board->OnShoot(), 1);
                ASSERT_FALSE(m_link.packets.empty());
                RunShotToRest();
            },
            false},
    };
    for (const StateCase& row : cases) {
        SCOPED_TRACE(row.name);
        SetUp();
        row.before();
        m_link.numbers.clear();
        m_board->PlayerPopup()->m_opponentTurnTime = 3;
        const CTableView before = ViewOfTable(*m_board);
        Deliver(GamePacketBytes(OpponentsTable()));
        const CTableView after = ViewOfTable(*m_board);
        EXPECT_EQ(after != before, row.taken);
        EXPECT_EQ(after.railEnd == 225 && after.player2Turn && after.target1 == kKindStripe, row.taken);
        // Nothing of a dropped state is kept, not even the opponent's turn time.
        EXPECT_EQ(m_board->PlayerPopup()->m_opponentTurnTime, row.taken ? 44 : 3);
        // A state taken is answered with the ready number.
        EXPECT_EQ(!m_link.numbers.empty(), row.taken);
        EXPECT_FALSE(m_board->AwaitsTableState());
    }
}

TEST_F(OnlineTable, TheOpponentsGroupChoiceIsTakenOnlyWhenItsShotLeftTheChoiceToIt)
{
    JoinBesideOpponent();
    Deliver(GamePacketBytes(TableBeforeTwoGroupsDrop(true)));
    ASSERT_TRUE(g_match.player2->myTurn);
    GamePacket solids;
    solids.group = true;
    solids.chosenGroup = kKindSolid;
    GamePacket stripes = solids;
    stripes.chosenGroup = kKindStripe;

    // Before any shot the groups are open and nobody chooses.
    for (const GamePacket& choice : {solids, stripes}) Deliver(GamePacketBytes(choice));
    EXPECT_FALSE(g_match.groupsDecided);
    EXPECT_EQ(g_match.player1->target, kKindOpenTable);
    EXPECT_EQ(g_match.player2->target, kKindOpenTable);

    // The opponent's shot drops a stripe and a solid: its player chooses solids, once.
    Deliver(GamePacketBytes(ShotDroppingBothGroups()));
    RunShotToRest();
    ASSERT_TRUE(m_board->AwaitsGroupChoice());
    ASSERT_TRUE(g_match.player2->myTurn);
    Deliver(GamePacketBytes(solids));
    EXPECT_EQ(g_match.player2->target, kKindSolid);
    EXPECT_EQ(g_match.player1->target, kKindStripe);
    Deliver(GamePacketBytes(stripes));
    EXPECT_EQ(g_match.player2->target, kKindSolid);
    EXPECT_EQ(g_match.player1->target, kKindStripe);
}

TEST_F(OnlineTable, AfterThePlayerChoseTheGroupsTheOpponentsChoiceIsDropped)
{
    JoinBesideOpponent();
    Deliver(GamePacketBytes(TableBeforeTwoGroupsDrop(false)));
    ASSERT_TRUE(g_match.player1->myTurn);
    int asked = 0;
    m_fixture.AnswerBoxesWith([&](int) {
        ++asked;
        return 7;  // Solids.
    });
    m_board->CueStick().StoreAngle(kBothGroupsShotAngle);
    m_board->PowerBar()->SetLevel(77);
    m_board->SetOpponentReady(1);
    ASSERT_EQ(m_board->OnShoot(), 1);
    RunShotToRest();
    ASSERT_EQ(asked, 1);
    ASSERT_EQ(g_match.player1->target, kKindSolid);
    EXPECT_FALSE(m_board->AwaitsGroupChoice());
    GamePacket mine;
    mine.group = true;
    mine.chosenGroup = kKindSolid;  // The opponent claims the player's solids.
    Deliver(GamePacketBytes(mine));
    EXPECT_EQ(g_match.player1->target, kKindSolid);
    EXPECT_EQ(g_match.player2->target, kKindStripe);
}

TEST_F(OnlineTable, AGroupChoiceThatComesWhileTheRulesWaitForACoveringScreenIsTakenAfterThem)
{
    JoinBesideOpponent();
    Deliver(GamePacketBytes(TableBeforeTwoGroupsDrop(true)));
    struct CCover : CKtScreen {
        explicit CCover(CKtObject* parent) : CKtScreen(99, 0, 0, 320, 240, parent) {}
        LRESULT OnMessage(CKtApp*, UINT, WPARAM, LPARAM, int*) override { return 0; }
    } cover(m_board);
    Deliver(GamePacketBytes(ShotDroppingBothGroups()));
    m_board->SetOverlay(&cover);
    CGameBoardScreen::OnShotTimer(&m_fixture.App(), CGameBoardScreen::kShotTimerId, 0);
    ASSERT_FALSE(m_board->RulesDone());
    GamePacket solids;
    solids.group = true;
    solids.chosenGroup = kKindSolid;
    Deliver(GamePacketBytes(solids));
    EXPECT_FALSE(g_match.groupsDecided);

    // The screen closes; the rules leave the choice to the opponent, whose choice now counts.
    m_board->SetOverlay(nullptr);
    m_board->OnToolbarCommand(CGameToolBar::CMD_OPTIONS);
    EXPECT_TRUE(m_board->RulesDone());
    EXPECT_TRUE(g_match.groupsDecided);
    EXPECT_EQ(g_match.player2->target, kKindSolid);
    EXPECT_EQ(g_match.player1->target, kKindStripe);
}

TEST(OnlineTableGameEnd, Seat1HandsTheNextGameOverToSeat2AndNeverTheOtherWay)
{
    struct EndCase {
        std::int32_t seat;
        bool taken;
    };
    for (const EndCase& row : {EndCase{2, true}, EndCase{1, false}}) {
        SCOPED_TRACE(row.seat);
        CTableFixture fixture;
        CRecordingLink link;
        fixture.Shell().m_seat = row.seat;
        CGameBoardScreen& board = fixture.StartOnlineGame();
        board.SetLink(&link);
        board.OnPlayerJoined(row.seat == 1 ? 2 : 1, u"Opponent");
        board.SetStateKnown(true);
        // The new rack, with the winner (this device's player) to break.
        GamePacket handOver = FullStateOfThisTable(kPhaseBeforeFirstShot);
        handOver.senderHasTurn = false;
        std::int32_t phaseUnderPanel = -1;
        std::u16string statusUnderPanel;
        fixture.AnswerBoxesWith([&](int) {
            // The other player answered Yes first: its device tells the new game.
            NetMessage message(MSG_SEAT_DATA, 2);
            const std::string sender = row.seat == 1 ? "2" : "1";
            message.GetChunks().AddText(sender.c_str());
            message.GetChunks().AddText("0");
            std::vector<std::uint8_t> bytes = GamePacketBytes(handOver);
            bytes.push_back(0);
            message.GetChunks().Add(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            board.OnNetPackage(nullptr, &message);
            phaseUnderPanel = g_match.gamePhase;
            statusUnderPanel = board.StatusLine1();
            return 7;
        });
        g_match.gamePhase = kPhaseOver;
        board.RunGameEnd(true);
        EXPECT_EQ(phaseUnderPanel, row.taken ? kPhaseBeforeFirstShot : kPhaseOver);
        EXPECT_EQ(statusUnderPanel == u"New game started.", row.taken);
        fixture.Harness().RunUntilIdle();
    }
}

}  // namespace
