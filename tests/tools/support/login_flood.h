// Wrong logins kept in flight against the loopback server from one or many loopback addresses
// (every 127.x.y.z is this machine's), the way a password guesser floods it: each connection sends
// one login, waits for the answer and the close, and is opened again. Runs on a thread of its own
// until destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class CLoginFlood {
public:
    struct Plan {
        std::uint16_t port = 0;
        int addresses = 1;      // 1: 127.0.0.1 alone; more: 127.1.0.1 and onwards.
        int inFlight = 40;      // Logins open at once.
        std::string name;       // Empty: a made-up name for every login (unless names are given).
        std::vector<std::string> names;  // When given: these names in turn.
        std::string password = "guess";
        bool again = true;      // False: each connection sends its one login and is not opened again.
        int perSecond = 0;      // Most connections opened a second (after the first inFlight); 0: no cap.
    };

    explicit CLoginFlood(const Plan& plan);
    ~CLoginFlood();
    CLoginFlood(const CLoginFlood&) = delete;
    CLoginFlood& operator=(const CLoginFlood&) = delete;

    // Answers so far: the password was wrong, or the server said to try later.
    std::uint64_t Wrong() const { return m_wrong; }
    std::uint64_t TryLater() const { return m_tryLater; }
    std::uint64_t Answered() const { return m_wrong + m_tryLater + m_other; }

    enum class EAnswer { Accepted, Wrong, TryLater, None };
    struct Timed {
        EAnswer answer = EAnswer::None;
        double ms = 0;
    };

    // The source address of the i-th of many.
    static std::string Address(int index);
    // A login as a device sends it, the frame each of the flood's connections sends.
    static std::string LoginFrame(const std::string& name, const std::string& password);
    // What the server's answer to a login said.
    static EAnswer ReadAnswer(const std::string& answer);
    // A non-blocking connection from source to the server's port, or -1.
    static int ConnectFrom(const std::string& source, std::uint16_t port);
    // One login over a fresh connection from source, timed from the send to the answer.
    static Timed TimeLogin(std::uint16_t port, const std::string& name, const std::string& password,
                           const std::string& source = "127.0.0.1");

private:
    void Run();

    const Plan m_plan;
    std::atomic<bool> m_stop = false;
    std::atomic<std::uint64_t> m_wrong = 0;
    std::atomic<std::uint64_t> m_tryLater = 0;
    std::atomic<std::uint64_t> m_other = 0;
    std::thread m_thread;
};
