// What a full kuvo-server does with the logins that come once it is full. Starts the server
// program with a connection cap and an accounts file; a household plays at a table from one
// address and watches it from a third device, and a guest alone at its own address waits at its
// table. Then an attacker logs in guests from 1,000 addresses (each in a /24 of its own) and
// keeps them, every other one sitting down at a table of its own; then a newcomer guest comes, followed by 20 more attacker logins, and a registered
// player; then, while the attacker opens connections that never log in as fast as it can, ten
// fresh guests and ten fresh registered players log in. Prints what became of each. A program
// printing figures, not run by CI; it exits with status 1 when the server did not start or the
// honest devices could not sit down.
//
//   server_cap [--server PATH] [--cap N] [--attackers N]     (defaults: cap 960, 1,000 attackers)
#include "bench/server_figures.h"
#include "bench/server_process.h"
#include "tests/tools/support/login_flood.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/receive_cache.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::string kConnectionLost = "<g44>0<p>2</p></g44>";
const std::string kTryLater = "<g44>7<p>0</p></g44>";
constexpr int kFreshLogins = 10;

// The attacker's i-th address, each in a /24 of its own.
std::string AttackerAddress(int i)
{
    return "127." + std::to_string(20 + i / 250) + "." + std::to_string(i % 250) + ".7";
}

class CPeer {
public:
    CPeer(std::uint16_t port, const std::string& source)
    {
        m_fd = CLoginFlood::ConnectFrom(source, port);
        pollfd connected{m_fd, POLLOUT, 0};
        if (m_fd < 0 || poll(&connected, 1, 30000) != 1) {
            m_closed = true;
            return;
        }
        // The peer reads and writes blocking, as a device's client thread would.
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        const int on = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~CPeer()
    {
        if (m_fd >= 0) close(m_fd);
    }
    CPeer(const CPeer&) = delete;
    CPeer& operator=(const CPeer&) = delete;

    void Send(const std::string& text)
    {
        if (!m_closed && send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) m_closed = true;
    }
    // Reads until count frames have come, the server closed or timeoutMs passed.
    const std::vector<std::string>& Read(std::size_t count, int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_closed && m_frames.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd item{m_fd, POLLIN, 0};
            if (poll(&item, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
            char block[4096];
            const ssize_t got = recv(m_fd, block, sizeof block, 0);
            if (got <= 0) {
                m_closed = true;
                break;
            }
            m_cache.Append(block, static_cast<std::size_t>(got));
            for (std::string& frame : m_cache.CutFrames())
                m_frames.push_back(std::move(frame));
        }
        return m_frames;
    }
    // What the first answer said: "in", "try later", "wrong" or "closed without an answer".
    std::string LoginAnswer()
    {
        const std::vector<std::string>& frames = Read(1, 30000);
        if (frames.empty()) return "closed without an answer";
        if (frames[0] == kTryLater) return "try later";
        return frames[0].rfind("<g44>1<p>1</p>", 0) == 0 ? "in" : "wrong";
    }
    // Told it lost its connection, or closed, by now.
    bool Lost()
    {
        const std::vector<std::string>& frames = Read(m_frames.size() + 1, 0);
        for (const std::string& frame : frames)
            if (frame == kConnectionLost) return true;
        return m_closed;
    }

private:
    int m_fd = -1;
    bool m_closed = false;
    CReceiveCache m_cache{1 << 16, 2500};
    std::vector<std::string> m_frames;
};

std::unique_ptr<CPeer> LogIn(std::uint16_t port, const std::string& source, const std::string& user = "",
                             const std::string& password = "")
{
    auto peer = std::make_unique<CPeer>(port, source);
    peer->Send(CLoginFlood::LoginFrame(user, password));
    return peer;
}

struct Honest {
    const char* who;
    std::unique_ptr<CPeer> peer;
    int lostAfter = 0;  // The attacker login past the cap after which it was lost; 0: never.
};

// Each fresh device's answer while connections that never log in flood the server.
void FreshLogins(std::uint16_t port, int attackers)
{
    std::atomic<bool> stop = false;
    std::atomic<long> opened = 0;
    std::thread opener([&] {
        std::vector<std::unique_ptr<CPeer>> open(2000);
        for (std::size_t i = 0; !stop; ++i) {
            open[i % open.size()] = std::make_unique<CPeer>(port, AttackerAddress(static_cast<int>(i % static_cast<std::size_t>(attackers))));
            ++opened;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int guestsIn = 0, guestsTryLater = 0, guestsKicked = 0, playersIn = 0, playersTryLater = 0, playersKicked = 0;
    std::vector<std::unique_ptr<CPeer>> fresh;  // Kept online: each that got in holds its place.
    for (int i = 0; i < kFreshLogins; ++i) {
        fresh.push_back(LogIn(port, "127.0.6." + std::to_string(i + 1)));
        const std::string guest = fresh.back()->LoginAnswer();
        guestsIn += guest == "in";
        guestsTryLater += guest == "try later";
        guestsKicked += guest == "closed without an answer";
        fresh.push_back(LogIn(port, "127.0.7." + std::to_string(i + 1), "player" + std::to_string(i), "s3cret"));
        const std::string player = fresh.back()->LoginAnswer();
        playersIn += player == "in";
        playersTryLater += player == "try later";
        playersKicked += player == "closed without an answer";
    }
    stop = true;
    opener.join();
    std::printf("fresh logins during %ld silent connections: guests %d in, %d told to try later, %d closed without an answer; "
                "players %d in, %d told to try later, %d closed without an answer\n",
                opened.load(), guestsIn, guestsTryLater, guestsKicked, playersIn, playersTryLater, playersKicked);
}

bool Measure(const std::string& serverPath, int cap, int attackers)
{
    std::vector<std::string> names = {"alice"};
    for (int i = 0; i < kFreshLogins; ++i)
        names.push_back("player" + std::to_string(i));
    const std::string accounts = WriteAccounts(serverPath, names, "s3cret");
    const ServerProcess server =
        accounts.empty() ? ServerProcess{} : StartServer(serverPath, {"--max-connections", std::to_string(cap), "--accounts", accounts});
    if (server.port == 0) {
        std::fprintf(stderr, "server_cap: cannot start %s\n", serverPath.c_str());
        std::filesystem::remove(accounts);
        return false;
    }
    const std::uint16_t port = server.port;
    std::vector<Honest> honest;
    for (const auto& [who, address] : {std::pair{"seat 1", "127.0.0.1"}, std::pair{"seat 2", "127.0.0.1"},
                                       std::pair{"watcher", "127.0.0.1"}, std::pair{"alone at its table", "127.0.9.1"}})
        honest.push_back({who, LogIn(port, address)});
    bool seated = true;
    for (Honest& device : honest)
        seated = device.peer->LoginAnswer() == "in" && seated;
    honest[0].peer->Send(Frame(MSG_CREATE_TABLE, {"8,30"}));
    seated = honest[0].peer->Read(2, 5000).size() == 2 && seated;
    honest[1].peer->Send(Frame(MSG_JOIN_TABLE, {"table,1", "2"}));
    honest[2].peer->Send(Frame(MSG_JOIN_TABLE, {"table,1", "-1"}));
    honest[3].peer->Send(Frame(MSG_CREATE_TABLE, {"8,30"}));
    for (std::size_t i = 1; i < honest.size(); ++i)
        seated = honest[i].peer->Read(2, 5000).size() >= 2 && seated;
    if (!seated) {
        std::fprintf(stderr, "server_cap: the honest devices could not sit down\n");
        StopServer(server);
        std::filesystem::remove(accounts);
        return false;
    }

    std::vector<std::unique_ptr<CPeer>> kept;
    int in = 0, tryLater = 0, pastCap = 0;
    auto attack = [&](int i) {
        auto peer = LogIn(port, AttackerAddress(i));
        const std::string answer = peer->LoginAnswer();
        in += answer == "in";
        tryLater += answer == "try later";
        if (answer == "in" && i % 2 == 1) {
            // Every other attacker guest sits down at a table of its own.
            peer->Send(Frame(MSG_CREATE_TABLE, {"8,30"}));
            peer->Read(2, 5000);
        }
        if (answer == "in") kept.push_back(std::move(peer));
        if (in + tryLater + static_cast<int>(honest.size()) > cap) ++pastCap;
        for (Honest& device : honest)
            if (device.lostAfter == 0 && device.peer->Lost()) device.lostAfter = pastCap;
    };
    for (int i = 0; i < attackers; ++i)
        attack(i);
    // Attacker guests let go meanwhile.
    int keptLost = 0;
    for (auto& peer : kept)
        keptLost += peer->Lost();
    std::printf("%d attacker guest logins from %d addresses against a cap of %d: %d let in, %d told to try later, %d of those "
                "let in lost again, %zu still online\n",
                attackers, attackers, cap, in, tryLater, keptLost, kept.size() - static_cast<std::size_t>(keptLost));
    for (const Honest& device : honest)
        if (device.lostAfter > 0)
            std::printf("  %s: lost its connection after attacker login %d past the cap\n", device.who, device.lostAfter);
        else
            std::printf("  %s: still online\n", device.who);

    auto newcomer = LogIn(port, "127.0.5.1");
    const std::string newcomerAnswer = newcomer->LoginAnswer();
    int newcomerLostAfter = 0;
    for (int i = 0; i < 20; ++i) {
        attack(attackers + i);
        if (newcomerLostAfter == 0 && newcomerAnswer == "in" && newcomer->Lost()) newcomerLostAfter = i + 1;
    }
    std::printf("a newcomer guest: %s", newcomerAnswer.c_str());
    if (newcomerLostAfter > 0) std::printf(", then lost its connection after %d more attacker logins", newcomerLostAfter);
    std::printf("\n");
    auto player = LogIn(port, "127.0.5.2", "alice", "s3cret");
    std::printf("a registered player: %s\n", player->LoginAnswer().c_str());
    FreshLogins(port, attackers);
    for (const Honest& device : honest)
        if (device.lostAfter == 0 && device.peer->Lost()) std::printf("  %s: lost its connection at last\n", device.who);
    std::fflush(stdout);
    StopServer(server);
    std::filesystem::remove(accounts);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string serverPath = DefaultServerPath();
    int cap = 960;
    int attackers = 1000;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--server" && i + 1 < argc)
            serverPath = argv[++i];
        else if (argument == "--cap" && i + 1 < argc)
            cap = std::atoi(argv[++i]);
        else if (argument == "--attackers" && i + 1 < argc)
            attackers = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: server_cap [--server PATH] [--cap N] [--attackers N]\n");
            return 2;
        }
    }
    RaiseDescriptorLimit();
    signal(SIGPIPE, SIG_IGN);
    return Measure(serverPath, cap, attackers) ? 0 : 1;
}
