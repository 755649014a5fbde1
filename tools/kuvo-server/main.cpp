// kuvo-server: the loopback game server for local play.
//   kuvo-server [--port N] [--tunnel-port N] [--accounts FILE] [--latest-build N]
//               [--update-file FILE --update-build N [--minimum-build N] [--update-key KEYFILE]
//                [--update-digest]]
//               [--pictures FOLDER]
//               [--max-connections N] [--idle-timeout-ms N] [--request-deadline-ms N]
//               [--password-workers N]
//   kuvo-server --hash-password      reads a password on standard input, prints its hash line
//                                    (refused, with the reason, when no login could carry it)
#include "platform/update_package.h"
#include "tools/kuvo-server/game_server.h"
#include "transport/protocol/login_text_rule.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Against a mistyped figure: each check holds its hash's memory while it runs (64 MiB for the
// hashes --hash-password writes).
constexpr int kMostPasswordWorkers = 256;

int Usage()
{
    std::fprintf(stderr,
                 "usage: kuvo-server [--port N] [--tunnel-port N] [--accounts FILE] [--latest-build N]\n"
                 "                   [--update-file FILE --update-build N [--minimum-build N] [--update-key KEYFILE]\n"
                 "                    [--update-digest]]\n"
                 "                   [--pictures FOLDER]\n"
                 "                   [--max-connections N] [--idle-timeout-ms N] [--request-deadline-ms N]\n"
                 "                   [--password-workers N]\n"
                 "       kuvo-server --hash-password < password\n");
    return 2;
}

bool ReadPort(const char* text, std::uint16_t* port)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0 || value > 65535) return false;
    *port = static_cast<std::uint16_t>(value);
    return true;
}

bool ReadPositive(const char* text, int* number)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value <= 0 || value > 1000000000) return false;
    *number = static_cast<int>(value);
    return true;
}

// The connection cap needs a descriptor for each connection besides the reserve: the soft limit is
// raised toward that as far as the hard limit allows.
void RaiseDescriptorLimit(const ServerLimits& limits)
{
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) != 0) return;
    const auto wanted = static_cast<rlim_t>(limits.maxConnections) + static_cast<rlim_t>(limits.descriptorReserve);
    if (descriptors.rlim_cur == RLIM_INFINITY || descriptors.rlim_cur >= wanted) return;
    descriptors.rlim_cur = descriptors.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, descriptors.rlim_max);
    setrlimit(RLIMIT_NOFILE, &descriptors);
}

// Password checks map and unmap tens of megabytes each in this process, and every change the
// loop's allocator makes to the address space waits behind them, for tens of milliseconds: a
// thread's own heap grows a page at a time, and large buffers are mapped on their own. One heap
// that grows in large steps, keeps what it has and holds large buffers itself spares the loop.
void KeepTheHeapSteady()
{
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

}  // namespace

int main(int argc, char** argv)
{
    GameServerOptions options;
    options.port = 8800;
    options.tunnelPort = 8080;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--hash-password") {
            std::string password;
            std::getline(std::cin, password);
            if (const std::string refusal = CAccountBook::LoginTextRefusal(CLoginTextRule::Password(), "password", password); !refusal.empty()) {
                std::fprintf(stderr, "kuvo-server: %s; no hash is printed\n", refusal.c_str());
                return 1;
            }
            const std::string hash = CAccountBook::HashPassword(password);
            if (hash.empty()) return 1;
            std::printf("%s\n", hash.c_str());
            return 0;
        }
        if (argument == "--port" && hasValue) {
            if (!ReadPort(argv[++i], &options.port)) return Usage();
        } else if (argument == "--tunnel-port" && hasValue) {
            if (!ReadPort(argv[++i], &options.tunnelPort)) return Usage();
        } else if (argument == "--accounts" && hasValue) {
            options.accountsPath = argv[++i];
        } else if (argument == "--latest-build" && hasValue) {
            options.latestBuild = std::atoi(argv[++i]);
        } else if (argument == "--update-file" && hasValue) {
            options.updateFile = argv[++i];
        } else if (argument == "--update-build" && hasValue) {
            options.updateBuild = std::atoi(argv[++i]);
        } else if (argument == "--update-digest") {
            options.announceUpdateDigest = true;
        } else if (argument == "--update-key" && hasValue) {
            options.updateKeyFile = argv[++i];
        } else if (argument == "--minimum-build" && hasValue) {
            options.minimumBuild = std::atoi(argv[++i]);
        } else if (argument == "--pictures" && hasValue) {
            options.pictureFolder = argv[++i];
        } else if (argument == "--max-connections" && hasValue) {
            if (!ReadPositive(argv[++i], &options.limits.maxConnections)) return Usage();
        } else if (argument == "--idle-timeout-ms" && hasValue) {
            if (!ReadPositive(argv[++i], &options.limits.idleTimeoutMs)) return Usage();
        } else if (argument == "--request-deadline-ms" && hasValue) {
            if (!ReadPositive(argv[++i], &options.limits.requestDeadlineMs)) return Usage();
        } else if (argument == "--password-workers" && hasValue) {
            if (!ReadPositive(argv[++i], &options.limits.passwordWorkers) || options.limits.passwordWorkers > kMostPasswordWorkers)
                return Usage();
        } else {
            return Usage();
        }
    }

    if (!options.updateKeyFile.empty() && !ReadUpdateSigningKeyFile(options.updateKeyFile)) {
        std::fprintf(stderr, "kuvo-server: %s holds no update signing key\n", options.updateKeyFile.c_str());
        return 1;
    }

    // The stop signals are taken by this thread alone (every thread the server starts inherits the
    // mask), before the banner: whoever reads it may ask the server to stop at once.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    RaiseDescriptorLimit(options.limits);
    KeepTheHeapSteady();
    CGameServer server;
    if (!server.Start(options)) return 1;
    std::printf("kuvo-server: frames and POST on 127.0.0.1:%u, tunnel on 127.0.0.1:%u\n", server.Port(), server.TunnelPort());
    if (server.ConnectionCap() < options.limits.maxConnections)
        std::printf("kuvo-server: serves up to %d connections, as the descriptor limit is %llu (--max-connections %d)\n",
                    server.ConnectionCap(), server.DescriptorLimit(), options.limits.maxConnections);
    else
        std::printf("kuvo-server: serves up to %d connections\n", server.ConnectionCap());
    std::printf("kuvo-server: checks passwords on %d threads\n", server.PasswordWorkers());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}
