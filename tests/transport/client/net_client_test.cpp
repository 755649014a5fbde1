#include "transport/client/net_client.h"

#include "tests/transport/support/client_harness.h"
#include "transport/model/net_error.h"
#include "transport/model/net_information.h"
#include "transport/protocol/login_scrambler.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <numeric>
#include <thread>

namespace {

constexpr int kMessage = NetPackage::kMessage;
constexpr int kInformation = NetPackage::kInformation;
constexpr int kError = NetPackage::kError;

std::unique_ptr<NetMessage> Request(std::int32_t type, std::int32_t priority, std::initializer_list<const char*> chunks)
{
    auto message = std::make_unique<NetMessage>(type, priority);
    for (const char* chunk : chunks)
        message->GetChunks().AddText(chunk);
    return message;
}

bool WaitForFrames(const CGameServer& server, std::int32_t type, std::size_t count, int timeoutMs = kWaitMs)
{
    return CGameServer::WaitUntil([&] { return FramesOfType(server, type).size() >= count; }, timeoutMs);
}

// Sends a request the server answers and waits for the answer to reach the game: whatever the
// server sent before it has reached the game too, since the client hands frames on in order.
bool RoundTrip(CNetClient& client, const CPackageLog& log)
{
    const std::size_t before = log.Count(NetPackage::kInformation, NetInformation::kRequestAccepted);
    client.Send(Request(MSG_TABLE_COMMAND, 2, {"1"}).get());
    return log.WaitForCount(NetPackage::kInformation, NetInformation::kRequestAccepted, before + 1);
}

// A server that takes every connection and closes it at once, before reading anything.
class CClosingAcceptor {
public:
    CClosingAcceptor()
    {
        m_listening = m_listener.Listen("127.0.0.1", 0);
        if (m_listening) m_thread = std::thread([this] { Run(); });
    }
    ~CClosingAcceptor()
    {
        m_stop.Set();
        if (m_thread.joinable()) m_thread.join();
    }
    CClosingAcceptor(const CClosingAcceptor&) = delete;
    CClosingAcceptor& operator=(const CClosingAcceptor&) = delete;

    bool IsListening() const { return m_listening; }
    int Port() const { return m_listener.LocalPort(); }

private:
    void Run()
    {
        for (;;) {
            const NetWaitItem items[2] = {{m_stop.Fd(), EWaitFor::Read}, {m_listener.Fd(), EWaitFor::Read}};
            if (KtWaitAny(items, kWaitForever) != 1) return;
            // Each accepted socket closes as the loop moves on.
            for (CTcpSocket accepted = m_listener.Accept(); accepted.IsOpen(); accepted = m_listener.Accept()) {
            }
        }
    }

    CTcpSocket m_listener;
    CNetEvent m_stop;
    bool m_listening = false;
    std::thread m_thread;
};

}  // namespace

TEST(NetClient, GuestLoginKeepsTheAssignedIdentityForAutomaticLogins)
{
    CClientHarness harness;
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
    EXPECT_EQ(client->GetConnectionState(), CNetClient::CS_LOGGEDIN);

    const std::vector<CPackageLog::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_GE(entries[0].chunks.size(), 2u);
    EXPECT_EQ(entries[0].chunks[1], "GUEST_1");  // Unscrambled for the game.

    const std::vector<ReceivedFrame> logins = FramesOfType(harness.server, MSG_LOGIN);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].chunks, (std::vector<std::string>{"", "", "", "8", "1", "PPC"}));

    // The server drops the connection: the client logs in again by itself, offering the identity
    // it was given, and the game hears of no second login reply, only that it logged in again.
    harness.server.DropConnections();
    ASSERT_TRUE(WaitForFrames(harness.server, MSG_LOGIN, 2));
    ASSERT_TRUE(CGameServer::WaitUntil([&] { return client->GetConnectionState() == CNetClient::CS_LOGGEDIN; }, kWaitMs));
    EXPECT_EQ(UnscrambledLogin(FramesOfType(harness.server, MSG_LOGIN)[1].chunks[1]), "GUEST_1");
    ASSERT_TRUE(RoundTrip(*client, log));
    EXPECT_EQ(log.Count(kMessage, MSG_LOGIN), 1u);
    EXPECT_EQ(log.Count(kInformation, NetInformation::kLoggedInAgain), 1u);
    client->Close(false);
}

TEST(NetClient, RegisteredLoginIsCheckedAgainstTheAccountBook)
{
    CClientHarness harness;
    // The account is added while the server is stopped.
    harness.server.Stop();
    harness.server.Accounts().Add("alice", CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal));
    ASSERT_TRUE(harness.RestartServer(GameServerOptions{}));

    struct Row {
        const char* password;
        bool accepted;
    };
    for (const Row row : {Row{"s3cret", true}, Row{"wrong", false}}) {
        SCOPED_TRACE(row.password);
        CPackageLog log;
        auto client = harness.MakeClient(log);
        ASSERT_TRUE(client->Open(harness.params));
        ASSERT_TRUE(client->Login("alice", row.password, nullptr, 8, "1", "PPC"));
        if (row.accepted) {
            ASSERT_TRUE(log.WaitForCount(kMessage, MSG_LOGIN, 1));
            EXPECT_EQ(log.Entries()[0].chunks[1], "alice");
        } else {
            ASSERT_TRUE(log.WaitForCount(kError, 0, 1));  // Wrong login.
            EXPECT_EQ(client->GetConnectionState(), CNetClient::CS_CLOSED);
        }
        client->Close(false);
    }
}

TEST(NetClient, RefusesCredentialsThatCannotTravelScrambled)
{
    CClientHarness harness;
    CPackageLog log;
    auto client = harness.MakeClient(log);
    EXPECT_FALSE(client->Login("bob", "pw", nullptr, 8, "1", "PPC"));  // Not opened.
    ASSERT_TRUE(client->Open(harness.params));
    EXPECT_FALSE(client->Login("bob", ";-m:", nullptr, 8, "1", "PPC"));  // Scrambled "</p>".
    EXPECT_FALSE(client->Login(std::string(1, '\x7f').c_str(), "pw", nullptr, 8, "1", "PPC"));
    // A login that can travel goes out on the same connection after anything the refused ones
    // could have sent: it is the first frame the server gets.
    ASSERT_TRUE(client->Login("", "", nullptr, 8, "1", "PPC"));
    ASSERT_TRUE(log.WaitForCount(kMessage, MSG_LOGIN, 1));
    const std::vector<ReceivedFrame> received = harness.server.Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0].type, MSG_LOGIN);
    EXPECT_EQ(received[0].chunks, (std::vector<std::string>{"", "", "", "8", "1", "PPC"}));
    EXPECT_EQ(FramesOfType(harness.server, MSG_LOGIN).size(), 1u);
    client->Close(false);
}

TEST(NetClient, OneRequestInFlightAndPriorityOneOvertakes)
{
    ServerScript script;
    CClientHarness harness(script);
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));

    script.holdAnswers = true;
    harness.server.SetScript(script);
    EXPECT_EQ(client->Send(Request(MSG_TABLE_COMMAND, 2, {"a"}).get()), 1u);
    ASSERT_TRUE(WaitForFrames(harness.server, MSG_TABLE_COMMAND, 1));
    client->Send(Request(MSG_TABLE_COMMAND, 2, {"b"}).get());
    client->Send(Request(MSG_TABLE_COMMAND, 4, {"d"}).get());
    EXPECT_EQ(client->Send(Request(MSG_TABLE_COMMAND, 1, {"c"}).get()), 4u);
    // The server counts, as each request arrives, the ones still unanswered (MaxUnanswered and
    // unansweredBefore below): a request sent before the one in flight was answered shows there.

    for (std::size_t answered = 1; answered <= 4; ++answered) {
        harness.server.ReleaseHeldAnswers();
        if (answered < 4) {
            ASSERT_TRUE(WaitForFrames(harness.server, MSG_TABLE_COMMAND, answered + 1));
        }
    }
    ASSERT_TRUE(log.WaitForCount(kInformation, NetInformation::kRequestAccepted, 4));
    std::vector<std::string> order;
    for (const ReceivedFrame& frame : FramesOfType(harness.server, MSG_TABLE_COMMAND))
        order.push_back(frame.chunks.at(0));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "b", "d"}));
    EXPECT_EQ(harness.server.MaxUnanswered(), 1);
    for (const ReceivedFrame& frame : FramesOfType(harness.server, MSG_TABLE_COMMAND))
        EXPECT_EQ(frame.unansweredBefore, 0) << frame.chunks.at(0);

    // Each acknowledgement carries a copy of the request it answers.
    std::vector<std::string> acknowledged;
    for (const CPackageLog::Entry& entry : log.Entries())
        if (entry.kind == kInformation) acknowledged.push_back(entry.chunks.at(0));
    EXPECT_EQ(acknowledged, order);
    client->Close(false);
}

TEST(NetClient, MessageQueuedOfflineGoesAfterTheLoginReply)
{
    CClientHarness harness;
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(client->Open(harness.params));
    client->Send(Request(MSG_TABLE_LIST, 2, {"0"}).get());
    ASSERT_TRUE(client->Login("", "", nullptr, 8, "1", "PPC"));
    ASSERT_TRUE(WaitForFrames(harness.server, MSG_TABLE_LIST, 1));
    const std::vector<ReceivedFrame> frames = harness.server.Received();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].type, MSG_LOGIN);
    EXPECT_EQ(frames[1].type, MSG_TABLE_LIST);
    client->Close(false);
}

TEST(NetClient, FallsBackFromDirectToTunnelToPostAndKeepsTheWorkingMode)
{
    struct Row {
        const char* name;
        std::set<EServerMode> refused;
        std::vector<EServerMode> attempts;
        int workingMode;
    };
    const Row rows[] = {
        {"direct", {}, {EServerMode::Direct}, CONNTYPE_DIRECT},
        {"tunnel", {EServerMode::Direct}, {EServerMode::Direct, EServerMode::Tunnel}, CONNTYPE_TUNNEL},
        {"post", {EServerMode::Direct, EServerMode::Tunnel}, {EServerMode::Direct, EServerMode::Tunnel, EServerMode::Post},
         CONNTYPE_HTTPPOST},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ServerScript script;
        script.refusedModes = row.refused;
        CClientHarness harness(script);
        CPackageLog log;
        auto client = harness.MakeClient(log);
        ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
        EXPECT_EQ(harness.server.ConnectionModes(), row.attempts);
        EXPECT_EQ(client->GetLastGoodConnType(), row.workingMode);

        // Requests and keep-alives work in the mode found.
        client->Send(Request(MSG_TABLE_COMMAND, 2, {"1"}).get());
        ASSERT_TRUE(log.WaitForCount(kInformation, NetInformation::kRequestAccepted, 1));

        // After a break the working mode and address stay, and the break counts toward the limit.
        harness.server.DropConnections();
        ASSERT_TRUE(WaitForFrames(harness.server, MSG_LOGIN, 2));
        std::vector<EServerMode> expected = row.attempts;
        expected.push_back(row.attempts.back());
        EXPECT_EQ(harness.server.ConnectionModes(), expected);
        client->Close(false);
    }
}

TEST(NetClient, WalksModesAndAddressesThenReportsTheReconnectLimit)
{
    ServerScript script;
    script.refusedModes = {EServerMode::Direct, EServerMode::Tunnel, EServerMode::Post};
    CClientHarness harness(script);
    harness.params = CClientHarness::Params(1);
    std::strcpy(harness.params.hostName2, "");  // An empty entry is skipped.
    CPackageLog log;
    auto client = harness.MakeClient(log);
    std::mutex mutex;
    std::vector<std::pair<int, int>> attempts;
    client->SetAttemptObserver([&](int host, int mode) {
        std::lock_guard lock(mutex);
        attempts.emplace_back(host, mode);
    });
    ASSERT_TRUE(client->Open(harness.params));
    ASSERT_TRUE(client->Login("", "", nullptr, 8, "1", "PPC"));
    ASSERT_TRUE(log.WaitForCount(kError, NetError::kReconnectLimit, 1));

    const std::vector<std::pair<int, int>> expected = {
        {0, CONNTYPE_DIRECT}, {0, CONNTYPE_TUNNEL}, {0, CONNTYPE_HTTPPOST},
        {1, CONNTYPE_DIRECT}, {1, CONNTYPE_TUNNEL}, {1, CONNTYPE_HTTPPOST},
        {3, CONNTYPE_DIRECT}, {3, CONNTYPE_TUNNEL}, {3, CONNTYPE_HTTPPOST},
        {0, CONNTYPE_DIRECT},  // The full pass cost the one unit of the limit.
    };
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(attempts, expected);
    }

    // A message queued after the limit buys one more round of attempts.
    client->Send(Request(MSG_TABLE_LIST, 2, {"0"}).get());
    ASSERT_TRUE(log.WaitForCount(kError, NetError::kReconnectLimit, 2));
    {
        std::lock_guard lock(mutex);
        EXPECT_GT(attempts.size(), expected.size());
    }
    client->Close(false);
}

TEST(NetClient, TheReconnectLimitEndsTheAttemptsHoweverLateTheSenderWakes)
{
    // Every connection is closed at once, and the sender takes the wake-up each connection gives it
    // only once that connection has gone, as on a loaded machine; the wake-up of the connection made
    // after the pass that used up the limit it takes only once the client is closing. Such a
    // wake-up is no message waiting: it must not buy an attempt past the limit.
    CClosingAcceptor acceptor;
    ASSERT_TRUE(acceptor.IsListening());
    CClientHarness harness;
    harness.settings.serverPort = acceptor.Port();
    harness.settings.tunnelPort = acceptor.Port();
    harness.params = CClientHarness::Params(1);
    CPackageLog log;
    auto client = harness.MakeClient(log);
    std::atomic<int> attempts = 0;
    client->SetAttemptObserver([&](int, int) { ++attempts; });
    const CNetClient* observed = client.get();
    client->SetSenderWakeObserver([observed] {
        auto stateIs = [observed](auto pred) { return [observed, pred] { return pred(observed->GetConnectionState()); }; };
        CGameServer::WaitUntil(stateIs([](int state) { return state != CNetClient::CS_CONNECTED; }), kWaitMs);
        if (observed->GetReconCount() >= 1)
            CGameServer::WaitUntil(stateIs([](int state) { return state == CNetClient::CS_CLOSED; }), kWaitMs);
    });
    ASSERT_TRUE(client->Open(harness.params));
    ASSERT_TRUE(client->Login("", "", nullptr, 8, "1", "PPC"));
    ASSERT_TRUE(log.WaitForCount(kError, NetError::kReconnectLimit, 1));
    client->Close(false);  // Joins the sender: the late wake-up has been dealt with.
    // The three modes on each of the four entries, then the first entry again after the pass.
    EXPECT_EQ(attempts, 13);
    EXPECT_EQ(log.Count(kError, NetError::kReconnectLimit), 1u);
    EXPECT_EQ(client->GetReconCount(), 1) << "a connection's wake-up bought an attempt past the limit";
}

TEST(NetClient, OpenNeedsAnAddressAndCloseIsFinal)
{
    CClientHarness harness;
    CPackageLog log;
    NetClientParams empty = CClientHarness::Params();
    for (char* entry : {empty.hostName1, empty.address1, empty.hostName2, empty.address2})
        entry[0] = '\0';
    auto unconfigured = harness.MakeClient(log);
    EXPECT_FALSE(unconfigured->Open(empty));
    EXPECT_FALSE(unconfigured->Login("", "", nullptr, 8, "1", "PPC"));

    auto client = harness.MakeClient(log);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
    EXPECT_TRUE(client->Open(harness.params));  // Already open.
    EXPECT_TRUE(client->Close(true));
    // Closing from the logged-in state says goodbye to the server.
    ASSERT_TRUE(WaitForFrames(harness.server, MSG_SERVER_ERROR, 1));
    EXPECT_EQ(FramesOfType(harness.server, MSG_SERVER_ERROR)[0].chunks, std::vector<std::string>{"0"});
    EXPECT_FALSE(client->Open(harness.params));
    EXPECT_EQ(client->GetConnectionState(), CNetClient::CS_CLOSED);
}

TEST(NetClient, KeepAliveAfterSilenceAndReconnectionWhenUnanswered)
{
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "unanswered");
        ServerScript script;
        if (!answered) script.withheldTypes = {MSG_KEEP_ALIVE};
        CClientHarness harness(script);
        harness.settings.idleKeepAliveMs = 40;
        // An answered keep-alive must have time to come back even on a loaded machine.
        harness.settings.responseTimeoutMs = answered ? 2000 : 40;
        CPackageLog log;
        auto client = harness.MakeClient(log);
        ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
        ASSERT_TRUE(WaitForFrames(harness.server, MSG_KEEP_ALIVE, 1));
        if (answered) {
            // Once the response time-out has passed the client checks the link with the next
            // keep-alive on the same connection; one that missed the answer would have logged in
            // again on a new connection first.
            ASSERT_TRUE(WaitForFrames(harness.server, MSG_KEEP_ALIVE, 2));
            EXPECT_EQ(FramesOfType(harness.server, MSG_LOGIN).size(), 1u);
            const std::vector<ReceivedFrame> keepAlives = FramesOfType(harness.server, MSG_KEEP_ALIVE);
            EXPECT_EQ(keepAlives[1].session, keepAlives[0].session);
        } else {
            ASSERT_TRUE(WaitForFrames(harness.server, MSG_LOGIN, 2));
            EXPECT_GE(harness.server.ConnectionModes().size(), 2u);
        }
        EXPECT_EQ(log.Count(kMessage, MSG_KEEP_ALIVE), 0u);  // Keep-alive answers reach nobody.
        client->Close(false);
    }
}

TEST(NetClient, ServerErrorFrameEndsTheClient)
{
    CClientHarness harness;
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
    harness.server.InjectRaw(0, "<g44>0<p>4</p></g44>");
    ASSERT_TRUE(log.WaitForCount(kError, 4, 1));
    EXPECT_EQ(client->GetConnectionState(), CNetClient::CS_CLOSED);
    // Nothing leads out of the end: a login is refused rather than left waiting for a reply.
    EXPECT_FALSE(client->Login("", "", nullptr, 8, "1", "PPC"));
    client->Close(false);
}

TEST(NetClient, AGuestLetGoAtTheCapStaysGoneAndOneBeyondItsNetworksShareIsToldToTryLater)
{
    CClientHarness harness;
    harness.server.Accounts().Add("alice", CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal));
    GameServerOptions options;
    options.recordTraffic = true;
    options.limits.maxConnections = 1;  // One guest from a network, too.
    ASSERT_TRUE(harness.RestartServer(options));

    CPackageLog firstLog;
    auto first = harness.MakeClient(firstLog);
    ASSERT_TRUE(LogInAsGuest(*first, firstLog, harness.params));

    // A registered player takes the only place: the guest hears that its connection was lost and
    // ends, instead of logging in again and taking the place back.
    CPackageLog secondLog;
    auto second = harness.MakeClient(secondLog);
    ASSERT_TRUE(second->Open(harness.params));
    ASSERT_TRUE(second->Login("alice", "s3cret", nullptr, 8, "1", "PPC"));
    ASSERT_TRUE(secondLog.WaitForCount(kMessage, MSG_LOGIN, 1));
    ASSERT_TRUE(firstLog.WaitForCount(kError, NetError::kConnectionLost, 1));
    EXPECT_EQ(first->GetConnectionState(), CNetClient::CS_CLOSED);
    ASSERT_TRUE(RoundTrip(*second, secondLog));
    EXPECT_EQ(FramesOfType(harness.server, MSG_LOGIN).size(), 2u);
    first->Close(false);
    second->Close(false);

    // With room for more connections but a share of one guest for the network, a second guest is
    // told to try later while the first stays.
    options.limits.maxConnections = 100;
    options.limits.guestsPerNetwork = 1;
    ASSERT_TRUE(harness.RestartServer(options));
    CPackageLog stayingLog;
    auto staying = harness.MakeClient(stayingLog);
    ASSERT_TRUE(LogInAsGuest(*staying, stayingLog, harness.params));
    CPackageLog refusedLog;
    auto refused = harness.MakeClient(refusedLog);
    ASSERT_TRUE(refused->Open(harness.params));
    ASSERT_TRUE(refused->Login("", "", nullptr, 8, "1", "PPC"));
    ASSERT_TRUE(refusedLog.WaitForCount(kError, NetError::kRequestRefused, 1));
    EXPECT_EQ(refusedLog.Count(kMessage, MSG_LOGIN), 0u);
    refused->Close(false);
    EXPECT_TRUE(RoundTrip(*staying, stayingLog));
    staying->Close(false);
}

TEST(NetClient, ALoginWhileLoggedInIsTheFirstFrameOfANewConnectionAndIsAnswered)
{
    CClientHarness harness;
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
    // A refused request leaves the connection up and logged in.
    harness.server.SetRequestHandler([](CGameServer& server, int session, const NetMessage& request) {
        if (request.GetType() != MSG_TABLE_LIST) return false;
        server.SendFrame(session, *Request(MSG_STATUS, 2, {"0"}));
        return true;
    });
    client->Send(Request(MSG_TABLE_LIST, 2, {","}).get());
    ASSERT_TRUE(log.WaitForCount(kError, NetError::kRequestRefused, 1));
    ASSERT_EQ(client->GetConnectionState(), CNetClient::CS_LOGGEDIN);

    ASSERT_TRUE(client->Login("", "GUEST_1", "serial", 8, "1", "PPC"));
    ASSERT_TRUE(log.WaitForCount(kMessage, MSG_LOGIN, 2));
    EXPECT_EQ(client->GetConnectionState(), CNetClient::CS_LOGGEDIN);
    // The server reads each connection on its own, so the old one's goodbye may reach it after the
    // new one's login has been answered.
    ASSERT_TRUE(WaitForFrames(harness.server, MSG_SERVER_ERROR, 1));
    const std::vector<ReceivedFrame> frames = harness.server.Received();
    ASSERT_FALSE(frames.empty());
    const int first = frames.front().session;
    // The old connection said goodbye; the new one began with the login.
    std::vector<std::int32_t> onFirst;
    std::vector<std::int32_t> onSecond;
    for (const ReceivedFrame& frame : frames)
        if (frame.type != MSG_KEEP_ALIVE) (frame.session == first ? onFirst : onSecond).push_back(frame.type);
    EXPECT_EQ(onFirst, (std::vector<std::int32_t>{MSG_LOGIN, MSG_TABLE_LIST, MSG_SERVER_ERROR}));
    ASSERT_FALSE(onSecond.empty());
    EXPECT_EQ(onSecond.front(), MSG_LOGIN);
    EXPECT_EQ(UnscrambledLogin(FramesOfType(harness.server, MSG_LOGIN).back().chunks[1]), "GUEST_1");

    // Requests go on over the new connection.
    harness.server.SetRequestHandler(nullptr);
    client->Send(Request(MSG_TABLE_LIST, 2, {","}).get());
    ASSERT_TRUE(log.WaitForCount(kMessage, MSG_TABLE_LIST, 1));
    client->Close(false);
}

TEST(NetClient, DispatchesWhatArrivesWhateverTheWritesLookLike)
{
    ServerScript script;
    script.splitWriteBytes = 3;
    script.junkBeforeWrites = "junk</g44>";
    CClientHarness harness(script);
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
    script.splitWriteBytes = 700;
    harness.server.SetScript(script);

    const std::string oversize = "<g44>6<p>" + std::string(2600, 'x') + "</p></g44>";
    harness.server.InjectRaw(0, "<g44>5<p>1</p><p>2</p></g44><g44>6<p>bro" + oversize + "<g44>6<p>2</p><p>1</p><p>hi</p></g44>" +
                                    "<g44>12<p>Keep-Alive</p></g44><g44>400<p>x</p></g44>");
    ASSERT_TRUE(log.WaitForCount(kMessage, 400, 1));
    std::vector<std::int32_t> types;
    for (const CPackageLog::Entry& entry : log.Entries())
        types.push_back(entry.code);
    EXPECT_EQ(types, (std::vector<std::int32_t>{MSG_LOGIN, MSG_TABLE_COMMAND, MSG_TO_SEAT, 400}));
    EXPECT_EQ(log.Entries()[2].chunks, (std::vector<std::string>{"2", "1", "hi"}));
    client->Close(false);
}

TEST(NetClient, AnAnswerThatCannotBeUsedCompletesTheRequestAsRefused)
{
    struct Row {
        const char* name;
        std::int32_t requestType;
        std::vector<const char*> request;
        std::string answer;  // Raw bytes on the wire.
    };
    const std::string tooLong = "<g44>2<p>" + std::string(2600, 'x') + "</p></g44>";
    const Row rows[] = {
        {"too long", MSG_TABLE_LIST, {"0"}, tooLong},
        {"2,500 bytes", MSG_TABLE_LIST, {"0"}, "<g44>2<p>" + std::string(2500 - 19, 'x') + "</p></g44>"},
        {"a status without its chunk", MSG_CREATE_TABLE, {"8,0"}, "<g44>7</g44>"},
        {"a join reply without its chunk", MSG_JOIN_TABLE, {"t,1", "2"}, "<g44>4</g44>"},
        {"a picture piece without its data", MSG_PICTURE, {"3", "a.bmp"}, "<g44>8<p>4</p><p>a.bmp</p></g44>"},
        {"an update chunk without its data", MSG_UPDATE, {"1", "U44", "1"}, "<g44>9<p>2</p><p>U44</p><p>1</p></g44>"},
        {"a chunk never closed", MSG_TABLE_LIST, {"0"}, "<g44>2<p>t,1<p>8,30</g44>"},
        {"text between chunks", MSG_CREATE_TABLE, {"8,0"}, "<g44>3<p>1</p>junk<p>t,4</p></g44>"},
        {"a type that is no number", MSG_TABLE_LIST, {"0"}, "<g44>2x<p>t,1</p></g44>"},
        {"an update chunk that is no base64", MSG_UPDATE, {"1", "U44", "1"}, "<g44>9<p>2</p><p>U44</p><p>1</p><p>AA*B</p></g44>"},
        {"a picture list for a table list", MSG_TABLE_LIST, {"0"}, "<g44>8<p>2</p><p>a.bmp</p></g44>"},
        {"a first picture piece for an update", MSG_UPDATE, {"1", "U44", "1"}, "<g44>8<p>4</p><p>a</p><p>1/2</p><p>AAAA</p></g44>"},
        {"an update chunk for a join", MSG_JOIN_TABLE, {"t,1", "2"}, "<g44>9<p>0</p></g44>"},
    };
    CClientHarness harness;
    std::atomic<const Row*> current = nullptr;
    harness.server.SetRequestHandler([&](CGameServer& server, int session, const NetMessage& request) {
        const Row* row = current.load();
        if (row == nullptr || request.GetType() != row->requestType) return false;
        server.InjectRaw(session, row->answer);
        return true;
    });
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
    std::size_t done = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        current = &row;
        auto request = std::make_unique<NetMessage>(row.requestType, 2);
        for (const char* chunk : row.request)
            request->GetChunks().AddText(chunk);
        client->Send(request.get());
        client->Send(Request(MSG_TABLE_COMMAND, 2, {"1"}).get());
        ++done;
        ASSERT_TRUE(log.WaitForCount(kError, NetError::kRequestRefused, done));
        ASSERT_TRUE(log.WaitForCount(kInformation, NetInformation::kRequestAccepted, done));  // The queue moved on.
        const std::vector<CPackageLog::Entry> entries = log.Entries();
        std::vector<std::int32_t> refused;
        for (const CPackageLog::Entry& entry : entries)
            if (entry.kind == kError) refused.push_back(entry.requestType);
        EXPECT_EQ(refused.back(), row.requestType);  // With a copy of the request.
        EXPECT_EQ(entries.back().kind, kInformation);
        current = nullptr;
    }
    // None of the unusable answers reached the game as a message.
    EXPECT_EQ(log.Count(kMessage, MSG_LOGIN), 1u);
    EXPECT_EQ(log.Entries().size(), 1 + 2 * done);
    EXPECT_EQ(client->GetConnectionState(), CNetClient::CS_LOGGEDIN);
    client->Close(false);
}

TEST(NetClient, AnUnusableFrameThatAnswersNothingLeavesTheRequestWaiting)
{
    CClientHarness harness;
    harness.server.SetRequestHandler([](CGameServer& server, int session, const NetMessage& request) {
        if (request.GetType() != MSG_TABLE_LIST) return false;
        // Seat messages of another device, one too long and one damaged, come before the answer.
        server.InjectRaw(session, "<g44>6<p>" + std::string(2600, 'x') + "</p></g44>" + "<g44>5<p>1</p>junk</g44>" +
                                      "<g44>2<p>t,1</p><p>8,30</p><p></p></g44>");
        return true;
    });
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
    client->Send(Request(MSG_TABLE_LIST, 2, {"0"}).get());
    ASSERT_TRUE(log.WaitForCount(kMessage, MSG_TABLE_LIST, 1));
    EXPECT_EQ(log.Count(kError, NetError::kRequestRefused), 0u);
    EXPECT_EQ(log.Entries().size(), 2u);
    client->Close(false);
}

TEST(NetClient, APictureOfTooManyPiecesIsRefusedOnceAndNoPicturesEndsTheRequest)
{
    CClientHarness harness;
    harness.server.SetRequestHandler([](CGameServer& server, int session, const NetMessage& request) {
        if (request.GetType() != MSG_PICTURE) return false;
        if (request.ChunkText(1) == "huge.bmp") {
            for (int i = 1; i <= 72; ++i) {
                NetMessage piece(MSG_PICTURE, 2);
                for (const std::string& text : {std::string("4"), std::string("huge.bmp"), std::to_string(i) + "/72", std::string("AAAA")})
                    piece.GetChunks().AddText(text.c_str());
                server.SendFrame(session, piece);
            }
        } else {
            NetMessage none(MSG_PICTURE, 2);  // No picture of that name.
            none.GetChunks().AddText("4");
            server.SendFrame(session, none);
        }
        return true;
    });
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
    client->Send(Request(MSG_PICTURE, 2, {"3", "huge.bmp"}).get());
    client->Send(Request(MSG_PICTURE, 2, {"3", "gone.bmp"}).get());
    client->Send(Request(MSG_TABLE_COMMAND, 2, {"1"}).get());
    ASSERT_TRUE(log.WaitForCount(kInformation, NetInformation::kRequestAccepted, 1));
    ASSERT_TRUE(RoundTrip(*client, log));
    const std::vector<CPackageLog::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[1].kind, kError);
    EXPECT_EQ(entries[1].code, NetError::kRequestRefused);
    EXPECT_EQ(entries[1].chunks, (std::vector<std::string>{"3", "huge.bmp"}));
    // "4" alone answers the second request and reaches the game, which ends its wait on it.
    EXPECT_EQ(entries[2].kind, kMessage);
    EXPECT_EQ(entries[2].code, MSG_PICTURE);
    EXPECT_EQ(entries[2].chunks, std::vector<std::string>{"4"});
    EXPECT_EQ(entries[3].kind, kInformation);
    client->Close(false);
}

TEST(NetClient, RefusesMessagesTooLongForAFrame)
{
    CClientHarness harness;
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(client->Open(harness.params));
    const std::string longText(2400, 'x');
    EXPECT_EQ(client->Send(Request(MSG_TO_SEAT, 2, {"1", "1", longText.c_str()}).get()), 0u);
    EXPECT_EQ(client->Send(Request(MSG_TO_SEAT, 2, {"1", "1", "short"}).get()), 1u);
    std::vector<std::uint8_t> huge(kMaxPieces * 1536 + 1, 1);  // 65 pieces.
    NetMessage seatData(MSG_SEAT_DATA, 2);
    seatData.GetChunks().AddText("2");
    seatData.GetChunks().Add(huge.data(), static_cast<std::uint32_t>(huge.size()));
    EXPECT_EQ(client->Send(&seatData), 0u);
    client->Close(true);
}

TEST(NetClient, SeatDataTravelsInPiecesAndIsJoinedPerSender)
{
    CClientHarness harness;
    CPackageLog senderLog;
    CPackageLog receiverLog;
    auto sender = harness.MakeClient(senderLog);
    auto receiver = harness.MakeClient(receiverLog);
    ASSERT_TRUE(LogInAsGuest(*sender, senderLog, harness.params));
    ASSERT_TRUE(LogInAsGuest(*receiver, receiverLog, harness.params));
    // Seat data travels between the seats of one table.
    sender->Send(Request(MSG_CREATE_TABLE, 2, {"8,30"}).get());
    ASSERT_TRUE(senderLog.WaitForCount(kMessage, MSG_CREATE_TABLE, 1));
    receiver->Send(Request(MSG_JOIN_TABLE, 2, {"table,1", "2"}).get());
    ASSERT_TRUE(receiverLog.WaitForCount(kMessage, MSG_JOIN_TABLE, 1));

    struct Row {
        std::uint32_t bytes;
        int pieces;
    };
    std::size_t joined = 0;
    for (const Row row : {Row{240, 1}, Row{10264, 7}}) {
        SCOPED_TRACE(row.bytes);
        std::vector<std::uint8_t> payload(row.bytes);
        std::iota(payload.begin(), payload.end(), static_cast<std::uint8_t>(row.bytes));
        NetMessage seatData(MSG_SEAT_DATA, 1);
        seatData.GetChunks().AddText("2");
        seatData.GetChunks().Add(payload.data(), row.bytes);
        sender->Send(&seatData);
        ASSERT_TRUE(receiverLog.WaitForCount(kMessage, MSG_SEAT_DATA, ++joined));

        std::vector<std::string> parts;
        for (const ReceivedFrame& frame : FramesOfType(harness.server, MSG_SEAT_DATA))
            if (frame.chunks.size() == 3 && frame.chunks[1].ends_with("/" + std::to_string(row.pieces)))
                parts.push_back(frame.chunks[1]);
        ASSERT_EQ(parts.size(), static_cast<std::size_t>(row.pieces));
        EXPECT_EQ(parts.front(), "1/" + std::to_string(row.pieces));

        const CPackageLog::Entry last = receiverLog.Entries().back();
        EXPECT_EQ(last.chunks.at(0), "1");  // The sender's seat.
        EXPECT_EQ(last.chunks.at(1), std::to_string(row.pieces) + "/" + std::to_string(row.pieces));
        // The decoder's count includes the zero bytes the pad characters stand for, then one zero.
        std::string expected(payload.begin(), payload.end());
        expected.append((3 - row.bytes % 3) % 3, '\0');
        expected.push_back('\0');
        EXPECT_TRUE(last.lastChunkBytes == expected) << last.lastChunkBytes.size() << " bytes";
    }
    // Parts 1 to 6 of the seven announced themselves.
    std::vector<std::pair<int, int>> arrived;
    for (const CPackageLog::Entry& entry : receiverLog.Entries())
        if (entry.kind == kInformation && entry.code == NetInformation::kPartArrived) arrived.emplace_back(entry.first, entry.second);
    EXPECT_EQ(arrived, (std::vector<std::pair<int, int>>{{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 7}}));
    sender->Close(false);
    receiver->Close(false);
}

TEST(NetClient, ConnectionManagerRefusalLateConnectionAndLoss)
{
    CClientHarness harness;
    auto manager = std::make_shared<CScriptedConnectionManager>();
    manager->refuse = true;
    CPackageLog log;
    std::atomic<int> attempts = 0;  // Connection attempts of either client.
    auto refused = harness.MakeClient(log);
    refused->SetConnectionManager(manager);
    refused->SetAttemptObserver([&](int, int) { ++attempts; });
    ASSERT_TRUE(refused->Open(harness.params));
    ASSERT_TRUE(refused->Login("", "", nullptr, 8, "1", "PPC"));
    ASSERT_TRUE(CGameServer::WaitUntil([&] { return manager->Requests() == 1; }, kWaitMs));
    // Closing joins the client's threads: whatever it did after the refusal is done.
    refused->Close(false);
    EXPECT_EQ(attempts, 0);
    EXPECT_TRUE(harness.server.ConnectionModes().empty());
    EXPECT_TRUE(log.Entries().empty());  // Nothing is reported; the game's box offers cancel.

    manager->refuse = false;
    manager->initialStatus = CONNMGR_STATUS_WAITINGCONNECTION;
    auto client = harness.MakeClient(log);
    client->SetConnectionManager(manager);
    client->SetAttemptObserver([&](int, int) { ++attempts; });
    ASSERT_TRUE(client->Open(harness.params));
    ASSERT_TRUE(client->Login("", "", nullptr, 8, "1", "PPC"));
    ASSERT_TRUE(CGameServer::WaitUntil([&] { return manager->Requests() == 2; }, kWaitMs));
    // The client serves one status change after another: once it takes the second nudge it has
    // finished with the first, and a waiting link made it try nothing.
    ASSERT_TRUE(manager->Latest()->NudgeAndWaitUntilTaken(kWaitMs));
    ASSERT_TRUE(manager->Latest()->NudgeAndWaitUntilTaken(kWaitMs));
    EXPECT_EQ(attempts, 0);
    EXPECT_TRUE(harness.server.ConnectionModes().empty());
    manager->Latest()->SetStatus(CONNMGR_STATUS_CONNECTED);
    ASSERT_TRUE(log.WaitForCount(kMessage, MSG_LOGIN, 1));

    // The data link drops: the connection is released and requested again after the delay.
    const auto first = manager->Latest();
    manager->initialStatus = CONNMGR_STATUS_CONNECTED;
    first->SetStatus(CONNMGR_STATUS_DISCONNECTED);
    ASSERT_TRUE(CGameServer::WaitUntil([&] { return manager->Requests() == 3; }, kWaitMs));
    EXPECT_TRUE(first->IsReleased());
    // The socket outlived the data link: the client stays logged in on it and checks it with a
    // keep-alive instead of logging in again.
    ASSERT_TRUE(WaitForFrames(harness.server, MSG_KEEP_ALIVE, 1));
    EXPECT_EQ(FramesOfType(harness.server, MSG_LOGIN).size(), 1u);
    EXPECT_EQ(client->GetConnectionState(), CNetClient::CS_LOGGEDIN);
    client->Close(false);
}

TEST(NetClient, CellularLinkIsWokenWithOneBoundedWebRequest)
{
    CClientHarness harness;
    CTcpSocket web;
    ASSERT_TRUE(web.Listen("127.0.0.1", 0));
    std::string request;
    std::thread webServer([&] {
        const NetWaitItem item{web.Fd(), EWaitFor::Read};
        if (KtWaitAny(std::span(&item, 1), kWaitMs) != 0) return;
        CTcpSocket peer = web.Accept();
        char buffer[2048];
        for (int i = 0; i < kWaitMs / 50 && request.find("\r\n\r\n") == std::string::npos; ++i) {
            const NetWaitItem readable{peer.Fd(), EWaitFor::Read};
            if (KtWaitAny(std::span(&readable, 1), 50) != 0) continue;
            int error = 0;
            const long count = peer.Receive(buffer, sizeof buffer, &error);
            if (count <= 0) break;
            request.append(buffer, static_cast<std::size_t>(count));
        }
        const std::string answer = "HTTP/1.0 200 OK\r\n\r\nawake";
        int error = 0;
        peer.SendAll(answer.data(), answer.size(), 1000, &error);
    });

    CPackageLog log;
    auto client = harness.MakeClient(log);
    client->SetNetworkTypeSource([] { return NETTYPE_CELLULAR; });
    std::snprintf(harness.params.browseAddress, sizeof harness.params.browseAddress, "http://127.0.0.1:%u/wake", web.LocalPort());
    EXPECT_EQ(client->GetNetworkType(), NETTYPE_CELLULAR);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
    webServer.join();
    EXPECT_TRUE(request.starts_with("GET /wake HTTP/1.0\r\n")) << request;
    EXPECT_NE(request.find("User-Agent: Mozila/1.0\r\n"), std::string::npos);
    EXPECT_NE(request.find("Content-Type: text/*\r\n"), std::string::npos);
    client->Close(false);
}

TEST(NetClient, CheckConnManagerStatusAcceptsTheConnectedStates)
{
    EXPECT_TRUE(CNetClient::CheckConnManagerStatus(0x10, false));
    EXPECT_TRUE(CNetClient::CheckConnManagerStatus(0x81, false));
    EXPECT_FALSE(CNetClient::CheckConnManagerStatus(0x20, false));
    EXPECT_FALSE(CNetClient::CheckConnManagerStatus(0x40, true));
}

TEST(NetClient, OnlyAProxyStatusLineOf200OpensTheTunnel)
{
    ServerScript script;
    script.refusedModes = {EServerMode::Direct};
    script.tunnelAnswer = "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 200\r\n\r\n";
    CClientHarness harness(script);
    harness.settings.responseTimeoutMs = 300;
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
    // The unanswered tunnel request timed out and the client went on to HTTP POST.
    EXPECT_EQ(harness.server.ConnectionModes(),
              (std::vector<EServerMode>{EServerMode::Direct, EServerMode::Tunnel, EServerMode::Post}));
    EXPECT_EQ(client->GetLastGoodConnType(), CONNTYPE_HTTPPOST);
    client->Close(false);
}

TEST(NetClient, JoinAnnouncementDoesNotAnswerTheRequestInFlight)
{
    CClientHarness harness;
    std::atomic<int> joinSession = 0;
    std::atomic<bool> joinAnswered = false;
    std::atomic<bool> commandBeforeTheAnswer = false;  // Judged as each command arrives.
    harness.server.SetRequestHandler([&](CGameServer& server, int session, const NetMessage& request) {
        if (request.GetType() == MSG_TABLE_COMMAND && !joinAnswered) commandBeforeTheAnswer = true;
        if (request.GetType() != MSG_JOIN_TABLE) return false;
        NetMessage announcement(MSG_JOIN_TABLE, 2);  // Someone joined: not the answer.
        for (const char* chunk : {"3", "2", "GUEST_9"})
            announcement.GetChunks().AddText(chunk);
        server.SendFrame(session, announcement);
        joinSession = session;
        return true;
    });
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
    client->Send(Request(MSG_JOIN_TABLE, 2, {"7", "2"}).get());
    client->Send(Request(MSG_TABLE_COMMAND, 2, {"1"}).get());
    ASSERT_TRUE(log.WaitForCount(kMessage, MSG_JOIN_TABLE, 1));

    NetMessage answer(MSG_JOIN_TABLE, 2);
    answer.GetChunks().AddText("1");
    joinAnswered = true;
    harness.server.SendFrame(joinSession, answer);
    EXPECT_TRUE(WaitForFrames(harness.server, MSG_TABLE_COMMAND, 1));
    EXPECT_FALSE(commandBeforeTheAnswer) << "the command waited for the join's own answer";
    client->Close(false);
}

TEST(NetClient, Base64PackagesAndUpdateChunksAreDecodedForTheGame)
{
    CClientHarness harness;
    harness.server.SetRequestHandler([](CGameServer& server, int session, const NetMessage& request) {
        if (IsBase64PackageType(request.GetType())) {
            // Echo the package as it travelled, base64 and all.
            NetMessage echo(request.GetType(), 2);
            for (std::uint32_t i = 0; i < request.ChunkCount(); ++i)
                echo.GetChunks().AddText(request.ChunkText(i).c_str());
            server.SendFrame(session, echo);
            NetMessage status(MSG_STATUS, 2);
            status.GetChunks().AddText("1");
            server.SendFrame(session, status);
            return true;
        }
        if (request.GetType() != MSG_UPDATE) return false;
        NetMessage chunk(MSG_UPDATE, 2);
        for (const char* text : {"2", "77", "1", "AAECAw=="})  // The bytes 0, 1, 2, 3.
            chunk.GetChunks().AddText(text);
        server.SendFrame(session, chunk);
        return true;
    });
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));

    const std::uint8_t raw[] = {0xFF, 0x00, 0x3C, 0x70};  // A zero and a "<" inside.
    NetMessage package(301, 2);
    package.GetChunks().Add(raw, sizeof raw);
    package.GetChunks().AddText("tail");
    client->Send(&package);
    client->Send(Request(MSG_UPDATE, 2, {"1", "77", "1"}).get());
    ASSERT_TRUE(log.WaitForCount(kMessage, MSG_UPDATE, 1));
    ASSERT_TRUE(log.WaitForCount(kMessage, 301, 1));

    for (const CPackageLog::Entry& entry : log.Entries()) {
        if (entry.kind != kMessage) continue;
        if (entry.code == 301) {
            ASSERT_EQ(entry.chunks.size(), 2u);
            EXPECT_EQ(entry.chunks[1], "tail");
        }
        if (entry.code == MSG_UPDATE) {
            ASSERT_EQ(entry.chunks.size(), 4u);
            // The decoder's count includes the zeros the two pad characters stand for.
            EXPECT_EQ(entry.lastChunkBytes, std::string("\0\1\2\3\0\0", 6));
        }
    }
    // Every byte of the package's first chunk travelled, the zero and the "<" included.
    const std::vector<ReceivedFrame> sent = FramesOfType(harness.server, 301);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].chunks.at(0), "/wA8cA==");
    client->Close(false);
}

TEST(NetClient, KeepAlivesGoUnwrappedInPostMode)
{
    ServerScript script;
    script.refusedModes = {EServerMode::Direct, EServerMode::Tunnel};
    CClientHarness harness(script);
    harness.settings.idleKeepAliveMs = 40;
    CPackageLog log;
    auto client = harness.MakeClient(log);
    ASSERT_TRUE(LogInAsGuest(*client, log, harness.params));
    ASSERT_TRUE(WaitForFrames(harness.server, MSG_KEEP_ALIVE, 1));
    client->Send(Request(MSG_TABLE_COMMAND, 2, {"1"}).get());
    ASSERT_TRUE(WaitForFrames(harness.server, MSG_TABLE_COMMAND, 1));
    for (const ReceivedFrame& frame : harness.server.Received()) {
        SCOPED_TRACE(frame.type);
        EXPECT_EQ(frame.mode, EServerMode::Post);
        EXPECT_EQ(frame.wrappedInPost, frame.type != MSG_KEEP_ALIVE);
    }
    client->Close(false);
}
