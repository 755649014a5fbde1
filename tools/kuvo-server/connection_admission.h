// Who may take whose place at the server's connection cap. Guests need no password, so a guest
// never pushes anyone out: at a full server a new guest is told to try later. Connections that
// never logged in hold no one's game and make room first, the one waiting longest first. Only a
// registered player's login may take a guest's place, and then that of a guest neither seated at
// a table nor watching one: the one idle longest, from the network holding the most guests. As
// guests at tables cannot be made to go, a few places are kept from guests altogether, so that a
// server filled with guests who all sit down still lets registered players in.
// Guests are shared out by network, not by address (IPv4 by /24, IPv6 by /64), since one machine
// or one household easily holds a whole range of addresses.
//
// It knows nothing of sockets: the server tells it how each connection stands and asks it, and
// lets go of the connections it names.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CConnectionAdmission {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        int cap = 0;  // Connections served at once.
        // New connections taken beyond the cap while their login is awaited: a newcomer is not
        // let go the moment another connects, before its login could arrive.
        int waitingRoom = 0;
        int guestsPerNetwork = 0;
        int placesForPlayers = 0;  // Places no guest takes.
    };

    // What the server knows of a guest when one must make room.
    struct GuestState {
        bool atTable = false;  // Seated at a table or watching one.
        Clock::time_point lastHeard;
    };
    using GuestLookup = std::function<GuestState(int id)>;

    enum class EAnswer {
        Admit,
        NetworkFull,  // A guest beyond its network's share: told to try later.
        ServerFull,   // No place it may take (for a guest, none but the players'): told to try later.
        Refuse,       // A connection with no room even beyond the cap: closed at once.
    };
    struct Verdict {
        EAnswer answer = EAnswer::Admit;
        std::vector<int> leave;      // Connections that never logged in (or are closing) let go first.
        std::vector<int> displaced;  // Guests whose places a registered player takes.
    };

    explicit CConnectionAdmission(Limits limits) : m_limits(limits) {}

    // How each connection stands, as it changes. Ids rise in the order connections arrive.
    void Arrive(int id, const std::string& address);
    void Check(int id, bool checking);  // Its password is being checked: it is not let go meanwhile.
    void LogIn(int id, bool guest);
    void Leave(int id);   // Closing: the first to go when room is needed.
    void Forget(int id);  // Gone.

    // A new connection at the door.
    Verdict AdmitConnection() const;
    // A guest login of a connection.
    Verdict AdmitGuest(int id) const;
    // A registered player's login of a connection, its password found right.
    Verdict AdmitPlayer(int id, const GuestLookup& guests) const;

    int GuestsOf(const std::string& address) const;
    // The network an address counts under: "a.b.c.0/24" for IPv4 (IPv4-mapped IPv6 included), the
    // first four groups and "::/64" for IPv6; an address that does not read as either stands alone.
    static std::string NetworkOf(const std::string& address);

private:
    enum class EStanding { Waiting, Checking, Guest, Player, Leaving };
    struct Entry {
        std::string network;
        EStanding standing = EStanding::Waiting;
    };

    void SetStanding(int id, Entry& entry, EStanding standing);
    int GuestsIn(const std::string& network) const;
    // Fills verdict.leave with what must go for the connection id to take a place within the cap;
    // returns how many places are still missing.
    int LeaveForRoom(int id, Verdict& verdict) const;
    // The guest a registered player's login takes the place of, or 0; counts are the guests each
    // network still holds, and taken the guests already chosen.
    int GuestToDisplace(const GuestLookup& guests, const std::map<std::string, int>& counts,
                        const std::set<int>& taken) const;

    Limits m_limits;
    std::map<int, Entry> m_entries;
    std::set<int> m_waiting;  // Never logged in and not being checked, oldest first.
    std::set<int> m_leaving;
    int m_checking = 0;
    int m_allGuests = 0;
    std::map<std::string, int> m_guests;  // Logged-in guests by network.
};
