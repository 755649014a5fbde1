#include "tools/kuvo-server/login_queue.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHalfLifeSeconds = 30;

}  // namespace

double CLoginQueue::FadingCount::At(Clock::time_point now) const
{
    const double seconds = std::chrono::duration<double>(now - at).count();
    return count * std::exp2(-std::max(seconds, 0.0) / kHalfLifeSeconds);
}

bool CLoginQueue::Offer(Ticket ticket, const std::string& address, const std::string& name, Clock::time_point now,
                        std::vector<Ticket>* pushedOut)
{
    bool full = false;
    const std::optional<std::size_t> victim = Victim(address, name, now, &full);
    if (full) {
        if (!TakesPlaceOf(victim, address, name, now)) return false;
        const Waiter& worst = m_waiting[*victim];
        pushedOut->push_back(worst.ticket);
        m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(*victim));
    }
    m_waiting.push_back({ticket, address, name, now});
    return true;
}

bool CLoginQueue::WouldPlace(const std::string& address, const std::string& name, Clock::time_point now) const
{
    bool full = false;
    const std::optional<std::size_t> victim = Victim(address, name, now, &full);
    return !full || TakesPlaceOf(victim, address, name, now);
}

std::size_t CLoginQueue::Ahead(const std::string& address, const std::string& name, Clock::time_point now) const
{
    const double standing = Standing(address, name, now);
    return static_cast<std::size_t>(std::count_if(m_waiting.begin(), m_waiting.end(), [&](const Waiter& waiter) {
        return Standing(waiter.address, waiter.name, now) <= standing;
    }));
}

bool CLoginQueue::TakesPlaceOf(std::optional<std::size_t> victim, const std::string& address, const std::string& name,
                               Clock::time_point now) const
{
    return victim && Standing(address, name, now) + 1 <= Standing(m_waiting[*victim].address, m_waiting[*victim].name, now);
}

std::optional<CLoginQueue::Ticket> CLoginQueue::Next(Clock::time_point now)
{
    if (m_waiting.empty()) return std::nullopt;
    std::size_t best = 0;
    double bestStanding = Standing(m_waiting[0].address, m_waiting[0].name, now);
    for (std::size_t i = 1; i < m_waiting.size(); ++i) {
        const double standing = Standing(m_waiting[i].address, m_waiting[i].name, now);
        if (standing < bestStanding) {
            best = i;
            bestStanding = standing;
        }
    }
    const Ticket ticket = m_waiting[best].ticket;
    m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(best));
    return ticket;
}

std::vector<CLoginQueue::Ticket> CLoginQueue::TakeExpired(Clock::time_point now)
{
    std::vector<Ticket> expired;
    std::erase_if(m_waiting, [&](const Waiter& waiter) {
        if (now - waiter.since < m_limits.longestWait) return false;
        expired.push_back(waiter.ticket);
        return true;
    });
    return expired;
}

std::optional<CLoginQueue::Clock::time_point> CLoginQueue::NextExpiry() const
{
    if (m_waiting.empty()) return std::nullopt;
    // Arrivals are appended, so the first waiter is the oldest.
    return m_waiting.front().since + m_limits.longestWait;
}

void CLoginQueue::Record(const std::string& address, const std::string& name, bool accepted, Clock::time_point now)
{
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
        if (record.size() >= kRememberedKeys) ForgetFaintestHalf(record, now);
        found = record.emplace(key, FadingCount{0, now}).first;
    }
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

std::optional<std::size_t> CLoginQueue::Victim(const std::string& address, const std::string& name,
                                               Clock::time_point now, bool* full) const
{
    const auto sameAddress = static_cast<std::size_t>(
        std::count_if(m_waiting.begin(), m_waiting.end(), [&](const Waiter& waiter) { return waiter.address == address; }));
    const auto sameName = static_cast<std::size_t>(
        std::count_if(m_waiting.begin(), m_waiting.end(), [&](const Waiter& waiter) { return waiter.name == name; }));
    const bool addressFull = sameAddress >= m_limits.perAddress;
    const bool nameFull = sameName >= m_limits.perName;
    *full = addressFull || nameFull || m_waiting.size() >= m_limits.waiting;
    if (!*full) return std::nullopt;
    std::optional<std::size_t> worst;
    double worstStanding = 0;
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        const Waiter& waiter = m_waiting[i];
        if ((addressFull && waiter.address != address) || (nameFull && waiter.name != name)) continue;
        // Among equals the newest goes: those that came first keep their place.
        const double standing = Standing(waiter.address, waiter.name, now);
        if (!worst || standing >= worstStanding) {
            worst = i;
            worstStanding = standing;
        }
    }
    return worst;
}
