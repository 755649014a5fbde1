// How a registered player's login fares while wrong logins flood the loopback server: runs the
// server in this process with two accounts hashed at the cost --hash-password writes, floods it
// with wrong logins (for one name or made-up names, from 127.0.0.1 alone or from many loopback
// addresses, as fast as answers come or at a steady pace), and times the player's right login from
// 127.0.0.1, first or after having logged in before (and after being told to try later from
// another address). Then times a wrong password for an unknown name against one for a known name.
// A program printing figures, not run by CI; it exits with status 1 when a server did not start, a
// flood never reached it or a timed login went unanswered.
//
//   login_flood [--tries N] [--settle-ms MS]      (defaults: 10 tries, 2000 ms of flood first)
#include "tests/tools/support/login_flood.h"
#include "tools/kuvo-server/game_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using EAnswer = CLoginFlood::EAnswer;
using Timed = CLoginFlood::Timed;

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

struct Accounts {
    std::string alice = CAccountBook::HashPassword("s3cret");
    std::string bob = CAccountBook::HashPassword("hunter2");
};

bool StartServer(CGameServer& server, const Accounts& accounts)
{
    server.Accounts().Add("alice", accounts.alice);
    server.Accounts().Add("bob", accounts.bob);
    return server.Start({});
}

struct Scenario {
    const char* flood;
    std::string floodedName;  // Empty: made-up names.
    int addresses;
    int inFlight;
    const char* player;
    const char* password;
    bool loggedInBefore;
    int perSecond = 0;  // 0: each connection asks again as soon as it is answered.
    bool refusedElsewhereFirst = false;  // The player first tries from another address, once.
};

// False when the scenario could not be measured.
bool RunFlood(const Scenario& scenario, const Accounts& accounts, int tries, int settleMs)
{
    CGameServer server;
    if (!StartServer(server, accounts)) return false;
    if (scenario.loggedInBefore) CLoginFlood::TimeLogin(server.Port(), scenario.player, scenario.password);
    CLoginFlood::Plan plan;
    plan.port = server.Port();
    plan.addresses = scenario.addresses;
    plan.inFlight = scenario.inFlight;
    plan.name = scenario.floodedName;
    plan.perSecond = scenario.perSecond;
    CLoginFlood flood(plan);
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const char* elsewhere = "";
    if (scenario.refusedElsewhereFirst) {
        const Timed there = CLoginFlood::TimeLogin(server.Port(), scenario.player, scenario.password, "127.0.9.9");
        elsewhere = there.answer == EAnswer::Accepted ? " (accepted elsewhere first)"
                    : there.answer == EAnswer::TryLater ? " (told to try later elsewhere first)"
                                                        : " (no answer elsewhere first)";
    }
    const std::uint64_t checksBefore = server.Accounts().HashChecks();
    const std::uint64_t answersBefore = flood.Answered();
    const auto start = Clock::now();
    std::vector<double> acceptedMs;
    int tryLater = 0;
    int unanswered = 0;
    for (int i = 0; i < tries; ++i) {
        const Timed timed = CLoginFlood::TimeLogin(server.Port(), scenario.player, scenario.password);
        if (timed.answer == EAnswer::Accepted)
            acceptedMs.push_back(timed.ms);
        else if (timed.answer == EAnswer::TryLater)
            ++tryLater;
        else if (timed.answer == EAnswer::None)
            ++unanswered;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("| %s | %s%s%s | %zu of %d (%d told to try later) | %.0f / %.0f ms | %.0f | %.0f |\n", scenario.flood,
                scenario.player, scenario.loggedInBefore ? ", logged in before" : ", first login", elsewhere, acceptedMs.size(),
                tries, tryLater, Percentile(acceptedMs, 0.5), Percentile(acceptedMs, 1.0),
                static_cast<double>(flood.Answered() - answersBefore) / seconds,
                static_cast<double>(server.Accounts().HashChecks() - checksBefore) / seconds);
    std::fflush(stdout);
    if (flood.Answered() == 0 || unanswered > 0) {
        std::fprintf(stderr, "login_flood: %s: %s\n", scenario.flood,
                     unanswered > 0 ? "a timed login went unanswered" : "the flood never reached the server");
        return false;
    }
    return true;
}

// False when a wrong login went unanswered.
bool RunNameTiming(const Accounts& accounts, int tries)
{
    CGameServer server;
    if (!StartServer(server, accounts)) return false;
    std::vector<double> unknown;
    std::vector<double> known;
    bool answered = true;
    for (int i = 0; i < tries; ++i) {
        const Timed made = CLoginFlood::TimeLogin(server.Port(), "zed" + std::to_string(i), "guess");
        const Timed real = CLoginFlood::TimeLogin(server.Port(), i % 2 == 0 ? "alice" : "bob", "guess");
        answered = answered && made.answer == EAnswer::Wrong && real.answer == EAnswer::Wrong;
        unknown.push_back(made.ms);
        known.push_back(real.ms);
    }
    const double unknownMedian = Percentile(unknown, 0.5);
    const double knownMedian = Percentile(known, 0.5);
    std::printf("\nA wrong password, no flood (%d each): unknown name %.1f ms (90th percentile %.1f), known name %.1f ms "
                "(%.1f); known / unknown %.2f\n",
                tries, unknownMedian, Percentile(unknown, 0.9), knownMedian, Percentile(known, 0.9),
                knownMedian / unknownMedian);
    if (!answered) std::fprintf(stderr, "login_flood: a wrong password was not answered as wrong\n");
    return answered;
}

}  // namespace

int main(int argc, char** argv)
{
    int tries = 10;
    int settleMs = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--tries") == 0)
            tries = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--settle-ms") == 0)
            settleMs = std::max(0, std::atoi(argv[i + 1]));
    }
    const Accounts accounts;
    const Scenario scenarios[] = {
        {"wrong passwords for alice, 40 at once from 127.0.0.1", "alice", 1, 40, "bob", "hunter2", false},
        {"wrong passwords for alice, 200 at once from 200 addresses", "alice", 200, 200, "bob", "hunter2", false},
        {"made-up names, 40 at once from 127.0.0.1", "", 1, 40, "bob", "hunter2", true},
        {"made-up names, 40 at once from 127.0.0.1", "", 1, 40, "bob", "hunter2", false},
        {"made-up names, 200 at once from 200 addresses", "", 200, 200, "bob", "hunter2", true},
        {"made-up names, 200 at once from 200 addresses", "", 200, 200, "bob", "hunter2", false},
        {"wrong passwords for alice, 200 at once from 200 addresses", "alice", 200, 200, "alice", "s3cret", true},
        {"wrong passwords for alice, 40 at once from 127.0.0.1", "alice", 1, 40, "alice", "s3cret", true},
        {"made-up names, 100 a second from 20,000 addresses", "", 20000, 400, "bob", "hunter2", false, 100},
        {"made-up names, 50 a second from 20,000 addresses", "", 20000, 400, "bob", "hunter2", false, 50},
        {"made-up names, 100 a second from 20,000 addresses", "", 20000, 400, "alice", "s3cret", true, 100, true},
        {"wrong passwords for alice, 1,500 a second from 60,000 addresses", "alice", 60000, 400, "alice", "s3cret", false, 1500},
        {"wrong passwords for alice, 1,500 a second from 60,000 addresses", "alice", 60000, 400, "alice", "s3cret", true, 1500},
    };
    std::printf("| flood | player's right login (from 127.0.0.1) | accepted | accepted in, median / slowest | flood "
                "answers / s | checks / s |\n|---|---|---|---|---|---|\n");
    bool measured = true;
    for (const Scenario& scenario : scenarios)
        measured = RunFlood(scenario, accounts, tries, settleMs) && measured;
    measured = RunNameTiming(accounts, std::max(tries, 20)) && measured;
    return measured ? 0 : 1;
}
