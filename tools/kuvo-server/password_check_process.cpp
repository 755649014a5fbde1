/*
 * Runs password hash checks in a child process and holds both ends of the conversation. On the
 * server's side Check calls Ask, which starts the child when none is running, sends one request
 * and waits for one answer byte; Stop closes the socket and reaps the child. On the child's side
 * Serve loops over requests until its input ends. A request is two four-byte lengths, then the
 * hash, then the password, so both sides must agree on that layout. m_child and m_socket describe
 * the one running child, with 0 and -1 for none.
 */
#include "tools/kuvo-server/password_check_process.h"

#include "tools/kuvo-server/account_book.h"

#include <sodium.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <climits>
#include <vector>

extern char** environ;

namespace {

// Loops because a read may return fewer bytes than asked. An end of input before the last byte is
// a failure, and the bytes already stored are then incomplete.
bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, bytes, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // A socket (the server's side) must not raise SIGPIPE when the child is gone; the child's
        // output may be a pipe, where the signal ending it is right.
        ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == ENOTSOCK) sent = write(fd, bytes, size);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Low byte first: 300 goes out as 2c 01 00 00. Bits above the 32nd are dropped, so a length must
// fit in four bytes.
void PutLength(std::string& out, std::size_t length)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((length >> shift) & 0xff));
}

std::uint32_t TakeLength(const unsigned char* bytes)
{
    // The casts come before the shifts so that a high top byte is not shifted into the sign of an
    // int.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Reads a field of the given length, keeping it only within the bound: the child never holds more
// than its bounds whatever the length says, and stays in step with the requests.
bool ReadField(int fd, std::uint32_t length, std::uint32_t bound, std::string* field)
{
    // True means the field was consumed, not that it fitted: an over-long one also gives true,
    // with an empty string, so the caller must compare the length itself. A skipped field of 10000
    // bytes is read as 4096, 4096 and 1808.
    if (length <= bound) {
        field->resize(length);
        return ReadAll(fd, field->data(), length);
    }
    field->clear();
    std::array<char, 4096> skipped;
    while (length > 0) {
        const std::size_t part = std::min<std::size_t>(length, skipped.size());
        if (!ReadAll(fd, skipped.data(), part)) return false;
        length -= static_cast<std::uint32_t>(part);
    }
    return true;
}

std::string ProgramBesideThisOne()
{
    std::array<char, PATH_MAX> path{};
    const ssize_t size = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (size <= 0) return "kuvo-password-check";
    std::string self(path.data(), static_cast<std::size_t>(size));
    // The slash is kept: /opt/a/kuvo-server gives /opt/a/kuvo-password-check.
    return self.substr(0, self.rfind('/') + 1) + "kuvo-password-check";
}

}  // namespace

CPasswordCheckProcess::CPasswordCheckProcess(std::string program)
    : m_program(program.empty() ? ProgramBesideThisOne() : std::move(program))
{
}

CPasswordCheckProcess::~CPasswordCheckProcess()
{
    // No kill is needed, because Check leaves a child running only after it has answered.
    Stop(false);
}

std::optional<CPasswordCheckProcess::EAnswer> CPasswordCheckProcess::Check(std::string_view hash, std::string_view password)
{
    // The second attempt covers a child that died since its last request, as Stop clears it and
    // Ask starts a new one. No value means that no verdict was reached, which is different from
    // NoMatch.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const auto answer = Ask(hash, password)) return answer;
        Stop(true);
    }
    return std::nullopt;
}

std::optional<CPasswordCheckProcess::EAnswer> CPasswordCheckProcess::Ask(std::string_view hash, std::string_view password)
{
    if (m_child == 0 && !Start()) return std::nullopt;
    std::string request;
    PutLength(request, hash.size());
    PutLength(request, password.size());
    request.append(hash);
    request.append(password);
    const bool sent = WriteAll(m_socket, request.data(), request.size());
    // The request holds a copy of the password, so it is wiped whether or not the sending worked.
    sodium_memzero(request.data(), request.size());
    std::uint8_t answer = 0xff;
    // Malformed is taken as the highest answer; a byte above it counts as no answer, and Check
    // then replaces the child.
    if (!sent || !ReadAll(m_socket, &answer, 1) || answer > static_cast<std::uint8_t>(EAnswer::Malformed))
        return std::nullopt;
    return static_cast<EAnswer>(answer);
}

bool CPasswordCheckProcess::Start()
{
    int ends[2];
    // Close-on-exec, so that a child started by another checker meanwhile holds no end of this one.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // Nor the server's listening socket or accounts file.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::vector<char*> arguments{m_program.data(), nullptr};
    pid_t child = 0;
    const int failed = posix_spawn(&child, m_program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The server must not keep the child's end open, or reading an answer from a dead child would
    // block instead of seeing the end of input.
    close(ends[1]);
    // posix_spawn returns its error instead of setting errno. The members are set only on success,
    // so a failed start leaves no child recorded.
    if (failed != 0) {
        close(ends[0]);
        return false;
    }
    m_child = child;
    m_socket = ends[0];
    return true;
}

void CPasswordCheckProcess::Stop(bool kill)
{
    // Closing comes before the wait: an idle child ends only when its input does, and waitpid
    // would otherwise never return.
    if (m_socket >= 0) close(m_socket);
    m_socket = -1;
    if (m_child == 0) return;
    // A child that answered waits for its next request and ends at the closed socket; one that did
    // not is killed rather than waited for.
    if (kill) ::kill(m_child, SIGKILL);
    while (waitpid(m_child, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_child = 0;
}

// Returns 0 when the input ends before a full pair of lengths, and 1 when libsodium cannot start,
// a request breaks off in a field or the answer cannot be written.
int CPasswordCheckProcess::Serve(int in, int out)
{
    if (sodium_init() < 0) return 1;
    for (;;) {
        std::array<unsigned char, 8> lengths;
        if (!ReadAll(in, lengths.data(), lengths.size())) return 0;
        std::string hash;
        std::string password;
        const std::uint32_t hashLength = TakeLength(lengths.data());
        const std::uint32_t passwordLength = TakeLength(lengths.data() + 4);
        const bool read = ReadField(in, hashLength, kMaxHashBytes, &hash) &&
                          ReadField(in, passwordLength, kMaxPasswordBytes, &password);
        EAnswer answer = EAnswer::Malformed;
        // The lengths are tested again because ReadField empties an over-long field; such a
        // password would otherwise be checked as an empty one. The request is answered Malformed,
        // and the next one is still read from its first byte.
        if (read && hashLength <= kMaxHashBytes && passwordLength <= kMaxPasswordBytes &&
            CAccountBook::HashProblem(hash).empty())
            answer = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0 ? EAnswer::Match
                                                                                                   : EAnswer::NoMatch;
        // Wiped before either return below, so a request that broke off is covered too.
        sodium_memzero(password.data(), password.size());
        if (!read) return 1;
        const auto byte = static_cast<std::uint8_t>(answer);
        if (!WriteAll(out, &byte, 1)) return 1;
    }
}
