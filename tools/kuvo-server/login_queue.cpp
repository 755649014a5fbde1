#include "tools/kuvo-server/login_queue.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHalfLifeSeconds = 30;

}  // namespace

// Four failures stamped 60 seconds ago count as 1, two half-lives later. A time before the stamp
// is treated as no time passed, so the count never grows.
double CLoginQueue::FadingCount::At(Clock::time_point now) const
{
    const double seconds = std::chrono::duration<double>(now - at).count();
    return count * std::exp2(-std::max(seconds, 0.0) / kHalfLifeSeconds);
}

bool CLoginQueue::Offer(Ticket ticket, const std::string& address, const std::string& name, Clock::time_point now,
                        std::vector<Ticket>* pushedOut)
{
    return Place({ticket, address, name, now, false}, now, pushedOut);
}

bool CLoginQueue::OfferStandIn(Ticket ticket, const std::string& address, const std::string& name, Clock::time_point now,
                               std::vector<Ticket>* pushedOut)
{
    if (m_standInsWaiting >= m_limits.standIns) return false;
    return Place({ticket, address, name, now, true}, now, pushedOut);
}

bool CLoginQueue::Place(const Waiter& newcomer, Clock::time_point now, std::vector<Ticket>* pushedOut)
{
    bool full = false;
    const std::optional<std::size_t> victim = Victim(newcomer, now, &full);
    if (full) {
        if (!TakesPlaceOf(victim, newcomer, now)) return false;
        const Waiter& worst = m_waiting[*victim];
        // A check keeps its place whatever stand-in comes: only in the stand-ins' own reckoning did
        // the newcomer take it.
        if (worst.standIn || !newcomer.standIn) {
            pushedOut->push_back(worst.ticket);
            if (worst.standIn) --m_standInsWaiting;
            m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(*victim));
        }
    }
    m_waiting.push_back(newcomer);
    if (newcomer.standIn) ++m_standInsWaiting;
    return true;
}

bool CLoginQueue::TakesPlaceOf(std::optional<std::size_t> victim, const Waiter& newcomer, Clock::time_point now) const
{
    // No victim means that no waiter shares all the full bounds, and the newcomer is refused. A
    // standing of 1 displaces 2 but not 1.5. A repeat of the same name and address has an equal
    // standing, so it cannot push out its twin.
    return victim && Standing(newcomer.address, newcomer.name, now) + 1 <=
                         Standing(m_waiting[*victim].address, m_waiting[*victim].name, now);
}

CLoginQueue::Start CLoginQueue::Next(std::size_t checker, Clock::time_point now)
{
    // By record, and among equals by arrival.
    std::vector<std::pair<double, std::size_t>> order;
    order.reserve(m_waiting.size());
    for (std::size_t i = 0; i < m_waiting.size(); ++i)
        order.emplace_back(Standing(m_waiting[i].address, m_waiting[i].name, now), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Start start;
    std::vector<std::size_t> leaving;
    for (const auto& [standing, i] : order) {
        const Waiter& waiter = m_waiting[i];
        if (!waiter.standIn) {
            start.check = waiter.ticket;
            leaving.push_back(i);
            break;
        }
        if (Holds(waiter.name, checker)) continue;
        start.standIns.push_back(waiter.ticket);
        m_holds.emplace(waiter.ticket, Hold{waiter.name, checker});
        m_held.emplace(waiter.name, checker);
        leaving.push_back(i);
    }
    // Highest index first, since each erase shifts the elements after it and would spoil any
    // larger index still to come.
    std::sort(leaving.rbegin(), leaving.rend());
    for (const std::size_t i : leaving)
        m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(i));
    m_standInsWaiting -= start.standIns.size();
    return start;
}

bool CLoginQueue::Holds(const std::string& name, std::size_t checker) const
{
    return m_held.count({name, checker}) != 0;
}

void CLoginQueue::StandInAnswered(Ticket ticket)
{
    const auto found = m_holds.find(ticket);
    if (found == m_holds.end()) return;
    // Goes before the hold itself, whose name and checker are the key looked up here.
    m_held.erase(m_held.find(found->second));
    m_holds.erase(found);
}

std::vector<CLoginQueue::Ticket> CLoginQueue::TakeExpired(Clock::time_point now)
{
    std::vector<Ticket> expired;
    std::erase_if(m_waiting, [&](const Waiter& waiter) {
        // A waiter expires at exactly longestWait, the moment NextExpiry reports, so a caller
        // waking then does find it expired.
        if (now - waiter.since < m_limits.longestWait) return false;
        expired.push_back(waiter.ticket);
        if (waiter.standIn) --m_standInsWaiting;
        return true;
    });
    return expired;
}

// Removals keep the order as well, so the front stays the oldest as long as callers pass times
// that never go back.
std::optional<CLoginQueue::Clock::time_point> CLoginQueue::NextExpiry() const
{
    if (m_waiting.empty()) return std::nullopt;
    // Arrivals are appended, so the first waiter is the oldest.
    return m_waiting.front().since + m_limits.longestWait;
}

void CLoginQueue::Record(const std::string& address, const std::string& name, bool accepted, Clock::time_point now)
{
    // Earlier failures are not cleared by a right password; they only fade. Once the set is full,
    // a new pair is not remembered and its address keeps counting.
    if (accepted) {
        // Only a right password gets here, so the set grows with the players, not with a flood.
        if (m_loggedInFrom.size() < kRememberedKeys) m_loggedInFrom.emplace(name, address);
        return;
    }
    AddFailure(m_nameFailures, name, now);
    AddFailure(m_addressFailures, address, now);
}

double CLoginQueue::Standing(const std::string& address, const std::string& name, Clock::time_point now) const
{
    const double nameFailures = Failures(m_nameFailures, name, now);
    // With 2 failures for the name and 3 for the address, a known pair stands at 2 and any other
    // at 2 + 1 + 3 = 6.
    if (m_loggedInFrom.count({name, address}) != 0) return nameFailures;
    return nameFailures + 1 + Failures(m_addressFailures, address, now);
}

double CLoginQueue::Failures(const FailureRecord& record, const std::string& key, Clock::time_point now)
{
    const auto found = record.find(key);
    return found == record.end() ? 0 : found->second.At(now);
}

void CLoginQueue::AddFailure(FailureRecord& record, const std::string& key, Clock::time_point now)
{
    auto found = record.find(key);
    if (found == record.end()) {
        // Room is made before the insertion, so a record never exceeds kRememberedKeys.
        if (record.size() >= kRememberedKeys) ForgetFaintestHalf(record, now);
        found = record.emplace(key, FadingCount{0, now}).first;
    }
    // The old count is faded to now before the new failure is added and the stamp moved: 3 from 30
    // seconds ago becomes 1.5 + 1 = 2.5.
    found->second = {found->second.At(now) + 1, now};
}

void CLoginQueue::ForgetFaintestHalf(FailureRecord& record, Clock::time_point now)
{
    // A flood of made-up names would grow the record without end. Halving it at once, not one
    // entry at each new name, keeps the cost per failure small.
    std::vector<double> counts;
    counts.reserve(record.size());
    for (const auto& [key, failures] : record)
        counts.push_back(failures.At(now));
    const auto middle = counts.begin() + static_cast<std::ptrdiff_t>(counts.size() / 2);
    std::nth_element(counts.begin(), middle, counts.end());
    const double threshold = *middle;
    // At least this many entries are at or below the threshold. The limit matters for ties: with
    // 4096 equal counts, 2049 go and 2047 stay, where the threshold alone would empty the record.
    std::size_t toForget = counts.size() / 2 + 1;
    for (auto entry = record.begin(); entry != record.end() && toForget > 0;) {
        if (entry->second.At(now) <= threshold) {
            entry = record.erase(entry);
            --toForget;
        } else {
            ++entry;
        }
    }
}

std::optional<std::size_t> CLoginQueue::Victim(const Waiter& newcomer, Clock::time_point now, bool* full) const
{
    std::size_t counted = 0;
    std::size_t sameAddress = 0;
    std::size_t sameName = 0;
    for (const Waiter& waiter : m_waiting) {
        if (!Counts(newcomer, waiter)) continue;
        ++counted;
        sameAddress += waiter.address == newcomer.address ? 1 : 0;
        sameName += waiter.name == newcomer.name ? 1 : 0;
    }
    const bool addressFull = sameAddress >= m_limits.perAddress;
    const bool nameFull = sameName >= m_limits.perName;
    *full = addressFull || nameFull || counted >= m_limits.waiting;
    if (!*full) return std::nullopt;
    std::optional<std::size_t> worst;
    double worstStanding = 0;
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        const Waiter& waiter = m_waiting[i];
        // The victim must share every full bound, or its leaving would not make room in each. When
        // only the overall bound is full, any counted waiter qualifies.
        if (!Counts(newcomer, waiter) || (addressFull && waiter.address != newcomer.address) ||
            (nameFull && waiter.name != newcomer.name))
            continue;
        // Among equals the newest goes: those that came first keep their place.
        const double standing = Standing(waiter.address, waiter.name, now);
        if (!worst || standing >= worstStanding) {
            worst = i;
            worstStanding = standing;
        }
    }
    return worst;
}
