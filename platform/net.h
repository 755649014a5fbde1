// Sockets and waitable events for the network client: non-blocking IPv4 TCP sockets, events and a
// counting semaphore backed by eventfd so that they can be waited on together with sockets, a
// wait-for-any with time-out, and name resolution. Nothing here blocks without a limit except
// name look-up, which the resolver bounds itself.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

// A manual-reset event: stays signalled until Reset. Its descriptor polls readable while set.
class CNetEvent {
public:
    CNetEvent();
    ~CNetEvent();
    CNetEvent(const CNetEvent&) = delete;
    CNetEvent& operator=(const CNetEvent&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    void Set();
    void Reset();
    bool IsSet() const;
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// A counting semaphore whose descriptor polls readable while its count is above zero.
class CNetSemaphore {
public:
    explicit CNetSemaphore(long maximum) : m_maximum(maximum) {}

    // Adds count (up to the maximum) and returns the count before the release.
    long Release(long count = 1);
    // Takes one unit when there is one.
    bool TryAcquire();
    long Count() const;
    int Fd() const { return m_ready.Fd(); }
    bool IsValid() const { return m_ready.IsValid(); }

private:
    mutable std::mutex m_mutex;  // Guards m_count and keeps m_ready in step with it.
    long m_count = 0;
    long m_maximum;
    CNetEvent m_ready;
};

enum class EWaitFor { Read, Write };

struct NetWaitItem {
    int fd = -1;
    EWaitFor what = EWaitFor::Read;
};

inline constexpr int kWaitTimedOut = -1;
inline constexpr int kWaitFailed = -2;
inline constexpr int kWaitForever = -1;

// Waits until one of the items is ready (readable, writable, closed or in error) and returns the
// index of the first ready one in list order; kWaitTimedOut or kWaitFailed otherwise. Negative
// descriptors are skipped.
int KtWaitAny(std::span<const NetWaitItem> items, int timeoutMs);

enum class EConnectStart { Connected, InProgress, Failed };

class CTcpSocket {
public:
    CTcpSocket() = default;
    ~CTcpSocket() { Close(); }
    CTcpSocket(CTcpSocket&& other) noexcept;
    CTcpSocket& operator=(CTcpSocket&& other) noexcept;
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;

    // A non-blocking IPv4 stream socket; false (with errno) on failure.
    bool Open();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    void SetKeepAlive(bool on);
    void SetNoDelay(bool on);
    void SetReuseAddress(bool on);

    EConnectStart StartConnect(const sockaddr_in& address, int* error);
    // The outcome of a connect in progress: 0 when connected, else the error code.
    int PendingError() const;

    // Writes all bytes, waiting for room at most timeoutMs in total; false with *error set.
    bool SendAll(const void* data, std::size_t length, int timeoutMs, int* error);
    // One non-blocking read: bytes read, 0 when the peer closed, -1 with *error (EAGAIN when empty).
    long Receive(void* buffer, std::size_t length, int* error);

    // Listening side (the loopback server and test fixtures): binds host:port (0 picks a free one).
    bool Listen(const char* host, std::uint16_t port, int backlog = 16);
    std::uint16_t LocalPort() const;
    // A non-blocking accepted socket, or a closed one when none is waiting.
    CTcpSocket Accept();

    void ShutdownSend();
    void ShutdownBoth();
    void Close();

private:
    explicit CTcpSocket(int fd) : m_fd(fd) {}
    bool BindAndListen(const char* host, std::uint16_t port, int backlog);
    int m_fd = -1;
};

// A dotted IPv4 text is used unchanged; anything else is looked up (IPv4 only). Nothing, with
// *error set, when the look-up fails.
std::optional<sockaddr_in> KtResolveIPv4(const std::string& host, std::uint16_t port, int* error);
std::string KtSocketErrorText(int error);
