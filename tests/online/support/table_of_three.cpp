/*
 * Seats the game and up to two bare clients at one table and passes packets and chat between them
 * and the test. Open restarts the server with the bare accounts, starts the game, then fills the
 * places in order, because seat 1 creates the table the others join. Each place goes either to
 * TakeGamePlace or to TakeBarePlace, and the first failure ends Open with null. Once the game's
 * table screen exists, every later bare device is waited for until that screen shows it.
 */
#include "tests/online/support/table_of_three.h"

#include "game/app/game_app.h"
#include "game/net/game_link.h"
#include "game/table/game_board_screen.h"
#include "online/join_screen.h"
#include "online/join_table_row.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kTableText = "table,1";

// The enum's order gives the slot in m_devices, so another place would need a larger array.
int Index(ETablePlace place) { return static_cast<int>(place); }

constexpr const char* kPassword = "pw";

const char* SeatText(ETablePlace place)
{
    switch (place) {
    case ETablePlace::Seat1: return "1";
    case ETablePlace::Seat2: return "2";
    default: return "-1";
    }
}

}  // namespace

CTableOfThree::CTableOfThree(ETablePlace gamePlace, std::optional<ETablePlace> freePlace, EWatchWay watchWay)
    : m_gamePlace(gamePlace), m_freePlace(freePlace), m_watchWay(watchWay)
{
}

// Runs after a failed Open too, so slots without a client are passed over: the game's own place, a
// free place, or one not reached.
CTableOfThree::~CTableOfThree()
{
    for (BareDevice& device : m_devices)
        if (device.client != nullptr) device.client->Close(false);
    online.Close();
}

// An empty optional differs from every place, so without a free place all three are taken.
bool CTableOfThree::IsTaken(ETablePlace place) const { return m_freePlace != place; }

CGameBoardScreen* CTableOfThree::Open()
{
    // The server knows the bare devices' accounts from its start.
    GameServerOptions options;
    // GameSession searches the recorded frames.
    options.recordTraffic = true;
    const auto account = [](ETablePlace place) { return std::pair<std::string, std::string>(BareName(place), kPassword); };
    if (!online.RestartServer(options, {account(ETablePlace::Seat1), account(ETablePlace::Seat2), account(ETablePlace::Watcher)}))
        return nullptr;
    if (!online.Start()) return nullptr;
    for (const ETablePlace place : {ETablePlace::Seat1, ETablePlace::Seat2, ETablePlace::Watcher}) {
        if (!IsTaken(place)) continue;
        const bool taken = place == m_gamePlace ? TakeGamePlace() : TakeBarePlace(place);
        if (!taken) return nullptr;
        // A watching game that watches from an old list has it from before seat 2 was taken.
        const bool staleList = m_gamePlace == ETablePlace::Watcher && m_watchWay == EWatchWay::FromAnOldList;
        if (place == ETablePlace::Seat1 && staleList) {
            // Entered while seat 2 is still free, so this list shows it free. TakeGamePlace later
            // joins from this same lobby.
            m_staleLobby = online.EnterLobbyAsGuest();
            EXPECT_NE(m_staleLobby, nullptr);
            if (m_staleLobby == nullptr) return nullptr;
        }
    }
    return board;
}

bool CTableOfThree::TakeBarePlace(ETablePlace place)
{
    BareDevice& device = m_devices[Index(place)];
    device.client = online.harness.MakeClient(device.log);
    const char* name = BareName(place);
    // Each step runs only if the one before succeeded, and the wait makes sure the login was
    // answered before anything else is asked.
    const bool loggedIn = device.client->Open(online.harness.params) &&
                          device.client->Login(name, kPassword, nullptr, 8, "1", "PPC") &&
                          device.log.WaitForCount(NetPackage::kMessage, MSG_LOGIN, 1);
    EXPECT_TRUE(loggedIn) << "the login of bare device " << Index(place);
    if (!loggedIn) return false;
    if (place == ETablePlace::Seat1) {
        // 8-ball without a turn limit. When the game itself holds seat 1, OpenOwnTable's defaults
        // give a limit of 30 seconds instead.
        SendRequest(*device.client, MSG_CREATE_TABLE, {"8,0"});
        const bool created = device.log.WaitForCount(NetPackage::kMessage, MSG_CREATE_TABLE, 1);
        EXPECT_TRUE(created) << "the table of bare seat 1";
        return created;
    }
    if (place == ETablePlace::Watcher && m_watchWay == EWatchWay::PlayNow)
        SendRequest(*device.client, MSG_PLAY_NOW, {"1"});
    else
        SendRequest(*device.client, MSG_JOIN_TABLE, {kTableText, SeatText(place)});
    // Both ways of coming, Play Now and a direct join, are answered with a join message.
    if (!device.log.WaitForCount(NetPackage::kMessage, MSG_JOIN_TABLE, 1)) {
        ADD_FAILURE() << "the join of bare device " << Index(place);
        return false;
    }
    // Without a board the game has not taken its place yet, so there is no screen to wait for.
    if (board == nullptr) return true;
    // The game's table screen has heard of the newcomer.
    const bool heard = PumpUntil([&] {
        return place == ETablePlace::Watcher ? board->Watchers() > 0 : board->IsOpponentSeated();
    });
    EXPECT_TRUE(heard) << "the game heard of bare device " << Index(place);
    return heard;
}

bool CTableOfThree::TakeGamePlace()
{
    CGameApp& game = online.App();
    if (m_gamePlace == ETablePlace::Seat1) {
        board = online.OpenOwnTable();
        return board != nullptr;
    }
    // A lobby entered earlier is used as it stands; entering again would lose the old list the
    // test is about.
    CJoinScreen* lobby = m_staleLobby != nullptr ? m_staleLobby : online.EnterLobbyAsGuest();
    EXPECT_NE(lobby, nullptr);
    // Row(0) below needs at least one listed table.
    if (lobby == nullptr || lobby->Tables().empty()) {
        ADD_FAILURE() << "the lobby lists no table";
        return false;
    }
    if (m_gamePlace == ETablePlace::Watcher && m_watchWay == EWatchWay::PlayNow) {
        EXPECT_EQ(lobby->PlayNow(), 1);
    } else {
        // The table made for seat 1 is expected in the first row.
        EXPECT_EQ(lobby->JoinFromRow(lobby->Row(0), m_gamePlace == ETablePlace::Seat2 ? ROW_SEAT2 : ROW_WATCH), 1);
    }
    board = dynamic_cast<CGameBoardScreen*>(game.m_pBoard);
    EXPECT_NE(board, nullptr) << "the game's table screen";
    return board != nullptr;
}

// Used for both the registration and the login, so the two agree.
const char* CTableOfThree::BareName(ETablePlace place)
{
    switch (place) {
    case ETablePlace::Seat1: return "Sam";
    case ETablePlace::Seat2: return "Tess";
    default: return "Walt";
    }
}

CTableOfThree::BareDevice& CTableOfThree::At(ETablePlace place) { return m_devices[Index(place)]; }

// The sender must be a bare device that has taken its place, since its client is used unchecked.
// The leading :: below picks the free function; the plain name would find this member.
void CTableOfThree::SendPacket(ETablePlace from, const GamePacket& packet, int toSeat)
{
    ::SendPacket(*At(from).client, toSeat, packet);
}

void CTableOfThree::SendChat(ETablePlace from, const std::string& text)
{
    SendRequest(*At(from).client, MSG_TO_SEAT, {"", std::to_string(kSeatChat), text});
}

bool CTableOfThree::PumpUntil(const std::function<bool()>& done)
{
    // The virtual clock runs on, so that the chat ticker (which holds the link's packages while it
    // slides) plays out.
    return PumpWithTimeUntil(online.fixture, done);
}

int CTableOfThree::GameSession() const
{
    // The game logs in as a guest (no user name), the bare devices by name.
    int session = 0;
    // The search runs to the end, so the latest matching login gives the session.
    for (const ReceivedFrame& frame : online.harness.server.Received())
        if (frame.type == MSG_LOGIN && !frame.chunks.empty() && frame.chunks[0].empty()) session = frame.session;
    return session;
}
