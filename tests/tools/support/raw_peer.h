// A bare socket speaking to the loopback server, to check the server side of the protocol byte by
// byte and to play the hostile or careless clients the server must survive.
#pragma once

#include "platform/net.h"
#include "transport/protocol/receive_cache.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// How long a test waits for something that must happen: waits end as soon as it does, and the suite
// runs in parallel, under sanitizers, on a loaded machine.
constexpr int kWaitMs = 30000;

class CRawPeer {
public:
    // OpenOnly takes the socket's descriptor now and connects on Connect.
    enum class EStart { Connect, OpenOnly };

    explicit CRawPeer(std::uint16_t port, EStart start = EStart::Connect);
    // Connects from another loopback address (every 127.x.y.z is this machine's): a device of
    // another household, as the server sees it.
    CRawPeer(std::uint16_t port, const std::string& source);
    void Connect();

    // False when the server has stopped taking what this peer writes.
    bool Write(const std::string& text);
    bool WriteFrame(std::int32_t type, std::initializer_list<std::string> chunks);
    // Reads until count frames have arrived or the peer closed; bounded in time.
    std::vector<std::string> ReadFrames(std::size_t count, int timeoutMs = kWaitMs);
    // Reads and forgets count bytes; false when they did not come in time.
    bool Drain(std::size_t count, int timeoutMs = kWaitMs);
    // Whether the server has closed the connection, waiting up to timeoutMs for it to do so.
    bool IsClosed(int timeoutMs = kWaitMs);
    const std::string& Raw() const { return m_raw; }
    int Fd() const { return m_socket.Fd(); }

private:
    std::uint16_t m_port = 0;
    CTcpSocket m_socket;
    CReceiveCache m_cache{1 << 16, 1 << 16};
    std::vector<std::string> m_frames;
    std::string m_raw;
    bool m_closed = false;
};

// The type first, then the chunks of one frame.
std::vector<std::string> Chunks(const std::string& frame);
void Login(CRawPeer& peer, const std::string& user, const std::string& password);
// Logs in as a guest and reads the reply.
void LogInAsGuest(CRawPeer& peer);
// A peer that has had only its login reply opens an 8-ball table with a 30-second timer and reads
// the reply.
void OpenTable(CRawPeer& peer);
// Two peers that have had only their login replies: the first opens table 1, the second takes its
// seat 2, and the first hears that someone joined.
void SeatAtOneTable(CRawPeer& first, CRawPeer& second);
