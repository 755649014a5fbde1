// A watcher's seat-data flood against a running kuvo-server: logs in as a guest (or several),
// watches a table, and sends 2 KB seat-data pieces to one of its seats as fast as the server takes
// them, with the tests' own flooder. Prints, each second and at the end, the frames sent and what
// the server answered, and when it closed each flooder's connection. A program printing figures,
// not run by CI; start the server and seat the players first.
//
//   seat_flood --port N [--table TEXT] [--seat N] [--watchers N] [--seconds N] [--again]
//   (defaults: table,1, seat 1, one watcher, 20 s; --again: a watcher let go logs in and floods again)
#include "tests/tools/support/seat_flood.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: seat_flood --port N [--table TEXT] [--seat N] [--watchers N] [--seconds N] [--again]\n");
    return 2;
}

void Print(const CSeatFlood& flood)
{
    std::printf("%6.2f s:", flood.Seconds());
    for (const CSeatFlood::Watcher& watcher : flood.Watchers()) {
        std::printf("  %s sent %llu frames (accepted %llu, refused %llu)", watcher.joined ? "watcher" : "(not joined)",
                    static_cast<unsigned long long>(watcher.framesSent), static_cast<unsigned long long>(watcher.accepted),
                    static_cast<unsigned long long>(watcher.refused));
        if (watcher.closed) std::printf(", first closed by the server at %.3f s", watcher.closedAfter);
        if (watcher.connections > 1) std::printf(", %d connections", watcher.connections);
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    CSeatFlood::Plan plan;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--port") == 0 && hasValue)
            plan.port = static_cast<std::uint16_t>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--table") == 0 && hasValue)
            plan.table = argv[++i];
        else if (std::strcmp(argv[i], "--seat") == 0 && hasValue)
            plan.seat = argv[++i];
        else if (std::strcmp(argv[i], "--watchers") == 0 && hasValue)
            plan.watchers = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seconds") == 0 && hasValue)
            plan.seconds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--again") == 0)
            plan.again = true;
        else
            return Usage();
    }
    if (plan.port == 0 || plan.watchers < 1 || plan.seconds < 1) return Usage();
    CSeatFlood flood(plan);
    while (!flood.Done()) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Print(flood);
    }
    std::printf("flood over after %.2f s\n", flood.Seconds());
    Print(flood);
    for (const CSeatFlood::Watcher& watcher : flood.Watchers()) {
        const double seconds = watcher.closed && watcher.connections == 1 ? watcher.closedAfter : flood.Seconds();
        if (seconds > 0)
            std::printf("frames per second sent: %.0f, relayed (accepted): %.0f\n",
                        static_cast<double>(watcher.framesSent) / seconds, static_cast<double>(watcher.accepted) / seconds);
    }
    for (const CSeatFlood::Watcher& watcher : flood.Watchers())
        if (!watcher.joined) return 1;
    return 0;
}
