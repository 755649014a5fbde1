// A full server under attack: guest logins from as many addresses and networks as an attacker
// likes, its own registered logins, and connections that never log in, against the honest
// players the server holds and those who come next.
#include "tools/kuvo-server/game_server.h"

#include "tests/tools/support/raw_peer.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kTryLater = "<g44>7<p>0</p></g44>";
const std::string kKeepAliveAnswer = "<g44>12<p>Keep-Alive</p></g44>";
const std::string kConnectionLost = "<g44>0<p>2</p></g44>";
constexpr int kCap = 200;  // The guest share of a network is then 50...
constexpr int kForPlayers = kCap / 16;  // ...and 12 places are kept from guests.

// The attacker's i-th address: the first 500 each in a /24 of its own, the others 50 to a /24.
std::string AttackerAddress(int i)
{
    if (i < 500) return "127." + std::to_string(20 + i / 250) + "." + std::to_string(i % 250) + ".7";
    return "127.30." + std::to_string(i % 10) + "." + std::to_string(1 + (i - 500) / 10);
}

// The server at the cap, with the names registered with the password "s3cret".
bool StartWithAccounts(CGameServer& server, const std::vector<std::string>& names)
{
    const std::string hash = CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal);
    for (const std::string& name : names)
        server.Accounts().Add(name, hash);
    GameServerOptions options;
    options.limits.maxConnections = kCap;
    return server.Start(options);
}

// The answer to a login over a new connection from the address: its first chunk, "1" when let in.
std::string LogInFrom(std::unique_ptr<CRawPeer>& peer, std::uint16_t port, const std::string& address,
                      const std::string& user = "", const std::string& password = "")
{
    peer = std::make_unique<CRawPeer>(port, address);
    Login(*peer, user, password);
    const std::vector<std::string> frames = peer->ReadFrames(1);
    if (frames.empty()) return "(closed without an answer)";
    return frames[0] == kTryLater ? "try later" : Chunks(frames[0])[1];
}

// An honest device still holds its connection and was never told it lost it.
void ExpectStillOnline(CRawPeer& peer, const char* who)
{
    const std::size_t before = peer.ReadFrames(0).size();
    peer.WriteFrame(MSG_KEEP_ALIVE, {"Keep-Alive"});
    std::vector<std::string> frames;
    for (std::size_t count = before + 1; frames.size() <= before || frames.back() != kKeepAliveAnswer; ++count) {
        frames = peer.ReadFrames(count);
        if (frames.size() < count) break;
    }
    EXPECT_EQ(std::count(frames.begin(), frames.end(), kConnectionLost), 0) << who;
    ASSERT_GT(frames.size(), before) << who << ": closed";
    EXPECT_EQ(frames.back(), kKeepAliveAnswer) << who << ": no answer to a keep-alive";
}

}  // namespace

TEST(FullServer, KeepsItsSeatedAndWatchingGuestsThroughAThousandAttackerLoginsAndStillLetsPlayersIn)
{
    CGameServer server;
    ASSERT_TRUE(StartWithAccounts(server, {"alice", "rival0", "rival1", "rival2", "rival3", "rival4", "member0", "member1",
                                           "member2", "member3", "member4", "member5", "member6"}));
    const std::uint16_t port = server.Port();

    // A household playing at a table and watched from a third device of theirs, and a guest
    // alone at a network of its own waiting at its table for an opponent.
    std::unique_ptr<CRawPeer> first, second, watcher, alone;
    ASSERT_EQ(LogInFrom(first, port, "127.0.0.1"), "1");
    ASSERT_EQ(LogInFrom(second, port, "127.0.0.2"), "1");
    ASSERT_EQ(LogInFrom(watcher, port, "127.0.0.3"), "1");
    ASSERT_EQ(LogInFrom(alone, port, "127.0.9.1"), "1");
    ASSERT_NO_FATAL_FAILURE(SeatAtOneTable(*first, *second));
    watcher->WriteFrame(MSG_JOIN_TABLE, {"table,1", "-1"});
    ASSERT_GE(watcher->ReadFrames(2).size(), 2u);
    ASSERT_NO_FATAL_FAILURE(OpenTable(*alone));

    // A thousand guest logins from a thousand addresses fill the server and then knock on it; every
    // other guest that gets in sits down at a table of its own, where it cannot be made to go. Once
    // the server is full, the attacker's registered accounts log in between them, from its
    // addresses, again and again.
    std::vector<std::unique_ptr<CRawPeer>> attackers;
    std::vector<CRawPeer*> seatedAttackers;
    int admitted = 0;
    int toldToTryLater = 0;
    int playersIn = 0;
    for (int i = 0; i < 1000; ++i) {
        attackers.emplace_back();
        const std::string answer = LogInFrom(attackers.back(), port, AttackerAddress(i));
        admitted += answer == "1";
        toldToTryLater += answer == "try later";
        if (answer == "1" && i % 2 == 1) {
            ASSERT_NO_FATAL_FAILURE(OpenTable(*attackers.back()));
            seatedAttackers.push_back(attackers.back().get());
        }
        if (i >= 300 && i % 20 == 19) {
            attackers.emplace_back();
            const std::string name = "rival" + std::to_string(i / 20 % 5);
            const std::string player = LogInFrom(attackers.back(), port, AttackerAddress(i), name, "s3cret");
            EXPECT_EQ(player, "1") << name << " from " << AttackerAddress(i);
            playersIn += player == "1";
        }
    }
    EXPECT_EQ(admitted, kCap - kForPlayers - 4);
    EXPECT_EQ(admitted + toldToTryLater, 1000);
    EXPECT_EQ(playersIn, 35);
    // Five accounts, each in a place kept from guests, then in its own older one's.
    EXPECT_EQ(server.Counters().displacedGuests, 0u);
    for (const auto& [peer, who] : {std::pair{&first, "seat 1"}, std::pair{&second, "seat 2"}, std::pair{&watcher, "watcher"},
                                    std::pair{&alone, "alone at its table"}})
        ExpectStillOnline(**peer, who);

    // A newcomer guest is told to try later. Registered players are let in: into the places kept
    // from guests and, once those are taken, into the place of an idle guest.
    std::unique_ptr<CRawPeer> newcomer;
    EXPECT_EQ(LogInFrom(newcomer, port, "127.0.5.1"), "try later");
    EXPECT_TRUE(newcomer->IsClosed());
    std::vector<std::unique_ptr<CRawPeer>> players(kForPlayers - 5 + 1);  // Alice and the members.
    for (std::size_t i = 0; i < players.size(); ++i) {
        const std::string name = i == 0 ? "alice" : "member" + std::to_string(i - 1);
        EXPECT_EQ(LogInFrom(players[i], port, "127.0.5." + std::to_string(i + 2), name, "s3cret"), "1") << name;
        EXPECT_EQ(server.Counters().displacedGuests, i + 1 < players.size() ? 0u : 1u) << name;
    }
    ExpectStillOnline(*players.back(), "the last player");
    for (const auto& [peer, who] : {std::pair{&first, "seat 1"}, std::pair{&second, "seat 2"}, std::pair{&watcher, "watcher"},
                                    std::pair{&alone, "alone at its table"}})
        ExpectStillOnline(**peer, who);
    for (CRawPeer* seated : seatedAttackers)
        ExpectStillOnline(*seated, "a seated attacker guest");
    EXPECT_TRUE(CGameServer::WaitUntil([&] { return server.LoggedInCount() == kCap; }, kWaitMs));
}

TEST(FullServer, ConnectionsThatNeverLogInDoNotKeepFreshLoginsFromTheirAnswers)
{
    CGameServer server;
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i)
        names.push_back("player" + std::to_string(i));
    ASSERT_TRUE(StartWithAccounts(server, names));
    const std::uint16_t port = server.Port();
    std::vector<std::unique_ptr<CRawPeer>> guests;
    for (int i = 0; i < kCap - kForPlayers; ++i) {
        guests.emplace_back();
        ASSERT_EQ(LogInFrom(guests.back(), port, AttackerAddress(i)), "1") << i;
    }

    // Silent connections from many addresses as fast as one thread opens them, while fresh
    // devices log in: each is answered, a player let in and a guest told to try later.
    struct Opener {
        std::atomic<bool> stop = false;
        std::thread thread;
        ~Opener()
        {
            stop = true;
            if (thread.joinable()) thread.join();
        }
    } opener;
    opener.thread = std::thread([&] {
        std::vector<std::unique_ptr<CRawPeer>> open(2000);
        for (std::size_t i = 0; !opener.stop; ++i)
            open[i % open.size()] = std::make_unique<CRawPeer>(port, AttackerAddress(static_cast<int>(i % 1000)));
    });
    // The door is full: each new connection makes the one waiting longest go.
    ASSERT_TRUE(CGameServer::WaitUntil([&] { return server.Counters().displacedAtCap > 0; }, kWaitMs));
    std::vector<std::string> answers;
    for (int i = 0; i < 10; ++i) {
        std::unique_ptr<CRawPeer> player, guest;
        answers.push_back(LogInFrom(player, port, "127.0.0.1", "player" + std::to_string(i), "s3cret"));
        answers.push_back(LogInFrom(guest, port, "127.0.0.2"));
    }
    opener.stop = true;
    opener.thread.join();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(answers[2 * static_cast<std::size_t>(i)], "1") << "player " << i;
        EXPECT_EQ(answers[2 * static_cast<std::size_t>(i) + 1], "try later") << "guest " << i;
    }
}
