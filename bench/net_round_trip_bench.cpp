#include "tools/kuvo-server/game_server.h"
#include "transport/client/net_client.h"
#include "transport/model/net_information.h"
#include "transport/protocol/message_types.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Counts the packages of one kind the client hands over and lets the benchmark wait for the next.
class CAnswerCounter {
public:
    bool Handle(NetPackage* package)
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
        return true;
    }
    bool WaitFor(long count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_count >= count; });
    }
    long Count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long m_count = 0;
};

}  // namespace

// One request and its acknowledgement through the client's queue, sender, socket and dispatch,
// against the loopback server. Goal: a median under 0.5 ms.
static void BM_RequestReplyRoundTrip(benchmark::State& state)
{
    CGameServer server;
    if (!server.Start({})) {
        state.SkipWithError("the loopback server did not start");
        return;
    }
    CAnswerCounter answers;
    CNetClient client;
    NetClientSettings settings;
    settings.serverPort = server.Port();
    settings.tunnelPort = server.TunnelPort();
    client.SetSettings(settings);
    client.SetNetHandlerFunction([&answers](NetPackage* package) { return answers.Handle(package); });
    NetClientParams params;
    std::strcpy(params.hostName1, "127.0.0.1");
    if (!client.Open(params) || !client.Login("", "", nullptr, 8, "1", "PPC") || !answers.WaitFor(1)) {
        state.SkipWithError("login failed");
        return;
    }
    NetMessage request(MSG_TABLE_COMMAND, 2);
    request.GetChunks().AddText("1");
    for (auto _ : state) {
        const long expected = answers.Count() + 1;
        client.Send(&request);
        if (!answers.WaitFor(expected)) {
            state.SkipWithError("no answer");
            break;
        }
    }
    client.Close(false);
    server.Stop();
}
BENCHMARK(BM_RequestReplyRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

namespace {

// Google Benchmark reports a run that could not measure (no server, no login, no answer) and
// still exits with status 0: this one says so with status 1.
class CFailureReporter : public benchmark::ConsoleReporter {
public:
    CFailureReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            failed = failed || run.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    CFailureReporter reporter;
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return ran == 0 || reporter.failed ? 1 : 0;
}
