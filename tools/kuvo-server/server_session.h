// One device's connection to the loopback server, as the loop thread keeps it: the socket, what
// has arrived but not yet been cut into frames, the frames waiting for a password check, and the
// answers not yet written.
#pragma once

#include "tools/kuvo-server/ask_limit.h"
#include "tools/kuvo-server/rate_bucket.h"
#include "tools/kuvo-server/relay_budget.h"
#include "tools/kuvo-server/server_script.h"
#include "transport/protocol/receive_cache.h"

#include <asio/ip/tcp.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <utility>

struct ServerSession : std::enable_shared_from_this<ServerSession> {
    using Clock = std::chrono::steady_clock;

    explicit ServerSession(asio::io_context& io) : socket(io) {}

    int id = 0;
    asio::ip::tcp::socket socket;
    std::string address;  // The peer's address, for the per-address limits.
    bool onTunnelPort = false;
    bool modeKnown = false;
    EServerMode mode = EServerMode::Direct;
    std::string head;  // Bytes read before the mode was known.
    std::string sinceLastFrame;  // POST sessions: what came after the last frame cut.
    // A frame the server uses is under 2,500 bytes, and the cache is rid of what came in front of
    // it after each read: a partial frame and a read never need more than the cache holds.
    static constexpr std::size_t kReceiveBytes = 8 * 1024;
    // Storage a connection's buffers keep between reads and writes: a chat line or a keep-alive
    // fits, so the common traffic allocates nothing; what a burst, a large answer or a frame too
    // long to use made a buffer grow past it is given back once the buffer is done with it.
    static constexpr std::size_t kKeptBytes = 1024;
    CReceiveCache cache{kReceiveBytes, 2500, kKeptBytes};
    // Frames cut but not yet handled, and whether an HTTP POST line came in front of each; they
    // wait here while a password check runs.
    std::deque<std::pair<std::string, bool>> frames;
    bool ignoring = false;  // A tunnel that was not opened: its data goes nowhere.

    std::string outbox;   // Queued answers.
    std::string writing;  // The write in flight.
    bool writeInFlight = false;
    Clock::time_point lastRead = Clock::now();
    bool unfinished = false;  // Holds the start of a request head or frame.
    Clock::time_point unfinishedSince;
    Clock::time_point lastWriteProgress = Clock::now();

    bool checking = false;  // A password check runs: nothing more is read or handled.
    bool closing = false;   // Said goodbye or was refused: nothing more is handled.
    bool overCap = false;   // Passed its outbox cap or flooded its table: nothing more is queued or
                            // handled, and it is let go as soon as the work at hand is done.
    bool draining = false;  // Everything is written and the sending side shut: waits for the peer.
    Clock::time_point closingSince;
    int unanswered = 0;
    std::string user;  // Account name or guest identity once logged in.
    std::string name;  // What other devices see: the account name, or "Guest" and a number.
    CRateBucket chat;
    CRelayBudget relays;
    CAskLimit asked;           // Others asking this device for its picture or the table's state.
    int owedAskFrom = 0;       // Whose picture request is passed on once CAskLimit allows (its place).

    bool IsLoggedIn() const { return !user.empty(); }
};
