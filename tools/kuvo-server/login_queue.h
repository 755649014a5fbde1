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
// bounded number of names and addresses. A name with no account never waits here (its answer
// costs no check); the queue only tells whether it would have had a place, and how many checks
// would have gone before it, and records its wrong password like any other.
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
    };

    explicit CLoginQueue(const Limits& limits) : m_limits(limits) {}

    // Places a newcomer: true when it waits. The check it took the place of, if any, is added to
    // pushedOut.
    bool Offer(Ticket ticket, const std::string& address, const std::string& name, Clock::time_point now,
               std::vector<Ticket>* pushedOut);
    // Whether a newcomer would wait, and how many waiting checks would run before it; nothing
    // changes.
    bool WouldPlace(const std::string& address, const std::string& name, Clock::time_point now) const;
    std::size_t Ahead(const std::string& address, const std::string& name, Clock::time_point now) const;
    // The waiting check to run now, which leaves the queue.
    std::optional<Ticket> Next(Clock::time_point now);
    // The checks that waited too long, which leave the queue.
    std::vector<Ticket> TakeExpired(Clock::time_point now);
    // When the longest-waiting check runs out of time; none while nothing waits.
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
    };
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
    // Whether a newcomer in a full group is better placed than its worst by at least one failure.
    bool TakesPlaceOf(std::optional<std::size_t> victim, const std::string& address, const std::string& name,
                      Clock::time_point now) const;
    // The worst-placed waiter among those sharing each full bound with a newcomer; none when no
    // bound is full.
    std::optional<std::size_t> Victim(const std::string& address, const std::string& name, Clock::time_point now,
                                      bool* full) const;

    const Limits m_limits;
    std::vector<Waiter> m_waiting;  // In arrival order; a few dozen at most.
    FailureRecord m_nameFailures;
    FailureRecord m_addressFailures;
    std::set<std::pair<std::string, std::string>> m_loggedInFrom;  // Name and address.
};
