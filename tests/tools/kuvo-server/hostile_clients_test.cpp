// The server against clients that do what a device never does: speak for others, flood it, stop
// reading, hold descriptors or leave frames half sent.
#include "tools/kuvo-server/game_server.h"

#include "engine/game_packet.h"
#include "tests/tools/support/bot_turn.h"
#include "tests/tools/support/login_flood.h"
#include "tests/tools/support/raw_peer.h"
#include "tests/tools/support/seat_flood.h"
#include "transport/model/net_message.h"
#include "transport/protocol/base64.h"
#include "transport/protocol/login_scrambler.h"
#include "transport/protocol/message_codes.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"
#include "transport/protocol/piece_store.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kRefused = "<g44>7<p>0</p></g44>";
const std::string kAccepted = "<g44>7<p>1</p></g44>";
const std::string kKeepAliveAnswer = "<g44>12<p>Keep-Alive</p></g44>";

using Clock = std::chrono::steady_clock;

bool StartWithLimits(CGameServer& server, const ServerLimits& limits)
{
    GameServerOptions options;
    options.limits = limits;
    return server.Start(options);
}

std::string Repeated(const std::string& frame, std::size_t count)
{
    std::string text;
    text.reserve(frame.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += frame;
    return text;
}

std::string FrameText(std::int32_t type, std::initializer_list<std::string> chunks)
{
    NetMessage message(type, 2);
    for (const std::string& chunk : chunks)
        message.GetChunks().AddText(chunk.c_str());
    return BuildFrameText(message);
}

// Frames a peer got before the answer to a keep-alive it sends now: whatever was relayed to it.
std::vector<std::string> FramesUntilKeepAlive(CRawPeer& peer)
{
    const std::size_t before = peer.ReadFrames(0).size();
    peer.WriteFrame(MSG_KEEP_ALIVE, {"Keep-Alive"});
    std::vector<std::string> frames;
    for (std::size_t count = before + 1;; ++count) {
        const std::vector<std::string> all = peer.ReadFrames(count);
        if (all.size() < count) return {"(no keep-alive answer)"};
        if (all[count - 1] == kKeepAliveAnswer) return frames;
        frames.push_back(all[count - 1]);
    }
}

// A guest at seat 1 of a table it opened and a guest watching it, with all they were told so far read.
void SeatAndWatcherAtATable(CRawPeer& seat, CRawPeer& watcher)
{
    LogInAsGuest(seat);
    LogInAsGuest(watcher);
    ASSERT_NO_FATAL_FAILURE(OpenTable(seat));
    watcher.WriteFrame(MSG_JOIN_TABLE, {"table,1", "-1"});
    ASSERT_GE(watcher.ReadFrames(3).size(), 3u);  // The login and join replies, who sits at seat 1.
    FramesUntilKeepAlive(seat);
    FramesUntilKeepAlive(watcher);
}

}  // namespace

TEST(HostileClients, OnlyAMemberSpeaksAndOnlyToItsOwnTable)
{
    CGameServer server;
    ASSERT_TRUE(server.Start({}));
    // Two players at table 1; a third device at a table of its own; a fourth logged in at none.
    CRawPeer first(server.Port());
    CRawPeer second(server.Port());
    CRawPeer elsewhere(server.Port());
    CRawPeer lobby(server.Port());
    for (CRawPeer* peer : {&first, &second, &elsewhere, &lobby})
        ASSERT_NO_FATAL_FAILURE(LogInAsGuest(*peer));
    ASSERT_NO_FATAL_FAILURE(SeatAtOneTable(first, second));
    ASSERT_NO_FATAL_FAILURE(OpenTable(elsewhere));

    CRawPeer stranger(server.Port());  // Never logs in.
    struct Case {
        const char* name;
        CRawPeer* from;
        std::int32_t type;
        const char* target;
        const std::string& answer;
    };
    const Case cases[] = {
        {"chat before any login", &stranger, MSG_TO_SEAT, "1", kRefused},
        {"seat data before any login", &stranger, MSG_SEAT_DATA, "2", kRefused},
        {"chat to every device from the lobby", &lobby, MSG_TO_SEAT, "0", kRefused},
        {"seat data from the lobby", &lobby, MSG_SEAT_DATA, "1", kRefused},
        {"chat to a seat no table has", &elsewhere, MSG_TO_SEAT, "3", kRefused},
        {"seat data from another table's seat 1", &elsewhere, MSG_SEAT_DATA, "2", kAccepted},
        {"chat from another table to the whole table", &elsewhere, MSG_TO_SEAT, "", kAccepted},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::size_t before = row.from->ReadFrames(0).size();
        row.from->WriteFrame(row.type, {row.target, "1", "I resign, you win"});
        const std::vector<std::string> frames = row.from->ReadFrames(before + 1);
        ASSERT_EQ(frames.size(), before + 1);
        EXPECT_EQ(frames[before], row.answer);
        EXPECT_EQ(FramesUntilKeepAlive(first), std::vector<std::string>{});
        EXPECT_EQ(FramesUntilKeepAlive(second), std::vector<std::string>{});
    }
    // The members themselves still talk.
    const std::size_t before = first.ReadFrames(0).size();
    first.WriteFrame(MSG_TO_SEAT, {"2", "1", "hello"});
    ASSERT_EQ(first.ReadFrames(before + 1).back(), kAccepted);
    EXPECT_EQ(FramesUntilKeepAlive(second), std::vector<std::string>{"<g44>6<p>1</p><p>1</p><p>hello</p></g44>"});
}

TEST(HostileClients, AGoodbyeEndsTheSessionAndWhatFollowsItIsIgnored)
{
    CGameServer server;
    ASSERT_TRUE(server.Start({}));
    CRawPeer first(server.Port());
    CRawPeer second(server.Port());
    LogInAsGuest(first);
    LogInAsGuest(second);
    ASSERT_NO_FATAL_FAILURE(SeatAtOneTable(first, second));

    // The goodbye and a chat line in one write: the table hears that the player left, no more.
    first.Write("<g44>0<p>0</p></g44><g44>6<p>2</p><p>1</p><p>I resign, you win</p></g44>");
    EXPECT_TRUE(first.IsClosed()) << first.Raw();
    EXPECT_EQ(FramesUntilKeepAlive(second), std::vector<std::string>{"<g44>5<p>1</p><p>1</p></g44>"});
}

TEST(HostileClients, MemoryStaysFlatOverAMillionKeepAlives)
{
    CGameServer server;
    ASSERT_TRUE(server.Start({}));
    CRawPeer peer(server.Port());
    LogInAsGuest(peer);

    constexpr std::size_t kPerWrite = 2000;
    constexpr std::size_t kWrites = 500;
    const std::string block = Repeated(kKeepAliveAnswer, kPerWrite);  // The request reads the same.
    std::size_t mostHeld = 0;
    for (std::size_t i = 0; i < kWrites; ++i) {
        ASSERT_TRUE(peer.Write(block));
        ASSERT_TRUE(peer.Drain(block.size())) << "write " << i;
        if (i % 50 == 0) mostHeld = std::max(mostHeld, server.Counters().heldBytes);
    }
    const ServerCounters counters = server.Counters();
    EXPECT_GE(counters.frames, kPerWrite * kWrites);
    EXPECT_EQ(counters.recordedFrames, 0u);
    // What one write can bring, whatever the number of frames before it.
    EXPECT_LE(std::max(mostHeld, counters.heldBytes), 4 * block.size());
}

TEST(HostileClients, AConnectionGivesBackWhatALargeFrameOrJunkMadeItHold)
{
    struct Case {
        const char* name;
        bool post;
        std::string text;  // Sent once, after the login, before a keep-alive.
    };
    const std::string keepAlive = FrameText(MSG_KEEP_ALIVE, {"Keep-Alive"});
    const std::string postHead = "POST /qzsrv HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
    const Case cases[] = {
        {"a frame too long to use", false, FrameText(MSG_TO_SEAT, {"2", "1", std::string(3000, 'x')})},
        {"a frame of 65,000 bytes", false, FrameText(MSG_TO_SEAT, {"2", "1", std::string(65000, 'x')})},
        {"65,000 bytes of junk", false, std::string(65000, 'j')},
        {"many small frames at once", false, Repeated(keepAlive, 2000)},
        {"a frame of 12,000 bytes in a POST request", true, postHead + FrameText(MSG_TO_SEAT, {"2", "1", std::string(12000, 'x')})},
        {"a frame of 65,000 bytes in a POST request", true, postHead + FrameText(MSG_TO_SEAT, {"2", "1", std::string(65000, 'x')})},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CGameServer server;
        ASSERT_TRUE(server.Start({}));
        CRawPeer peer(server.Port());
        if (row.post) {
            peer.Write(postHead + FrameText(MSG_LOGIN, {"", "", "", "8", "1", "PPC"}));
            ASSERT_EQ(peer.ReadFrames(1).size(), 1u);
        } else {
            LogInAsGuest(peer);
        }
        const std::size_t idle = server.Counters().heldBytes;
        ASSERT_TRUE(peer.Write(row.text + (row.post ? postHead : "") + keepAlive));
        // Every keep-alive sent is answered, the last one once everything before it is handled.
        auto keepAlives = [&keepAlive](const std::string& text) {
            std::size_t count = 0;
            for (std::size_t at = text.find(keepAlive); at != std::string::npos; at = text.find(keepAlive, at + 1))
                ++count;
            return count;
        };
        const std::size_t expected = keepAlives(row.text) + 1;
        ASSERT_TRUE(CGameServer::WaitUntil(
            [&] {
                peer.ReadFrames(peer.ReadFrames(0).size() + 1, 5);
                return keepAlives(peer.Raw()) >= expected;
            },
            kWaitMs));
        const std::size_t held = server.Counters().heldBytes;
        EXPECT_LT(held, 4096u) << "idle " << idle;
    }
}

TEST(HostileClients, APingIsAnsweredWhileClientsStopReadingAndLoginsFlood)
{
    CGameServer server;
    server.Accounts().Add("alice", CAccountBook::HashPassword("s3cret"));  // Full cost.
    ASSERT_TRUE(server.Start({}));

    // Twenty devices ask for answers they never read; five more send forty wrong logins each.
    std::vector<std::unique_ptr<CRawPeer>> sleepers;
    for (int i = 0; i < 20; ++i) {
        sleepers.push_back(std::make_unique<CRawPeer>(server.Port()));
        LogInAsGuest(*sleepers.back());
        // A small window fills sooner: the server meets a device that reads nothing at once.
        const int windowBytes = 4096;
        setsockopt(sleepers.back()->Fd(), SOL_SOCKET, SO_RCVBUF, &windowBytes, sizeof windowBytes);
    }
    std::vector<std::unique_ptr<CRawPeer>> flooders;
    for (int i = 0; i < 5; ++i)
        flooders.push_back(std::make_unique<CRawPeer>(server.Port()));
    CRawPeer pinger(server.Port());
    LogInAsGuest(pinger);

    std::atomic<bool> flooding = true;
    std::atomic<bool> floodUnderWay = false;
    std::thread flood([&] {
        std::string logins;
        for (int i = 0; i < 40; ++i)
            logins += "<g44>1<p>" + ScrambledLogin("alice") + "</p><p>" + ScrambledLogin("guess") + "</p><p></p><p>8</p><p>1</p><p>PPC</p></g44>";
        for (auto& flooder : flooders)
            flooder->Write(logins);
        floodUnderWay = true;
        const std::string keepAlives = Repeated(kKeepAliveAnswer, 2000);
        while (flooding)
            for (auto& sleeper : sleepers)
                sleeper->Write(keepAlives);  // Fails once the server has let it go.
    });

    // The pings go out from the moment the logins are in until the server has let a device that
    // never reads go, so they meet the flood at its worst. That device goes only once the
    // kernel's buffers for it (megabytes on loopback) and its 256 KB are full of answers: under
    // the sanitizers on a loaded machine that alone takes 20 to 35 s, so the wait is longer.
    ASSERT_TRUE(CGameServer::WaitUntil([&] { return floodUnderWay.load(); }, kWaitMs));
    Clock::duration slowest{};
    const auto deadline = Clock::now() + std::chrono::milliseconds(4 * kWaitMs);
    for (int i = 0; (i < 50 || server.Counters().droppedSlowReaders == 0) && Clock::now() < deadline; ++i) {
        const std::size_t before = pinger.ReadFrames(0).size();
        const auto sent = Clock::now();
        pinger.WriteFrame(MSG_KEEP_ALIVE, {"Keep-Alive"});
        ASSERT_EQ(pinger.ReadFrames(before + 1).size(), before + 1);
        slowest = std::max(slowest, Clock::now() - sent);
    }
    // The devices that never read are let go once their answers pile up.
    EXPECT_GE(server.Counters().droppedSlowReaders, 1u);
    flooding = false;
    flood.join();
    // Tens of milliseconds (a few hundred under the sanitizers) while the loop works through the
    // flood of keep-alives; the bound only allows for a loaded machine. A loop that waited for
    // the devices that do not read, or for the 200 password checks, would take many seconds.
    EXPECT_LT(slowest, std::chrono::milliseconds(2000));

    // Each flooder got one answer to its first login and nothing for the other thirty-nine.
    for (auto& flooder : flooders) {
        ASSERT_EQ(flooder->ReadFrames(1).size(), 1u);
        const std::string answer = flooder->ReadFrames(1)[0];
        EXPECT_TRUE(answer == "<g44>0<p>0</p></g44>" || answer == kRefused) << answer;
        EXPECT_TRUE(flooder->IsClosed());
        EXPECT_EQ(flooder->ReadFrames(2).size(), 1u);
    }
    EXPECT_EQ(server.Counters().refusedLogins, 5u);
}

// GCC tells of AddressSanitizer by a macro of its own, Clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KUVO_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KUVO_TEST_UNDER_ASAN 1
#endif
#endif

TEST(HostileClients, RunningOutOfDescriptorsPausesAcceptingInsteadOfSpinning)
{
#if defined(KUVO_TEST_UNDER_ASAN)
    // The sanitizers probe memory through a pipe of their own, which a process out of
    // descriptors cannot open: their checks would fail on sound code.
    GTEST_SKIP() << "needs a build without sanitizers";
#endif
    ServerLimits limits;
    limits.acceptRetryMs = 50;
    CGameServer server;
    ASSERT_TRUE(StartWithLimits(server, limits));

    // The late peer's socket exists before the descriptors run out; only the server's side of its
    // connection cannot get one.
    CRawPeer late(server.Port(), CRawPeer::EStart::OpenOnly);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> filler;
    for (int fd = dup(0); fd >= 0; fd = dup(0))
        filler.push_back(fd);

    const auto start = Clock::now();
    late.Connect();
    // A few retries, each after its pause: a loop that never retried would not get there.
    ASSERT_TRUE(CGameServer::WaitUntil([&] { return server.Counters().acceptFailures >= 4; }, kWaitMs));
    const std::uint64_t failures = server.Counters().acceptFailures;
    const auto pausedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();

    for (const int fd : filler)
        close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    // One attempt per pause: a timer never fires early, so each retry after the first cost a
    // whole pause; a spinning loop makes thousands.
    EXPECT_GE(pausedMs, static_cast<std::int64_t>(failures - 1) * limits.acceptRetryMs);
    EXPECT_LE(failures, static_cast<std::uint64_t>(pausedMs / limits.acceptRetryMs + 5));

    // With descriptors back, the waiting connection is taken and served.
    LogInAsGuest(late);
}

TEST(HostileClients, AnIdleHalfSentFrameIsDroppedAfterTheTimeOut)
{
    ServerLimits limits;
    limits.idleTimeoutMs = 200;
    CGameServer server;
    ASSERT_TRUE(StartWithLimits(server, limits));
    CRawPeer peer(server.Port());
    LogInAsGuest(peer);
    peer.Write("<g44>12<p>Keep-Al");
    EXPECT_TRUE(peer.IsClosed());
    EXPECT_EQ(server.Counters().droppedIdle, 1u);
    EXPECT_EQ(server.LoggedInCount(), 0);
}

TEST(HostileClients, UnfinishedHeadsAndFramesGoAtTheirDeadlineWhileNewLoginsAreServed)
{
    ServerLimits limits;
    // The idle time-out stays long: every dribbler keeps talking. A second leaves the steady device
    // room for a stalled test thread.
    limits.requestDeadlineMs = 1000;
    CGameServer server;
    ASSERT_TRUE(StartWithLimits(server, limits));

    // Each dribbler sends one byte a tick; at that pace its text would take seconds.
    const std::string pad(1000, 'x');
    struct Dribbler {
        const char* name;
        bool tunnelPort;
        bool logsInFirst;
        std::string text;
    };
    const Dribbler rows[] = {
        {"a CONNECT head", true, false, "CONNECT 127.0.0.1:8800 HTTP/1.1\r\nX-Pad: " + pad + "\r\n\r\n"},
        {"a POST head", false, false, "POST /qzsrv HTTP/1.1\r\nX-Pad: " + pad + "\r\nContent-Length: 31\r\n\r\n" + kKeepAliveAnswer},
        {"a login frame", false, false, FrameText(MSG_LOGIN, {"", "", pad, "8", "1", "PPC"})},
        {"a frame after the login", false, true, FrameText(MSG_KEEP_ALIVE, {pad})},
    };
    std::vector<std::unique_ptr<CRawPeer>> dribblers;
    for (const Dribbler& row : rows) {
        dribblers.push_back(std::make_unique<CRawPeer>(row.tunnelPort ? server.TunnelPort() : server.Port()));
        if (row.logsInFirst) LogInAsGuest(*dribblers.back());
    }
    // A device whose frames each finish within a tick, while the next one has always begun: it stays.
    CRawPeer steady(server.Port());
    const std::size_t half = kKeepAliveAnswer.size() / 2;
    std::atomic<std::size_t> steadyFrames = 0;

    std::atomic<bool> stop = false;
    std::thread dribbling([&] {
        for (std::size_t at = 0; !stop; ++at) {
            for (std::size_t i = 0; i < dribblers.size(); ++i)
                if (at < rows[i].text.size()) dribblers[i]->Write(rows[i].text.substr(at, 1));
            if (at == 0) {
                steady.Write(kKeepAliveAnswer.substr(0, half));
            } else {
                steady.Write(kKeepAliveAnswer.substr(half) + kKeepAliveAnswer.substr(0, half));
                ++steadyFrames;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        steady.Write(kKeepAliveAnswer.substr(half));
        ++steadyFrames;
    });

    CRawPeer newcomer(server.Port());
    LogInAsGuest(newcomer);
    for (std::size_t i = 0; i < dribblers.size(); ++i)
        EXPECT_TRUE(dribblers[i]->IsClosed()) << rows[i].name;
    stop = true;
    dribbling.join();
    EXPECT_EQ(server.Counters().droppedUnfinished, dribblers.size());
    EXPECT_EQ(steady.ReadFrames(steadyFrames).size(), steadyFrames.load());
}

TEST(HostileClients, AtTheCapOnlyARegisteredPlayerTakesAGuestsPlaceAndConnectionsWithoutALoginGoFirst)
{
    // Four connections fill the cap before a newcomer logs in.
    enum class EHolder { Silent, Head, Guest, SeatedGuest, Player };
    enum class EOutcome { In, TryLater, Closed };
    struct Case {
        const char* name;
        bool capFromDescriptors;  // The cap is the descriptor limit less the reserve.
        std::vector<EHolder> holders;
        bool newcomerRegistered;
        EOutcome outcome;
        int goes;  // The holder that makes room; -1: none.
        int waitingBeyondCap = 32;
    };
    using H = EHolder;
    const Case cases[] = {
        {"silent connections make room for a guest", false, {H::Silent, H::Silent, H::Silent, H::Silent}, false, EOutcome::In, 0},
        {"the oldest connection without a login goes, not a guest", false, {H::Guest, H::Head, H::Guest, H::Head}, false,
         EOutcome::In, 1},
        {"silent connections at the descriptor limit", true, {H::Silent, H::Silent, H::Silent, H::Silent}, false, EOutcome::In, 0},
        {"a guest never pushes out a guest", false, {H::Player, H::Guest, H::Player, H::Guest}, false, EOutcome::TryLater, -1},
        {"a player takes the place of the guest idle longest", false, {H::Player, H::Guest, H::Player, H::Guest}, true,
         EOutcome::In, 1},
        {"a player never takes a seated guest's place", false, {H::SeatedGuest, H::Guest, H::SeatedGuest, H::Player}, true,
         EOutcome::In, 1},
        {"a player is told to try later when every guest sits at a table", false,
         {H::SeatedGuest, H::SeatedGuest, H::Player, H::Player}, true, EOutcome::TryLater, -1},
        {"a guest at a server of registered players", false, {H::Player, H::Player, H::Player, H::Player}, false,
         EOutcome::TryLater, -1},
        {"no room to wait beyond the cap: closed at once", false, {H::Player, H::Player, H::Player, H::Player}, false,
         EOutcome::Closed, -1, 0},
    };
    const std::string hash = CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ServerLimits limits;
        limits.waitingBeyondCap = row.waitingBeyondCap;
        if (row.capFromDescriptors) {
            rlimit descriptors{};
            ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &descriptors), 0);
            limits.descriptorReserve = static_cast<int>(descriptors.rlim_cur) - 4;
            limits.fewestConnections = 1;
        } else {
            limits.maxConnections = 4;
        }
        CGameServer server;
        for (int i = 0; i < 5; ++i)
            server.Accounts().Add("player" + std::to_string(i), hash);
        ASSERT_TRUE(StartWithLimits(server, limits));
        std::vector<std::unique_ptr<CRawPeer>> holders;
        for (const EHolder holder : row.holders) {
            holders.push_back(std::make_unique<CRawPeer>(server.Port()));
            if (holder == EHolder::Guest || holder == EHolder::SeatedGuest) LogInAsGuest(*holders.back());
            if (holder == EHolder::SeatedGuest) {
                ASSERT_NO_FATAL_FAILURE(OpenTable(*holders.back()));
            }
            if (holder == EHolder::Player) {
                Login(*holders.back(), "player" + std::to_string(holders.size() - 1), "s3cret");
                ASSERT_EQ(holders.back()->ReadFrames(1).size(), 1u);
            }
            if (holder == EHolder::Head) holders.back()->Write("POST /qzsrv HTTP/1.1\r\n");
            // Taken in this order: the first is the oldest, and the one idle longest.
            ASSERT_TRUE(CGameServer::WaitUntil([&] { return server.Sessions().size() == holders.size(); }, kWaitMs));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }

        CRawPeer newcomer(server.Port());
        Login(newcomer, row.newcomerRegistered ? "player4" : "", row.newcomerRegistered ? "s3cret" : "");
        const std::vector<std::string> answer = newcomer.ReadFrames(1);
        const ServerCounters counters = server.Counters();
        if (row.outcome == EOutcome::Closed) {
            EXPECT_TRUE(answer.empty());
            EXPECT_TRUE(newcomer.IsClosed());
            EXPECT_EQ(counters.refusedConnections, 1u);
        } else if (row.outcome == EOutcome::TryLater) {
            ASSERT_EQ(answer.size(), 1u);
            EXPECT_EQ(answer[0], kRefused);
            EXPECT_TRUE(newcomer.IsClosed());
            EXPECT_EQ(counters.fullToGuests + counters.fullToPlayers, 1u);
        } else {
            ASSERT_EQ(answer.size(), 1u);
            EXPECT_EQ(Chunks(answer[0])[1], "1");
        }
        // The holder that made room was let go as the newcomer logged in, and only that one.
        for (std::size_t i = 0; i < holders.size(); ++i) {
            const bool goes = static_cast<int>(i) == row.goes;
            if (goes) holders[i]->ReadFrames(100);  // Whatever it is told, up to the close.
            EXPECT_EQ(holders[i]->IsClosed(5), goes) << "holder " << i;
        }
        if (row.goes < 0) {
            EXPECT_EQ(counters.displacedAtCap + counters.displacedGuests, 0u);
            continue;
        }
        const EHolder gone = row.holders[static_cast<std::size_t>(row.goes)];
        if (gone == EHolder::Guest) {
            // A guest is told it lost its connection, which ends its client instead of bringing
            // it straight back.
            const std::vector<std::string> frames = holders[static_cast<std::size_t>(row.goes)]->ReadFrames(0);
            ASSERT_FALSE(frames.empty());
            EXPECT_EQ(Chunks(frames.back()), (std::vector<std::string>{std::to_string(MSG_SERVER_ERROR), "2"}));
            EXPECT_EQ(counters.displacedGuests, 1u);
        } else {
            EXPECT_EQ(counters.displacedAtCap, 1u);
        }
        EXPECT_EQ(counters.refusedConnections, 0u);
        EXPECT_TRUE(CGameServer::WaitUntil([&] { return server.Sessions().size() == 4u; }, kWaitMs));
    }
}

TEST(HostileClients, GuestsFromOneNetworkAreHeldToAShareOfTheCap)
{
    ServerLimits limits;
    limits.maxConnections = 100;  // A quarter of it would be 25: the share is the least one, 32.
    limits.placesForPlayers = 0;
    CGameServer server;
    server.Accounts().Add("alice", CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal));
    ASSERT_TRUE(StartWithLimits(server, limits));
    std::vector<std::unique_ptr<CRawPeer>> peers;
    auto guestFrom = [&](const std::string& address) {
        peers.push_back(std::make_unique<CRawPeer>(server.Port(), address));
        Login(*peers.back(), "", "");
        const std::vector<std::string> frames = peers.back()->ReadFrames(1);
        return frames.empty() ? std::vector<std::string>{"(no answer)", "(none)"} : Chunks(frames[0]);
    };
    // One machine's many addresses in one /24 are one share.
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(guestFrom("127.0.0." + std::to_string(i + 1))[1], "1") << i;
    // One more guest from there is told to try later; a registered player from there still comes in.
    ASSERT_EQ(guestFrom("127.0.0.200"), (std::vector<std::string>{std::to_string(MSG_STATUS), "0"}));
    EXPECT_TRUE(peers.back()->IsClosed());
    peers.pop_back();
    peers.push_back(std::make_unique<CRawPeer>(server.Port(), "127.0.0.1"));
    Login(*peers.back(), "alice", "s3cret");
    ASSERT_EQ(peers.back()->ReadFrames(1).size(), 1u);
    EXPECT_EQ(server.Counters().refusedGuests, 1u);

    // Other networks fill the cap with fewer guests each.
    for (const auto& [network, guests] : {std::pair{"127.0.3.", 31}, std::pair{"127.0.4.", 31}, std::pair{"127.0.5.", 5}})
        for (int i = 0; i < guests; ++i)
            ASSERT_EQ(guestFrom(network + std::to_string(i + 1))[1], "1") << network << " " << i;
    ASSERT_EQ(server.Sessions().size(), 100u);

    // A guest from yet another network is told to try later, and nobody makes room for it.
    ASSERT_EQ(guestFrom("127.0.6.1"), (std::vector<std::string>{std::to_string(MSG_STATUS), "0"}));
    EXPECT_TRUE(peers.back()->IsClosed());
    EXPECT_EQ(server.Counters().fullToGuests, 1u);
    EXPECT_EQ(server.Counters().displacedGuests, 0u);
    EXPECT_TRUE(CGameServer::WaitUntil([&] { return server.Sessions().size() == 100u; }, kWaitMs));
}

TEST(HostileClients, LimitsOnConnectionsChatAndUnreadAnswers)
{
    ServerLimits cap;
    cap.maxConnections = 3;
    ServerLimits chat;
    chat.chatBurst = 3;
    chat.chatLinesPerSecond = 0;  // No refill, however slowly the test runs.
    ServerLimits outbox;
    outbox.outboxBytes = 4096;

    {
        SCOPED_TRACE("connection cap");
        CGameServer server;
        const std::string hash = CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal);
        for (int i = 0; i < 3; ++i)
            server.Accounts().Add("player" + std::to_string(i), hash);
        ASSERT_TRUE(StartWithLimits(server, cap));
        std::vector<std::unique_ptr<CRawPeer>> peers;
        for (int i = 0; i < 3; ++i) {
            // Registered players: none of them makes room for a newcomer.
            peers.push_back(std::make_unique<CRawPeer>(server.Port()));
            Login(*peers.back(), "player" + std::to_string(i), "s3cret");
            ASSERT_EQ(peers.back()->ReadFrames(1).size(), 1u);
        }
        CRawPeer extra(server.Port());
        Login(extra, "", "");
        EXPECT_EQ(extra.ReadFrames(1), std::vector<std::string>{kRefused});
        EXPECT_TRUE(extra.IsClosed());
        EXPECT_EQ(server.Counters().fullToGuests, 1u);
    }
    {
        SCOPED_TRACE("chat lines beyond the burst");
        CGameServer server;
        ASSERT_TRUE(StartWithLimits(server, chat));
        CRawPeer peer(server.Port());
        LogInAsGuest(peer);
        ASSERT_NO_FATAL_FAILURE(OpenTable(peer));
        std::vector<std::string> answers;
        for (int i = 0; i < 5; ++i) {
            peer.WriteFrame(MSG_TO_SEAT, {"", "1", "spam"});
            const std::vector<std::string> frames = peer.ReadFrames(3 + i);
            ASSERT_EQ(frames.size(), 3u + i);
            answers.push_back(frames[2 + i]);
        }
        EXPECT_EQ(std::count(answers.begin(), answers.end(), kAccepted), 3);
        EXPECT_EQ(answers.back(), kRefused);
    }
    {
        SCOPED_TRACE("answers left unread");
        CGameServer server;
        ASSERT_TRUE(StartWithLimits(server, outbox));
        CRawPeer peer(server.Port());
        LogInAsGuest(peer);
        const std::string keepAlives = Repeated(kKeepAliveAnswer, 2000);
        for (int i = 0; i < 200 && server.Counters().droppedSlowReaders == 0; ++i)
            if (!peer.Write(keepAlives)) break;
        EXPECT_TRUE(CGameServer::WaitUntil([&] { return server.Counters().droppedSlowReaders == 1; }, kWaitMs));
        EXPECT_EQ(server.LoggedInCount(), 0);
    }
}

namespace {

// A chat line as seat 1 sends it to a target, and as the others get it.
std::string ChatFrom(const std::string& target, const std::string& text)
{
    return FrameText(MSG_TO_SEAT, {target, "1", text});
}

std::string ChatHeard(const std::string& text)
{
    return FrameText(MSG_TO_SEAT, {"1", "1", text});
}

// The server closes the connection once whatever was already on its way has arrived.
bool EndsClosed(CRawPeer& peer)
{
    for (;;) {
        const std::size_t before = peer.ReadFrames(0).size();
        if (peer.IsClosed()) return true;
        if (peer.ReadFrames(0).size() == before) return false;
    }
}

std::string LeftNotice(int place)
{
    return FrameText(MSG_TABLE_COMMAND, {"1", std::to_string(place)});
}

}  // namespace

TEST(HostileClients, AMemberOverItsCapIsLetGoOnlyOnceTheTableIsDoneWithIt)
{
    // Seat 1 holds the table and sends one write; the watchers read everything, but the answers of
    // one read pile up before any of them is written, so the small cap is passed within that write.
    // What the server says itself may pass a member's cap; what another device sends it never does.
    const std::string line(1000, 'x');
    const std::string shortLine(300, 'y');
    const std::string keepAlives = Repeated(kKeepAliveAnswer, 33);
    struct Case {
        const char* name;
        std::size_t outboxBytes;
        bool botAtSeat2;
        int watchers;
        // The write of seat 1, given its watchers' places.
        std::function<std::string(const std::vector<int>& watchers)> write;
        bool seatGoes;
        std::vector<bool> watcherGoes;
        std::size_t tablesAfter;
        // What those that stay hear from the write on, seat 1 first.
        std::function<std::vector<std::vector<std::string>>(const std::vector<int>& watchers)> heard;
    };
    // Five short lines from seat 1 fill a watcher's outbox to within a notice of its cap (but for
    // what the server keeps for its own notices, which the lines leave alone).
    const std::string tinyLine = "y";
    const std::string fiveLines = Repeated(ChatFrom("", tinyLine), 5);
    const std::size_t fiveLinesHeard = 5 * ChatHeard(tinyLine).size();
    const Case cases[] = {
        // Seat 1 passes its cap with the answer to its line, while the line, too large for the
        // watcher's outbox, is held back from it: the watcher stays and holds the table.
        {"a line relayed to the last watcher while seat 1 is full", keepAlives.size(), false, 1,
         [&](const std::vector<int>&) { return keepAlives + ChatFrom("", line); }, true, {false}, 1,
         [](const std::vector<int>&) { return std::vector<std::vector<std::string>>{{LeftNotice(1)}}; }},
        // The notice of seat 1's leaving passes the watcher's cap, and the table would close under
        // the leaving.
        {"seat 1 leaves a watcher that is full", fiveLinesHeard + LeftNotice(1).size() - 1, false, 1,
         [&](const std::vector<int>&) { return fiveLines + FrameText(MSG_TABLE_COMMAND, {"1"}); }, false, {true}, 0,
         [&](const std::vector<int>&) { return std::vector<std::vector<std::string>>{std::vector<std::string>(6, kAccepted)}; }},
        // The first watcher has room for one line only: the second, and the third for everyone,
        // are held back from it, and the others hear the third. Nobody goes.
        {"a line for everyone is held back from the one watcher without room", 2 * ChatHeard(shortLine).size(), false, 3,
         [&](const std::vector<int>& watchers) {
             const std::string first = std::to_string(watchers[0]);
             return ChatFrom(first, shortLine) + ChatFrom(first, shortLine) + ChatFrom("", shortLine);
         },
         false, {false, false, false}, 1,
         [&](const std::vector<int>&) {
             const std::string heard = ChatHeard(shortLine);
             return std::vector<std::vector<std::string>>{{kAccepted, kAccepted, kAccepted}, {heard}, {heard}, {heard}};
         }},
        // The bot's agreement to play passes the cap of its only opponent, and the table would
        // close under the relay that asked for it.
        {"the bot answers a player that is full", keepAlives.size(), true, 0,
         [&](const std::vector<int>&) { return keepAlives + FrameText(MSG_TO_SEAT, {"2", "0", "1"}); }, true, {}, 0,
         [](const std::vector<int>&) { return std::vector<std::vector<std::string>>{}; }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ServerLimits limits;
        limits.outboxBytes = row.outboxBytes;
        CGameServer server;
        ASSERT_TRUE(StartWithLimits(server, limits));
        CRawPeer seat(server.Port());
        LogInAsGuest(seat);
        ASSERT_NO_FATAL_FAILURE(OpenTable(seat));
        if (row.botAtSeat2) seat.WriteFrame(MSG_TABLE_COMMAND, {"3", "1"});
        std::vector<std::unique_ptr<CRawPeer>> watchers;
        for (int i = 0; i < row.watchers; ++i) {
            watchers.push_back(std::make_unique<CRawPeer>(server.Port()));
            LogInAsGuest(*watchers.back());
            watchers.back()->WriteFrame(MSG_JOIN_TABLE, {"table,1", "-1"});
            ASSERT_GE(watchers.back()->ReadFrames(2).size(), 2u);  // The join reply, then who sits where.
        }
        // Everything said so far is read and written: the write below starts from empty outboxes.
        std::vector<CRawPeer*> members = {&seat};
        for (auto& watcher : watchers)
            members.push_back(watcher.get());
        for (CRawPeer* member : members)
            FramesUntilKeepAlive(*member);
        const std::vector<CTableRoom::TableView> tables = server.Tables();
        ASSERT_EQ(tables.size(), 1u);
        const std::vector<int> places = tables[0].watcherIds;
        ASSERT_EQ(places.size(), watchers.size());

        ASSERT_TRUE(seat.Write(row.write(places)));
        std::vector<bool> goes = {row.seatGoes};
        goes.insert(goes.end(), row.watcherGoes.begin(), row.watcherGoes.end());
        std::vector<std::vector<std::string>> heard;
        for (std::size_t i = 0; i < members.size(); ++i)
            if (goes[i])
                EXPECT_TRUE(EndsClosed(*members[i])) << "member " << i;
            else
                heard.push_back(FramesUntilKeepAlive(*members[i]));
        EXPECT_EQ(heard, row.heard(places));
        const auto gone = static_cast<std::uint64_t>(std::count(goes.begin(), goes.end(), true));
        EXPECT_EQ(server.Counters().droppedSlowReaders, gone);
        EXPECT_EQ(server.Tables().size(), row.tablesAfter);
        EXPECT_EQ(server.LoggedInCount(), static_cast<int>(members.size() - gone));
        // The server goes on serving.
        CRawPeer late(server.Port());
        LogInAsGuest(late);
    }
}

namespace {

// The seat-data frames of a BOT_TURN as a player's device sends them, with the cue ball at x.
std::vector<std::string> BotTurnFrames(const std::string& target, float cueX)
{
    const std::vector<std::uint8_t> bytes = BotTurnBytes(cueX);
    const std::vector<std::string> pieces = SplitIntoPieces(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::vector<std::string> frames;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        frames.push_back(FrameText(MSG_SEAT_DATA, {target, std::to_string(i + 1) + "/" + std::to_string(pieces.size()), pieces[i]}));
    return frames;
}

// Where the cue ball stood for each of the bot's shots (seat data from its seat 2) among frames.
std::vector<float> BotShotsFrom(const std::vector<std::string>& frames)
{
    std::vector<float> shots;
    for (const std::string& frame : frames) {
        const std::vector<std::string> chunks = Chunks(frame);
        if (chunks.size() != 4 || chunks[0] != std::to_string(MSG_SEAT_DATA) || chunks[1] != "2") continue;
        GamePacket shot;
        if (ReadGamePacket(CBase64::DecodeText(chunks[3]), shot) == EGamePacketError::None && shot.shot)
            shots.push_back(shot.cueBallX);
    }
    return shots;
}

}  // namespace

TEST(HostileClients, TheBotTakesTheTurnOnlyFromItsOpponentInAGame)
{
    // The player at seat 1 has the bot at seat 2 and a watcher; the player's ready numbers to the
    // bot come first, then someone hands the bot a turn with the cue ball at 150.
    struct Case {
        const char* name;
        std::vector<const char*> readyNumbers;
        bool fromWatcher;
        const char* target;
        bool shoots;
    };
    const Case cases[] = {
        {"a watcher, during the player's turn", {"1"}, true, "2", false},
        {"a watcher, to the whole table", {"1"}, true, "0", false},
        {"the player, before the game started", {}, false, "2", false},
        {"the player, after it stopped playing", {"1", "0"}, false, "2", false},
        {"the player, during the game", {"1"}, false, "2", true},
        {"the player, playing on", {"1", "0", "1"}, false, "2", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CGameServer server;
        ASSERT_TRUE(server.Start({}));
        CRawPeer player(server.Port());
        CRawPeer watcher(server.Port());
        LogInAsGuest(player);
        LogInAsGuest(watcher);
        ASSERT_NO_FATAL_FAILURE(OpenTable(player));
        watcher.WriteFrame(MSG_JOIN_TABLE, {"table,1", "-1"});
        ASSERT_GE(watcher.ReadFrames(2).size(), 2u);  // The join reply, then who sits where.
        player.WriteFrame(MSG_TABLE_COMMAND, {"3", "1"});
        for (const char* number : row.readyNumbers)
            player.WriteFrame(MSG_TO_SEAT, {"2", "0", number});
        FramesUntilKeepAlive(player);
        FramesUntilKeepAlive(watcher);

        CRawPeer& sender = row.fromWatcher ? watcher : player;
        CRawPeer& other = row.fromWatcher ? player : watcher;
        for (const std::string& frame : BotTurnFrames(row.target, 150.0f))
            ASSERT_TRUE(sender.Write(frame));
        // Whatever the turn set off is on its way to both before the sender's keep-alive is answered.
        const std::vector<float> expected = row.shoots ? std::vector<float>{150.0f} : std::vector<float>{};
        EXPECT_EQ(BotShotsFrom(FramesUntilKeepAlive(sender)), expected);
        EXPECT_EQ(BotShotsFrom(FramesUntilKeepAlive(other)), expected);

        // The bot still plays for its opponent in a game.
        player.WriteFrame(MSG_TO_SEAT, {"2", "0", "1"});
        for (const std::string& frame : BotTurnFrames("2", 160.0f))
            ASSERT_TRUE(player.Write(frame));
        EXPECT_EQ(BotShotsFrom(FramesUntilKeepAlive(player)), std::vector<float>{160.0f});
    }
}

namespace {

// Logs in over a fresh connection; the chunks of the answer.
std::vector<std::string> LoginAnswer(std::uint16_t port, const std::string& user, const std::string& password)
{
    CRawPeer peer(port);
    Login(peer, user, password);
    const std::vector<std::string> frames = peer.ReadFrames(1);
    return frames.empty() ? std::vector<std::string>{"(no answer)"} : Chunks(frames[0]);
}

}  // namespace

TEST(HostileClients, ARightPasswordGetsThroughAFloodOfWrongOnes)
{
    // Full cost, so that the flood is far more than the checkers can take.
    const std::string aliceHash = CAccountBook::HashPassword("s3cret");
    const std::string bobHash = CAccountBook::HashPassword("hunter2");
    const std::vector<std::string> welcome = {std::to_string(MSG_LOGIN), "1"};
    auto accepted = [&](const std::vector<std::string>& answer) {
        return std::vector<std::string>(answer.begin(), answer.begin() + std::min<std::size_t>(answer.size(), 2)) == welcome;
    };
    struct Case {
        const char* name;
        std::string floodedName;  // Empty: made-up names.
        int addresses;
        int inFlight;
        int perSecond;
        std::uint64_t answersFirst;  // The flood's answers before the player logs in.
        const char* player;
        const char* password;
        bool loggedInBefore;
    };
    const Case cases[] = {
        {"a first login while another name is flooded from its own address", "alice", 1, 40, 1000, 400, "bob", "hunter2", false},
        {"...while it is flooded from 200 addresses", "alice", 200, 200, 1000, 400, "bob", "hunter2", false},
        {"a player who logged in before, made-up names from its own address", "", 1, 40, 1000, 400, "bob", "hunter2", true},
        {"...made-up names from 200 addresses", "", 200, 200, 1000, 400, "bob", "hunter2", true},
        {"a first login while made-up names come from 200 addresses", "", 200, 200, 1000, 400, "bob", "hunter2", false},
        {"a first login while made-up names come from its own address", "", 1, 40, 1000, 400, "bob", "hunter2", false},
        // Five times what the checkers take, each from an address it has not come from before.
        {"a first login while made-up names come at a steady pace from 20,000 addresses", "", 20000, 200, 100, 100, "bob",
         "hunter2", false},
        {"a player who logged in before, its own name flooded from 200 addresses", "alice", 200, 200, 1000, 400, "alice",
         "s3cret", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CGameServer server;
        server.Accounts().Add("alice", aliceHash);
        server.Accounts().Add("bob", bobHash);
        // Two checkers, whatever the machine's default: each one's next checks are counted below.
        GameServerOptions options;
        options.limits.passwordWorkers = 2;
        ASSERT_TRUE(server.Start(options));
        if (row.loggedInBefore) {
            ASSERT_TRUE(accepted(LoginAnswer(server.Port(), row.player, row.password)));
        }
        CLoginFlood::Plan plan;
        plan.port = server.Port();
        plan.addresses = row.addresses;
        plan.inFlight = row.inFlight;
        plan.name = row.floodedName;
        plan.perSecond = row.perSecond;
        CLoginFlood flood(plan);
        // The flood is under way: the checks it took have built up a record of failures, and
        // whatever it can fill is full.
        ASSERT_TRUE(CGameServer::WaitUntil([&] { return flood.Answered() >= row.answersFirst && flood.Wrong() >= 2; }, kWaitMs));

        // The right password is not told to try later, and passes the checks waiting before it:
        // a few more checks start meanwhile (those under way, and the other checker's next).
        const std::uint64_t checksBefore = server.Accounts().HashChecks();
        EXPECT_TRUE(accepted(LoginAnswer(server.Port(), row.player, row.password)));
        EXPECT_LE(server.Accounts().HashChecks() - checksBefore, 8u);
        if (row.floodedName.empty()) {
            // Made-up names take no checker at all, and are never told to try later.
            EXPECT_EQ(server.Accounts().HashChecks() - checksBefore, 1u);
            EXPECT_EQ(flood.TryLater(), 0u);
        }
    }
}

TEST(HostileClients, AMadeUpNameTakesNoCheckerAndIsAnsweredNoSoonerThanARealOne)
{
    CGameServer server;
    server.Accounts().Add("alice", CAccountBook::HashPassword("s3cret"));  // Full cost.
    ASSERT_TRUE(server.Start({}));
    auto timeWrongLogin = [&](const std::string& user) {
        const auto start = Clock::now();
        const std::vector<std::string> answer = LoginAnswer(server.Port(), user, "guess");
        EXPECT_EQ(answer, (std::vector<std::string>{std::to_string(MSG_SERVER_ERROR), "0"})) << user;
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    std::vector<double> madeUp;
    std::vector<double> real;
    std::uint64_t madeUpChecks = 0;
    for (int i = 0; i < 5; ++i) {
        const std::uint64_t before = server.Accounts().HashChecks();
        madeUp.push_back(timeWrongLogin("nobody" + std::to_string(i)));
        madeUpChecks += server.Accounts().HashChecks() - before;
        real.push_back(timeWrongLogin("alice"));
    }
    EXPECT_EQ(madeUpChecks, 0u);
    std::sort(madeUp.begin(), madeUp.end());
    std::sort(real.begin(), real.end());
    // The made-up name waits for the time a check takes now: alike, though not to the
    // millisecond on a machine that other work shares. An answer at once would be a tenth of it.
    EXPECT_GE(madeUp[2], real[2] / 2) << "made-up " << madeUp[2] << " ms, real " << real[2] << " ms";
}

TEST(HostileClients, AWrongPasswordForAMadeUpNameWaitsForAFreeCheckerAsARegisteredNamesDoes)
{
    // Unknown names are checked at the cost most accounts have, the least here, while eve's checks
    // take a while: an answer that waits for a checker to come free shows.
    CGameServer server;
    server.Accounts().Add("eve", CAccountBook::HashPassword("mine"));
    for (const char* name : {"bob", "carol", "dave"})
        server.Accounts().Add(name, CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal));
    GameServerOptions options;
    options.limits.passwordWorkers = 2;
    ASSERT_TRUE(server.Start(options));
    struct Case {
        const char* name;
        int busy;  // Checkers busy with wrong passwords for eve when the probe comes.
        const char* probe;
        bool waits;  // For a checker to come free.
    };
    const Case cases[] = {
        {"a made-up name while every checker is busy", 2, "nobody", true},
        {"a registered name while every checker is busy", 2, "bob", true},
        {"a made-up name while a checker is free", 1, "nobody", false},
        {"a registered name while a checker is free", 1, "carol", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::uint64_t checksBefore = server.Accounts().HashChecks();
        std::vector<std::future<Clock::time_point>> answered;
        for (int i = 0; i < row.busy; ++i)
            answered.push_back(std::async(std::launch::async, [&] {
                CLoginFlood::TimeLogin(server.Port(), "eve", "guess");
                return Clock::now();
            }));
        ASSERT_TRUE(CGameServer::WaitUntil([&] { return server.Accounts().HashChecks() >= checksBefore + row.busy; }, kWaitMs));
        const auto sent = Clock::now();
        const CLoginFlood::Timed probe = CLoginFlood::TimeLogin(server.Port(), row.probe, "guess");
        EXPECT_EQ(probe.answer, CLoginFlood::EAnswer::Wrong);
        Clock::time_point firstFree = Clock::time_point::max();
        for (auto& answer : answered)
            firstFree = std::min(firstFree, answer.get());
        const double freeMs = std::chrono::duration<double, std::milli>(firstFree - sent).count();
        // Far from the moment a checker came free either way, on however loaded a machine.
        if (row.waits)
            EXPECT_GE(probe.ms, freeMs / 2) << "a checker came free after " << freeMs << " ms";
        else
            EXPECT_LT(probe.ms, freeMs / 2) << "a checker came free after " << freeMs << " ms";
    }
}

TEST(HostileClients, LoginsBeyondTheQueuesBoundsAreToldToTryLater)
{
    CGameServer server;
    // Full cost: checks take a while. Sixty names share one hash, so that none of them is judged
    // by another's failures.
    const std::string hash = CAccountBook::HashPassword("s3cret");
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) {
        names.push_back("player" + std::to_string(i));
        server.Accounts().Add(names.back(), hash);
    }
    // Two checkers: each that comes free while the burst comes in takes one more.
    GameServerOptions options;
    options.limits.passwordWorkers = 2;
    ASSERT_TRUE(server.Start(options));
    const CLoginQueue::Limits bounds;
    struct Case {
        const char* name;
        int addresses;
        std::size_t mayWait;
    };
    const Case cases[] = {
        {"a burst from one address", 1, bounds.perAddress},
        {"a burst from 60 addresses", 60, bounds.waiting},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CLoginFlood::Plan plan;
        plan.port = server.Port();
        plan.addresses = row.addresses;
        plan.inFlight = 60;
        plan.again = false;
        plan.names = names;
        const std::uint64_t checksBefore = server.Accounts().HashChecks();
        CLoginFlood burst(plan);
        ASSERT_TRUE(CGameServer::WaitUntil([&] { return burst.Answered() == 60; }, kWaitMs));
        // Each login was checked or told to try later; only what the checkers and the queue hold
        // was checked (and a few more, should the burst come in slower than a check takes).
        EXPECT_EQ(burst.Wrong() + burst.TryLater(), 60u);
        EXPECT_EQ(server.Accounts().HashChecks() - checksBefore, burst.Wrong());
        EXPECT_LE(burst.Wrong(), 2 + row.mayWait + 4);
    }
}

namespace {

std::string ChatFromSeat2(const std::string& text)
{
    return FrameText(MSG_TO_SEAT, {"2", "1", text});
}

}  // namespace

TEST(HostileClients, AWatcherFloodingASeatWithSeatDataIsCutAndThePlayersKeepTheirTable)
{
    struct Case {
        const char* name;
        int flooders;
        bool seatReads;  // Seat 1 reads what comes while the flood lasts.
    };
    const Case cases[] = {
        {"one flooder, seat 1 reading", 1, true},
        {"one flooder, seat 1 not reading", 1, false},
        {"four flooders at once", 4, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CGameServer server;
        ASSERT_TRUE(StartWithLimits(server, ServerLimits{}));
        CRawPeer seat1(server.Port());
        CRawPeer seat2(server.Port());
        LogInAsGuest(seat1);
        LogInAsGuest(seat2);
        ASSERT_NO_FATAL_FAILURE(SeatAtOneTable(seat1, seat2));

        CSeatFlood::Plan plan;
        plan.port = server.Port();
        plan.watchers = row.flooders;
        CSeatFlood flood(plan);
        while (!flood.Done())
            if (row.seatReads) seat1.Drain(1 << 20, 20);
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));

        const std::vector<CSeatFlood::Watcher> flooders = flood.Watchers();
        for (const CSeatFlood::Watcher& flooder : flooders) {
            EXPECT_TRUE(flooder.joined);
            EXPECT_TRUE(flooder.closed);
            EXPECT_GT(flooder.refused, 0u);
        }
        EXPECT_EQ(server.Counters().cutRelayFlooders, static_cast<std::uint64_t>(row.flooders));
        EXPECT_EQ(server.Counters().droppedSlowReaders, 0u);
        // Both players are still at their table, and seat 1 hears seat 2 once it has read the rest.
        EXPECT_EQ(server.LoggedInCount(), 2);
        const std::vector<CTableRoom::TableView> tables = server.Tables();
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_TRUE(tables[0].watcherIds.empty());
        EXPECT_NE(tables[0].seats[0].session, 0);
        EXPECT_NE(tables[0].seats[1].session, 0);
        seat2.WriteFrame(MSG_TO_SEAT, {"1", "1", "still here?"});
        std::vector<std::string> heard = FramesUntilKeepAlive(seat1);
        EXPECT_NE(std::find(heard.begin(), heard.end(), ChatFromSeat2("still here?")), heard.end());
    }
}

TEST(HostileClients, AWatcherCannotMakeASeatSendItsPictureOrTheStateFasterThanItsPace)
{
    // A picture request makes a seat send its picture (up to 64 pieces of 2 KB) to the whole table,
    // a state request the table's state to the one asking: asked as fast as a flooder can, a seat
    // would spend its own relay budget. The requests beyond the pace are still answered as taken,
    // for an honest device ends its table when its table check is refused.
    ServerLimits limits;
    limits.asks.picturesPerSecond = 0;  // No refill, however slowly the test runs.
    limits.asks.statesPerSecond = 0;
    CGameServer server;
    ASSERT_TRUE(StartWithLimits(server, limits));
    CRawPeer seat(server.Port());
    CRawPeer watcher(server.Port());
    ASSERT_NO_FATAL_FAILURE(SeatAndWatcherAtATable(seat, watcher));

    constexpr int kAsks = 200;
    const std::string pictureAsk = FrameText(MSG_TO_SEAT, {"1", std::to_string(kSeatAvatarRequest)});
    const std::string stateAsk = FrameText(MSG_TO_SEAT, {"1", std::to_string(kSeatStateRequest)});
    const std::size_t before = watcher.ReadFrames(0).size();
    ASSERT_TRUE(watcher.Write(Repeated(pictureAsk + stateAsk, kAsks)));
    const std::vector<std::string> answers = watcher.ReadFrames(before + 2 * kAsks);
    ASSERT_EQ(answers.size(), before + 2 * kAsks);
    EXPECT_EQ(std::count(answers.begin() + static_cast<long>(before), answers.end(), kAccepted), 2 * kAsks);

    const std::vector<std::string> heard = FramesUntilKeepAlive(seat);
    auto asked = [&](int code) {
        return std::count_if(heard.begin(), heard.end(), [&](const std::string& frame) {
            const std::vector<std::string> chunks = Chunks(frame);
            return chunks.size() == 3 && chunks[0] == std::to_string(MSG_TO_SEAT) && chunks[2] == std::to_string(code);
        });
    };
    EXPECT_EQ(asked(kSeatAvatarRequest), static_cast<long>(limits.asks.pictureBurst));
    EXPECT_EQ(asked(kSeatStateRequest), static_cast<long>(limits.asks.stateBurst));
    EXPECT_EQ(server.Counters().cutRelayFlooders, 0u);
}

TEST(HostileClients, PictureRequestsBeyondThePaceReachTheSeatOnceWhenThePaceAllows)
{
    // One request at once, then one every 50 ms: the three that come together reach the seat as
    // the first and, later, one for the other two, labelled with the watcher's place.
    ServerLimits limits;
    limits.asks.pictureBurst = 1;
    limits.asks.picturesPerSecond = 20;
    CGameServer server;
    ASSERT_TRUE(StartWithLimits(server, limits));
    CRawPeer seat(server.Port());
    CRawPeer watcher(server.Port());
    ASSERT_NO_FATAL_FAILURE(SeatAndWatcherAtATable(seat, watcher));
    const std::vector<CTableRoom::TableView> tables = server.Tables();
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].watcherIds.size(), 1u);
    const std::string ask = FrameText(MSG_TO_SEAT, {std::to_string(tables[0].watcherIds[0]), std::to_string(kSeatAvatarRequest)});

    ASSERT_TRUE(watcher.Write(Repeated(FrameText(MSG_TO_SEAT, {"1", std::to_string(kSeatAvatarRequest)}), 3)));
    const std::size_t before = seat.ReadFrames(0).size();
    const std::vector<std::string> heard = seat.ReadFrames(before + 2);
    ASSERT_EQ(heard.size(), before + 2);
    EXPECT_EQ(heard[before], ask);
    EXPECT_EQ(heard[before + 1], ask);
    // Nothing more comes of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(FramesUntilKeepAlive(seat), std::vector<std::string>{});
}
