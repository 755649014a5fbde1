/*
 * Keeps one entry per connection id and works out from the entries who may come in, who must go
 * and which guest gives up its place. Arrive, Check, LogIn, Leave and Forget report changes;
 * SetStanding keeps the sets and counters in step with the standings, so that the verdicts need
 * few walks over the entries. The Admit methods are const and only name connections: a verdict
 * describes the present moment, and the caller must carry it out before anything else changes.
 */
#include "tools/kuvo-server/connection_admission.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

void CConnectionAdmission::Arrive(int id, const std::string& address)
{
    // The id must be new: a known one would keep its old standing and still be put among the
    // waiting. A fresh entry is Waiting by default, so there is no old standing for SetStanding to
    // undo.
    Entry& entry = m_entries[id];
    entry.network = NetworkOf(address);
    m_waiting.insert(id);
}

// Moves a connection only between Waiting and Checking. A guest or player who logs in again keeps
// its standing during the check, and with it its place and its count.
void CConnectionAdmission::Check(int id, bool checking)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end() || found->second.standing == EStanding::Leaving) return;
    if (checking && found->second.standing == EStanding::Waiting) SetStanding(id, found->second, EStanding::Checking);
    if (!checking && found->second.standing == EStanding::Checking) SetStanding(id, found->second, EStanding::Waiting);
}

void CConnectionAdmission::LogIn(int id, bool guest)
{
    const auto found = m_entries.find(id);
    // Leaving is final: a login that comes through late must not give a closing connection a place
    // again.
    if (found == m_entries.end() || found->second.standing == EStanding::Leaving) return;
    SetStanding(id, found->second, guest ? EStanding::Guest : EStanding::Player);
}

void CConnectionAdmission::Leave(int id)
{
    const auto found = m_entries.find(id);
    if (found != m_entries.end()) SetStanding(id, found->second, EStanding::Leaving);
}

void CConnectionAdmission::Forget(int id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) return;
    // Passing through Leaving takes back whatever the old standing had counted, so the two erases
    // below are all that remains.
    SetStanding(id, found->second, EStanding::Leaving);
    m_leaving.erase(id);
    m_entries.erase(found);
}

// Undoes the old standing, then enters the new one; setting the same standing twice changes
// nothing. The entry's network must stay as it was while it is a guest, or the wrong network would
// be counted down.
void CConnectionAdmission::SetStanding(int id, Entry& entry, EStanding standing)
{
    switch (entry.standing) {
    case EStanding::Waiting: m_waiting.erase(id); break;
    case EStanding::Checking: --m_checking; break;
    case EStanding::Guest:
        --m_allGuests;
        // A network without guests is removed, so the map does not grow with the networks that
        // have come and gone.
        if (--m_guests[entry.network] == 0) m_guests.erase(entry.network);
        break;
    case EStanding::Leaving: m_leaving.erase(id); break;
    case EStanding::Player: break;
    }
    entry.standing = standing;
    switch (standing) {
    case EStanding::Waiting: m_waiting.insert(id); break;
    case EStanding::Checking: ++m_checking; break;
    case EStanding::Guest:
        ++m_allGuests;
        ++m_guests[entry.network];
        break;
    case EStanding::Leaving: m_leaving.insert(id); break;
    case EStanding::Player: break;
    }
}

CConnectionAdmission::Verdict CConnectionAdmission::AdmitConnection() const
{
    Verdict verdict;
    // With a cap of 100 and a waiting room of 8, the 108th connection comes in freely and the
    // 109th needs another to go. Closing connections count until they are forgotten.
    if (static_cast<int>(m_entries.size()) < m_limits.cap + m_limits.waitingRoom) return verdict;
    if (!m_leaving.empty())
        verdict.leave.push_back(*m_leaving.begin());
    else if (!m_waiting.empty())
        verdict.leave.push_back(*m_waiting.begin());
    else
        verdict.answer = EAnswer::Refuse;
    return verdict;
}

int CConnectionAdmission::LeaveForRoom(int id, Verdict& verdict) const
{
    // Connections whose password is being checked are left out: each settles its own place when
    // its verdict comes, and none of them may be let go meanwhile.
    int missing = static_cast<int>(m_entries.size()) - m_checking - m_limits.cap;
    // Both sets are in id order, so the oldest go first, and closing ones before waiting ones.
    // With a cap of 100, 103 entries and one being checked, two must go; the asking connection is
    // counted but never names itself.
    for (const std::set<int>* candidates : {&m_leaving, &m_waiting})
        for (auto at = candidates->begin(); missing > 0 && at != candidates->end(); ++at)
            if (*at != id) {
                verdict.leave.push_back(*at);
                --missing;
            }
    // Zero or less means there is room, so callers test for more than zero.
    return missing;
}

CConnectionAdmission::Verdict CConnectionAdmission::AdmitGuest(int id) const
{
    Verdict verdict;
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) return {EAnswer::ServerFull, {}, {}};
    const EStanding standing = found->second.standing;
    if (standing == EStanding::Guest) return verdict;
    // Tested before the Player case, since a player turning guest adds to its network's share
    // though it needs no new place.
    if (GuestsIn(found->second.network) >= m_limits.guestsPerNetwork) return {EAnswer::NetworkFull, {}, {}};
    if (standing == EStanding::Player) return verdict;  // It has its place already.
    // With a cap of 100 and 6 places for players, guests stop at 94. A fresh verdict is returned,
    // so nobody is let go for a login that fails.
    if (m_allGuests >= m_limits.cap - m_limits.placesForPlayers || LeaveForRoom(id, verdict) > 0)
        return {EAnswer::ServerFull, {}, {}};
    return verdict;
}

CConnectionAdmission::Verdict CConnectionAdmission::AdmitPlayer(int id, const GuestLookup& guests) const
{
    Verdict verdict;
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) return {EAnswer::ServerFull, {}, {}};
    if (found->second.standing == EStanding::Guest || found->second.standing == EStanding::Player) return verdict;
    // Nothing is carried out while choosing, so the picks are tracked in copies. With two places
    // to find and networks holding 3 and 2 guests, the first pick comes from the larger; then both
    // hold 2 and idleness decides.
    std::map<std::string, int> counts = m_guests;
    std::set<int> taken;
    for (int missing = LeaveForRoom(id, verdict); missing > 0; --missing) {
        const int guest = GuestToDisplace(guests, counts, taken);
        // Only guests at tables are left: the login fails and the guests already picked keep their
        // places. As 0 means none, no connection may have it as its id.
        if (guest == 0) return {EAnswer::ServerFull, {}, {}};
        taken.insert(guest);
        --counts[m_entries.at(guest).network];
        verdict.displaced.push_back(guest);
    }
    return verdict;
}

int CConnectionAdmission::GuestToDisplace(const GuestLookup& guests, const std::map<std::string, int>& counts,
                                          const std::set<int>& taken) const
{
    // The network holding the most guests first, and among networks holding as many, the guest
    // idle longest: an attacker spread thinly over many networks loses its own idle guests
    // before a household's, and a tie never falls on whichever network sorts first.
    int best = 0;
    int bestCount = 0;
    Clock::time_point bestHeard;
    for (const auto& [id, entry] : m_entries) {
        if (entry.standing != EStanding::Guest || taken.count(id) != 0) continue;
        const GuestState state = guests(id);
        if (state.atTable) continue;
        // The key is there for any guest, since counts began as a copy of m_guests and its
        // networks are only counted down.
        const int count = counts.at(entry.network);
        // The first candidate is taken whatever its count; on a full tie the lower id stays, as
        // the walk is in id order.
        if (best == 0 || count > bestCount || (count == bestCount && state.lastHeard < bestHeard)) {
            best = id;
            bestCount = count;
            bestHeard = state.lastHeard;
        }
    }
    return best;
}

int CConnectionAdmission::GuestsOf(const std::string& address) const
{
    return GuestsIn(NetworkOf(address));
}

int CConnectionAdmission::GuestsIn(const std::string& network) const
{
    const auto found = m_guests.find(network);
    return found == m_guests.end() ? 0 : found->second;
}

std::string CConnectionAdmission::NetworkOf(const std::string& address)
{
    in_addr v4{};
    in6_addr v6{};
    const std::uint8_t* ipv4 = nullptr;
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        // The address is kept in network byte order, so the first byte in memory is the first
        // number of the written form.
        ipv4 = reinterpret_cast<const std::uint8_t*>(&v4.s_addr);
    } else if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        static constexpr std::uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (std::memcmp(v6.s6_addr, kMappedPrefix, sizeof kMappedPrefix) != 0) {
            char text[48];
            const std::uint8_t* b = v6.s6_addr;
            std::snprintf(text, sizeof text, "%x:%x:%x:%x::/64", b[0] << 8 | b[1], b[2] << 8 | b[3], b[4] << 8 | b[5],
                          b[6] << 8 | b[7]);
            return text;
        }
        // The last four bytes of a mapped address are the IPv4 one, so a device counts under the
        // same network whichever way its address is written.
        ipv4 = v6.s6_addr + 12;
    } else {
        return address;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%u.%u.%u.0/24", ipv4[0], ipv4[1], ipv4[2]);
    return text;
}
