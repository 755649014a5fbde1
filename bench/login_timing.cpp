// Whether the time a wrong password takes tells a registered name from a made-up one. Runs
// kuvo-server (the program next to this one, or --server PATH) with an accounts file holding the
// attacker's own account "eve" and 20 registered names, at the cost --hash-password writes, and
// times wrong passwords for registered and made-up names, in random order, in four conditions:
//   - a quiet server;
//   - the checkers filled just before the probe: as many wrong logins for eve as the server has
//     checkers (--checkers, by default what the server takes on this machine), then the probe
//     four fifths of a check later;
//   - a flood of wrong passwords for eve from 40 connections kept in flight;
//   - a flood of made-up names from 200 connections on 200 addresses.
// For each it prints the medians and spreads, and how often a classifier trained on one half of
// the probes tells the other half apart (and the other way round): from one probe, by a threshold
// on its time, and from three probes of one kind, by a threshold on their median, mean, least,
// most or range, whichever did best in training. 50 % is a coin's toss. Exits non-zero when the
// server does not start or a probe goes unanswered. A program printing figures, not run by CI.
//
//   login_timing [--server PATH] [--probes N] [--checkers N] [--case quiet|filled|flood|made-up]
//                [--server-argument ARGUMENT]...     (default 200 probes a case, half of each kind)
#include "bench/server_figures.h"
#include "bench/server_process.h"
#include "tests/tools/support/login_flood.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using EAnswer = CLoginFlood::EAnswer;

constexpr int kNames = 20;
constexpr int kTriples = 600;  // Triples of probes drawn from each kind's half, for training and testing.

struct Probes {
    std::vector<double> registered;
    std::vector<double> madeUp;
    int registeredTryLater = 0;
    int madeUpTryLater = 0;
    int unanswered = 0;
};

// A rule telling the kinds apart: a value at or below the threshold says "registered" (or above
// it, when flipped).
struct Threshold {
    double at = 0;
    bool flipped = false;
    bool SaysRegistered(double value) const { return (value <= at) != flipped; }
};

// Balanced accuracy: the mean of the two kinds' shares told right.
double Accuracy(const Threshold& rule, const std::vector<double>& registered, const std::vector<double>& madeUp)
{
    const auto right = [&](const std::vector<double>& values, bool isRegistered) {
        const auto count = std::count_if(values.begin(), values.end(),
                                         [&](double value) { return rule.SaysRegistered(value) == isRegistered; });
        return static_cast<double>(count) / static_cast<double>(std::max<std::size_t>(values.size(), 1));
    };
    return (right(registered, true) + right(madeUp, false)) / 2;
}

Threshold Train(const std::vector<double>& registered, const std::vector<double>& madeUp, double* accuracy)
{
    std::vector<double> all = registered;
    all.insert(all.end(), madeUp.begin(), madeUp.end());
    std::sort(all.begin(), all.end());
    Threshold best;
    *accuracy = 0;
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
        for (const bool flipped : {false, true}) {
            const Threshold rule{(all[i] + all[i + 1]) / 2, flipped};
            const double trained = Accuracy(rule, registered, madeUp);
            if (trained > *accuracy) {
                *accuracy = trained;
                best = rule;
            }
        }
    return best;
}

using Feature = std::function<double(std::array<double, 3>)>;

const std::vector<std::pair<const char*, Feature>>& Features()
{
    static const std::vector<std::pair<const char*, Feature>> features = {
        {"median", [](std::array<double, 3> t) { std::sort(t.begin(), t.end()); return t[1]; }},
        {"mean", [](std::array<double, 3> t) { return (t[0] + t[1] + t[2]) / 3; }},
        {"least", [](std::array<double, 3> t) { return std::min({t[0], t[1], t[2]}); }},
        {"most", [](std::array<double, 3> t) { return std::max({t[0], t[1], t[2]}); }},
        {"range", [](std::array<double, 3> t) { return std::max({t[0], t[1], t[2]}) - std::min({t[0], t[1], t[2]}); }},
    };
    return features;
}

// Triples of distinct probes of one kind, each reduced to a feature.
std::vector<double> Triples(const std::vector<double>& values, const Feature& feature, std::mt19937& random)
{
    std::vector<double> reduced;
    if (values.size() < 3) return reduced;
    std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
    for (int i = 0; i < kTriples; ++i) {
        std::size_t a = pick(random), b = pick(random), c = pick(random);
        while (b == a)
            b = pick(random);
        while (c == a || c == b)
            c = pick(random);
        reduced.push_back(feature({values[a], values[b], values[c]}));
    }
    return reduced;
}

struct Verdicts {
    double oneProbe = 0;
    double threeProbes = 0;
    const char* threeProbeFeature = "";
};

// Two-fold: trained on the even probes, tested on the odd ones, and the other way round.
Verdicts Classify(const Probes& probes)
{
    const auto half = [](const std::vector<double>& values, int parity) {
        std::vector<double> out;
        for (std::size_t i = static_cast<std::size_t>(parity); i < values.size(); i += 2)
            out.push_back(values[i]);
        return out;
    };
    Verdicts verdicts;
    std::mt19937 random(35);
    for (const int trainParity : {0, 1}) {
        const std::vector<double> trainRegistered = half(probes.registered, trainParity);
        const std::vector<double> trainMadeUp = half(probes.madeUp, trainParity);
        const std::vector<double> testRegistered = half(probes.registered, 1 - trainParity);
        const std::vector<double> testMadeUp = half(probes.madeUp, 1 - trainParity);
        double trained = 0;
        verdicts.oneProbe += Accuracy(Train(trainRegistered, trainMadeUp, &trained), testRegistered, testMadeUp) / 2;
        double bestTrained = -1;
        double tested = 0;
        for (const auto& [name, feature] : Features()) {
            const std::vector<double> registered = Triples(trainRegistered, feature, random);
            const std::vector<double> madeUp = Triples(trainMadeUp, feature, random);
            const Threshold rule = Train(registered, madeUp, &trained);
            if (trained <= bestTrained) continue;
            bestTrained = trained;
            tested = Accuracy(rule, Triples(testRegistered, feature, random), Triples(testMadeUp, feature, random));
            if (trainParity == 0) verdicts.threeProbeFeature = name;
        }
        verdicts.threeProbes += tested / 2;
    }
    return verdicts;
}

std::string Registered(int i) { return "player" + std::to_string(i % kNames); }
std::string MadeUp(int i) { return "stranger" + std::to_string(i % kNames); }

// Waits until every connection has its answer and has been closed by the server, and closes it.
void Drain(std::vector<int>& fds)
{
    for (const int fd : fds) {
        pollfd polled{fd, POLLIN, 0};
        char block[512];
        while (poll(&polled, 1, 30000) == 1 && recv(fd, block, sizeof block, 0) > 0) {
        }
        close(fd);
    }
    fds.clear();
}

// Sends wrong logins for eve over connections it opens; they stay open for Drain.
std::vector<int> Fill(std::uint16_t port, int checkers)
{
    std::vector<int> fds;
    const std::string frame = CLoginFlood::LoginFrame("eve", "guess");
    for (int i = 0; i < checkers; ++i) {
        const int fd = CLoginFlood::ConnectFrom("127.0.0.1", port);
        if (fd < 0) continue;
        pollfd polled{fd, POLLOUT, 0};
        if (poll(&polled, 1, 5000) == 1) send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        fds.push_back(fd);
    }
    return fds;
}

// How long a wrong password for eve takes while the checkers are filled with them.
double FilledCheckMs(std::uint16_t port, int checkers)
{
    std::vector<double> times;
    for (int round = 0; round < 3; ++round) {
        std::vector<int> fill = Fill(port, checkers - 1);
        times.push_back(CLoginFlood::TimeLogin(port, "eve", "guess").ms);
        Drain(fill);
    }
    return Percentile(times, 0.5);
}

enum class ECase { Quiet, Filled, Flood, MadeUpFlood };

Probes Measure(std::uint16_t port, ECase which, int count, int checkers, double probeAfterMs)
{
    std::unique_ptr<CLoginFlood> flood;
    if (which == ECase::Flood || which == ECase::MadeUpFlood) {
        CLoginFlood::Plan plan;
        plan.port = port;
        plan.name = which == ECase::Flood ? "eve" : "";
        plan.addresses = which == ECase::Flood ? 1 : 200;
        plan.inFlight = which == ECase::Flood ? 40 : 200;
        flood = std::make_unique<CLoginFlood>(plan);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::vector<bool> kinds(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        kinds[static_cast<std::size_t>(i)] = i % 2 == 0;
    std::mt19937 random(static_cast<unsigned>(which) + 1);
    std::shuffle(kinds.begin(), kinds.end(), random);
    Probes probes;
    for (int i = 0; i < count; ++i) {
        const bool registered = kinds[static_cast<std::size_t>(i)];
        std::vector<int> fill;
        if (which == ECase::Filled) {
            const auto filled = Clock::now();
            fill = Fill(port, checkers);
            std::this_thread::sleep_until(filled + std::chrono::duration<double, std::milli>(probeAfterMs));
        }
        const CLoginFlood::Timed timed = CLoginFlood::TimeLogin(port, registered ? Registered(i) : MadeUp(i), "guess");
        Drain(fill);
        if (timed.answer != EAnswer::Wrong && timed.answer != EAnswer::TryLater) {
            ++probes.unanswered;
            continue;
        }
        if (timed.answer == EAnswer::TryLater) ++(registered ? probes.registeredTryLater : probes.madeUpTryLater);
        (registered ? probes.registered : probes.madeUp).push_back(timed.ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return probes;
}

std::string Spread(const std::vector<double>& values)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.0f / %.1f", Percentile(values, 0.5), Percentile(values, 0.75) - Percentile(values, 0.25));
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string serverPath = DefaultServerPath();
    int count = 200;
    int checkers = std::max(2u, std::thread::hardware_concurrency() / 2);
    std::string only;
    std::vector<std::string> serverArguments;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--server") == 0)
            serverPath = argv[i + 1];
        else if (std::strcmp(argv[i], "--probes") == 0)
            count = std::max(12, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--checkers") == 0)
            checkers = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--case") == 0)
            only = argv[i + 1];
        else if (std::strcmp(argv[i], "--server-argument") == 0)
            serverArguments.push_back(argv[i + 1]);
    }
    std::vector<std::string> names = {"eve"};
    for (int i = 0; i < kNames; ++i)
        names.push_back(Registered(i));
    const std::string accounts = WriteAccounts(serverPath, names, "s3cret");
    if (accounts.empty()) {
        std::fprintf(stderr, "login_timing: %s --hash-password printed no hash\n", serverPath.c_str());
        return 1;
    }
    serverArguments.insert(serverArguments.begin(), {"--accounts", accounts});
    RaiseDescriptorLimit();
    const ServerProcess server = StartServer(serverPath, serverArguments);
    if (server.port == 0) {
        std::fprintf(stderr, "login_timing: %s did not start\n", serverPath.c_str());
        std::filesystem::remove(accounts);
        return 1;
    }
    const double checkMs = FilledCheckMs(server.port, checkers);
    std::printf("%d checkers filled: a check takes %.0f ms; the probe goes %.0f ms after them. Load average %.1f.\n\n",
                checkers, checkMs, checkMs * 0.8, LoadAverage());
    std::printf("| case | registered: median / spread (IQR), ms | made-up | told to try later (registered / made-up) | "
                "one probe right | three probes right (by) | load average |\n|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    const std::pair<const char*, ECase> cases[] = {
        {"quiet", ECase::Quiet},
        {"filled", ECase::Filled},
        {"flood", ECase::Flood},
        {"made-up", ECase::MadeUpFlood},
    };
    int status = 0;
    for (const auto& [name, which] : cases) {
        if (!only.empty() && only != name) continue;
        const Probes probes = Measure(server.port, which, count, checkers, checkMs * 0.8);
        const Verdicts verdicts = Classify(probes);
        std::printf("| %s | %s | %s | %d / %d | %.1f %% | %.1f %% (%s) | %.1f |\n", name, Spread(probes.registered).c_str(),
                    Spread(probes.madeUp).c_str(), probes.registeredTryLater, probes.madeUpTryLater,
                    100 * verdicts.oneProbe, 100 * verdicts.threeProbes, verdicts.threeProbeFeature, LoadAverage());
        std::fflush(stdout);
        if (probes.unanswered > 0) {
            std::fprintf(stderr, "login_timing: %d probes of the %s case went unanswered\n", probes.unanswered, name);
            status = 1;
        }
    }
    StopServer(server);
    std::filesystem::remove(accounts);
    return status;
}
