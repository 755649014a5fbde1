/*
 * Floods one seat from several guest connections, all driven by a single thread, and keeps a tally
 * for each. Run builds a batch of frames once, joins every watcher in turn, then polls all the
 * sockets together, reading answers and writing the batch round and round. The mutex guards the
 * tallies and the elapsed time, which a test may read while the flood runs. The stop flag carries
 * the destructor's request to the thread, and the done flag tells Wait that the results are final.
 */
#include "tests/tools/support/seat_flood.h"

#include "tests/tools/support/login_flood.h"
#include "transport/model/net_message.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"
#include "transport/protocol/receive_cache.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

const std::string kAccepted = "<g44>7<p>1</p></g44>";
const std::string kRefused = "<g44>7<p>0</p></g44>";
constexpr int kSetupMs = 30000;
constexpr int kPiecesInABatch = 16;

std::string FrameText(std::int32_t type, std::initializer_list<std::string> chunks)
{
    NetMessage message(type, 2);
    for (const std::string& chunk : chunks)
        message.GetChunks().AddText(chunk.c_str());
    return BuildFrameText(message);
}

// Reads until a frame starting with the prefix came; false when the connection ended or the time
// ran out first.
bool ReadUntil(int fd, std::string_view prefix)
{
    // The cache lasts for one call, so anything read behind the matching frame is dropped. A
    // caller should send its next request only after this one's answer was found.
    CReceiveCache cache(1 << 16, 1 << 16);
    const auto deadline = Clock::now() + std::chrono::milliseconds(kSetupMs);
    while (Clock::now() < deadline) {
        pollfd item{fd, POLLIN, 0};
        if (poll(&item, 1, 50) <= 0) continue;
        char block[4096];
        const ssize_t got = recv(fd, block, sizeof block, 0);
        if (got <= 0) return false;
        cache.Append(block, static_cast<std::size_t>(got));
        for (const std::string& frame : cache.CutFrames())
            if (frame.starts_with(prefix)) return true;
    }
    return false;
}

// A guest that watches the table, its socket non-blocking; -1 when it could not.
int JoinAsWatcher(std::uint16_t port, const std::string& table)
{
    const int fd = CLoginFlood::ConnectFrom("127.0.0.1", port);
    pollfd connected{fd, POLLOUT, 0};
    // A non-blocking connect reports its end by the socket turning writable. The descriptor is
    // tested first, so a failed one is never polled.
    if (fd < 0 || poll(&connected, 1, kSetupMs) != 1) {
        if (fd >= 0) close(fd);
        return -1;
    }
    // The login and the join go out blocking; the flood itself does not wait.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const std::string login = CLoginFlood::LoginFrame("", "");
    const std::string join = FrameText(MSG_JOIN_TABLE, {table, "-1"});
    // The order matters: the join goes out only once the login was accepted, and the first step
    // that fails skips the rest. MSG_NOSIGNAL turns a write to a closed connection into an error
    // instead of a signal that would end the test process.
    const bool joined = send(fd, login.data(), login.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(login.size()) &&
                        ReadUntil(fd, "<g44>1<p>1</p>") &&
                        send(fd, join.data(), join.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(join.size()) &&
                        ReadUntil(fd, "<g44>4<p>1</p>");
    // Non-blocking again, since one thread serves all watchers and a full send buffer on one must
    // not hold up the others.
    if (!joined || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Counts the whole answers in what came, keeping a partial one for the next read.
void CountAnswers(std::string& pending, CSeatFlood::Watcher& watcher)
{
    std::size_t at = 0;
    for (;;) {
        // With "<g44>7<p>1</p></g44><g44>7<p>" pending, the end tag is found at 14, the first 20
        // bytes count as one accepted answer, and the last 9 stay for the next read.
        const std::size_t end = pending.find("</g44>", at);
        if (end == std::string::npos) break;
        const std::string_view frame(pending.data() + at, end + 6 - at);
        // Comparing the end rather than the whole lets an answer count even when stray bytes stand
        // before it.
        if (frame.ends_with(kAccepted)) ++watcher.accepted;
        if (frame.ends_with(kRefused)) ++watcher.refused;
        at = end + 6;
    }
    pending.erase(0, at);
}

}  // namespace

// The thread is the last member declared, so the plan, the mutex and the flags exist before Run
// touches them. Keep it last.
CSeatFlood::CSeatFlood(const Plan& plan) : m_plan(plan), m_thread(&CSeatFlood::Run, this) {}

CSeatFlood::~CSeatFlood()
{
    // Run looks at the flag once a round, so the join below waits for the round in progress, or
    // for the joining of the watchers, to end.
    m_stop = true;
    m_thread.join();
}

void CSeatFlood::Wait()
{
    while (!m_done)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::vector<CSeatFlood::Watcher> CSeatFlood::Watchers() const
{
    std::lock_guard lock(m_mutex);
    return m_watchers;
}

double CSeatFlood::Seconds() const
{
    std::lock_guard lock(m_mutex);
    return m_seconds;
}

void CSeatFlood::Run()
{
    // Pieces of a picture-sized transfer, as a device's transport library cuts one.
    std::string batch;
    const std::string data(m_plan.pieceBytes, 'A');
    // The numbers run from 1/60 to 16/60 and then repeat, so pieces 17 to 60 never come.
    for (int i = 1; i <= kPiecesInABatch; ++i)
        batch += FrameText(MSG_SEAT_DATA, {m_plan.seat, std::to_string(i) + "/60", data});
    // An average, rounded down: the frames numbered 10 to 16 are a byte longer than those numbered
    // 1 to 9.
    const std::size_t frameBytes = batch.size() / kPiecesInABatch;

    struct Link {
        int fd = -1;
        std::size_t offset = 0;  // Into the batch.
        std::uint64_t bytesSent = 0;
        std::string answers;
    };
    std::vector<Link> links(static_cast<std::size_t>(m_plan.watchers));
    {
        // Held until every watcher has tried to join, so a reader sees either no watchers or the
        // full list. The clock starts only afterwards.
        std::lock_guard lock(m_mutex);
        m_watchers.assign(links.size(), Watcher{});
        for (std::size_t i = 0; i < links.size(); ++i) {
            links[i].fd = JoinAsWatcher(m_plan.port, m_plan.table);
            m_watchers[i].joined = links[i].fd >= 0;
            m_watchers[i].connections = m_watchers[i].joined ? 1 : 0;
        }
    }
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(m_plan.seconds);
    std::vector<pollfd> polled(links.size());
    while (!m_stop && Clock::now() < end) {
        bool open = false;
        for (std::size_t i = 0; i < links.size(); ++i) {
            // A closed link has descriptor -1, which poll skips and gives no events, so the
            // indexes of the three lists stay in step.
            polled[i] = {links[i].fd, POLLIN | POLLOUT, 0};
            open = open || links[i].fd >= 0;
        }
        if (!open) break;
        if (poll(polled.data(), polled.size(), 50) <= 0) continue;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Taken after poll returns, so readers are not kept out while the thread waits for events.
        std::lock_guard lock(m_mutex);
        m_seconds = seconds;
        for (std::size_t i = 0; i < links.size(); ++i) {
            Link& link = links[i];
            Watcher& watcher = m_watchers[i];
            if (link.fd < 0 || polled[i].revents == 0) continue;
            // Input is still read below when the connection has ended, so answers in that last
            // block are counted.
            bool gone = (polled[i].revents & (POLLERR | POLLHUP)) != 0;
            if ((polled[i].revents & POLLIN) != 0) {
                char block[1 << 16];
                const ssize_t got = recv(link.fd, block, sizeof block, 0);
                if (got > 0) {
                    link.answers.append(block, static_cast<std::size_t>(got));
                    CountAnswers(link.answers, watcher);
                } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    gone = true;
                }
            }
            if (!gone && (polled[i].revents & POLLOUT) != 0) {
                const ssize_t put = send(link.fd, batch.data() + link.offset, batch.size() - link.offset, MSG_NOSIGNAL);
                if (put > 0) {
                    link.bytesSent += static_cast<std::uint64_t>(put);
                    // A partial write resumes where it stopped, so frames stay whole on the wire.
                    // At offset 30000 of a 33000-byte batch, 3000 more bytes bring it back to 0.
                    link.offset = (link.offset + static_cast<std::size_t>(put)) % batch.size();
                    watcher.framesSent = link.bytesSent / frameBytes;
                } else if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    gone = true;
                }
            }
            if (gone) {
                close(link.fd);
                link.fd = -1;
                if (!watcher.closed) watcher.closedAfter = seconds;
                watcher.closed = true;
                if (m_plan.again) {
                    // The offset and the pending answers start afresh, because a new connection
                    // must begin with a whole frame. The byte count carries over, so framesSent
                    // covers all of the watcher's connections.
                    link = Link{JoinAsWatcher(m_plan.port, m_plan.table), 0, link.bytesSent, {}};
                    if (link.fd >= 0) ++watcher.connections;
                }
            }
        }
    }
    for (const Link& link : links)
        if (link.fd >= 0) close(link.fd);
    {
        std::lock_guard lock(m_mutex);
        m_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Set last, after the sockets are closed and the final time is stored, so whoever returns from
    // Wait reads finished results.
    m_done = true;
}
