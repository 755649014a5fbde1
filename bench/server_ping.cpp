// How quickly kuvo-server answers a device that pings it while others misbehave: twenty devices
// that never read their answers (each replaced by a new one once the server lets it go), five
// connections flooding wrong logins for a registered account (each sends forty at once and
// reconnects once the server has answered and closed), and one device sending a keep-alive every
// 20 ms. Prints, per run, the ping times' median, 99th percentile and maximum, how many took
// longer than 50 ms, and during the slowest ping how long the server's loop thread ran and how long
// it was ready to run but waited for a processor (the rest it slept, or the pinging side was late).
// A program printing figures, not run by CI; it exits with status 1 when a run could not measure:
// the server did not start, the pinging device could not log in or lost its connection, or the
// load it runs under never came about.
//
//   server_ping [--server PATH] [--seconds S] [--runs N] [--without-flood] [--without-non-readers]
//   (default 10 s, 3 runs, with both kinds of load)
#include "bench/server_figures.h"
#include "bench/server_process.h"
#include "transport/protocol/login_scrambler.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/receive_cache.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNonReaders = 20;
constexpr int kFlooders = 5;
constexpr int kLoginsPerFlood = 40;
constexpr int kPingEveryMs = 20;
constexpr double kGoalMs = 50;
const std::string kKeepAlive = "<g44>12<p>Keep-Alive</p></g44>";

std::string LoginFrame(const std::string& user, const std::string& password)
{
    return Frame(MSG_LOGIN, {ScrambledLogin(user), ScrambledLogin(password), "", "8", "1", "PPC"});
}

int Connect(std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

bool SendAll(int fd, const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t sent = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        at += static_cast<std::size_t>(sent);
    }
    return true;
}

// The pinging device's side of its connection.
struct Reader {
    int fd = -1;
    CReceiveCache cache{1 << 16, 2500};
    std::deque<std::string> frames;
};

// The next frame; false on close, error or time-out.
bool ReadFrame(Reader& reader, std::string* frame, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (reader.frames.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd item{reader.fd, POLLIN, 0};
        if (left <= 0 || poll(&item, 1, static_cast<int>(left)) <= 0) return false;
        char block[4096];
        const ssize_t got = recv(reader.fd, block, sizeof block, 0);
        if (got <= 0) return false;
        reader.cache.Append(block, static_cast<std::size_t>(got));
        for (std::string& cut : reader.cache.CutFrames())
            reader.frames.push_back(std::move(cut));
    }
    *frame = std::move(reader.frames.front());
    reader.frames.pop_front();
    return true;
}

// Twenty devices that ask for answers and never read them; the server lets each go once its
// answers pile up, and a new one takes its place.
void RunNonReaders(std::uint16_t port, const std::atomic<bool>& stop, std::atomic<long>& replaced)
{
    std::string keepAlives;
    for (int i = 0; i < 2000; ++i)
        keepAlives += kKeepAlive;
    const std::string login = LoginFrame("", "");
    std::vector<int> fds(kNonReaders, -1);
    while (!stop) {
        std::vector<pollfd> waiting;
        for (int& fd : fds) {
            if (fd < 0) {
                fd = Connect(port);
                if (fd < 0) continue;
                const int windowBytes = 4096;
                setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &windowBytes, sizeof windowBytes);
                SendAll(fd, login);
            }
            const ssize_t sent = send(fd, keepAlives.data(), keepAlives.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent >= 0) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waiting.push_back({fd, POLLOUT, 0});
                continue;
            }
            close(fd);
            fd = -1;
            ++replaced;
        }
        if (waiting.size() == fds.size()) poll(waiting.data(), waiting.size(), 5);
    }
    for (const int fd : fds)
        if (fd >= 0) close(fd);
}

// One connection of the login flood: forty wrong logins at once, then it waits for the server to
// answer and close, and starts again.
void RunFlooder(std::uint16_t port, const std::atomic<bool>& stop, std::atomic<long>& rounds)
{
    std::string logins;
    for (int i = 0; i < kLoginsPerFlood; ++i)
        logins += LoginFrame("alice", "guess");
    while (!stop) {
        const int fd = Connect(port);
        if (fd < 0) continue;
        if (SendAll(fd, logins)) {
            char block[4096];
            pollfd item{fd, POLLIN, 0};
            while (!stop && poll(&item, 1, 100) >= 0)
                if ((item.revents & POLLIN) != 0 && recv(fd, block, sizeof block, 0) <= 0) break;
        }
        close(fd);
        ++rounds;
    }
}

// The server's loop thread, named by the server, and its time on a processor and waiting for one.
std::string LoopSchedstat(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name == "kuvo-loop") return (task.path() / "schedstat").string();
    }
    return {};
}

struct LoopTime {
    double runMs = 0;   // On a processor.
    double waitMs = 0;  // Runnable, waiting for a processor.
};

LoopTime ReadLoopTime(const std::string& schedstat)
{
    std::ifstream file(schedstat);
    unsigned long long run = 0;
    unsigned long long wait = 0;
    file >> run >> wait;
    return {static_cast<double>(run) / 1e6, static_cast<double>(wait) / 1e6};
}

struct Load {
    bool nonReaders = true;
    bool flood = true;
};

// False when the run could not measure.
bool Measure(const std::string& serverPath, const std::string& accounts, double seconds, int run, Load what)
{
    const ServerProcess server = StartServer(serverPath, {"--accounts", accounts});
    if (server.port == 0) {
        std::fprintf(stderr, "server_ping: cannot start %s\n", serverPath.c_str());
        return false;
    }
    Reader pinger;
    std::string frame;
    pinger.fd = Connect(server.port);
    if (pinger.fd < 0 || !SendAll(pinger.fd, LoginFrame("", "")) || !ReadFrame(pinger, &frame, 5000)) {
        std::fprintf(stderr, "server_ping: the pinging device could not log in\n");
        StopServer(server);
        return false;
    }

    std::atomic<bool> stop = false;
    std::atomic<long> replaced = 0;
    std::atomic<long> floods = 0;
    std::vector<std::thread> load;
    if (what.nonReaders) load.emplace_back(RunNonReaders, server.port, std::cref(stop), std::ref(replaced));
    for (int i = 0; what.flood && i < kFlooders; ++i)
        load.emplace_back(RunFlooder, server.port, std::cref(stop), std::ref(floods));

    std::vector<double> pingsMs;
    int lost = 0;
    const std::string loop = LoopSchedstat(server.pid);
    // Of the pings over the goal: the slowest, and where the loop thread's time went during it.
    double slowestMs = 0;
    LoopTime slowestLoop;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto next = Clock::now();
    while (Clock::now() < end) {
        next += std::chrono::milliseconds(kPingEveryMs);
        const LoopTime before = ReadLoopTime(loop);
        const auto sent = Clock::now();
        if (!SendAll(pinger.fd, kKeepAlive) || !ReadFrame(pinger, &frame, 5000) || frame != kKeepAlive) {
            ++lost;
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        const LoopTime after = ReadLoopTime(loop);
        pingsMs.push_back(ms);
        if (ms > slowestMs) {
            slowestMs = ms;
            slowestLoop = {after.runMs - before.runMs, after.waitMs - before.waitMs};
        }
        std::this_thread::sleep_until(std::max(next, Clock::now()));
    }
    stop = true;
    for (std::thread& thread : load)
        thread.join();
    close(pinger.fd);
    StopServer(server);

    const auto over = std::count_if(pingsMs.begin(), pingsMs.end(), [](double ms) { return ms > kGoalMs; });
    std::printf("%3d %6zu %7.2f %7.2f %7.2f %6ld %12.1f %15.1f %9ld %7ld %s\n", run, pingsMs.size(), Percentile(pingsMs, 0.5),
                Percentile(pingsMs, 0.99), slowestMs, static_cast<long>(over), slowestLoop.runMs, slowestLoop.waitMs,
                replaced.load(), floods.load(), lost != 0 ? "(ping lost)" : "");
    std::fflush(stdout);
    const bool loaded = (!what.nonReaders || replaced > 0) && (!what.flood || floods > 0);
    if (!loaded) std::fprintf(stderr, "server_ping: run %d: the load never came about\n", run);
    return lost == 0 && loaded && !pingsMs.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    std::string serverPath = DefaultServerPath();
    double seconds = 10;
    int runs = 3;
    Load what;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--server" && i + 1 < argc)
            serverPath = argv[++i];
        else if (argument == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (argument == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (argument == "--without-flood")
            what.flood = false;
        else if (argument == "--without-non-readers")
            what.nonReaders = false;
        else {
            std::fprintf(stderr, "usage: server_ping [--server PATH] [--seconds S] [--runs N] [--without-flood] [--without-non-readers]\n");
            return 2;
        }
    }
    RaiseDescriptorLimit();
    signal(SIGPIPE, SIG_IGN);
    // "alice", so that every wrong login costs a whole password check.
    const std::string accounts = WriteAccounts(serverPath, {"alice"}, "s3cret");
    if (accounts.empty()) {
        std::fprintf(stderr, "server_ping: %s --hash-password failed\n", serverPath.c_str());
        return 1;
    }
    // The loop's figures are for the slowest ping: time on a processor, and ready but waiting for one.
    std::printf("run  pings  p50 ms  p99 ms  max ms  >50ms  loop ran ms  loop waited ms  replaced  floods\n");
    bool measured = true;
    for (int run = 1; run <= runs; ++run)
        measured = Measure(serverPath, accounts, seconds, run, what) && measured;
    std::filesystem::remove(accounts);
    return measured ? 0 : 1;
}
