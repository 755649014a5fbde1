// Which password checks wait, which one runs next and which are told to try later. A check costs
// a tenth of a second, so a flood of wrong logins is far more than the checkers can take; every
// device on one machine shares the address 127.0.0.1, so sharing by address alone cannot keep a
// flood from one name or one address from shutting out everyone else. The queue therefore judges
// each check by the recent wrong passwords of its name and of its address (a login told to try
// later is no failure: a player turned away by a flood must not be held back by it afterwards):
//   - checks wait in order of that record, the cleanest first, so a flood against one name (or
//     from addresses that keep failing) waits behind anyone else;
//   - the queue is bounded overall, per address and per name; a newcomer beyond a bound takes the
//     place of the worst-placed check in the full group when its record is better by at least one
//     failure (that check is told to try later), and is told to try later itself otherwise;
//   - a name that has logged in from an address is judged there by the name's own record alone;
//     any other check counts its address's failures and one failure more. A player who has logged
//     in before is thus not held up even by wrong passwords for other names from the player's own
//     address; a first login, by wrong passwords from other addresses or for other names.
//   - a check that waits longer than a few seconds is told to try later.
// Failures are forgotten over time (half of them every half-minute), and the record keeps a
// bounded number of names and addresses.
//
// A name with no account waits as a stand-in: where a check of that name would wait, by the same
// record and bounds, and it starts when a check there would have started, on a checker coming
// free. It never takes a checker or a place from a check: a check judges its bounds and its turn
// as if no stand-in were waiting, and the checker a stand-in started on goes on to the next check
// at once. Towards the stand-ins of its own name, though, a stand-in is a check: they count in its
// bounds, it may take one's place, and while it runs it holds the checker it started on against
// them, so that a burst of one made-up name is placed, refused and started as a burst of one real
// name would be.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CLoginQueue {
public:
    using Clock = std::chrono::steady_clock;
    using Ticket = std::uint64_t;

    struct Limits {
        std::size_t waiting = 16;     // Checks waiting for a checker, from everyone.
        std::size_t perAddress = 8;   // ...from one address.
        std::size_t perName = 2;      // ...for one name.
        std::chrono::milliseconds longestWait{3000};
        std::size_t standIns = 1024;  // Stand-ins waiting, of every name.
    };
    // What a free checker starts: the stand-ins due before its next check, and that check.
    struct Start {
        std::vector<Ticket> standIns;
        std::optional<Ticket> check;
    };

    explicit CLoginQueue(const Limits& limits) : m_limits(limits) {}

    // Places a newcomer: true when it waits. The check it took the place of, if any, is added to
    // pushedOut.
    bool Offer(Ticket ticket, const std::string& address, const std::string& name, Clock::time_point now,
               std::vector<Ticket>* pushedOut);
    // Places a stand-in for a name with no account, as Offer would place a check of that name; a
    // stand-in it took the place of is added to pushedOut.
    bool OfferStandIn(Ticket ticket, const std::string& address, const std::string& name, Clock::time_point now,
                      std::vector<Ticket>* pushedOut);
    // What checker (numbered from 0) starts now that it is free; all of it leaves the queue. Each
    // stand-in started holds the checker against its name until StandInAnswered.
    Start Next(std::size_t checker, Clock::time_point now);
    void StandInAnswered(Ticket ticket);
    // The checks and stand-ins that waited too long, which leave the queue.
    std::vector<Ticket> TakeExpired(Clock::time_point now);
    // When the longest-waiting check or stand-in runs out of time; none while nothing waits.
    std::optional<Clock::time_point> NextExpiry() const;
    // A finished check's verdict, which the record of its name and address keeps.
    void Record(const std::string& address, const std::string& name, bool accepted, Clock::time_point now);
    // Names, addresses and pairs of them the record holds.
    std::size_t Remembered() const { return m_nameFailures.size() + m_addressFailures.size() + m_loggedInFrom.size(); }

    static constexpr std::size_t kRememberedKeys = 4096;  // Names, addresses, and pairs of them.

private:
    struct Waiter {
        Ticket ticket = 0;
        std::string address;
        std::string name;
        Clock::time_point since;
        bool standIn = false;
    };
    using Hold = std::pair<std::string, std::size_t>;  // A name, and the checker it holds.
    // A count of failures that halves every half-minute.
    struct FadingCount {
        double count = 0;
        Clock::time_point at;
        double At(Clock::time_point now) const;
    };
    using FailureRecord = std::map<std::string, FadingCount>;

    // Recent failures counted against a check: its name's, and unless the name logged in from
    // there before, its address's and one more.
    double Standing(const std::string& address, const std::string& name, Clock::time_point now) const;
    static double Failures(const FailureRecord& record, const std::string& key, Clock::time_point now);
    static void AddFailure(FailureRecord& record, const std::string& key, Clock::time_point now);
    static void ForgetFaintestHalf(FailureRecord& record, Clock::time_point now);
    // Places a newcomer among the waiters it counts (every check, and for a stand-in the stand-ins
    // of its name); a waiter it takes the place of goes, unless it is a check and the newcomer a
    // stand-in.
    bool Place(const Waiter& newcomer, Clock::time_point now, std::vector<Ticket>* pushedOut);
    // Whether a waiter counts in a newcomer's bounds: every check does, a stand-in only for a
    // stand-in of its own name.
    static bool Counts(const Waiter& newcomer, const Waiter& waiter)
    {
        return !waiter.standIn || (newcomer.standIn && waiter.name == newcomer.name);
    }
    // Whether a newcomer in a full group is better placed than its worst by at least one failure.
    bool TakesPlaceOf(std::optional<std::size_t> victim, const Waiter& newcomer, Clock::time_point now) const;
    // The worst-placed waiter among those sharing each full bound with a newcomer; none when no
    // bound is full.
    std::optional<std::size_t> Victim(const Waiter& newcomer, Clock::time_point now, bool* full) const;
    bool Holds(const std::string& name, std::size_t checker) const;

    const Limits m_limits;
    std::vector<Waiter> m_waiting;  // In arrival order; a few dozen checks at most, and the stand-ins.
    std::size_t m_standInsWaiting = 0;
    std::map<Ticket, Hold> m_holds;  // Of the stand-ins started and not yet answered.
    std::multiset<std::pair<std::string, std::size_t>> m_held;  // The holds' names and checkers.
    FailureRecord m_nameFailures;
    FailureRecord m_addressFailures;
    std::set<std::pair<std::string, std::string>> m_loggedInFrom;  // Name and address.
};
