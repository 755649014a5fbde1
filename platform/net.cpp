/*
 * Wraps Linux descriptors as move-only TCP sockets and as events that a single poll can wait on
 * beside them. The sockets are non-blocking, so a caller starts a connect, waits in KtWaitAny for
 * the descriptor to turn writable and then reads the outcome from PendingError. SendAll runs its
 * own wait through KtWaitAny, while Receive returns at once. The semaphore keeps its count under a
 * mutex and uses its event only to mirror whether that count is above zero. Failures come back as
 * errno values, either through an error pointer or in errno itself.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

CNetEvent::CNetEvent() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CNetEvent::~CNetEvent()
{
    if (m_fd >= 0) close(m_fd);
}

// Each call adds one to the eventfd counter, which polls readable while it is above zero.
void CNetEvent::Set()
{
    const std::uint64_t one = 1;
    // A full counter (never reached in practice) still leaves the event set, which is all we need.
    [[maybe_unused]] const ssize_t written = write(m_fd, &one, sizeof one);
}

// One read takes the whole counter back to zero, so after three Set calls a single Reset is
// enough. On an event that is not set the non-blocking read fails at once and changes nothing.
void CNetEvent::Reset()
{
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t got = read(m_fd, &value, sizeof value);
}

// Polls with a zero time-out and does not read, so asking leaves the event as it was.
bool CNetEvent::IsSet() const
{
    pollfd item{m_fd, POLLIN, 0};
    return poll(&item, 1, 0) == 1 && (item.revents & POLLIN) != 0;
}

long CNetSemaphore::Release(long count)
{
    std::lock_guard lock(m_mutex);
    const long previous = m_count;
    m_count = std::min(m_maximum, m_count + count);
    // The event changes only when the count leaves zero. With a maximum of 5 and a count of 4,
    // Release(3) stores 5, returns 4 and leaves the event alone, since it is set already.
    if (m_count > 0 && previous == 0) m_ready.Set();
    return previous;
}

bool CNetSemaphore::TryAcquire()
{
    std::lock_guard lock(m_mutex);
    if (m_count == 0) return false;
    // Taking the last unit clears the event under the same lock, so a Release on another thread
    // cannot slip between the count and the event.
    if (--m_count == 0) m_ready.Reset();
    return true;
}

long CNetSemaphore::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

int KtWaitAny(std::span<const NetWaitItem> items, int timeoutMs)
{
    // Built in the order of items, so an index into polls is also the index the caller gets back.
    std::vector<pollfd> polls;
    polls.reserve(items.size());
    for (const NetWaitItem& item : items)
        polls.push_back(pollfd{item.fd, static_cast<short>(item.what == EWaitFor::Read ? POLLIN : POLLOUT), 0});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int wait = timeoutMs;
        // The wait is worked out anew on each pass: a 100 ms wait interrupted by a signal after 30
        // ms goes on for about 70 ms. A negative time-out goes to poll unchanged and waits without
        // limit.
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<long long>(0, left.count()));
        }
        const int ready = poll(polls.data(), polls.size(), wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return kWaitFailed;
        }
        if (ready == 0) return kWaitTimedOut;
        for (std::size_t i = 0; i < polls.size(); ++i)
            if (polls[i].revents != 0) return static_cast<int>(i);
    }
}

CTcpSocket::CTcpSocket(CTcpSocket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

CTcpSocket& CTcpSocket::operator=(CTcpSocket&& other) noexcept
{
    // Without this check, assigning a socket to itself would close its own descriptor.
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool CTcpSocket::Open()
{
    Close();
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return m_fd >= 0;
}

void CTcpSocket::SetKeepAlive(bool on)
{
    const int value = on ? 1 : 0;
    setsockopt(m_fd, SOL_SOCKET, SO_KEEPALIVE, &value, sizeof value);
}

void CTcpSocket::SetNoDelay(bool on)
{
    const int value = on ? 1 : 0;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value);
}

void CTcpSocket::SetReuseAddress(bool on)
{
    const int value = on ? 1 : 0;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value);
}

EConnectStart CTcpSocket::StartConnect(const sockaddr_in& address, int* error)
{
    for (;;) {
        if (connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return EConnectStart::Connected;
        if (errno == EINTR) continue;
        if (errno == EINPROGRESS) return EConnectStart::InProgress;
        if (error != nullptr) *error = errno;
        return EConnectStart::Failed;
    }
}

// Reading SO_ERROR also clears it, so a second call no longer reports the same failure; keep the
// first answer.
int CTcpSocket::PendingError() const
{
    int value = 0;
    socklen_t size = sizeof value;
    if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &value, &size) != 0) return errno;
    return value;
}

bool CTcpSocket::SendAll(const void* data, std::size_t length, int timeoutMs, int* error)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // One deadline covers the whole transfer and is not extended by progress. A zero or negative
    // time-out still sends what fits at once, but never waits for room.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t sent = 0;
    while (sent < length) {
        // A send may take only part: if 4 of 10 bytes go out, the next pass offers the remaining
        // 6. MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // signal that would end the process.
        const ssize_t count = send(m_fd, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const NetWaitItem item{m_fd, EWaitFor::Write};
            if (left.count() <= 0 || KtWaitAny(std::span(&item, 1), static_cast<int>(left.count())) != 0) {
                if (error != nullptr) *error = ETIMEDOUT;
                return false;
            }
            continue;
        }
        if (error != nullptr) *error = count == 0 ? ECONNRESET : errno;
        return false;
    }
    return true;
}

long CTcpSocket::Receive(void* buffer, std::size_t length, int* error)
{
    for (;;) {
        const ssize_t count = recv(m_fd, buffer, length, 0);
        if (count >= 0) return static_cast<long>(count);
        if (errno == EINTR) continue;
        if (error != nullptr) *error = errno;
        return -1;
    }
}

bool CTcpSocket::Listen(const char* host, std::uint16_t port, int backlog)
{
    // With address reuse on, the system may hand the same free port to two sockets that bind port
    // 0 at the same time; the second then cannot listen on it. Any free port will do, so another
    // one is taken.
    constexpr int kFreePortTries = 16;
    for (int attempt = 1;; ++attempt) {
        if (BindAndListen(host, port, backlog)) return true;
        // Only a port the system picked is tried again, up to 16 times in all; a fixed port that
        // is in use fails at once. The test relies on BindAndListen leaving its errno intact.
        if (port != 0 || errno != EADDRINUSE || attempt == kFreePortTries) return false;
    }
}

bool CTcpSocket::BindAndListen(const char* host, std::uint16_t port, int backlog)
{
    if (!Open()) return false;
    // Must come before bind, which is where the option takes effect.
    SetReuseAddress(true);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1) {
        errno = EINVAL;
        Close();
        return false;
    }
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(m_fd, backlog) != 0) {
        // Closing may overwrite errno, and Listen decides by it whether to try again.
        const int saved = errno;
        Close();
        errno = saved;
        return false;
    }
    return true;
}

std::uint16_t CTcpSocket::LocalPort() const
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    return ntohs(address.sin_port);
}

CTcpSocket CTcpSocket::Accept()
{
    const int fd = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // When accept4 fails it gives -1, which makes a socket whose IsOpen is false.
    return CTcpSocket(fd);
}

void CTcpSocket::ShutdownSend()
{
    if (m_fd >= 0) shutdown(m_fd, SHUT_WR);
}

void CTcpSocket::ShutdownBoth()
{
    if (m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
}

void CTcpSocket::Close()
{
    if (m_fd >= 0) close(m_fd);
    // Marks the socket closed, so a later Close or the destructor does not close a descriptor
    // number that may since have been reused.
    m_fd = -1;
}

std::optional<sockaddr_in> KtResolveIPv4(const std::string& host, std::uint16_t port, int* error)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (host.empty()) {
        if (error != nullptr) *error = EINVAL;
        return std::nullopt;
    }
    // Numeric addresses return here without a resolver call.
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1) return address;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0 || found == nullptr) {
        if (error != nullptr) *error = EHOSTUNREACH;
        return std::nullopt;
    }
    // Takes the first result and copies only its address, so the port set above stays. The cast
    // holds because the hints ask for AF_INET alone.
    address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return address;
}

std::string KtSocketErrorText(int error)
{
    return std::strerror(error);
}
