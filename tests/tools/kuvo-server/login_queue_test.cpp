// The queue of password checks: bounded overall, per address and per name; cleaner records go
// first and take the places of worse ones; players who logged in before get through floods.
#include "tools/kuvo-server/login_queue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = CLoginQueue::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A fixed time keeps the results independent of the real clock. It lies an hour past the clock's
// zero, so failures recorded at kStart - seconds(30) still have a time later than a default
// time_point.
const Clock::time_point kStart = Clock::time_point() + std::chrono::hours(1);

// One call that asks for a place, together with what it must return and whom it must displace. The
// n-th offer of a row gets ticket n, whether or not it is given a place.
struct Offer {
    const char* address;
    const char* name;
    bool waits;
    // Tickets that were already waiting and must lose their place to this offer; empty when nobody
    // has to leave.
    std::vector<CLoginQueue::Ticket> pushedOut;
    bool standIn = false;  // For a name with no account.
};

struct Failures {
    const char* address;
    const char* name;
    int count;
};

CLoginQueue::Limits SmallLimits()
{
    CLoginQueue::Limits limits;
    limits.waiting = 4;
    limits.perAddress = 3;
    limits.perName = 2;
    limits.standIns = 5;
    return limits;
}

// Records all the failures at one moment, so none of them has faded against another when the queue
// weighs them.
void Fail(CLoginQueue& queue, const Failures& failures, Clock::time_point at)
{
    for (int i = 0; i < failures.count; ++i)
        queue.Record(failures.address, failures.name, false, at);
}

// The checks in the order one checker takes them.
std::vector<CLoginQueue::Ticket> Drain(CLoginQueue& queue, Clock::time_point now)
{
    std::vector<CLoginQueue::Ticket> order;
    while (const auto ticket = queue.Next(0, now).check)
        order.push_back(*ticket);
    return order;
}

}  // namespace

// The expected order shows who was kept as well as who goes first: a ticket refused or pushed out
// must not turn up in it. In the first row ticket 3 is refused, so the order is 1, 2, 4.
TEST(LoginQueue, BoundsPlacesAndOrder)
{
    struct Case {
        const char* name;
        std::vector<Failures> failures;  // Recorded half a minute before: half of each count is left.
        // The count is not read here: one right password is recorded for each entry.
        std::vector<Failures> loggedIn;  // Right passwords recorded before.
        std::vector<Offer> offers;       // Ticket numbers count from 1.
        std::vector<CLoginQueue::Ticket> order;
    };
    const Case cases[] = {
        {"a newcomer beyond the bound of its name is told to try later",
         {}, {},
         {{"127.0.0.1", "alice", true, {}}, {"127.0.0.2", "alice", true, {}}, {"127.0.0.3", "alice", false, {}},
          {"127.0.0.3", "bob", true, {}}},
         {1, 2, 4}},
        {"...beyond the bound of its address",
         {}, {},
         {{"127.0.0.1", "a", true, {}}, {"127.0.0.1", "b", true, {}}, {"127.0.0.1", "c", true, {}},
          {"127.0.0.1", "d", false, {}}, {"127.0.0.2", "d", true, {}}},
         {1, 2, 3, 5}},
        {"...beyond the bound of everyone",
         {}, {},
         {{"127.0.0.1", "a", true, {}}, {"127.0.0.2", "b", true, {}}, {"127.0.0.3", "c", true, {}},
          {"127.0.0.4", "d", true, {}}, {"127.0.0.5", "e", false, {}}},
         {1, 2, 3, 4}},
        {"a name that keeps failing waits behind others and gives its place to them",
         {{"127.0.0.1", "alice", 20}}, {},
         {{"127.0.0.1", "alice", true, {}}, {"127.0.0.1", "alice", true, {}}, {"127.0.0.1", "bob", true, {}},
          {"127.0.0.1", "carol", true, {2}}},
         {3, 4, 1}},
        {"so does an address that keeps failing",
         {{"127.0.0.9", "x", 20}}, {},
         {{"127.0.0.9", "a", true, {}}, {"127.0.0.9", "b", true, {}}, {"127.0.0.8", "c", true, {}},
          {"127.0.0.8", "d", true, {}}, {"127.0.0.7", "e", true, {2}}},
         {3, 4, 5, 1}},
        {"a record better by less than one failure does not take a place",
         {{"127.0.0.9", "x", 1}}, {},
         {{"127.0.0.9", "a", true, {}}, {"127.0.0.8", "b", true, {}}, {"127.0.0.8", "c", true, {}},
          {"127.0.0.8", "d", true, {}}, {"127.0.0.7", "e", false, {}}},
         {2, 3, 4, 1}},
        {"made-up names from a player's own address hold up a newcomer but not the player",
         {{"127.0.0.1", "made-up", 20}}, {{"127.0.0.1", "bob", 1}},
         {{"127.0.0.1", "n1", true, {}}, {"127.0.0.1", "n2", true, {}}, {"127.0.0.1", "n3", true, {}},
          {"127.0.0.1", "carol", false, {}}, {"127.0.0.1", "bob", true, {3}}},
         {5, 1, 2}},
        {"made-up names from fresh addresses do not hold up a player who logged in before",
         {}, {{"127.0.0.1", "bob", 1}},
         {{"127.0.1.1", "n1", true, {}}, {"127.0.1.2", "n2", true, {}}, {"127.0.1.3", "n3", true, {}},
          {"127.0.1.4", "n4", true, {}}, {"127.0.1.5", "carol", false, {}}, {"127.0.0.1", "bob", true, {4}}},
         {6, 1, 2, 3}},
        {"a player's own name flooded from elsewhere: the player's address still gets through",
         {{"127.0.1.1", "alice", 20}}, {{"127.0.0.1", "alice", 1}},
         {{"127.0.1.1", "alice", true, {}}, {"127.0.1.2", "alice", true, {}}, {"127.0.0.1", "alice", true, {1}}},
         {3, 2}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new queue for every row, since records left by one row would change the placing in the
        // next.
        CLoginQueue queue(SmallLimits());
        for (const Failures& failures : row.failures)
            Fail(queue, failures, kStart - seconds(30));
        // Successes go in after the failures and at a later time, so a row shows a login that
        // still counts although its address or name has failed before.
        for (const Failures& loggedIn : row.loggedIn)
            queue.Record(loggedIn.address, loggedIn.name, true, kStart);
        // Raised before use, so the first offer has ticket 1. A refused offer uses up its number
        // too.
        CLoginQueue::Ticket ticket = 0;
        for (const Offer& offer : row.offers) {
            SCOPED_TRACE(std::string(offer.address) + " " + offer.name);
            // Empty for every offer, so a ticket pushed out earlier is not compared a second time.
            std::vector<CLoginQueue::Ticket> pushedOut;
            EXPECT_EQ(queue.Offer(++ticket, offer.address, offer.name, kStart, &pushedOut), offer.waits);
            EXPECT_EQ(pushedOut, offer.pushedOut);
        }
        // Drained at the time of the offers, so neither waiting time nor fading failures affect
        // the order.
        EXPECT_EQ(Drain(queue, kStart), row.order);
    }
}

TEST(LoginQueue, AStandInWaitsAndStartsAsACheckOfItsNameWouldButTakesNothingFromChecks)
{
    // A checker comes free: first the stand-ins answered since are let go, then it takes what it
    // starts.
    struct Free {
        std::size_t checker;
        std::vector<CLoginQueue::Ticket> standIns;
        std::optional<CLoginQueue::Ticket> check;
        std::vector<CLoginQueue::Ticket> answeredBefore = {};
    };
    struct Case {
        const char* name;
        std::vector<Failures> failures;  // Recorded half a minute before: half of each count is left.
        std::vector<Offer> offers;       // Ticket numbers count from 1.
        std::vector<Free> frees;
    };
    const Case cases[] = {
        {"a stand-in better placed than the waiting checks starts with the next free checker, which goes on to them",
         {{"127.0.0.1", "eve", 20}},
         {{"127.0.0.1", "eve", true, {}}, {"127.0.0.1", "eve", true, {}}, {"127.0.0.2", "ghost", true, {}, true}},
         {{0, {3}, 1}, {1, {}, 2}}},
        {"a stand-in placed worse than a check waits for the checker after it",
         {{"127.0.0.9", "ghost", 20}},
         {{"127.0.0.1", "bob", true, {}}, {"127.0.0.9", "ghost", true, {}, true}},
         {{0, {}, 1}, {0, {2}, {}}}},
        {"stand-ins count in no check's bounds and take no check's place, but count for their own name",
         {{"127.0.0.9", "x", 20}},
         {{"127.0.0.9", "a", true, {}}, {"127.0.0.9", "b", true, {}}, {"127.0.0.8", "c", true, {}},
          {"127.0.0.8", "d", true, {}},
          // The checks fill the queue: the stand-in would have taken b's place, yet b keeps it.
          {"127.0.0.7", "ghost", true, {}, true},
          // A check newly come takes b's place all the same.
          {"127.0.0.6", "e", true, {2}},
          {"127.0.0.5", "ghost", true, {}, true},
          // Beyond the bound of its name, among its own stand-ins as well placed as it.
          {"127.0.0.4", "ghost", false, {}, true}},
         // A stand-in holds its checker against its own name until it is answered.
         {{0, {}, 3}, {0, {}, 4}, {0, {5}, 6}, {0, {}, 1}, {1, {7}, {}}}},
        {"a stand-in from an address whose checks fill its bound, all as badly placed, has no place",
         {{"127.0.0.9", "x", 20}},
         {{"127.0.0.9", "a", true, {}}, {"127.0.0.9", "b", true, {}}, {"127.0.0.9", "c", true, {}},
          {"127.0.0.9", "ghost", false, {}, true}, {"127.0.0.7", "ghost", true, {}, true}},
         {{0, {5}, 1}, {0, {}, 2}, {0, {}, 3}}},
        {"stand-ins of one name start one to a checker, and again on a checker once answered",
         {},
         {{"127.0.0.1", "ghost", true, {}, true}, {"127.0.0.2", "ghost", true, {}, true},
          {"127.0.0.3", "other", true, {}, true}},
         {{0, {1, 3}, {}}, {0, {}, {}}, {0, {2}, {}, {1}}}},
        {"a burst of one made-up name is bounded as one real name's",
         {},
         {{"127.0.0.1", "ghost", true, {}, true}, {"127.0.0.2", "ghost", true, {}, true},
          {"127.0.0.3", "ghost", false, {}, true}},
         {{0, {1}, {}}, {1, {2}, {}}}},
        {"stand-ins of all names are bounded too",
         {},
         {{"127.0.0.1", "g1", true, {}, true}, {"127.0.0.2", "g2", true, {}, true}, {"127.0.0.3", "g3", true, {}, true},
          {"127.0.0.4", "g4", true, {}, true}, {"127.0.0.5", "g5", true, {}, true}, {"127.0.0.6", "g6", false, {}, true},
          {"127.0.0.7", "bob", true, {}}},
         {{0, {1, 2, 3, 4, 5}, 7}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CLoginQueue queue(SmallLimits());
        for (const Failures& failures : row.failures)
            Fail(queue, failures, kStart - seconds(30));
        CLoginQueue::Ticket ticket = 0;
        for (const Offer& offer : row.offers) {
            SCOPED_TRACE(std::string(offer.address) + " " + offer.name);
            std::vector<CLoginQueue::Ticket> pushedOut;
            const bool waits = offer.standIn ? queue.OfferStandIn(++ticket, offer.address, offer.name, kStart, &pushedOut)
                                             : queue.Offer(++ticket, offer.address, offer.name, kStart, &pushedOut);
            EXPECT_EQ(waits, offer.waits);
            EXPECT_EQ(pushedOut, offer.pushedOut);
        }
        int step = 0;
        for (const Free& free : row.frees) {
            SCOPED_TRACE("checker " + std::to_string(free.checker) + " free, step " + std::to_string(++step));
            for (const CLoginQueue::Ticket answered : free.answeredBefore)
                queue.StandInAnswered(answered);
            const CLoginQueue::Start start = queue.Next(free.checker, kStart);
            EXPECT_EQ(start.standIns, free.standIns);
            EXPECT_EQ(start.check, free.check);
        }
        // With no expiry left, the steps of the row have emptied the queue, and refused or
        // displaced tickets have left nothing behind.
        EXPECT_EQ(queue.NextExpiry(), std::nullopt) << "something still waits";
    }
}

// The three entries arrive half a second apart, so each has its own end of waiting, three seconds
// after its offer: at 3, 3.5 and 4 seconds.
TEST(LoginQueue, ACheckThatWaitsTooLongIsToldToTryLater)
{
    CLoginQueue queue(CLoginQueue::Limits{});
    std::vector<CLoginQueue::Ticket> pushedOut;
    EXPECT_EQ(queue.NextExpiry(), std::nullopt);
    ASSERT_TRUE(queue.Offer(1, "127.0.0.1", "alice", kStart, &pushedOut));
    ASSERT_TRUE(queue.OfferStandIn(2, "127.0.0.1", "nobody", kStart + milliseconds(500), &pushedOut));
    ASSERT_TRUE(queue.Offer(3, "127.0.0.1", "bob", kStart + seconds(1), &pushedOut));
    EXPECT_EQ(queue.NextExpiry(), kStart + seconds(3));
    // The limit itself counts as too long: nothing is taken at 2999 ms, and ticket 1 is taken at
    // exactly 3 seconds.
    EXPECT_EQ(queue.TakeExpired(kStart + milliseconds(2999)), std::vector<CLoginQueue::Ticket>{});
    EXPECT_EQ(queue.TakeExpired(kStart + seconds(3)), std::vector<CLoginQueue::Ticket>{1});
    EXPECT_EQ(queue.NextExpiry(), kStart + milliseconds(3500));
    // A stand-in waits no longer than a check.
    EXPECT_EQ(queue.TakeExpired(kStart + milliseconds(3500)), std::vector<CLoginQueue::Ticket>{2});
    EXPECT_EQ(queue.NextExpiry(), kStart + seconds(4));
    // Ticket 3 may wait until 4 seconds and is the one entry left, so it still starts.
    EXPECT_EQ(Drain(queue, kStart + seconds(3)), std::vector<CLoginQueue::Ticket>{3});
}

TEST(LoginQueue, TheRecordStaysBoundedAndKeepsTheWorstUnderAFloodOfMadeUpNames)
{
    CLoginQueue queue(CLoginQueue::Limits{});
    // Alice's failures come first, so a record that simply dropped its oldest entries would lose
    // her.
    Fail(queue, {"127.0.0.1", "alice", 50}, kStart);
    // Every round brings a new name, three times kRememberedKeys in all, so the bound checked
    // below holds only if entries are dropped on the way.
    for (int i = 0; i < 3 * static_cast<int>(CLoginQueue::kRememberedKeys); ++i) {
        // Spreads the rounds over the last two parts of the address, the last one running from 1
        // to 250: round 251 gives 127.1.1.2.
        const std::string address = "127.1." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250 + 1);
        queue.Record(address, "nobody" + std::to_string(i), false, kStart + milliseconds(i));
    }
    EXPECT_LE(queue.Remembered(), 2 * CLoginQueue::kRememberedKeys);
    // Alice's name is still known to fail: from a fresh address it waits behind a newcomer.
    const Clock::time_point later = kStart + seconds(20);
    std::vector<CLoginQueue::Ticket> pushedOut;
    // The address has no record, so whatever holds alice back must come from her name.
    ASSERT_TRUE(queue.Offer(1, "127.0.0.2", "alice", later, &pushedOut));
    ASSERT_TRUE(queue.Offer(2, "127.0.0.3", "bob", later, &pushedOut));
    // Alice asked first, so had her name been forgotten, the two would be level and the order
    // would be 1, 2.
    EXPECT_EQ(Drain(queue, later), (std::vector<CLoginQueue::Ticket>{2, 1}));
}

TEST(LoginQueue, ALoginToldToTryLaterIsNoFailure)
{
    CLoginQueue queue(SmallLimits());
    std::vector<CLoginQueue::Ticket> pushedOut;
    CLoginQueue::Ticket ticket = 0;
    // The address serves as the name too, so no two checks share either one, and the bound reached
    // is the overall one of 4.
    for (const char* address : {"127.0.1.1", "127.0.1.2", "127.0.1.3", "127.0.1.4"})
        ASSERT_TRUE(queue.Offer(++ticket, address, address, kStart, &pushedOut));
    // The queue is full of checks as well placed as bob's: he has no place, nor would a made-up
    // name from his address.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(queue.Offer(++ticket, "127.0.0.9", "bob", kStart, &pushedOut));
    EXPECT_FALSE(queue.OfferStandIn(++ticket, "127.0.0.9", "nobody", kStart, &pushedOut));
    // The list is shared by all the offers above, so this covers the accepted ones as well as the
    // refused.
    EXPECT_TRUE(pushedOut.empty());
    // Empties the queue so that bob can get a place below.
    Drain(queue, kStart);

    // Turned away ten times, bob is placed as well as anyone new: he came first, so he goes first.
    const CLoginQueue::Ticket bob = ++ticket;
    ASSERT_TRUE(queue.Offer(bob, "127.0.0.9", "bob", kStart, &pushedOut));
    // Rivals without any record: with nobody else waiting, bob would come out first even if the
    // refusals had counted against him.
    for (const char* address : {"127.0.2.1", "127.0.2.2"})
        ASSERT_TRUE(queue.Offer(++ticket, address, address, kStart, &pushedOut));
    EXPECT_EQ(queue.Next(0, kStart).check, bob);
}
