// One child process that checks password hashes for one checker thread. libsodium maps and unmaps
// 64 MiB for every check, and a process's mappings change one at a time: checker threads of one
// process wait on each other there, where separate processes do not. So each checker hands its
// checks to a kuvo-password-check process of its own (started from beside the running program)
// over a socket pair, and keeps nothing but the socket.
//
// A request is a hash and a password, each after its length (32 bits, little-endian); the answer
// is one byte. The child reads whole requests, answers Malformed for one past the bounds below or
// with a hash that is not a usable Argon2id line, and ends at the end of its input (or when the
// thread that started it ends). A child that dies or answers something else is started again and
// asked once more; after that the check has no answer, which its caller counts as a failed login.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CPasswordCheckProcess {
public:
    enum class EAnswer : std::uint8_t { Match = 0, NoMatch = 1, Malformed = 2 };

    // The longest hash line libsodium writes, and a password far longer than a login can carry.
    static constexpr std::uint32_t kMaxHashBytes = 127;
    static constexpr std::uint32_t kMaxPasswordBytes = 4096;

    // program empty: kuvo-password-check beside the running program. The child starts on the first
    // check, on the checking thread, so that it ends with that thread.
    explicit CPasswordCheckProcess(std::string program = {});
    ~CPasswordCheckProcess();
    CPasswordCheckProcess(const CPasswordCheckProcess&) = delete;
    CPasswordCheckProcess& operator=(const CPasswordCheckProcess&) = delete;

    std::optional<EAnswer> Check(std::string_view hash, std::string_view password);
    // The running child, or 0.
    pid_t Child() const { return m_child; }
    const std::string& Program() const { return m_program; }

    // The child's side: answers requests from in on out until in ends; the exit status.
    static int Serve(int in, int out);

private:
    bool Start();
    void Stop(bool kill);
    std::optional<EAnswer> Ask(std::string_view hash, std::string_view password);

    std::string m_program;
    pid_t m_child = 0;
    int m_socket = -1;
};
