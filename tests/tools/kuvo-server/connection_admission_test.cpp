// Who may take whose place at the connection cap: a guest never pushes anyone out, connections
// that never logged in make room first, and a registered player takes the place of an idle guest
// of the network holding the most guests, never of one at a table.
#include "tools/kuvo-server/connection_admission.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Clock = CConnectionAdmission::Clock;
using EAnswer = CConnectionAdmission::EAnswer;

// A fixed time, so idle times do not depend on when the test runs. An hour past the clock's epoch
// leaves room to subtract the longest idle time in the table, 500 seconds.
const Clock::time_point kNow = Clock::time_point() + std::chrono::hours(1);

// How a holder is brought to its state before the question is asked: all of them arrive, Waiting
// stops there, and the others go on to a check, a login or a leave.
enum class EKind { Waiting, Checking, Guest, Player, Leaving };
enum class EAsk { Connection, Guest, Player };

struct Holder {
    EKind kind;
    // Holders share one address, and so one network, unless a row says otherwise.
    const char* address = "10.0.0.1";
    bool atTable = false;
    int idleSeconds = 0;
};

struct Case {
    const char* name;
    int cap;
    std::vector<Holder> holders;  // Ids 1, 2, ... in the order they came.
    EAsk ask;                     // Guest and Player: the login of the last holder.
    EAnswer answer;
    // Ids expected to go because they never logged in or are already closing. Guests who lose
    // their place are listed apart, in displaced. Both are empty by default, so a row that names
    // neither also demands that nobody goes.
    std::vector<int> leave = {};
    std::vector<int> displaced = {};
    // More than any row has holders, so a network's share decides nothing unless the row sets it.
    int guestsPerNetwork = 100;
    int placesForPlayers = 0;
};

}  // namespace

TEST(ConnectionAdmission, WhoMayTakeWhosePlace)
{
    // One connection may be held beyond the cap while it has not logged in. With a cap of 2 the
    // door is full at 3 holders, and a further connection needs one of them to go; with a cap of 3
    // and 3 holders it still fits.
    constexpr int kWaitingRoom = 1;
    // The last holder is the one logging in and already counts among the holders. With a cap of 3
    // and four of them, one must go, the oldest without a login, id 1. A check in flight is left
    // out of that count: with a cap of 2, a guest, a check and the newcomer fit, and nobody goes.
    // With a cap of 4 and 1 place kept for players, guests may hold 3, so a fourth is turned away
    // where a player gets in.
    const Case cases[] = {
        {"a connection below the cap and its waiting room is taken",
         3, {{EKind::Guest}, {EKind::Guest}, {EKind::Guest}}, EAsk::Connection, EAnswer::Admit},
        {"at the door, the connection without a login waiting longest goes",
         2, {{EKind::Guest}, {EKind::Waiting}, {EKind::Waiting}}, EAsk::Connection, EAnswer::Admit, {2}},
        {"at the door, a closing connection goes before one waiting",
         2, {{EKind::Waiting}, {EKind::Leaving}, {EKind::Guest}}, EAsk::Connection, EAnswer::Admit, {2}},
        {"at the door, guests, players and checks are never let go for a connection",
         2, {{EKind::Guest}, {EKind::Player}, {EKind::Checking}}, EAsk::Connection, EAnswer::Refuse},
        {"a guest within the cap",
         3, {{EKind::Guest}, {EKind::Guest}, {EKind::Waiting}}, EAsk::Guest, EAnswer::Admit},
        {"a guest over the cap: connections without a login make room, the oldest first",
         3, {{EKind::Waiting}, {EKind::Guest}, {EKind::Waiting}, {EKind::Waiting}}, EAsk::Guest, EAnswer::Admit, {1}},
        {"a guest at a full server is told to try later, and nobody goes",
         2, {{EKind::Guest, "10.0.0.1", true}, {EKind::Guest, "10.0.1.1", false, 100}, {EKind::Waiting, "10.0.2.1"}},
         EAsk::Guest, EAnswer::ServerFull},
        {"a guest does not push out a player either",
         2, {{EKind::Player}, {EKind::Player}, {EKind::Waiting}}, EAsk::Guest, EAnswer::ServerFull},
        {"checks in flight settle their own places",
         2, {{EKind::Guest}, {EKind::Checking}, {EKind::Waiting}}, EAsk::Guest, EAnswer::Admit},
        {"a guest beyond its /24's share, from another address of it",
         10, {{EKind::Guest, "10.0.0.1"}, {EKind::Guest, "10.0.0.2"}, {EKind::Waiting, "10.0.0.3"}}, EAsk::Guest,
         EAnswer::NetworkFull, {}, {}, 2},
        {"another /24 has a share of its own",
         10, {{EKind::Guest, "10.0.0.1"}, {EKind::Guest, "10.0.0.2"}, {EKind::Waiting, "10.0.1.3"}}, EAsk::Guest,
         EAnswer::Admit, {}, {}, 2},
        {"an IPv6 /64 is one share",
         10, {{EKind::Guest, "2001:db8::1"}, {EKind::Guest, "2001:db8::ffff:2"}, {EKind::Waiting, "2001:db8::abcd:0:0:3"}},
         EAsk::Guest, EAnswer::NetworkFull, {}, {}, 2},
        {"another IPv6 /64 has a share of its own",
         10, {{EKind::Guest, "2001:db8::1"}, {EKind::Guest, "2001:db8::2"}, {EKind::Waiting, "2001:db8:0:1::1"}},
         EAsk::Guest, EAnswer::Admit, {}, {}, 2},
        {"an IPv4-mapped address counts with its IPv4 /24",
         10, {{EKind::Guest, "10.0.0.1"}, {EKind::Guest, "::ffff:10.0.0.2"}, {EKind::Waiting, "10.0.0.9"}}, EAsk::Guest,
         EAnswer::NetworkFull, {}, {}, 2},
        {"a player takes the place of an idle guest, never of one seated or watching",
         3, {{EKind::Guest, "10.0.0.1", true, 500}, {EKind::Guest, "10.0.0.2", true, 400}, {EKind::Guest, "10.0.1.1", false, 1},
             {EKind::Waiting}},
         EAsk::Player, EAnswer::Admit, {}, {3}},
        {"a player is told to try later when every guest is at a table",
         2, {{EKind::Guest, "10.0.0.1", true, 500}, {EKind::Player}, {EKind::Waiting}}, EAsk::Player, EAnswer::ServerFull},
        {"a player: connections without a login make room before any guest",
         2, {{EKind::Guest, "10.0.0.1", false, 500}, {EKind::Waiting}, {EKind::Waiting}}, EAsk::Player, EAnswer::Admit, {2}},
        {"a player: a closing connection makes room before any guest",
         2, {{EKind::Guest, "10.0.0.1", false, 500}, {EKind::Leaving}, {EKind::Waiting}}, EAsk::Player, EAnswer::Admit, {2}},
        {"a player: the longest idle guest of the network holding the most",
         3, {{EKind::Guest, "10.0.1.1", false, 100}, {EKind::Guest, "10.0.0.1", false, 1}, {EKind::Guest, "10.0.0.2", false, 5},
             {EKind::Waiting, "10.0.2.1"}},
         EAsk::Player, EAnswer::Admit, {}, {3}},
        {"a player: between networks holding as many, the guest idle longest, not the network sorting first",
         2, {{EKind::Guest, "10.0.0.1", false, 5}, {EKind::Guest, "10.0.1.1", false, 50}, {EKind::Waiting, "10.0.2.1"}},
         EAsk::Player, EAnswer::Admit, {}, {2}},
        {"a player: the network's seated guests count toward its share of guests",
         4, {{EKind::Guest, "10.0.0.1", true}, {EKind::Guest, "10.0.0.2", true}, {EKind::Guest, "10.0.0.3", false, 1},
             {EKind::Guest, "10.0.1.1", false, 100}, {EKind::Waiting, "10.0.2.1"}},
         EAsk::Player, EAnswer::Admit, {}, {3}},
        {"a guest that logs in as a player keeps its place",
         1, {{EKind::Guest}}, EAsk::Player, EAnswer::Admit},
        {"a guest is told to try later once guests hold every place but the players'",
         4, {{EKind::Guest, "10.0.0.1"}, {EKind::Guest, "10.0.1.1"}, {EKind::Guest, "10.0.2.1"}, {EKind::Waiting, "10.0.3.1"}},
         EAsk::Guest, EAnswer::ServerFull, {}, {}, 100, 1},
        {"a player takes a place no guest may take, while every guest sits at a table",
         4, {{EKind::Guest, "10.0.0.1", true}, {EKind::Guest, "10.0.1.1", true}, {EKind::Guest, "10.0.2.1", true},
             {EKind::Waiting, "10.0.3.1"}},
         EAsk::Player, EAnswer::Admit, {}, {}, 100, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CConnectionAdmission admission({row.cap, kWaitingRoom, row.guestsPerNetwork, row.placesForPlayers});
        // Whether a guest is at a table and since when it is idle are not given to the admission
        // as holders arrive; it asks for them through the lookup passed to AdmitPlayer.
        std::map<int, CConnectionAdmission::GuestState> states;
        int id = 0;
        for (const Holder& holder : row.holders) {
            // Ids count up from 1 as holders arrive, so a lower id has waited longer, which the
            // rows expecting the oldest to go rely on.
            admission.Arrive(++id, holder.address);
            // A longer idle time gives an earlier time point, so the guest idle longest has the
            // smallest one.
            states[id] = {holder.atTable, kNow - std::chrono::seconds(holder.idleSeconds)};
            if (holder.kind == EKind::Checking) admission.Check(id, true);
            // The second argument is true for a guest and false for a registered player.
            if (holder.kind == EKind::Guest || holder.kind == EKind::Player) admission.LogIn(id, holder.kind == EKind::Guest);
            if (holder.kind == EKind::Leaving) admission.Leave(id);
        }
        // at() throws for an id that never arrived, so a question about an unknown guest fails the
        // test instead of getting a made-up state.
        const auto lookup = [&](int guest) { return states.at(guest); };
        // After the loop id is that of the last holder, the one whose login is asked about. For a
        // connection the newcomer has not arrived and has no id yet.
        const CConnectionAdmission::Verdict verdict = row.ask == EAsk::Connection ? admission.AdmitConnection()
                                                      : row.ask == EAsk::Guest    ? admission.AdmitGuest(id)
                                                                                  : admission.AdmitPlayer(id, lookup);
        EXPECT_EQ(verdict.answer, row.answer);
        // The lists must match exactly, in ids and in number: letting one connection too many go
        // fails as well.
        EXPECT_EQ(verdict.leave, row.leave);
        EXPECT_EQ(verdict.displaced, row.displaced);
    }
}

TEST(ConnectionAdmission, CountsGuestsByNetworkAsTheyComeAndGo)
{
    // A cap of 10, a waiting room of 1, 2 guests per network and no places kept for players.
    CConnectionAdmission admission({10, 1, 2, 0});
    admission.Arrive(1, "127.0.0.1");
    admission.Arrive(2, "127.0.0.200");
    admission.LogIn(1, true);
    admission.LogIn(2, true);
    EXPECT_EQ(admission.GuestsOf("127.0.0.77"), 2);
    EXPECT_EQ(admission.GuestsOf("127.0.1.1"), 0);
    admission.LogIn(2, false);  // A guest that logs in as a player no longer counts as a guest.
    EXPECT_EQ(admission.GuestsOf("127.0.0.77"), 1);
    // Back to being a guest, which makes two again, so that the closing of the first must bring
    // the count down to 1.
    admission.LogIn(2, true);
    admission.Leave(1);  // A closing guest no longer counts either...
    EXPECT_EQ(admission.GuestsOf("127.0.0.77"), 1);
    admission.Forget(1);  // ...nor once gone, and forgetting it twice changes nothing.
    admission.Forget(1);
    admission.Forget(2);
    EXPECT_EQ(admission.GuestsOf("127.0.0.77"), 0);
    // What was forgotten no longer fills the cap.
    for (int id = 3; id < 14; ++id)
        admission.Arrive(id, "10.0.0.1");
    // Ids 3 to 13 are eleven connections, which is the cap of 10 plus the waiting room of 1, so
    // the next one needs a place. None has logged in, and the oldest, 3, goes.
    EXPECT_EQ(admission.AdmitConnection().leave, std::vector<int>{3});
}

TEST(ConnectionAdmission, NetworkOfAnAddress)
{
    // IPv4 addresses lose their last number, and an IPv4-mapped one comes out in the same form as
    // plain IPv4, so both count together. IPv6 keeps its first four groups, written out even when
    // zero, as "::1" shows. Text that is no address comes back unchanged and so forms a network of
    // its own.
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.1", "127.0.0.0/24"},
        {"127.0.0.255", "127.0.0.0/24"},
        {"127.2.3.4", "127.2.3.0/24"},
        {"::ffff:127.2.3.4", "127.2.3.0/24"},
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::9", "2001:db8:1:2::/64"},
        {"::1", "0:0:0:0::/64"},
        {"", ""},
        {"not an address", "not an address"},
    };
    for (const auto& [address, network] : cases)
        EXPECT_EQ(CConnectionAdmission::NetworkOf(address), network) << address;
}
