// Watchers that flood a seat of a table of the loopback server with seat data: each logs in as a
// guest, watches the table, then sends 2 KB seat-data pieces to the seat as fast as the server
// takes them, reading (and counting) the server's answers so that only the flood itself can get
// it let go (and, if asked, logging in and flooding again once it is). Runs on a thread of its own
// until the time is up, every watcher's connection is closed, or it is destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSeatFlood {
public:
    struct Plan {
        std::uint16_t port = 0;
        std::string table = "table,1";
        std::string seat = "1";       // The target: a seat, or 0 for the whole table.
        int watchers = 1;
        std::size_t pieceBytes = 2048;
        int seconds = 20;
        bool again = false;           // A watcher let go logs in and floods again at once.
    };
    struct Watcher {
        bool joined = false;          // Logged in and watching when the flood began.
        std::uint64_t framesSent = 0;  // Whole frames the server's side of the connection took.
        std::uint64_t accepted = 0;
        std::uint64_t refused = 0;
        bool closed = false;          // The server closed the connection (the last one, when again).
        double closedAfter = 0;       // Seconds into the flood (the first close).
        int connections = 0;          // Logged in and watching, once or more when again.
    };

    explicit CSeatFlood(const Plan& plan);
    ~CSeatFlood();
    CSeatFlood(const CSeatFlood&) = delete;
    CSeatFlood& operator=(const CSeatFlood&) = delete;

    bool Done() const { return m_done; }
    // Waits until the flood is over.
    void Wait();
    // How each watcher fared so far; the flood's length in seconds so far.
    std::vector<Watcher> Watchers() const;
    double Seconds() const;

private:
    void Run();

    const Plan m_plan;
    mutable std::mutex m_mutex;
    std::vector<Watcher> m_watchers;
    double m_seconds = 0;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};
