// How far one kuvo-server goes: starts the server program, connects N guests in pairs at tables,
// lets each chat twice a second, and prints the server's memory per client, its CPU, wake-ups and
// preemptions per relayed message, the relay latency, how long a list request of every client at
// once takes to the last answer, and the server's CPU while everyone is idle. A program printing
// figures, not run by CI; it exits with status 1 when the server did not start, did not take every
// client or did not answer what is measured.
//
//   server_load [--server PATH] [--seconds S] [N ...]     (default N: 1 100 1000 5000)
#include "bench/server_figures.h"
#include "bench/server_process.h"
#include "transport/model/net_message.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"
#include "transport/protocol/receive_cache.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>


namespace {

using Clock = std::chrono::steady_clock;

struct Client {
    int fd = -1;
    CReceiveCache cache{1 << 16, 2500};
    std::string unsent;
    int seat = 0;
    int table = 0;
    bool loggedIn = false;
    bool refused = false;  // Told to try later, or closed.
    bool seated = false;
    bool listed = false;
    Clock::time_point nextChat;
};

constexpr std::uint32_t kClientsPerNetwork = 25;

// 127.2.0.1 onwards, 25 clients to a /24.
std::uint32_t ClientAddress(std::size_t index)
{
    const auto network = static_cast<std::uint32_t>(index / kClientsPerNetwork);
    return (127u << 24) | ((2u + network / 256) << 16) | ((network % 256) << 8) |
           static_cast<std::uint32_t>(index % kClientsPerNetwork + 1);
}

long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The server's resident memory in KiB and its CPU time in clock ticks, from /proc.
long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

struct CpuTime {
    double user = 0;
    double system = 0;
};

CpuTime ProcessCpu(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    CpuTime time;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) time.user = static_cast<double>(std::stoull(field)) / ticks;
        if (i == 15) time.system = static_cast<double>(std::stoull(field)) / ticks;
    }
    return time;
}

// CPU time of every thread of the process in seconds, to the nanosecond (the ticks of /proc/stat
// are too coarse for an idle server).
double PreciseCpuSeconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double seconds = 0;
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (schedstat >> ns) seconds += static_cast<double>(ns) / 1e9;
    }
    return seconds;
}

// How often the server's threads went to sleep and were woken (voluntary switches), or were put
// aside for another thread of the machine (involuntary ones: the clients, woken by the server's
// sends, often take over its processor). Each costs the server a switch, which on this kind of
// machine costs more than the line's own work.
long long ContextSwitches(pid_t pid, const std::string& field)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    long long switches = 0;
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(field, 0) == 0) switches += std::atoll(line.c_str() + field.size());
    }
    return switches;
}

struct Switches {
    long long woken = 0;
    long long preempted = 0;
};

Switches ProcessSwitches(pid_t pid)
{
    return {ContextSwitches(pid, "voluntary_ctxt_switches:"), ContextSwitches(pid, "nonvoluntary_ctxt_switches:")};
}

class CLoad {
public:
    CLoad(std::uint16_t port, int count) : m_port(port), m_clients(static_cast<std::size_t>(count)) {}
    ~CLoad()
    {
        for (Client& client : m_clients)
            if (client.fd >= 0) close(client.fd);
        if (m_epoll >= 0) close(m_epoll);
    }

    bool Connect();
    // Reads and handles what arrives until done holds or timeoutMs passes.
    bool Pump(const std::function<bool()>& done, int timeoutMs);
    void PumpOnce(int timeoutMs);
    void Send(Client& client, const std::string& text);
    bool SetUp();
    void Chat(double seconds);
    double LobbyLastArrivalMs();
    // Every client sends a frame of bytes and a keep-alive; false when not every keep-alive is
    // answered in time.
    bool SendJunk(std::size_t bytes);

    std::vector<double> latenciesUs;
    std::size_t relayed = 0;

private:
    void OnFrame(Client& client, const std::string& frame);
    void Flush(Client& client);

    std::uint16_t m_port;
    std::vector<Client> m_clients;
    int m_epoll = -1;
    std::size_t m_listsAnswered = 0;
    std::size_t m_keepAlives = 0;
    std::vector<std::size_t> m_unsent;  // Clients with bytes the socket did not take yet.
};

bool CLoad::Connect()
{
    m_epoll = epoll_create1(0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        Client& client = m_clients[i];
        client.fd = socket(AF_INET, SOCK_STREAM, 0);
        // Clients come from many networks, as households behind their routers: the server holds
        // the guests of one network (a /24) to a share of its connections, at least 32.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(ClientAddress(i));
        if (client.fd < 0 || bind(client.fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::fprintf(stderr, "server_load: connect %zu: %s\n", i, std::strerror(errno));
            return false;
        }
        const int on = 1;
        setsockopt(client.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        fcntl(client.fd, F_SETFL, fcntl(client.fd, F_GETFL) | O_NONBLOCK);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = i;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, client.fd, &event);
    }
    return true;
}

void CLoad::Send(Client& client, const std::string& text)
{
    client.unsent += text;
    Flush(client);
}

void CLoad::Flush(Client& client)
{
    while (!client.unsent.empty()) {
        const ssize_t sent = send(client.fd, client.unsent.data(), client.unsent.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            m_unsent.push_back(static_cast<std::size_t>(&client - m_clients.data()));  // Next pump.
            return;
        }
        client.unsent.erase(0, static_cast<std::size_t>(sent));
    }
}

bool CLoad::Pump(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        PumpOnce(static_cast<int>(std::min<long long>(left, 5)));
    }
    return true;
}

void CLoad::PumpOnce(int timeoutMs)
{
    epoll_event events[256];
    char block[65536];
    const int ready = epoll_wait(m_epoll, events, 256, timeoutMs);
    for (int e = 0; e < ready; ++e) {
        Client& client = m_clients[events[e].data.u64];
        const ssize_t got = recv(client.fd, block, sizeof block, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            // The server let the client go: nothing more comes, and the run cannot count on it.
            client.refused = true;
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, client.fd, nullptr);
            continue;
        }
        if (got < 0) continue;
        client.cache.Append(block, static_cast<std::size_t>(got));
        for (const std::string& frame : client.cache.CutFrames())
            OnFrame(client, frame);
    }
    std::vector<std::size_t> waiting;
    waiting.swap(m_unsent);
    for (const std::size_t index : waiting)
        Flush(m_clients[index]);
}

void CLoad::OnFrame(Client& client, const std::string& frame)
{
    NetMessage message;
    if (!ParseFrame(message, frame)) return;
    switch (message.GetType()) {
    case MSG_LOGIN:
        client.loggedIn = true;
        return;
    case MSG_CREATE_TABLE: {
        const std::string text = message.ChunkText(1);
        client.table = std::atoi(text.c_str() + text.find(',') + 1);
        client.seat = 1;
        client.seated = true;
        return;
    }
    case MSG_JOIN_TABLE:
        if (message.ChunkText(0) == "1") {
            client.seat = 2;
            client.seated = true;
        }
        return;
    case MSG_KEEP_ALIVE:
        ++m_keepAlives;
        return;
    case MSG_STATUS:
        if (!client.loggedIn && message.ChunkText(0) == "0") client.refused = true;  // Try later.
        return;
    case MSG_TABLE_LIST:
        client.listed = true;
        ++m_listsAnswered;
        return;
    case MSG_TO_SEAT:
        if (message.ChunkCount() >= 3 && message.ChunkText(1) == "1") {
            ++relayed;
            latenciesUs.push_back(static_cast<double>(NowNs() - std::atoll(message.ChunkText(2).c_str())) / 1000.0);
        }
        return;
    default:
        return;
    }
}

bool CLoad::SetUp()
{
    const std::string login = Frame(MSG_LOGIN, {"", "", "", "8", "1", "PPC"});
    for (Client& client : m_clients)
        Send(client, login);
    auto answered = [&] {
        return std::all_of(m_clients.begin(), m_clients.end(), [](const Client& c) { return c.loggedIn || c.refused; });
    };
    if (!Pump(answered, 120000)) {
        std::fprintf(stderr, "server_load: not every login was answered\n");
        return false;
    }
    const auto refused = std::count_if(m_clients.begin(), m_clients.end(), [](const Client& c) { return c.refused; });
    if (refused > 0) {
        std::fprintf(stderr, "server_load: %ld of %zu logins were told to try later or closed\n", static_cast<long>(refused),
                     m_clients.size());
        return false;
    }
    // Pairs: the first of each creates a table, the second joins its seat 2.
    for (std::size_t i = 0; i < m_clients.size(); i += 2)
        Send(m_clients[i], Frame(MSG_CREATE_TABLE, {"8,30"}));
    auto creatorsSeated = [&] {
        for (std::size_t i = 0; i < m_clients.size(); i += 2)
            if (!m_clients[i].seated) return false;
        return true;
    };
    if (!Pump(creatorsSeated, 120000)) return false;
    for (std::size_t i = 1; i < m_clients.size(); i += 2)
        Send(m_clients[i], Frame(MSG_JOIN_TABLE, {"table," + std::to_string(m_clients[i - 1].table), "2"}));
    return Pump([&] { return std::all_of(m_clients.begin(), m_clients.end(), [](const Client& c) { return c.seated; }); }, 120000);
}

void CLoad::Chat(double seconds)
{
    // Twice a second each, spread evenly over the half second.
    const auto start = Clock::now();
    const auto period = std::chrono::milliseconds(500);
    for (std::size_t i = 0; i < m_clients.size(); ++i)
        m_clients[i].nextChat = start + period * i / m_clients.size();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::size_t turn = 0;  // Clients are due in index order, one after the other.
    while (Clock::now() < end) {
        const auto now = Clock::now();
        for (std::size_t sent = 0; sent < m_clients.size(); ++sent) {
            Client& client = m_clients[turn];
            if (client.nextChat > now) break;
            const std::string target = client.seat == 1 ? "2" : "1";
            Send(client, Frame(MSG_TO_SEAT, {target, "1", std::to_string(NowNs())}));
            client.nextChat += period;
            turn = (turn + 1) % m_clients.size();
        }
        PumpOnce(1);
    }
    // The last lines in flight.
    Pump([&] { return Clock::now() >= end + std::chrono::milliseconds(200); }, 300);
}

double CLoad::LobbyLastArrivalMs()
{
    const std::string list = Frame(MSG_TABLE_LIST, {","});
    m_listsAnswered = 0;
    const auto start = Clock::now();
    for (Client& client : m_clients)
        Send(client, list);
    if (!Pump([&] { return m_listsAnswered == m_clients.size(); }, 60000)) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool CLoad::SendJunk(std::size_t bytes)
{
    const std::size_t frame = Frame(MSG_TO_SEAT, {"2", "1", ""}).size();
    const std::string junk = Frame(MSG_TO_SEAT, {"2", "1", std::string(bytes - std::min(bytes, frame), 'j')});
    const std::string keepAlive = Frame(MSG_KEEP_ALIVE, {"Keep-Alive"});
    m_keepAlives = 0;
    for (Client& client : m_clients)
        Send(client, junk + keepAlive);
    return Pump([&] { return m_keepAlives == m_clients.size(); }, 120000);
}

// False when the figures could not be measured.
bool Measure(const std::string& serverPath, int count, double seconds, std::size_t junkBytes)
{
    // The server keeps a sixteenth of its cap from guests: a cap an eighth above the clients holds
    // them all as guests.
    const ServerProcess server = StartServer(serverPath, {"--max-connections", std::to_string(count + count / 8 + 100)});
    if (server.port == 0) {
        std::fprintf(stderr, "server_load: cannot start %s\n", serverPath.c_str());
        return false;
    }
    bool measured = true;
    const long baseKiB = ResidentKiB(server.pid);
    {
        CLoad load(server.port, count);
        if (!load.Connect() || !load.SetUp()) {
            std::fprintf(stderr, "server_load: setting up %d clients failed\n", count);
            StopServer(server);
            return false;
        }
        // Idle: everyone seated, nobody talking.
        const double idleStart = PreciseCpuSeconds(server.pid);
        load.Pump([] { return false; }, 5000);
        const double idlePercent = (PreciseCpuSeconds(server.pid) - idleStart) / 5.0 * 100.0;

        const CpuTime chatStart = ProcessCpu(server.pid);
        const double chatStartSeconds = PreciseCpuSeconds(server.pid);
        const Switches switchesStart = ProcessSwitches(server.pid);
        load.Chat(seconds);
        const double chatSeconds = PreciseCpuSeconds(server.pid) - chatStartSeconds;
        const Switches switchesEnd = ProcessSwitches(server.pid);
        const CpuTime chatEnd = ProcessCpu(server.pid);
        const long kiB = ResidentKiB(server.pid);
        const double lobbyMs = load.LobbyLastArrivalMs();
        if (lobbyMs < 0 || (count > 1 && load.relayed == 0)) {
            std::fprintf(stderr, "server_load: %s\n", lobbyMs < 0 ? "not every list request was answered" : "no chat line was relayed");
            measured = false;
        }

        // A line costs the server its reading, the answer to the sender and the relay; the kernel's
        // part (the ticks of /proc/stat split the precise total) is the loopback TCP of both ends.
        const double lines = std::max<double>(1.0, static_cast<double>(load.relayed));
        const double ticks = (chatEnd.user - chatStart.user) + (chatEnd.system - chatStart.system);
        const double userShare = ticks > 0 ? (chatEnd.user - chatStart.user) / ticks : 0;
        std::printf("%7d %11.2f", count, static_cast<double>(kiB - baseKiB) / count);
        if (load.relayed == 0)
            std::printf("        -        -      -       -          -          -");  // Nobody to talk to.
        else
            std::printf(" %8.1f %8.1f %6.2f %7.2f %10.3f %10.3f", chatSeconds * 1e6 / lines, chatSeconds * userShare * 1e6 / lines,
                        static_cast<double>(switchesEnd.woken - switchesStart.woken) / lines,
                        static_cast<double>(switchesEnd.preempted - switchesStart.preempted) / lines,
                        Percentile(load.latenciesUs, 0.5) / 1000.0, Percentile(load.latenciesUs, 0.99) / 1000.0);
        std::printf(" %10.2f %8.0f %9.3f\n", lobbyMs, static_cast<double>(load.relayed) / seconds, idlePercent);
        if (junkBytes > 0) {
            if (load.SendJunk(junkBytes))
                std::printf("        after %zu bytes from each at once: %.2f KiB per client (server)\n", junkBytes,
                            static_cast<double>(ResidentKiB(server.pid) - baseKiB) / count);
            else {
                std::printf("        after %zu bytes from each at once: not every keep-alive was answered\n", junkBytes);
                measured = false;
            }
        }
        std::fflush(stdout);
    }
    StopServer(server);
    return measured;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string serverPath = DefaultServerPath();
    double seconds = 10;
    std::size_t junkBytes = 0;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--server" && i + 1 < argc)
            serverPath = argv[++i];
        else if (argument == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (argument == "--junk" && i + 1 < argc)
            junkBytes = static_cast<std::size_t>(std::atol(argv[++i]));
        else
            counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) counts = {1, 100, 1000, 5000};
    RaiseDescriptorLimit();
    signal(SIGPIPE, SIG_IGN);
    std::printf("clients  RSS KiB/cl  CPU us/line  wakes preempt   relay p50  relay p99  lobby last  lines/s  idle CPU\n");
    std::printf("          (server)  total  user    /line   /line       (ms)       (ms)       (ms)                (%%)\n");
    bool measured = true;
    for (const int count : counts)
        measured = Measure(serverPath, count, seconds, junkBytes) && measured;
    return measured ? 0 : 1;
}
