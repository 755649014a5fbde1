/*
 * Runs a game server inside the test process and talks to it over loopback sockets, comparing the
 * text of its replies. A test sets options, starts the server, connects raw peers to its ports and
 * then logs them in, since seats and relayed messages depend on a login. A peer's frames are
 * numbered from the start of its connection: ReadFrames(n) gives the first n again, not the next
 * n, so indexes grow as a test proceeds. Guest names and places follow the order of logins and
 * joins, which makes that order part of the expected values.
 */
#include "tools/kuvo-server/game_server.h"

#include "tests/tools/support/raw_peer.h"
#include "transport/protocol/login_scrambler.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(GameServer, GuestsGetAnIdentityAndCanOfferItBackWhenNobodyHoldsIt)
{
    CGameServer server;
    ASSERT_TRUE(server.Start({}));
    struct Row {
        const char* offered;
        const char* given;
    };
    // Every peer stays online, so an identity offered back is still held by its first owner.
    const Row rows[] = {{"", "GUEST_1"}, {"", "GUEST_2"}, {"GUEST_1", "GUEST_3"}, {"GUEST_x", "GUEST_4"}, {"someone", "GUEST_5"}};
    // Holding the peers here keeps their connections open beyond the loop body. Otherwise GUEST_1
    // would be free again by the third row, which expects GUEST_3 because the first peer still
    // holds it.
    std::vector<std::unique_ptr<CRawPeer>> peers;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offered);
        peers.push_back(std::make_unique<CRawPeer>(server.Port()));
        // With an empty user name the last argument carries the identity offered back; with a
        // registered name it is the password.
        Login(*peers.back(), "", row.offered);
        const auto frames = peers.back()->ReadFrames(1);
        ASSERT_EQ(frames.size(), 1u);
        const auto reply = Chunks(frames[0]);
        ASSERT_EQ(reply.size(), 9u);  // Type and eight chunks.
        EXPECT_EQ(reply[0], "1");
        EXPECT_EQ(UnscrambledLogin(reply[2]), row.given);
        EXPECT_EQ(reply[4], "43");  // The latest build.
    }
    // Once its owner has gone, an identity can be taken back.
    peers.front().reset();
    // The server learns of the closed socket in its own time. Without this wait for five guests to
    // become four, the next login could still find GUEST_1 held.
    ASSERT_TRUE(CGameServer::WaitUntil([&] { return server.LoggedInCount() == 4; }, kWaitMs));
    CRawPeer again(server.Port());
    Login(again, "", "GUEST_1");
    ASSERT_EQ(again.ReadFrames(1).size(), 1u);
    EXPECT_EQ(UnscrambledLogin(Chunks(again.ReadFrames(1)[0])[2]), "GUEST_1");
}

TEST(GameServer, AServerStartedAgainHoldsNoneOfItsLastRunsGuestsAgainstTheirNetwork)
{
    GameServerOptions options;
    // One place per network makes a leftover visible: both peers connect from the same machine, so
    // a guest still counted from the first run would get the second one refused.
    options.limits.guestsPerNetwork = 1;
    CGameServer server;
    ASSERT_TRUE(server.Start(options));
    // A guest still online when the server stops: its place must not outlive the run.
    CRawPeer before(server.Port());
    LogInAsGuest(before);
    server.Stop();
    ASSERT_TRUE(server.Start(options));
    // The port is asked for again after the restart, so nothing here relies on both runs using the
    // same one.
    CRawPeer after(server.Port());
    Login(after, "", "");
    const auto frames = after.ReadFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    const auto reply = Chunks(frames[0]);
    EXPECT_EQ(reply[0], std::to_string(MSG_LOGIN)) << frames[0];
    EXPECT_EQ(server.Counters().refusedGuests, 0u);
}

TEST(GameServer, GuestsSitDownUnderNamesThatTellThemApart)
{
    CGameServer server;
    ASSERT_TRUE(server.Start({}));
    CRawPeer first(server.Port());
    CRawPeer second(server.Port());
    ASSERT_NO_FATAL_FAILURE(LogInAsGuest(first));
    ASSERT_NO_FATAL_FAILURE(LogInAsGuest(second));
    ASSERT_NO_FATAL_FAILURE(OpenTable(first));
    second.WriteFrame(MSG_JOIN_TABLE, {"table,1", "2"});
    const auto joined = second.ReadFrames(2);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(Chunks(joined[1])[2], "1,Guest1");  // The opponent as the joining device sees it.
    // The opener's third frame: the login reply and the answer to opening the table come before
    // it.
    const auto announced = first.ReadFrames(3);
    ASSERT_EQ(announced.size(), 3u);
    // Type 4, event 3 (someone joined), place 2, name. The number in the name is what tells two
    // guests apart.
    EXPECT_EQ(Chunks(announced[2]), (std::vector<std::string>{"4", "3", "2", "Guest2"}));
}

TEST(GameServer, AClientThatReadsJoinRepliesToTheLetterIsRefusedATakenSeatAndWatchesOnRequest)
{
    CGameServer server;
    ASSERT_TRUE(server.Start({}));
    CRawPeer first(server.Port());
    CRawPeer second(server.Port());
    CRawPeer third(server.Port());
    // The login order gives the names Guest1, Guest2 and Guest3 that the frames below spell out.
    for (CRawPeer* peer : {&first, &second, &third})
        ASSERT_NO_FATAL_FAILURE(LogInAsGuest(*peer));
    ASSERT_NO_FATAL_FAILURE(SeatAtOneTable(first, second));

    // A seat that is taken is answered as taken, and nothing else happens.
    third.WriteFrame(MSG_JOIN_TABLE, {"table,1", "1"});
    std::vector<std::string> frames = third.ReadFrames(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], "<g44>4<p>0</p></g44>");

    // A watch request: no opponent, the ids of the others with the seats first, own seat -1; then
    // who sits where, as join events.
    third.WriteFrame(MSG_JOIN_TABLE, {"table,1", "-1"});
    frames = third.ReadFrames(5);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[2], "<g44>4<p>1</p><p></p><p>1,2</p><p>-1</p><p>0</p><p>8,30</p></g44>");
    EXPECT_EQ(frames[3], "<g44>4<p>3</p><p>1</p><p>Guest1</p></g44>");
    EXPECT_EQ(frames[4], "<g44>4<p>3</p><p>2</p><p>Guest2</p></g44>");

    // With chunk 1 empty the client asks the first id for the table's state: seat 1 gets the
    // request from the watcher's id, as the watcher's joining told it.
    third.WriteFrame(MSG_TO_SEAT, {"1", "19"});
    // Seat 1 has had three frames before these two: its login reply, the table's opening and the
    // second player's joining. The refused attempt at seat 1 must not have added one, or the
    // indexes below would be off.
    frames = first.ReadFrames(5);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[3], "<g44>4<p>3</p><p>-3</p><p>Guest3</p></g44>");
    // The relay swaps the target for the sender's place: the watcher wrote 1 and 19, seat 1 reads
    // -3 and 19, and so knows whom to answer.
    EXPECT_EQ(frames[4], "<g44>6<p>-3</p><p>19</p></g44>");
}

TEST(GameServer, RegisteredAccountsFromAHashedFile)
{
    // The process id keeps test processes running at the same time from sharing one file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("kuvo-accounts-" + std::to_string(getpid()));
    {
        std::ofstream file(path);
        file << "# name hash\n"
             << "alice " << CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal) << "\n";
    }
    std::ifstream check(path);
    const std::string contents((std::istreambuf_iterator<char>(check)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents.find("s3cret"), std::string::npos);  // Never stored in clear.

    CGameServer server;
    GameServerOptions options;
    options.accountsPath = path.string();
    ASSERT_TRUE(server.Start(options));
    // The file goes before anyone logs in, so the logins below work only from what Start has
    // already read.
    std::filesystem::remove(path);

    CRawPeer wrong(server.Port());
    Login(wrong, "alice", "guess");
    ASSERT_EQ(wrong.ReadFrames(1).size(), 1u);
    EXPECT_EQ(Chunks(wrong.ReadFrames(1)[0]), (std::vector<std::string>{"0", "0"}));  // Wrong login.
    EXPECT_TRUE(wrong.IsClosed());

    CRawPeer first(server.Port());
    Login(first, "alice", "s3cret");
    ASSERT_EQ(first.ReadFrames(1).size(), 1u);
    EXPECT_EQ(UnscrambledLogin(Chunks(first.ReadFrames(1)[0])[2]), "alice");

    // The same account signs in elsewhere: the first device is told and let go.
    CRawPeer second(server.Port());
    Login(second, "alice", "s3cret");
    ASSERT_EQ(second.ReadFrames(1).size(), 1u);
    ASSERT_EQ(first.ReadFrames(2).size(), 2u);
    EXPECT_EQ(Chunks(first.ReadFrames(2)[1]), (std::vector<std::string>{"0", "4"}));
    EXPECT_TRUE(first.IsClosed());

    // The path now names a file that was removed: Start has to fail rather than run without the
    // accounts it was asked to load.
    CGameServer missing;
    options.accountsPath = path.string();
    EXPECT_FALSE(missing.Start(options));
}

TEST(GameServer, AnswersKeepAlivesAndAcknowledgesRequestsInEveryMode)
{
    CGameServer server;
    GameServerOptions options;
    options.recordTraffic = true;
    ASSERT_TRUE(server.Start(options));

    CRawPeer direct(server.Port());
    Login(direct, "", "");
    direct.WriteFrame(MSG_KEEP_ALIVE, {"Keep-Alive"});
    // This guest sits at no table, yet the command is still answered with status 1.
    direct.WriteFrame(MSG_TABLE_COMMAND, {"1"});
    const auto frames = direct.ReadFrames(3);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1], "<g44>12<p>Keep-Alive</p></g44>");
    EXPECT_EQ(frames[2], "<g44>7<p>1</p></g44>");

    CRawPeer tunnel(server.TunnelPort());
    tunnel.Write("CONNECT 127.0.0.1:800 HTTP/1.1\r\n\r\n");
    ASSERT_NO_FATAL_FAILURE(LogInAsGuest(tunnel));
    EXPECT_TRUE(tunnel.Raw().starts_with("HTTP/1.1 200 ")) << tunnel.Raw();

    CRawPeer post(server.Port());
    // The login is built by hand because its frame travels as the body of a POST, whose head must
    // state the frame's size. The empty name makes it a guest.
    NetMessage login(MSG_LOGIN, 2);
    for (const char* chunk : {"", "", "", "8", "1", "PPC"})
        login.GetChunks().AddText(chunk);
    const std::string frame = BuildFrameText(login);
    post.Write("POST /qzsrv HTTP/1.1\r\nContent-Length: " + std::to_string(frame.size()) + "\r\nHost: 127.0.0.1:800\r\n\r\n" + frame);
    ASSERT_EQ(post.ReadFrames(1).size(), 1u);
    EXPECT_TRUE(post.Raw().starts_with("HTTP/1.1 200 OK\r\n")) << post.Raw();

    // Modes are listed in the order of connecting. Direct and Post came in on the same port, so
    // the port alone does not decide the mode.
    EXPECT_EQ(server.ConnectionModes(), (std::vector<EServerMode>{EServerMode::Direct, EServerMode::Tunnel, EServerMode::Post}));
    // No wait is needed: the login replies of all three peers have been read by now.
    EXPECT_EQ(server.LoggedInCount(), 3);
}

TEST(GameServer, ScriptRefusesModesAndDisconnectNoticeEndsTheSession)
{
    CGameServer server;
    ServerScript script;
    // Only the tunnel is refused, so the direct peer further down still gets in on the same
    // server.
    script.refusedModes = {EServerMode::Tunnel};
    server.SetScript(script);
    ASSERT_TRUE(server.Start({}));

    CRawPeer tunnel(server.TunnelPort());
    tunnel.Write("CONNECT 127.0.0.1:800 HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(tunnel.IsClosed());
    EXPECT_TRUE(tunnel.Raw().starts_with("HTTP/1.1 403")) << tunnel.Raw();

    CRawPeer direct(server.Port());
    ASSERT_NO_FATAL_FAILURE(LogInAsGuest(direct));
    direct.WriteFrame(MSG_SERVER_ERROR, {"0"});
    EXPECT_TRUE(direct.IsClosed());
    // The peer may see its connection close before the server has updated its count, hence the
    // wait.
    EXPECT_TRUE(CGameServer::WaitUntil([&] { return server.LoggedInCount() == 0; }, kWaitMs));
}

TEST(GameServer, ServesOnlyLoopbackAddresses)
{
    CGameServer server;
    GameServerOptions options;
    // This address means every network interface, so Start must return false instead of listening
    // beyond the machine.
    options.host = "0.0.0.0";
    EXPECT_FALSE(server.Start(options));
}
