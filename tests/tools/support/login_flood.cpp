/*
 * Opens loopback connections, sends one login frame on each and sorts the answers by their opening
 * bytes. The constructor starts Run on its own thread, which moves a fixed set of slots through
 * connect, send, read and reopen with a single poll loop, while other threads read the atomic
 * counters. TimeLogin stands apart from that loop: it makes one blocking round trip on the
 * caller's thread and shares only the connection, frame and answer helpers with it.
 */
#include "tests/tools/support/login_flood.h"

#include "transport/protocol/login_scrambler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace {

// One connection of the flood. An fd of -1 marks an idle slot; sent decides whether the loop waits
// to write or to read.
struct Slot {
    int fd = -1;
    bool sent = false;
    std::string answer;
};

sockaddr_in Loopback(const std::string& address, std::uint16_t port)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr);
    return socketAddress;
}

}  // namespace

int CLoginFlood::ConnectFrom(const std::string& source, std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Port 0 lets the system pick a free source port, so many connections can share one source
    // address.
    const sockaddr_in from = Loopback(source, 0);
    const sockaddr_in to = Loopback("127.0.0.1", port);
    // A non-blocking connect normally reports EINPROGRESS; that counts as success here, and
    // callers wait for POLLOUT before sending.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
        (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The thread starts inside the initializer list, so m_thread has to stay the last member: Run uses
// the plan, the stop flag and the counters at once.
CLoginFlood::CLoginFlood(const Plan& plan) : m_plan(plan), m_thread(&CLoginFlood::Run, this) {}

CLoginFlood::~CLoginFlood()
{
    // The flag goes up before the join, or Run would never leave its loop; its poll waits at most
    // 10 ms, so the join is short.
    m_stop = true;
    m_thread.join();
}

std::string CLoginFlood::Address(int index)
{
    return "127.1." + std::to_string(index / 250) + "." + std::to_string(index % 250 + 1);
}

std::string CLoginFlood::LoginFrame(const std::string& name, const std::string& password)
{
    return "<g44>1<p>" + ScrambledLogin(name) + "</p><p>" + ScrambledLogin(password) +
           "</p><p></p><p>8</p><p>1</p><p>PPC</p></g44>";
}

// Only the start of the text is compared, so whatever follows the first field is ignored; an empty
// or unfamiliar answer gives None.
CLoginFlood::EAnswer CLoginFlood::ReadAnswer(const std::string& answer)
{
    if (answer.starts_with("<g44>1<p>1</p>")) return EAnswer::Accepted;
    if (answer.starts_with("<g44>0<p>0</p>")) return EAnswer::Wrong;
    if (answer.starts_with("<g44>7<p>0</p>")) return EAnswer::TryLater;
    return EAnswer::None;
}

CLoginFlood::Timed CLoginFlood::TimeLogin(std::uint16_t port, const std::string& name, const std::string& password,
                                          const std::string& source)
{
    Timed timed;
    const int fd = ConnectFrom(source, port);
    if (fd < 0) return timed;
    pollfd polled{fd, POLLOUT, 0};
    const std::string frame = LoginFrame(name, password);
    std::string answer;
    if (poll(&polled, 1, 30000) == 1 && (polled.revents & POLLOUT) != 0) {
        const auto sent = std::chrono::steady_clock::now();
        if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size())) {
            polled.events = POLLIN;
            // The answer may come in pieces, so reading goes on until the closing tag, a close, an
            // error or 30 seconds of silence.
            while (answer.find("</g44>") == std::string::npos && poll(&polled, 1, 30000) == 1) {
                char block[512];
                const ssize_t got = recv(fd, block, sizeof block, 0);
                if (got <= 0) break;
                answer.append(block, static_cast<std::size_t>(got));
            }
        }
        // Set whether or not an answer came, so ms is a login's time only when answer is not None.
        timed.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
    }
    close(fd);
    timed.answer = ReadAnswer(answer);
    return timed;
}

void CLoginFlood::Run()
{
    std::vector<Slot> slots(static_cast<std::size_t>(m_plan.inFlight));
    std::uint64_t opened = 0;
    const auto start = std::chrono::steady_clock::now();
    // Within the cap on the rate, if any: a flood far beyond what the checkers take need not burn
    // the processors that the rest of a test run shares.
    auto mayOpen = [&] {
        // The first round of slots is free of the cap. With 40 slots and 100 a second, half a
        // second allows 50 more, 90 in all.
        if (m_plan.perSecond <= 0 || opened < slots.size()) return true;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return static_cast<double>(opened - slots.size()) < seconds * m_plan.perSecond;
    };
    auto open = [&](Slot& slot) {
        // Counts on through the addresses and wraps round, so reopened connections keep moving to
        // the next source.
        const int index = static_cast<int>(opened++ % static_cast<std::uint64_t>(m_plan.addresses));
        slot = Slot{ConnectFrom(m_plan.addresses == 1 ? "127.0.0.1" : Address(index), m_plan.port), false, {}};
    };
    for (Slot& slot : slots)
        open(slot);
    std::uint64_t madeUp = 0;
    std::size_t nextName = 0;
    std::vector<pollfd> polled;
    while (!m_stop) {
        polled.clear();
        // Picks up slots that the cap held back or whose connect failed.
        for (Slot& slot : slots)
            if (slot.fd < 0 && m_plan.again && mayOpen()) open(slot);
        // Idle slots stay in the list so that polled[i] belongs to slots[i]; poll ignores a
        // negative fd and leaves its revents at 0.
        for (const Slot& slot : slots)
            polled.push_back({slot.fd, static_cast<short>(slot.sent ? POLLIN : POLLOUT), 0});
        // The short timeout also lets the loop notice m_stop and the cap when no socket stirs.
        if (poll(polled.data(), polled.size(), 10) <= 0) continue;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            Slot& slot = slots[i];
            if (slot.fd < 0 || polled[i].revents == 0) continue;
            if (!slot.sent) {
                std::string name = m_plan.name.empty() ? "nobody" + std::to_string(++madeUp) : m_plan.name;
                // Given names win over both the single name and the made-up ones.
                if (!m_plan.names.empty()) name = m_plan.names[nextName++ % m_plan.names.size()];
                const std::string frame = LoginFrame(name, m_plan.password);
                // Set before sending: a complete send moves on to waiting for the answer, anything
                // less falls through and is counted as other.
                slot.sent = true;
                if (send(slot.fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size())) continue;
            } else {
                char block[512];
                const ssize_t got = recv(slot.fd, block, sizeof block, 0);
                if (got > 0) {
                    slot.answer.append(block, static_cast<std::size_t>(got));
                    continue;
                }
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            }
            // The server closed: what it said counts, and the connection starts over.
            const EAnswer answer = ReadAnswer(slot.answer);
            if (answer == EAnswer::Wrong)
                ++m_wrong;
            else if (answer == EAnswer::TryLater)
                ++m_tryLater;
            else
                ++m_other;
            close(slot.fd);
            // When the cap forbids it now, the slot goes idle and the top of the loop reopens it
            // later; without again it stays idle.
            if (m_plan.again && mayOpen())
                open(slot);
            else
                slot = Slot{-1, false, {}};
        }
    }
    // Connections still open at the stop are closed without being counted.
    for (const Slot& slot : slots)
        if (slot.fd >= 0) close(slot.fd);
}
