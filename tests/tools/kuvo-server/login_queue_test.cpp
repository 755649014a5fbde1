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

const Clock::time_point kStart = Clock::time_point() + std::chrono::hours(1);

struct Offer {
    const char* address;
    const char* name;
    bool waits;
    std::vector<CLoginQueue::Ticket> pushedOut;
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
    return limits;
}

void Fail(CLoginQueue& queue, const Failures& failures, Clock::time_point at)
{
    for (int i = 0; i < failures.count; ++i)
        queue.Record(failures.address, failures.name, false, at);
}

std::vector<CLoginQueue::Ticket> Drain(CLoginQueue& queue, Clock::time_point now)
{
    std::vector<CLoginQueue::Ticket> order;
    while (const auto ticket = queue.Next(now))
        order.push_back(*ticket);
    return order;
}

}  // namespace

TEST(LoginQueue, BoundsPlacesAndOrder)
{
    struct Case {
        const char* name;
        std::vector<Failures> failures;  // Recorded half a minute before: half of each count is left.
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
        CLoginQueue queue(SmallLimits());
        for (const Failures& failures : row.failures)
            Fail(queue, failures, kStart - seconds(30));
        for (const Failures& loggedIn : row.loggedIn)
            queue.Record(loggedIn.address, loggedIn.name, true, kStart);
        CLoginQueue::Ticket ticket = 0;
        for (const Offer& offer : row.offers) {
            SCOPED_TRACE(std::string(offer.address) + " " + offer.name);
            std::vector<CLoginQueue::Ticket> pushedOut;
            EXPECT_EQ(queue.Offer(++ticket, offer.address, offer.name, kStart, &pushedOut), offer.waits);
            EXPECT_EQ(pushedOut, offer.pushedOut);
        }
        EXPECT_EQ(Drain(queue, kStart), row.order);
    }
}

TEST(LoginQueue, ACheckThatWaitsTooLongIsToldToTryLater)
{
    CLoginQueue queue(CLoginQueue::Limits{});
    std::vector<CLoginQueue::Ticket> pushedOut;
    EXPECT_EQ(queue.NextExpiry(), std::nullopt);
    ASSERT_TRUE(queue.Offer(1, "127.0.0.1", "alice", kStart, &pushedOut));
    ASSERT_TRUE(queue.Offer(2, "127.0.0.1", "bob", kStart + seconds(1), &pushedOut));
    EXPECT_EQ(queue.NextExpiry(), kStart + seconds(3));
    EXPECT_EQ(queue.TakeExpired(kStart + milliseconds(2999)), std::vector<CLoginQueue::Ticket>{});
    EXPECT_EQ(queue.TakeExpired(kStart + seconds(3)), std::vector<CLoginQueue::Ticket>{1});
    EXPECT_EQ(queue.NextExpiry(), kStart + seconds(4));
    EXPECT_EQ(Drain(queue, kStart + seconds(3)), std::vector<CLoginQueue::Ticket>{2});
}

TEST(LoginQueue, TheRecordStaysBoundedAndKeepsTheWorstUnderAFloodOfMadeUpNames)
{
    CLoginQueue queue(CLoginQueue::Limits{});
    Fail(queue, {"127.0.0.1", "alice", 50}, kStart);
    for (int i = 0; i < 3 * static_cast<int>(CLoginQueue::kRememberedKeys); ++i) {
        const std::string address = "127.1." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250 + 1);
        queue.Record(address, "nobody" + std::to_string(i), false, kStart + milliseconds(i));
    }
    EXPECT_LE(queue.Remembered(), 2 * CLoginQueue::kRememberedKeys);
    // Alice's name is still known to fail: from a fresh address it waits behind a newcomer.
    const Clock::time_point later = kStart + seconds(20);
    std::vector<CLoginQueue::Ticket> pushedOut;
    ASSERT_TRUE(queue.Offer(1, "127.0.0.2", "alice", later, &pushedOut));
    ASSERT_TRUE(queue.Offer(2, "127.0.0.3", "bob", later, &pushedOut));
    EXPECT_EQ(Drain(queue, later), (std::vector<CLoginQueue::Ticket>{2, 1}));
}

TEST(LoginQueue, ALoginToldToTryLaterIsNoFailureAndAPlaceIsForeseenWithoutChange)
{
    CLoginQueue queue(SmallLimits());
    std::vector<CLoginQueue::Ticket> pushedOut;
    CLoginQueue::Ticket ticket = 0;
    for (const char* address : {"127.0.1.1", "127.0.1.2", "127.0.1.3", "127.0.1.4"})
        ASSERT_TRUE(queue.Offer(++ticket, address, address, kStart, &pushedOut));
    // The queue is full of checks as well placed as bob's: he would have no place, and has none.
    EXPECT_FALSE(queue.WouldPlace("127.0.0.9", "bob", kStart));
    EXPECT_EQ(queue.Ahead("127.0.0.9", "bob", kStart), 4u);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(queue.Offer(++ticket, "127.0.0.9", "bob", kStart, &pushedOut));
    EXPECT_TRUE(pushedOut.empty());
    Drain(queue, kStart);

    // Turned away ten times, bob is placed as well as anyone new: he came first, so he goes first.
    const CLoginQueue::Ticket bob = ++ticket;
    ASSERT_TRUE(queue.Offer(bob, "127.0.0.9", "bob", kStart, &pushedOut));
    for (const char* address : {"127.0.2.1", "127.0.2.2"})
        ASSERT_TRUE(queue.Offer(++ticket, address, address, kStart, &pushedOut));
    EXPECT_EQ(queue.Next(kStart), bob);

    Drain(queue, kStart);

    // Checks from an address that keeps failing fill its bound and the queue: a newcomer from a
    // fresh address would take a place and go first; one more from that address would not.
    Fail(queue, {"127.0.0.8", "x", 3}, kStart);
    for (const char* name : {"n1", "n2", "n3"})
        ASSERT_TRUE(queue.Offer(++ticket, "127.0.0.8", name, kStart, &pushedOut));
    ASSERT_TRUE(queue.Offer(++ticket, "127.0.2.5", "carol", kStart, &pushedOut));
    EXPECT_TRUE(queue.WouldPlace("127.0.0.7", "erin", kStart));
    EXPECT_EQ(queue.Ahead("127.0.0.7", "erin", kStart), 1u);
    EXPECT_FALSE(queue.WouldPlace("127.0.0.8", "n4", kStart));
    EXPECT_TRUE(pushedOut.empty());
    EXPECT_EQ(Drain(queue, kStart).size(), 4u);
}
