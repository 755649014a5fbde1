/*
 * Runs one loopback TCP connection by hand, so that a test chooses the exact bytes sent and can
 * look at what comes back. Incoming bytes go through the receive cache, which cuts them into
 * frames that pile up for the life of the peer. Frame counts are therefore totals since the
 * connection began, not since the last call. The login and table helpers count on this, so they
 * must run in order on a fresh peer.
 */
#include "tests/tools/support/raw_peer.h"

#include "transport/protocol/login_scrambler.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <span>

CRawPeer::CRawPeer(std::uint16_t port, EStart start) : m_port(port)
{
    m_socket.Open();
    if (start == EStart::Connect) Connect();
}

CRawPeer::CRawPeer(std::uint16_t port, const std::string& source) : m_port(port)
{
    m_socket.Open();
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    // The port stays zero, so the system picks one and only the source address is fixed. A
    // constructor cannot hold a fatal assertion, hence EXPECT.
    EXPECT_EQ(bind(m_socket.Fd(), reinterpret_cast<const sockaddr*>(&from), sizeof from), 0) << source;
    Connect();
}

void CRawPeer::Connect()
{
    int error = 0;
    const auto address = KtResolveIPv4("127.0.0.1", m_port, &error);
    if (m_socket.StartConnect(*address, &error) == EConnectStart::InProgress) {
        const NetWaitItem item{m_socket.Fd(), EWaitFor::Write};
        KtWaitAny(std::span(&item, 1), kWaitMs);
    }
}

bool CRawPeer::Write(const std::string& text)
{
    int error = 0;
    return m_socket.SendAll(text.data(), text.size(), 2000, &error);
}

bool CRawPeer::WriteFrame(std::int32_t type, std::initializer_list<std::string> chunks)
{
    NetMessage message(type, 2);
    for (const std::string& chunk : chunks)
        message.GetChunks().AddText(chunk.c_str());
    return Write(BuildFrameText(message));
}

std::vector<std::string> CRawPeer::ReadFrames(std::size_t count, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_frames.size() < count && !m_closed && std::chrono::steady_clock::now() < deadline) {
        const NetWaitItem item{m_socket.Fd(), EWaitFor::Read};
        if (KtWaitAny(std::span(&item, 1), 20) != 0) continue;
        char block[4096];
        int error = 0;
        const long got = m_socket.Receive(block, sizeof block, &error);
        if (got <= 0) {
            // Zero means the other side closed. EAGAIN or EWOULDBLOCK only means that nothing was
            // there to read, so the loop tries again until the deadline.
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

bool CRawPeer::Drain(std::size_t count, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (count > 0 && !m_closed && std::chrono::steady_clock::now() < deadline) {
        const NetWaitItem item{m_socket.Fd(), EWaitFor::Read};
        if (KtWaitAny(std::span(&item, 1), 20) != 0) continue;
        char block[65536];
        int error = 0;
        // The cap leaves whatever follows the count in the socket: for 70000 bytes the reads take
        // at most 65536, then the remainder. These bytes reach neither Raw() nor the frame cache.
        const long got = m_socket.Receive(block, std::min(sizeof block, count), &error);
        if (got <= 0) {
            m_closed = got == 0 || (error != EAGAIN && error != EWOULDBLOCK);
            continue;
        }
        count -= static_cast<std::size_t>(got);
    }
    return count == 0;
}

bool CRawPeer::IsClosed(int timeoutMs)
{
    // Asking for one frame more than is held keeps the read going until the close, another whole
    // frame or the deadline.
    ReadFrames(m_frames.size() + 1, timeoutMs);
    return m_closed;
}

std::vector<std::string> Chunks(const std::string& frame)
{
    NetMessage message;
    EXPECT_TRUE(ParseFrame(message, frame));
    std::vector<std::string> chunks = {std::to_string(message.GetType())};
    for (std::uint32_t i = 0; i < message.ChunkCount(); ++i)
        chunks.push_back(message.ChunkText(i));
    return chunks;
}

void Login(CRawPeer& peer, const std::string& user, const std::string& password)
{
    peer.WriteFrame(MSG_LOGIN, {ScrambledLogin(user), ScrambledLogin(password), "", "8", "1", "PPC"});
}

void LogInAsGuest(CRawPeer& peer)
{
    Login(peer, "", "");
    ASSERT_EQ(peer.ReadFrames(1).size(), 1u);
}

void OpenTable(CRawPeer& peer)
{
    peer.WriteFrame(MSG_CREATE_TABLE, {"8,30"});
    ASSERT_EQ(peer.ReadFrames(2).size(), 2u);
}

void SeatAtOneTable(CRawPeer& first, CRawPeer& second)
{
    // A fatal assertion returns only from the helper it stands in, so its failure has to be passed
    // on here.
    ASSERT_NO_FATAL_FAILURE(OpenTable(first));
    second.WriteFrame(MSG_JOIN_TABLE, {"table,1", "2"});
    ASSERT_EQ(second.ReadFrames(2).size(), 2u);
    // The three are the login reply, the table reply and the news of the join.
    ASSERT_EQ(first.ReadFrames(3).size(), 3u);
}
