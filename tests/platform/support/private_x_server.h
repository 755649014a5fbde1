// A private Xvfb display for the tests (and benchmarks) of the desktop backend, so they never depend
// on the session's display. Started with -displayfd, which answers the number of the display once
// the server accepts connections. KUVO_TEST_DISPLAYS=first-last (or one number) keeps it to those
// displays, so that a shared machine can keep the tests off displays that others use; unset, the
// server takes the first free one. While every display of the range is taken (by the other tests of
// a parallel run, as a rule) it waits for one to come free, for a bounded time.
//
// The server (and a window manager started on it) ends with the object, and with the process
// whatever way it ends: an assertion, exit() from a library's error handler, a crash or a kill,
// as the kernel sends it SIGTERM when the thread that started it ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

class CPrivateXServer {
public:
    // How long a server waits for a display of KUVO_TEST_DISPLAYS to come free: the tests of a
    // parallel run hold one each for a few seconds, so only a range held by something else for
    // good waits this long.
    static constexpr std::chrono::seconds kDisplayWait{120};

    // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH of its one screen.
    explicit CPrivateXServer(const char* screen = "1024x768x24", std::chrono::milliseconds wait = kDisplayWait)
    {
        m_xvfb = FindProgram("Xvfb");
        if (m_xvfb.empty()) {
            m_problem = "Xvfb is not installed";
            return;
        }
        const std::optional<std::pair<int, int>> range = DisplayRange();
        if (!range) {
            m_problem = std::string("KUVO_TEST_DISPLAYS is not first-last: ") + std::getenv("KUVO_TEST_DISPLAYS");
            return;
        }
        if (range->first < 0) {
            Start(screen, -1);
            if (m_display.empty()) m_problem = "Xvfb did not start";
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            for (int display = range->first; display <= range->second && m_display.empty(); ++display)
                if (!InUse(display)) Start(screen, display);
            if (!m_display.empty()) return;
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        m_problem = "no display of KUVO_TEST_DISPLAYS=" + std::string(std::getenv("KUVO_TEST_DISPLAYS")) +
                    " came free within " +
                    (wait.count() % 1000 == 0 ? std::to_string(wait.count() / 1000) + " s" : std::to_string(wait.count()) + " ms") +
                    ": other programs hold them all (a parallel run takes one display per test it runs at once)";
    }
    ~CPrivateXServer()
    {
        Stop(m_windowManager);
        Stop(m_pid);
    }
    CPrivateXServer(const CPrivateXServer&) = delete;
    CPrivateXServer& operator=(const CPrivateXServer&) = delete;

    // Empty when Xvfb is not installed or did not start; Problem() then says why.
    const std::string& Display() const { return m_display; }
    const std::string& Problem() const { return m_problem; }
    bool Installed() const { return !m_xvfb.empty(); }
    static bool IsInstalled() { return !FindProgram("Xvfb").empty(); }

    // Starts a window manager (openbox) on the display; false when it cannot be started. It manages
    // the windows mapped once it has set up (CXClient::WaitForWindowManager).
    bool StartWindowManager()
    {
        const std::string openbox = FindProgram("openbox");
        if (m_display.empty() || openbox.empty()) {
            return false;
        }
        std::vector<std::string> environment = {"DISPLAY=" + m_display, "HOME=/tmp", "PATH=/usr/bin:/bin"};
        m_windowManager = Spawn(openbox, {"openbox", "--sm-disable"}, &environment, -1);
        return m_windowManager > 0;
    }

    // Ends the server, as when the desktop's session ends under a running program.
    void Stop() { Stop(m_pid); }

private:
    // Starts Xvfb on the display (any free one for -1); keeps it when it comes up.
    void Start(const char* screen, int display)
    {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            return;
        }
        std::vector<std::string> arguments = {"Xvfb"};
        if (display >= 0) arguments.push_back(":" + std::to_string(display));
        for (const char* argument : {"-displayfd", "3", "-screen", "0"})
            arguments.emplace_back(argument);
        arguments.emplace_back(screen);
        arguments.emplace_back("-nolisten");
        arguments.emplace_back("tcp");
        // The write end is handed to the server as its descriptor 3.
        const pid_t pid = Spawn(m_xvfb, arguments, nullptr, pipeEnds[1]);
        close(pipeEnds[1]);
        if (pid <= 0) {
            close(pipeEnds[0]);
            return;
        }
        // The number arrives once the server is ready; an end of file means it could not start
        // (another server has that display).
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{pipeEnds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                number.clear();
                break;
            }
            char digit = 0;
            if (read(pipeEnds[0], &digit, 1) != 1 || digit == '\n') break;
            number.push_back(digit);
        }
        close(pipeEnds[0]);
        m_pid = pid;
        if (number.empty()) {
            Stop(m_pid);
        } else {
            m_display = ":" + number;
        }
    }

    // Starts the program with the arguments (and the environment, or this process's), its output
    // gone, `handedOn` (unless -1) as its descriptor 3 and nothing else of the test's: a death
    // test's pipe held open by the server would keep the test waiting for its end. It gets SIGTERM
    // when the thread that starts it ends.
    static pid_t Spawn(const std::string& path, std::vector<std::string> arguments, std::vector<std::string>* environment,
                       int handedOn)
    {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        if (environment != nullptr) {
            for (std::string& entry : *environment)
                envp.push_back(entry.data());
            envp.push_back(nullptr);
        }
        char* const* env = environment != nullptr ? envp.data() : environ;
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid != 0) {
            return pid;
        }
        // Only calls that are safe between fork and exec in a threaded process from here on.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) {
            _exit(127);
        }
        if (handedOn >= 0) {
            if (handedOn == 3) {
                fcntl(3, F_SETFD, 0);
            } else if (dup2(handedOn, 3) != 3) {
                _exit(127);
            }
        }
        syscall(SYS_close_range, handedOn >= 0 ? 4u : 3u, ~0u, 0u);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, 1);
            dup2(devNull, 2);
            if (devNull > 2) close(devNull);
        }
        execve(path.c_str(), argv.data(), env);
        _exit(127);
    }

    // A SIGTERM, then a SIGKILL to one that has not ended after five seconds.
    static void Stop(pid_t& pid)
    {
        if (pid <= 0) {
            return;
        }
        kill(pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(pid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        pid = -1;
    }

    // The program's path along PATH; empty when it is not there.
    static std::string FindProgram(const std::string& name)
    {
        const char* path = std::getenv("PATH");
        std::string folders = path != nullptr && *path != 0 ? path : "/usr/bin:/bin";
        for (std::size_t start = 0; start <= folders.size();) {
            std::size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            const std::string candidate = (end > start ? folders.substr(start, end - start) : ".") + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
        return "";
    }

    // KUVO_TEST_DISPLAYS as (first, last); (-1, -1) when unset; nothing when it is malformed.
    static std::optional<std::pair<int, int>> DisplayRange()
    {
        const char* setting = std::getenv("KUVO_TEST_DISPLAYS");
        if (setting == nullptr || *setting == 0) return std::make_pair(-1, -1);
        int first = -1;
        int last = -1;
        int used = 0;
        const std::string text = setting;
        if (std::sscanf(setting, "%d-%d%n", &first, &last, &used) == 2 && used == static_cast<int>(text.size())) {
        } else if (std::sscanf(setting, "%d%n", &first, &used) == 1 && used == static_cast<int>(text.size())) {
            last = first;
        } else {
            return std::nullopt;
        }
        if (first < 0 || last < first || last > 65535) return std::nullopt;
        return std::make_pair(first, last);
    }

    // Whether a running server holds the display's lock (one whose server died is taken over).
    static bool InUse(int display)
    {
        std::ifstream lock("/tmp/.X" + std::to_string(display) + "-lock");
        long pid = 0;
        if (!(lock >> pid)) return false;
        return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    }

    std::string m_xvfb;
    pid_t m_windowManager = -1;
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_problem;
};
