#include "platform/instance_channel.h"

#include "platform/close_signal.h"
#include "platform/runtime_dir.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kClientReadTimeoutMs = 1000;
constexpr int kRetryPauseMs = 10;
constexpr std::size_t kMaxRequestBytes = 32;

// A file name made of the class name: letters, digits, '.', '_' and '-' stay, everything else
// becomes '%' and four hex digits, so two classes never share a lock.
std::string FileStem(std::u16string_view windowClass)
{
    std::string stem;
    for (char16_t c : windowClass) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'.' || c == u'_' || c == u'-';
        if (plain) {
            stem.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%%%04X", static_cast<unsigned>(c));
            stem += hex;
        }
    }
    if (stem.empty() || stem[0] == '.') stem = std::string("_") + stem;
    return stem;
}

const char* RequestText(EInstanceRequest request)
{
    return request == EInstanceRequest::Show ? "show\n" : "close\n";
}

bool PeerIsSameUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == geteuid();
}

// Reads one line of at most kMaxRequestBytes within the time-out; empty on failure.
std::string ReadLine(int fd, int timeoutMs)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (line.size() < kMaxRequestBytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {};
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return {};
        if (c == '\n') return line;
        line.push_back(c);
    }
    return {};
}

bool WriteAll(int fd, const char* text)
{
    std::size_t length = std::strlen(text);
    while (length > 0) {
        const ssize_t sent = send(fd, text, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        text += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool FillAddress(const std::string& path, sockaddr_un* address)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

flock WholeFile(short type)
{
    flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    return range;
}

}  // namespace

CInstanceChannel::CInstanceChannel(std::u16string_view windowClass)
    : CInstanceChannel(windowClass, DefaultDirectory())
{
}

CInstanceChannel::CInstanceChannel(std::u16string_view windowClass, std::string directory)
    : m_directory(std::move(directory))
{
    const std::string stem = FileStem(windowClass);
    m_lockPath = m_directory + "/" + stem + ".lock";
    m_socketPath = m_directory + "/" + stem + ".sock";
}

CInstanceChannel::~CInstanceChannel()
{
    Release();
}

std::string CInstanceChannel::DefaultDirectory()
{
    // The folder the platform's other cross-process objects (named mutexes) use too.
    return RuntimeDirectoryPath();
}

std::string CInstanceChannel::Problem() const { return RuntimeDirectoryProblem(m_directory); }

bool CInstanceChannel::PrepareDirectory() const
{
    // A folder someone else made (or a link planted in /tmp) must not hold our lock and socket.
    return Problem().empty();
}

bool CInstanceChannel::Acquire()
{
    if (m_lockFd >= 0) return true;
    if (!PrepareDirectory()) return false;
    const int fd = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // An open-file-description lock: it conflicts even within one process, is never inherited by a
    // started program (close-on-exec) and goes away with the process, however it ends.
    flock range = WholeFile(F_WRLCK);
    if (fcntl(fd, F_OFD_SETLK, &range) != 0) {
        close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

bool CInstanceChannel::Serve(Handler handler)
{
    if (m_lockFd < 0 || m_thread.joinable()) return false;
    sockaddr_un address;
    if (!FillAddress(m_socketPath, &address)) return false;
    // Signals are taken before anyone can find the socket, so a signal sent to a serving program
    // always reaches the handler.
    m_signalFd = m_closeOnSignals ? KtCloseSignalFd() : -1;
    // We hold the lock, so a socket file left here belongs to an instance that has ended.
    unlink(m_socketPath.c_str());
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) return false;
    const mode_t previousMask = umask(077);
    const bool bound = bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    umask(previousMask);
    if (!bound || listen(m_listenFd, 8) != 0 || pipe2(m_wakeFds, O_CLOEXEC) != 0) {
        StopServing();
        return false;
    }
    m_handler = std::move(handler);
    try {
        m_thread = std::thread([this] { ServeLoop(); });
    } catch (...) {
        StopServing();
        return false;
    }
    return true;
}

void CInstanceChannel::StopServing()
{
    if (m_thread.joinable()) {
        const char wake = 1;
        (void)!write(m_wakeFds[1], &wake, 1);
        m_thread.join();
    }
    for (int* fd : {&m_listenFd, &m_wakeFds[0], &m_wakeFds[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    // Only the lock holder removes the socket, and before unlocking, so it never removes the socket
    // of an instance that started after us.
    if (m_lockFd >= 0) unlink(m_socketPath.c_str());
    m_handler = nullptr;
}

void CInstanceChannel::Release()
{
    StopServing();
    if (m_lockFd >= 0) close(m_lockFd);
    m_lockFd = -1;
}

void CInstanceChannel::ServeLoop()
{
    const int signalFd = m_signalFd;
    for (;;) {
        pollfd entries[3] = {{m_listenFd, POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}, {signalFd, POLLIN, 0}};
        if (poll(entries, signalFd >= 0 ? 3 : 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (entries[1].revents != 0) return;
        if (signalFd >= 0 && entries[2].revents != 0) {
            KtDrainCloseSignals();
            if (m_handler) m_handler(EInstanceRequest::Close);
        }
        if ((entries[0].revents & POLLIN) == 0) continue;
        const int client = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        AnswerClient(client);
        close(client);
    }
}

void CInstanceChannel::AnswerClient(int clientFd)
{
    if (!PeerIsSameUser(clientFd)) return;  // Another user's process gets no answer at all.
    const std::string line = ReadLine(clientFd, kClientReadTimeoutMs);
    // A request whose sender has stopped waiting (we were busy, or stopped) is dropped: acting on
    // it later would surprise someone who has already been told it failed.
    pollfd peer{clientFd, POLLRDHUP, 0};
    if (poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return;
    bool taken = false;
    if (line == "show") taken = m_handler && m_handler(EInstanceRequest::Show);
    else if (line == "close") taken = m_handler && m_handler(EInstanceRequest::Close);
    WriteAll(clientFd, taken ? "ok\n" : "no\n");
}

bool CInstanceChannel::IsHeld() const
{
    const int fd = open(m_lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    flock range = WholeFile(F_WRLCK);
    const bool asked = fcntl(fd, F_OFD_GETLK, &range) == 0;
    close(fd);
    return asked && range.l_type != F_UNLCK;
}

bool CInstanceChannel::TrySend(EInstanceRequest request, int timeoutMs, bool* listening) const
{
    *listening = false;
    sockaddr_un address;
    if (!FillAddress(m_socketPath, &address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool taken = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        *listening = true;
        // The answer counts only from a process of our own user.
        if (PeerIsSameUser(fd) && WriteAll(fd, RequestText(request))) taken = ReadLine(fd, timeoutMs) == "ok";
    }
    close(fd);
    return taken;
}

bool CInstanceChannel::Send(EInstanceRequest request, int timeoutMs) const
{
    struct stat info{};
    if (lstat(m_directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0)
        return false;  // Checked without making it: asking never creates the folder.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        bool listening = false;
        if (TrySend(request, static_cast<int>(left > 0 ? left : 1), &listening)) return true;
        // Somebody answered (and refused), or nobody holds the lock: no point in trying again.
        if (listening || !IsHeld() || left <= 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
    }
}

bool CInstanceChannel::WaitUntilReleased(int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsHeld()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
    }
    return true;
}
