/*
 * Checks the waiting primitives, the TCP sockets and the small HTTP client against real
 * descriptors on the loopback address. KtWaitAny ties them together: events, semaphores and
 * sockets each offer a descriptor, and the wait answers with the index of the first ready item.
 * The socket and HTTP tests let the system choose the port, so they need no fixed one.
 */
#include "platform/net.h"
#include "platform/web_request.h"

#include <gtest/gtest.h>

#include <thread>

TEST(NetEvents, ManualResetEventAndSemaphoreWakeWaitsInListOrder)
{
    CNetEvent first;
    CNetEvent second;
    // The 3 is the maximum and not a starting count: the first wait below times out with nothing
    // released.
    CNetSemaphore semaphore(3);
    // The entry with descriptor -1 is never ready but still takes index 0, so first is 1, second
    // is 2 and the semaphore is 3.
    const NetWaitItem items[] = {{-1, EWaitFor::Read}, {first.Fd(), EWaitFor::Read}, {second.Fd(), EWaitFor::Read},
                                 {semaphore.Fd(), EWaitFor::Read}};
    EXPECT_EQ(KtWaitAny(items, 0), kWaitTimedOut);

    second.Set();
    first.Set();
    // Setting a set event changes nothing; the single Reset below clears it.
    first.Set();
    EXPECT_EQ(KtWaitAny(items, 0), 1);  // Both set: the first in list order wins.
    EXPECT_TRUE(first.IsSet());         // Waiting does not reset it.
    first.Reset();
    EXPECT_FALSE(first.IsSet());
    EXPECT_EQ(KtWaitAny(items, 0), 2);
    second.Reset();

    EXPECT_EQ(semaphore.Release(5), 0);  // Capped at its maximum.
    EXPECT_EQ(semaphore.Count(), 3);
    EXPECT_EQ(KtWaitAny(items, 0), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(semaphore.TryAcquire());
    EXPECT_FALSE(semaphore.TryAcquire());
    EXPECT_EQ(KtWaitAny(items, 0), kWaitTimedOut);

    std::thread setter([&] { second.Set(); });
    // It does not matter whether the thread sets the event before or after this wait begins, since
    // it stays set until reset.
    EXPECT_EQ(KtWaitAny(items, kWaitForever), 2);
    setter.join();
}

TEST(NetSockets, LoopbackConnectSendAndReceive)
{
    CTcpSocket listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
    ASSERT_NE(listener.LocalPort(), 0);
    int error = 0;
    const auto address = KtResolveIPv4("127.0.0.1", listener.LocalPort(), &error);
    ASSERT_TRUE(address.has_value());
    EXPECT_FALSE(KtResolveIPv4("", 80, &error).has_value());

    CTcpSocket client;
    ASSERT_TRUE(client.Open());
    // The connect may finish at once or still be under way, so only Failed is ruled out. The
    // socket turning writable marks its end, and PendingError tells how it ended.
    const EConnectStart start = client.StartConnect(*address, &error);
    ASSERT_NE(start, EConnectStart::Failed);
    const NetWaitItem writable{client.Fd(), EWaitFor::Write};
    ASSERT_EQ(KtWaitAny(std::span(&writable, 1), 2000), 0);
    EXPECT_EQ(client.PendingError(), 0);

    const NetWaitItem acceptable{listener.Fd(), EWaitFor::Read};
    ASSERT_EQ(KtWaitAny(std::span(&acceptable, 1), 2000), 0);
    CTcpSocket peer = listener.Accept();
    ASSERT_TRUE(peer.IsOpen());
    ASSERT_TRUE(client.SendAll("hello", 5, 1000, &error));
    const NetWaitItem readable{peer.Fd(), EWaitFor::Read};
    ASSERT_EQ(KtWaitAny(std::span(&readable, 1), 2000), 0);
    // Zeroed so that the five bytes received are followed by a terminator for the string
    // comparison.
    char buffer[16] = {};
    EXPECT_EQ(peer.Receive(buffer, sizeof buffer, &error), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(peer.Receive(buffer, sizeof buffer, &error), -1);  // Nothing more yet.
    EXPECT_EQ(error, EAGAIN);

    client.ShutdownSend();
    // A closed stream also counts as readable; Receive then answers 0, unlike the -1 with EAGAIN
    // of an open but empty one.
    ASSERT_EQ(KtWaitAny(std::span(&readable, 1), 2000), 0);
    EXPECT_EQ(peer.Receive(buffer, sizeof buffer, &error), 0);  // The peer closed.
}

// The scheme may be missing, the port defaults to 80 and the path to "/". Port 0, a port above
// 65535, an empty host, and blanks or line breaks in the path are refused.
TEST(WebRequest, ParsesOnlyPlainHttpAddresses)
{
    struct Row {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* path;
    };
    const Row rows[] = {
        {"192.168.1.1", true, "192.168.1.1", 80, "/"},
        {"http://example.test:8080/a/b?c", true, "example.test", 8080, "/a/b?c"},
        {"example.test/index.html", true, "example.test", 80, "/index.html"},
        {"http://host:0/", false, "", 0, ""},
        {"http://host:99999/", false, "", 0, ""},
        {"http://host/a b", false, "", 0, ""},
        {"http://host/\r\nX-Evil: 1", false, "", 0, ""},
        {"http:///path", false, "", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        HttpUrl url;
        ASSERT_EQ(KtParseHttpUrl(row.url, &url), row.ok);
        if (!row.ok) continue;
        EXPECT_EQ(url.host, row.host);
        EXPECT_EQ(url.port, row.port);
        EXPECT_EQ(url.path, row.path);
    }
}

TEST(WebRequest, GivesUpOnASilentServer)
{
    // The server accepts and never answers: the request ends by its time-out, with what it read.
    CTcpSocket silent;
    ASSERT_TRUE(silent.Listen("127.0.0.1", 0));
    HttpGetOptions options;
    options.userAgent = "test";
    options.receiveTimeoutMs = 50;
    // Starts non-empty, so an empty string afterwards shows that the request replaced it.
    std::string answer = "unchanged";
    EXPECT_TRUE(KtHttpGet("http://127.0.0.1:" + std::to_string(silent.LocalPort()) + "/", options, &answer));
    EXPECT_TRUE(answer.empty());

    // Nobody listens on a closed port: the request fails.
    const std::uint16_t closedPort = silent.LocalPort();
    silent.Close();
    EXPECT_FALSE(KtHttpGet("http://127.0.0.1:" + std::to_string(closedPort) + "/", options, &answer));
}
