// The game at its table while an attacker fills the loopback server with guests from a thousand
// addresses, each in a network of its own: the game keeps its table and its connection.
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/table/game_board_screen.h"
#include "tests/framework/support/later_actions.h"
#include "tests/online/support/online_game.h"
#include "tests/tools/support/login_flood.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A guest login from the source address, answered before it returns; the connection, kept open.
int GuestFrom(std::uint16_t port, const std::string& source)
{
    const int fd = CLoginFlood::ConnectFrom(source, port);
    pollfd connected{fd, POLLOUT, 0};
    if (fd < 0 || poll(&connected, 1, kWaitMs) != 1) return fd;
    const std::string login = CLoginFlood::LoginFrame("", "");
    if (send(fd, login.data(), login.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(login.size())) return fd;
    pollfd answer{fd, POLLIN, 0};
    char block[512];
    if (poll(&answer, 1, kWaitMs) == 1) recv(fd, block, sizeof block, 0);
    return fd;
}

}  // namespace

TEST(AttackedServer, TheGameKeepsItsTableWhileAnAttackerLogsInAThousandGuests)
{
    COnlineGame online;
    GameServerOptions options;
    options.limits.maxConnections = 200;
    ASSERT_TRUE(online.RestartServer(options));
    ASSERT_TRUE(online.Start());
    CGameBoardScreen* board = online.OpenOwnTable();
    ASSERT_NE(board, nullptr);
    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other = online.SeatOtherDeviceAt(*board, otherLog);
    ASSERT_NE(other, nullptr);

    // Whatever box the game shows is read and answered, so that the game goes on.
    std::u16string shownBox;
    PollLater([&] {
        CMessageBox* box = ShownMessageBox(online.App());
        if (box == nullptr) return false;
        shownBox = box->Text();
        box->EndModal(IDOK);
        return true;
    });

    // The attacker keeps every guest the server lets in; the game runs meanwhile.
    const std::uint16_t port = online.harness.server.Port();
    std::atomic<bool> attacked = false;
    std::thread attacker([&] {
        std::vector<int> guests;
        for (int i = 0; i < 1000; ++i)
            guests.push_back(GuestFrom(port, "127." + std::to_string(20 + i / 250) + "." + std::to_string(i % 250) + ".7"));
        attacked = true;
        for (const int fd : guests)
            if (fd >= 0) close(fd);
    });
    const bool done = PumpWithTimeUntil(online.fixture, [&] { return attacked.load(); });
    attacker.join();
    ASSERT_TRUE(done);
    // A while longer, for what the server said last to reach the game.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    PumpWithTimeUntil(online.fixture, [&] { return !shownBox.empty() || std::chrono::steady_clock::now() > until; });
    ForgetLaterActions();

    EXPECT_EQ(shownBox, u"");
    ASSERT_EQ(online.App().GetCurrentScreenObject(), board);
    EXPECT_TRUE(board->IsOpponentSeated());
    const std::vector<CTableRoom::TableView> tables = online.harness.server.Tables();
    ASSERT_FALSE(tables.empty());
    EXPECT_NE(tables[0].seats[0].session, 0);
    EXPECT_NE(tables[0].seats[1].session, 0);
    EXPECT_GT(online.harness.server.Counters().fullToGuests, 0u);
    online.Close(other.get());
}
