// A private Xvfb display for the tests (and benchmarks) of the desktop backend, so they never depend
// on the session's display. Started with -displayfd, which answers the number of a free display
// once the server accepts connections; stopped when the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

class CPrivateXServer {
public:
    // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH of its one screen.
    explicit CPrivateXServer(const char* screen = "1024x768x24")
    {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            return;
        }
        // The write end is handed to the server as its descriptor 3.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
        // Nothing else of the test's: a death test's pipe held open by the server would keep the
        // test waiting for its end.
        posix_spawn_file_actions_addclosefrom_np(&actions, 4);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const bool started = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (!started) {
            m_pid = -1;
            close(pipeEnds[0]);
            return;
        }
        // The number arrives once the server is ready; an end of file means it could not start.
        std::string number;
        char digit = 0;
        while (read(pipeEnds[0], &digit, 1) == 1 && digit != '\n')
            number.push_back(digit);
        close(pipeEnds[0]);
        if (!number.empty()) {
            m_display = ":" + number;
        }
    }
    ~CPrivateXServer()
    {
        Stop(m_windowManager);
        Stop(m_pid);
    }
    CPrivateXServer(const CPrivateXServer&) = delete;
    CPrivateXServer& operator=(const CPrivateXServer&) = delete;

    // Empty when Xvfb is not installed or did not start.
    const std::string& Display() const { return m_display; }

    // Starts a window manager (openbox) on the display; false when it cannot be started. It manages
    // the windows mapped once it has set up (CXClient::WaitForWindowManager).
    bool StartWindowManager()
    {
        if (m_display.empty()) {
            return false;
        }
        std::vector<std::string> environment = {"DISPLAY=" + m_display, "HOME=/tmp", "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char name[] = "openbox";
        char noSession[] = "--sm-disable";
        char* argv[] = {name, noSession, nullptr};
        const bool started = posix_spawnp(&m_windowManager, "openbox", &actions, nullptr, argv, envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!started) {
            m_windowManager = -1;
        }
        return started;
    }

    // Ends the server, as when the desktop's session ends under a running program.
    void Stop() { Stop(m_pid); }

private:
    static void Stop(pid_t& pid)
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            pid = -1;
        }
    }

    pid_t m_windowManager = -1;
    pid_t m_pid = -1;
    std::string m_display;
};
