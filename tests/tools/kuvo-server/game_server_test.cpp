#include "tools/kuvo-server/game_server.h"

#include "platform/net.h"
#include "transport/protocol/login_scrambler.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"
#include "transport/protocol/receive_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// How long a test waits for something that must happen: waits end as soon as it does, and the suite
// runs in parallel, under sanitizers, on a loaded machine.
constexpr int kWaitMs = 30000;

// A bare socket speaking to the server, to check the server side of the protocol byte by byte.
class CRawPeer {
public:
    explicit CRawPeer(std::uint16_t port)
    {
        int error = 0;
        const auto address = KtResolveIPv4("127.0.0.1", port, &error);
        m_socket.Open();
        if (m_socket.StartConnect(*address, &error) == EConnectStart::InProgress) {
            const NetWaitItem item{m_socket.Fd(), EWaitFor::Write};
            KtWaitAny(std::span(&item, 1), kWaitMs);
        }
    }

    void Write(const std::string& text)
    {
        int error = 0;
        EXPECT_TRUE(m_socket.SendAll(text.data(), text.size(), 2000, &error));
    }

    void WriteFrame(std::int32_t type, std::initializer_list<std::string> chunks)
    {
        NetMessage message(type, 2);
        for (const std::string& chunk : chunks)
            message.GetChunks().AddText(chunk.c_str());
        Write(BuildFrameText(message));
    }

    // Reads until count frames have arrived or the peer closed; bounded in time.
    std::vector<std::string> ReadFrames(std::size_t count, int timeoutMs = kWaitMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_frames.size() < count && !m_closed && std::chrono::steady_clock::now() < deadline) {
            const NetWaitItem item{m_socket.Fd(), EWaitFor::Read};
            if (KtWaitAny(std::span(&item, 1), 20) != 0) continue;
            char block[4096];
            int error = 0;
            const long got = m_socket.Receive(block, sizeof block, &error);
            if (got <= 0) {
                m_closed = got == 0 || (error != EAGAIN && error != EWOULDBLOCK);
                continue;
            }
            m_raw.append(block, static_cast<std::size_t>(got));
            m_cache.Append(block, static_cast<std::size_t>(got));
            for (std::string& frame : m_cache.CutFrames())
                m_frames.push_back(std::move(frame));
        }
        return m_frames;
    }

    bool IsClosed()
    {
        ReadFrames(m_frames.size() + 1, kWaitMs);
        return m_closed;
    }
    const std::string& Raw() const { return m_raw; }

private:
    CTcpSocket m_socket;
    CReceiveCache m_cache{1 << 16, 1 << 16};
    std::vector<std::string> m_frames;
    std::string m_raw;
    bool m_closed = false;
};

std::vector<std::string> Chunks(const std::string& frame)
{
    NetMessage message;
    EXPECT_TRUE(ParseFrame(message, frame));
    std::vector<std::string> chunks = {std::to_string(message.GetType())};
    for (std::uint32_t i = 0; i < message.ChunkCount(); ++i)
        chunks.push_back(message.ChunkText(i));
    return chunks;  // The type first, then the chunks.
}

void Login(CRawPeer& peer, const std::string& user, const std::string& password)
{
    peer.WriteFrame(MSG_LOGIN, {ScrambledLogin(user), ScrambledLogin(password), "", "8", "1", "PPC"});
}

}  // namespace

TEST(GameServer, GuestsGetAnIdentityAndCanOfferItBack)
{
    CGameServer server;
    ASSERT_TRUE(server.Start({}));
    struct Row {
        const char* offered;
        const char* given;
    };
    const Row rows[] = {{"", "GUEST_1"}, {"", "GUEST_2"}, {"GUEST_1", "GUEST_1"}, {"GUEST_x", "GUEST_3"}, {"someone", "GUEST_4"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offered);
        CRawPeer peer(server.Port());
        Login(peer, "", row.offered);
        const auto frames = peer.ReadFrames(1);
        ASSERT_EQ(frames.size(), 1u);
        const auto reply = Chunks(frames[0]);
        ASSERT_EQ(reply.size(), 9u);  // Type and eight chunks.
        EXPECT_EQ(reply[0], "1");
        EXPECT_EQ(UnscrambledLogin(reply[2]), row.given);
        EXPECT_EQ(reply[4], "43");  // The latest build.
    }
}

TEST(GameServer, RegisteredAccountsFromAHashedFile)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("kuvo-accounts-" + std::to_string(getpid()));
    {
        std::ofstream file(path);
        file << "# name hash\n"
             << "alice " << CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal) << "\n"
             << "malformed-line-without-hash\n";
    }
    std::ifstream check(path);
    const std::string contents((std::istreambuf_iterator<char>(check)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents.find("s3cret"), std::string::npos);  // Never stored in clear.

    CGameServer server;
    GameServerOptions options;
    options.accountsPath = path.string();
    ASSERT_TRUE(server.Start(options));
    std::filesystem::remove(path);

    CRawPeer wrong(server.Port());
    Login(wrong, "alice", "guess");
    ASSERT_EQ(wrong.ReadFrames(1).size(), 1u);
    EXPECT_EQ(Chunks(wrong.ReadFrames(1)[0]), (std::vector<std::string>{"0", "0"}));  // Wrong login.
    EXPECT_TRUE(wrong.IsClosed());

    CRawPeer first(server.Port());
    Login(first, "alice", "s3cret");
    ASSERT_EQ(first.ReadFrames(1).size(), 1u);
    EXPECT_EQ(UnscrambledLogin(Chunks(first.ReadFrames(1)[0])[2]), "alice");

    // The same account signs in elsewhere: the first device is told and let go.
    CRawPeer second(server.Port());
    Login(second, "alice", "s3cret");
    ASSERT_EQ(second.ReadFrames(1).size(), 1u);
    ASSERT_EQ(first.ReadFrames(2).size(), 2u);
    EXPECT_EQ(Chunks(first.ReadFrames(2)[1]), (std::vector<std::string>{"0", "4"}));
    EXPECT_TRUE(first.IsClosed());

    CGameServer missing;
    options.accountsPath = path.string();
    EXPECT_FALSE(missing.Start(options));
}

TEST(GameServer, AnswersKeepAlivesAndAcknowledgesRequestsInEveryMode)
{
    CGameServer server;
    ASSERT_TRUE(server.Start({}));

    CRawPeer direct(server.Port());
    Login(direct, "", "");
    direct.WriteFrame(MSG_KEEP_ALIVE, {"Keep-Alive"});
    direct.WriteFrame(MSG_TABLE_COMMAND, {"1"});
    const auto frames = direct.ReadFrames(3);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1], "<g44>12<p>Keep-Alive</p></g44>");
    EXPECT_EQ(frames[2], "<g44>7<p>1</p></g44>");

    CRawPeer tunnel(server.TunnelPort());
    tunnel.Write("CONNECT 127.0.0.1:800 HTTP/1.1\r\n\r\n");
    Login(tunnel, "", "");
    ASSERT_EQ(tunnel.ReadFrames(1).size(), 1u);
    EXPECT_TRUE(tunnel.Raw().starts_with("HTTP/1.1 200 ")) << tunnel.Raw();

    CRawPeer post(server.Port());
    NetMessage login(MSG_LOGIN, 2);
    for (const char* chunk : {"", "", "", "8", "1", "PPC"})
        login.GetChunks().AddText(chunk);
    const std::string frame = BuildFrameText(login);
    post.Write("POST /qzsrv HTTP/1.1\r\nContent-Length: " + std::to_string(frame.size()) + "\r\nHost: 127.0.0.1:800\r\n\r\n" + frame);
    ASSERT_EQ(post.ReadFrames(1).size(), 1u);
    EXPECT_TRUE(post.Raw().starts_with("HTTP/1.1 200 OK\r\n")) << post.Raw();

    EXPECT_EQ(server.ConnectionModes(), (std::vector<EServerMode>{EServerMode::Direct, EServerMode::Tunnel, EServerMode::Post}));
    EXPECT_EQ(server.LoggedInCount(), 3);
}

TEST(GameServer, ScriptRefusesModesAndDisconnectNoticeEndsTheSession)
{
    CGameServer server;
    ServerScript script;
    script.refusedModes = {EServerMode::Tunnel};
    server.SetScript(script);
    ASSERT_TRUE(server.Start({}));

    CRawPeer tunnel(server.TunnelPort());
    tunnel.Write("CONNECT 127.0.0.1:800 HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(tunnel.IsClosed());
    EXPECT_TRUE(tunnel.Raw().starts_with("HTTP/1.1 403")) << tunnel.Raw();

    CRawPeer direct(server.Port());
    Login(direct, "", "");
    ASSERT_EQ(direct.ReadFrames(1).size(), 1u);
    direct.WriteFrame(MSG_SERVER_ERROR, {"0"});
    EXPECT_TRUE(direct.IsClosed());
    EXPECT_TRUE(CGameServer::WaitUntil([&] { return server.LoggedInCount() == 0; }, kWaitMs));
}

TEST(GameServer, ServesOnlyLoopbackAddresses)
{
    CGameServer server;
    GameServerOptions options;
    options.host = "0.0.0.0";
    EXPECT_FALSE(server.Start(options));
}
