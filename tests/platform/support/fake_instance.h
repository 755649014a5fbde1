// A stand-in for a running program in another process: holds the instance lock of a window class
// and answers its channel, closing, refusing or hanging when asked to close. Header-only, so any
// test folder can use it. The runtime folder must be chosen (KUVO_RUNTIME_DIR) before starting.
#pragma once

#include "platform/instance_channel.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

enum class EFakeInstance {
    Closes,   // Ends at once when asked to close.
    Refuses,  // Answers "no" and runs on.
    Hangs,    // Takes the request and never ends.
};

class CFakeInstance {
public:
    CFakeInstance(std::u16string_view windowClass, EFakeInstance mode)
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            std::atomic<bool> closeAsked{false};
            CInstanceChannel instance(windowClass);
            const bool ok = instance.Acquire() && instance.Serve([&](EInstanceRequest request) {
                if (request != EInstanceRequest::Close) return true;
                closeAsked = true;
                return mode != EFakeInstance::Refuses;
            });
            (void)!write(ready[1], ok ? "1" : "0", 1);
            while (ok && !(closeAsked && mode == EFakeInstance::Closes)) usleep(1000);
            instance.Release();
            _exit(ok ? 0 : 1);
        }
        close(ready[1]);
        char state = 0;
        m_started = m_pid > 0 && read(ready[0], &state, 1) == 1 && state == '1';
        close(ready[0]);
    }
    ~CFakeInstance()
    {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    CFakeInstance(const CFakeInstance&) = delete;
    CFakeInstance& operator=(const CFakeInstance&) = delete;

    // Whether it holds the lock and listens.
    bool Started() const { return m_started; }
    bool IsRunning() const { return !m_reaped && waitpid(m_pid, nullptr, WNOHANG) == 0; }
    // Waits for it to end; its exit status, -1 when it was killed, kStillRunning when it has not
    // ended within the limit (it is killed when the object goes).
    static constexpr int kStillRunning = -2;
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        if (m_reaped || m_pid <= 0) return -1;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(m_pid, &status, WNOHANG)) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) return kStillRunning;
            usleep(1000);
        }
        if (ended != m_pid) return -1;
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill()
    {
        if (!m_reaped) kill(m_pid, SIGKILL);
        Wait(std::chrono::seconds(60));
    }

private:
    pid_t m_pid = -1;
    bool m_started = false;
    bool m_reaped = false;
};
