// How many registered players' logins kuvo-server takes a second, as when they all come back
// after a restart: kuvo-server (the program next to this one, or --server PATH) with an accounts
// file of N players sharing one hash at the cost --hash-password writes; each player logs in once
// with the right password from an address of its own, K at a time, and asks again 50 ms after
// being told to try later. Prints, per run, the logins a second, the server's processor time per
// login (its checking processes' included) and the load average. Exits non-zero when the server
// does not start or a login fails.
// A program printing figures, not run by CI.
//
//   login_rate [--server PATH] [--logins N] [--in-flight K] [--runs R] [--password-workers W]
//   (defaults: 300 logins, 64 in flight, 3 runs, the server's own number of workers)
#include "bench/server_process.h"
#include "tests/tools/support/login_flood.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using EAnswer = CLoginFlood::EAnswer;

constexpr auto kRetryAfter = std::chrono::milliseconds(50);

std::string Player(int i) { return "player" + std::to_string(i); }

// Each player's own address, and consecutive players in different /24 networks.
std::string AddressOf(int i) { return "127." + std::to_string(i % 250 + 1) + "." + std::to_string(i / 250 % 250) + ".1"; }

struct Slot {
    int fd = -1;
    int player = -1;
    bool sent = false;
    std::string answer;
};

struct Outcome {
    int accepted = 0;
    int toldToTryLater = 0;
    int failed = 0;
    double seconds = 0;
};

Outcome LogEveryoneIn(std::uint16_t port, int logins, int inFlight)
{
    Outcome outcome;
    std::deque<std::pair<int, Clock::time_point>> waiting;  // Player, and when it may ask.
    for (int i = 0; i < logins; ++i)
        waiting.emplace_back(i, Clock::time_point());
    std::vector<Slot> slots(static_cast<std::size_t>(std::min(inFlight, logins)));
    std::vector<pollfd> polled;
    const auto start = Clock::now();
    while (outcome.accepted + outcome.failed < logins) {
        const auto now = Clock::now();
        for (Slot& slot : slots)
            if (slot.fd < 0 && !waiting.empty() && waiting.front().second <= now) {
                slot = Slot{CLoginFlood::ConnectFrom(AddressOf(waiting.front().first), port), waiting.front().first, false, {}};
                waiting.pop_front();
                if (slot.fd < 0) ++outcome.failed;
            }
        polled.clear();
        for (const Slot& slot : slots)
            polled.push_back({slot.fd, static_cast<short>(slot.sent ? POLLIN : POLLOUT), 0});
        if (poll(polled.data(), polled.size(), 10) <= 0) continue;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            Slot& slot = slots[i];
            if (slot.fd < 0 || polled[i].revents == 0) continue;
            if (!slot.sent) {
                const std::string frame = CLoginFlood::LoginFrame(Player(slot.player), "s3cret");
                slot.sent = send(slot.fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
                if (slot.sent) continue;
            } else {
                char block[512];
                const ssize_t got = recv(slot.fd, block, sizeof block, 0);
                if (got > 0) slot.answer.append(block, static_cast<std::size_t>(got));
                // An accepted login stays connected: its welcome is the whole answer.
                if (got > 0 && slot.answer.find("</g44>") == std::string::npos) continue;
            }
            const EAnswer answer = CLoginFlood::ReadAnswer(slot.answer);
            if (answer == EAnswer::Accepted) {
                ++outcome.accepted;
            } else if (answer == EAnswer::TryLater) {
                ++outcome.toldToTryLater;
                waiting.emplace_back(slot.player, Clock::now() + kRetryAfter);
            } else {
                ++outcome.failed;
            }
            close(slot.fd);
            slot = Slot{};
        }
    }
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const Slot& slot : slots)
        if (slot.fd >= 0) close(slot.fd);
    return outcome;
}

// The processor time the process has used, user and system, in seconds.
double OwnProcessorSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i)
        if (i >= 14) ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The process's time and its running children's (the checkers' hashing processes, which live as
// long as the server).
double ProcessorSeconds(pid_t pid)
{
    double seconds = OwnProcessorSeconds(pid);
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;)
            seconds += OwnProcessorSeconds(child);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string serverPath = DefaultServerPath();
    int logins = 300;
    int inFlight = 64;
    int runs = 3;
    std::vector<std::string> serverArguments;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--server") == 0)
            serverPath = argv[i + 1];
        else if (std::strcmp(argv[i], "--logins") == 0)
            logins = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--in-flight") == 0)
            inFlight = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--password-workers") == 0)
            serverArguments = {"--password-workers", argv[i + 1]};
    }
    std::vector<std::string> players;
    for (int i = 0; i < logins; ++i)
        players.push_back(Player(i));
    const std::string accounts = WriteAccounts(serverPath, players, "s3cret");
    if (accounts.empty()) {
        std::fprintf(stderr, "login_rate: %s --hash-password printed no hash\n", serverPath.c_str());
        return 1;
    }
    serverArguments.insert(serverArguments.begin(), {"--accounts", accounts});
    RaiseDescriptorLimit();
    std::printf("%u processors; %d logins, %d at a time\n", std::thread::hardware_concurrency(), logins, inFlight);
    std::printf("| run | logins / s | server CPU per login | told to try later | load average before / after |\n"
                "|---|---|---|---|---|\n");
    int status = 0;
    for (int run = 1; run <= runs && status == 0; ++run) {
        const ServerProcess server = StartServer(serverPath, serverArguments);
        if (server.port == 0) {
            std::fprintf(stderr, "login_rate: %s did not start\n", serverPath.c_str());
            status = 1;
            break;
        }
        const double loadBefore = LoadAverage();
        const double cpuBefore = ProcessorSeconds(server.pid);
        const Outcome outcome = LogEveryoneIn(server.port, logins, inFlight);
        const double cpu = ProcessorSeconds(server.pid) - cpuBefore;
        std::printf("| %d | %.1f | %.0f ms | %d | %.1f / %.1f |\n", run, outcome.accepted / outcome.seconds,
                    1000 * cpu / std::max(outcome.accepted, 1), outcome.toldToTryLater, loadBefore, LoadAverage());
        std::fflush(stdout);
        StopServer(server);
        if (outcome.failed > 0) {
            std::fprintf(stderr, "login_rate: %d logins failed\n", outcome.failed);
            status = 1;
        }
    }
    std::filesystem::remove(accounts);
    return status;
}
