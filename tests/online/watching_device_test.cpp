// A watcher's device at a table of the loopback server, with both seats taken by bare clients (or
// one left free): it comes in every way the server lets it watch (asking to watch, Play Now with no
// seat free, a seat taken meanwhile) and knows both players and their figures; it asks both seats
// for their pictures and shows what they answer, the group each seat chooses after its shot left
// the choice to it lands on that seat's player, and a free seat's sit-down button asks the server
// for the seat.
#include "engine/ball_kind.h"
#include "framework/skins/skin_data.h"
#include "engine/game_packet.h"
#include "engine/match_state.h"
#include "engine/players/player.h"
#include "framework/render/surface.h"
#include "game/app/game_app.h"
#include "game/avatars/avatar_store.h"
#include "game/net/game_link.h"
#include "game/stats/info_wnd.h"
#include "game/table/game_board_screen.h"
#include "tests/game/support/group_choice_table.h"
#include "tests/game/support/table_view.h"
#include "tests/online/support/seat_messages.h"
#include "tests/online/support/table_of_three.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

namespace {

bool SeatRequested(const CGameServer& server, const std::string& seat)
{
    for (const ReceivedFrame& frame : FramesOfType(server, MSG_TABLE_COMMAND))
        if (frame.chunks.size() >= 2 && frame.chunks[0] == "2" && frame.chunks[1] == seat) return true;
    return false;
}

// A watcher's request for a seat's avatar, as that seat's device received it.
bool AvatarRequested(const CPackageLog& log)
{
    for (const CPackageLog::Entry& entry : log.Entries())
        if (entry.kind == NetPackage::kMessage && entry.code == MSG_TO_SEAT && entry.chunks.size() >= 2 &&
            std::stoi(entry.chunks[0]) < 0 && entry.chunks[1] == std::to_string(kSeatAvatarRequest))
            return true;
    return false;
}

// How the seat's device heard of the watcher: the name its joining gave, or empty.
std::string WatcherJoinedAs(const CPackageLog& log)
{
    for (const CPackageLog::Entry& entry : log.Entries())
        if (entry.code == MSG_JOIN_TABLE && entry.chunks.size() >= 3 && entry.chunks[0] == "3" && std::stoi(entry.chunks[1]) < 0)
            return entry.chunks[2];
    return {};
}

// The table as it stands here, with a seat's own figures for its popup.
GamePacket StateWithFigures(std::int32_t wins, std::int32_t losses, std::int32_t turnTime)
{
    GamePacket state;
    state.fullState = true;
    state.phase = kPhaseInPlay;
    CopyBallsOfTheGame(state);
    state.senderHasTurn = true;
    state.senderTurnTimeSec = turnTime;
    state.onlineWins = wins;
    state.onlineLosses = losses;
    return state;
}

// Every way a device comes to watch a table whose seats are both taken.
struct WatchWayCase {
    const char* name;
    EWatchWay way;
};
const WatchWayCase kWatchWays[] = {
    {"asks to watch", EWatchWay::AskToWatch},
    {"Play Now with no seat free", EWatchWay::PlayNow},
    {"from a list older than seat 2's player", EWatchWay::FromAnOldList},
};

}  // namespace

TEST(WatchingDevice, EveryWayToWatchAFullTableShowsBothPlayersTheirFiguresAndAFreedSeat)
{
    for (const WatchWayCase& row : kWatchWays) {
        SCOPED_TRACE(row.name);
        CTableOfThree table(ETablePlace::Watcher, std::nullopt, row.way);
        CGameBoardScreen* board = table.Open();
        ASSERT_NE(board, nullptr);
        CGameApp& game = table.online.App();
        EXPECT_EQ(game.m_nOwnSeat, -1);
        // Who sits where comes from the row, or from the joins the server tells the new watcher.
        EXPECT_TRUE(table.PumpUntil([&] {
            return board->SeatLabels() == std::pair<std::u16string, std::u16string>(u"Sam", u"Tess");
        }));
        for (const int layer : {CGameBoardScreen::ID_SIT_LEFT, CGameBoardScreen::ID_SIT_RIGHT})
            EXPECT_FALSE(board->FindLayer(layer)->IsVisible()) << layer;
        // The players hear of the watcher under the name the server gave the game's guest.
        for (const ETablePlace seat : {ETablePlace::Seat1, ETablePlace::Seat2})
            EXPECT_TRUE(table.PumpUntil([&] { return WatcherJoinedAs(table.At(seat).log) == "Guest1"; }));

        // Seat 1's device answers the state request with its figures: the popup of seat 1 shows them.
        CTableOfThree::BareDevice& sam = table.At(ETablePlace::Seat1);
        ASSERT_TRUE(table.PumpUntil([&] { return StateAskedBy(sam.log) < 0; }));
        table.SendPacket(ETablePlace::Seat1, StateWithFigures(3, 1, 12), StateAskedBy(sam.log));
        ASSERT_TRUE(table.PumpUntil([&] { return board->IsStateKnown(); }));
        table.online.fixture.Harness().Tap(25, 209);
        ASSERT_TRUE(board->PlayerPopup()->IsVisible());
        EXPECT_EQ(board->PlayerPopup()->LabelText(CInfoWnd::ID_NAME), u"Username  -  Sam");
        EXPECT_EQ(board->PlayerPopup()->LabelText(CInfoWnd::ID_WINS), u"Wins  -  3");
        EXPECT_EQ(board->PlayerPopup()->LabelText(CInfoWnd::ID_TURN_TIME), u"Turn Time  -  12 sec");
        board->OnInfoPopupCommand(board->PlayerPopup(), CInfoWnd::kClosedCode);

        // Seat 1's player leaves: its place offers the sit-down button.
        SendRequest(*sam.client, MSG_TABLE_COMMAND, {"1"});
        ASSERT_TRUE(table.PumpUntil([&] { return board->FindLayer(CGameBoardScreen::ID_SIT_LEFT)->IsVisible(); }));
        EXPECT_EQ(board->StatusLine1(), u"Sam left the table.");
        EXPECT_FALSE(board->FindLayer(CGameBoardScreen::ID_SIT_RIGHT)->IsVisible());
    }
}

TEST(WatchingDevice, APlayerHearsOfAWatcherInEveryWayItComes)
{
    for (const WatchWayCase& row : kWatchWays) {
        SCOPED_TRACE(row.name);
        CTableOfThree table(ETablePlace::Seat1, std::nullopt, row.way);
        CGameBoardScreen* board = table.Open();
        ASSERT_NE(board, nullptr);
        // The seats stay as they were; the ticker tells the watcher's coming.
        EXPECT_EQ(table.online.App().m_nOwnSeat, 1);
        EXPECT_EQ(board->Watchers(), 1);
        EXPECT_EQ(board->OpponentName(), u"Tess");
        EXPECT_EQ(board->TickerLine(), u"Walt joined as watcher");
    }
}

TEST(WatchingDevice, AsksBothSeatsForTheirAvatarsAndShowsTheirAnswers)
{
    CTableOfThree table(ETablePlace::Watcher);
    CGameBoardScreen* board = table.Open();
    ASSERT_NE(board, nullptr);
    for (const ETablePlace seat : {ETablePlace::Seat1, ETablePlace::Seat2}) {
        SCOPED_TRACE(CTableOfThree::BareName(seat));
        ASSERT_TRUE(table.PumpUntil([&] { return AvatarRequested(table.At(seat).log); }));
    }

    // Sam answers with a built-in avatar's number, Tess with a picture of her own, the whole table
    // addressed as a seated device answers.
    SendRequest(*table.At(ETablePlace::Seat1).client, MSG_TO_SEAT, {"0", std::to_string(kSeatAvatarIndex), "7"});
    const std::vector<std::uint8_t> pixels(std::size_t {68} * 3 * 50, 0x40);
    const std::vector<std::uint8_t> picture = BuildAvatarPicturePacket(0, 68, 50, pixels);
    NetMessage message(MSG_SEAT_DATA, 1);
    message.GetChunks().AddText("0");
    message.GetChunks().Add(picture.data(), static_cast<std::uint32_t>(picture.size()));
    table.At(ETablePlace::Seat2).client->Send(&message);

    CGameApp& game = table.online.App();
    ASSERT_TRUE(table.PumpUntil([&] { return game.m_nSeatAvatar[0] == 7 && game.m_nSeatAvatar[1] == 14; }))
        << game.m_nSeatAvatar[0] << ", " << game.m_nSeatAvatar[1];
    CAvatarStore* store = game.m_pAvatarStore;
    ASSERT_NE(store, nullptr);
    ASSERT_NE(store->GetOnlineSmall(1), nullptr);
    ASSERT_NE(store->GetOnlineLarge(1), nullptr);
    EXPECT_EQ(store->GetOnlineLarge(1)->GetWidth(), 68);
    EXPECT_EQ(AvatarShown(*board, CGameBoardScreen::ID_LEFT_AVATAR), store->GetSmall(7));
    EXPECT_EQ(AvatarShown(*board, CGameBoardScreen::ID_RIGHT_AVATAR), store->GetOnlineSmall(1));

    // Tess leaves and Sam asks for the server's bot: its seat shows the bot, not Tess's picture.
    SendRequest(*table.At(ETablePlace::Seat2).client, MSG_TABLE_COMMAND, {"1"});
    ASSERT_TRUE(table.PumpUntil([&] { return board->FindLayer(CGameBoardScreen::ID_SIT_RIGHT)->IsVisible(); }));
    SendRequest(*table.At(ETablePlace::Seat1).client, MSG_TABLE_COMMAND, {"3", "1"});
    const CSurface* robot = game.m_pSkinMain->GetBitmap("wndbotOnline");
    ASSERT_TRUE(table.PumpUntil([&] { return AvatarShown(*board, CGameBoardScreen::ID_RIGHT_AVATAR) == robot; }));
    EXPECT_FALSE(board->FindLayer(CGameBoardScreen::ID_SIT_RIGHT)->IsVisible());
    EXPECT_EQ(board->SeatLabels().second, u"Bot");
}

TEST(WatchingDevice, AGroupChoiceFromEachSeatLandsOnThatSeatsPlayer)
{
    struct Case {
        const char* name;
        ETablePlace sender;
        std::int32_t chosen;
        std::int32_t seat1Group;
        std::int32_t seat2Group;
    };
    const Case cases[] = {
        {"seat 1 takes solids", ETablePlace::Seat1, kKindSolid, kKindSolid, kKindStripe},
        {"seat 2 takes solids", ETablePlace::Seat2, kKindSolid, kKindStripe, kKindSolid},
        {"seat 1 takes stripes", ETablePlace::Seat1, kKindStripe, kKindStripe, kKindSolid},
        {"seat 2 takes stripes", ETablePlace::Seat2, kKindStripe, kKindSolid, kKindStripe},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CTableOfThree table(ETablePlace::Watcher);
        CGameBoardScreen* board = table.Open();
        ASSERT_NE(board, nullptr);
        // Seat 1 answers the watcher with the table, the sender to shoot; the sender's shot drops a
        // solid and a stripe on the open table, which leaves the choice to its player.
        CTableOfThree::BareDevice& sam = table.At(ETablePlace::Seat1);
        ASSERT_TRUE(table.PumpUntil([&] { return StateAskedBy(sam.log) < 0; }));
        table.SendPacket(ETablePlace::Seat1, TableBeforeTwoGroupsDrop(row.sender == ETablePlace::Seat1),
                         StateAskedBy(sam.log));
        ASSERT_TRUE(table.PumpUntil([&] { return board->IsStateKnown(); }));
        table.SendPacket(row.sender, ShotDroppingBothGroups());
        ASSERT_TRUE(table.PumpUntil([&] {
            return board->AwaitsGroupChoice() && !table.online.App().AppTimers().contains(CGameBoardScreen::kShotTimerId);
        }));
        table.SendPacket(row.sender, GroupChoice(row.chosen));
        ASSERT_TRUE(table.PumpUntil([&] { return !board->AwaitsGroupChoice(); }));
        EXPECT_EQ(g_match.player1->target, row.seat1Group);
        EXPECT_EQ(g_match.player2->target, row.seat2Group);
    }
}

TEST(WatchingDevice, ATapOnAFreeSeatsButtonAsksTheServerForThatSeat)
{
    struct Case {
        const char* name;
        ETablePlace free;
        bool freeFromTheStart;  // Else its player leaves while the device watches.
        std::string seat;
        POINT button;
    };
    const Case cases[] = {
        {"seat 2 free when the watcher comes", ETablePlace::Seat2, true, "2", {294, 209}},
        {"seat 2 left", ETablePlace::Seat2, false, "2", {294, 209}},
        {"seat 1 left", ETablePlace::Seat1, false, "1", {25, 209}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CTableOfThree table(ETablePlace::Watcher, row.freeFromTheStart ? std::optional(row.free) : std::nullopt);
        CGameBoardScreen* board = table.Open();
        ASSERT_NE(board, nullptr);
        if (!row.freeFromTheStart) {
            SendRequest(*table.At(row.free).client, MSG_TABLE_COMMAND, {"1"});
            ASSERT_TRUE(table.PumpUntil([&] {
                const CPlayer& left = row.free == ETablePlace::Seat1 ? *g_match.player1 : *g_match.player2;
                return std::u16string(left.GetName()).empty();
            }));
        }
        table.online.fixture.Harness().Tap(row.button.x, row.button.y);
        EXPECT_FALSE(board->PlayerPopup()->IsVisible());
        EXPECT_TRUE(table.PumpUntil([&] { return SeatRequested(table.online.harness.server, row.seat); }));

        // The server gives the seat: the device plays there, with the other seat's player opposite.
        ASSERT_TRUE(table.PumpUntil([&] { return table.online.App().m_nOwnSeat == std::stoi(row.seat); }));
        EXPECT_TRUE(board->IsOpponentSeated());
        for (const int layer : {CGameBoardScreen::ID_SIT_LEFT, CGameBoardScreen::ID_SIT_RIGHT})
            EXPECT_FALSE(board->FindLayer(layer)->IsVisible()) << layer;
        for (const int layer : {CGameBoardScreen::ID_LEFT_AVATAR, CGameBoardScreen::ID_RIGHT_AVATAR})
            EXPECT_TRUE(board->FindLayer(layer) == nullptr || board->FindLayer(layer)->IsVisible()) << layer;
        // A tap on the opponent's picture shows its figures.
        table.online.fixture.Harness().Tap(294, 209);
        EXPECT_TRUE(board->PlayerPopup()->IsVisible());
    }
}
