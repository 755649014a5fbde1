// The single-instance lock and the request socket of a running program, named after its main
// window's class. The program holds the lock for as long as it runs and answers "show" and "close"
// on a Unix socket beside it; another process of the same user (a second start, the installer)
// asks it through the same object. Only processes of the same user can reach the socket: the
// folder is private (0700) and each side checks the other's uid.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

enum class EInstanceRequest {
    Show,   // Bring the main window to the front.
    Close,  // Close as if the user had, saving what the program saves at exit.
};

class CInstanceChannel {
public:
    // Called on the channel's own thread; answers whether the request was taken. Post a message to
    // the user-interface thread from here, nothing more.
    using Handler = std::function<bool(EInstanceRequest)>;

    // The channel for a window class in the user's runtime folder (DefaultDirectory()).
    explicit CInstanceChannel(std::u16string_view windowClass);
    // The same in a given folder (tests use a fresh one each).
    CInstanceChannel(std::u16string_view windowClass, std::string directory);
    ~CInstanceChannel();
    CInstanceChannel(const CInstanceChannel&) = delete;
    CInstanceChannel& operator=(const CInstanceChannel&) = delete;

    // The user's runtime folder (platform/runtime_dir.h): $KUVO_RUNTIME_DIR, else
    // $XDG_RUNTIME_DIR/kuvo, else /tmp/kuvo-<uid>.
    static std::string DefaultDirectory();

    // Why the channel's folder cannot be used ("" when it can); see platform/runtime_dir.h.
    std::string Problem() const;

    // --- The running instance's side.
    // Takes the lock; false when another instance holds it or the folder is not private to us. The
    // lock is released by Release, the destructor, or the process ending, whichever comes first.
    [[nodiscard]] bool Acquire();
    bool IsOwner() const { return m_lockFd >= 0; }
    // Listens on the socket (needs the lock) and hands every request to the handler.
    [[nodiscard]] bool Serve(Handler handler);
    // Before Serve: SIGTERM and SIGINT reach the handler as a close request too.
    void CloseOnSignals() { m_closeOnSignals = true; }
    // Stops listening and removes the socket; the lock stays held.
    void StopServing();
    // Stops listening and releases the lock.
    void Release();

    // --- Another process's side.
    // Whether some instance holds the lock now. Never takes the lock, so asking cannot make a
    // starting instance believe another one runs.
    bool IsHeld() const;
    // Sends a request to the running instance and answers whether it took it. While the lock is
    // held but nobody listens yet (an instance still starting), keeps trying until the time-out.
    [[nodiscard]] bool Send(EInstanceRequest request, int timeoutMs = 2000) const;
    // Waits until no instance holds the lock; false when it is still held after the time-out.
    bool WaitUntilReleased(int timeoutMs) const;

    const std::string& LockPath() const { return m_lockPath; }
    const std::string& SocketPath() const { return m_socketPath; }

private:
    bool PrepareDirectory() const;
    void ServeLoop();
    void AnswerClient(int clientFd);
    bool TrySend(EInstanceRequest request, int timeoutMs, bool* listening) const;

    std::string m_directory;
    std::string m_lockPath;
    std::string m_socketPath;
    int m_lockFd = -1;
    int m_listenFd = -1;
    int m_wakeFds[2] = {-1, -1};  // A pipe that wakes the serving thread to stop.
    bool m_closeOnSignals = false;
    int m_signalFd = -1;  // The close-signal pipe's read end (not ours to close).
    Handler m_handler;
    std::thread m_thread;
};
