/*
 * Turns the two signals into bytes on a pipe, which a watcher can poll and then empty; the first
 * request for the descriptor sets everything up.
 */
#include "platform/close_signal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

void OnCloseSignal(int)
{
    // write may change errno, which the interrupted code may still need.
    const int savedErrno = errno;
    const char byte = 1;
    (void)!write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

bool Install()
{
    // Non-blocking, so a full pipe cannot stall the handler and draining ends when the pipe is
    // empty.
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    // One signal asks; the next one, should closing hang, ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace

int KtCloseSignalFd()
{
    static std::once_flag s_once;
    static bool s_installed = false;
    std::call_once(s_once, [] { s_installed = Install(); });
    return s_installed ? g_pipe[0] : -1;
}

void KtDrainCloseSignals()
{
    char bytes[16];
    while (g_pipe[0] >= 0 && read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
}
