// Holds every file of this process to a size while it lives, as a full disk would: a write past the
// size fails instead of raising the signal that would end the process. Header-only, so any test
// folder can use it.
#pragma once

#include <csignal>
#include <sys/resource.h>

class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes) : m_previousHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0) return;
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_held = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CFileSizeLimit()
    {
        if (m_held) setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

    // Whether the size holds: false when the process's limit could not be read or set.
    bool Held() const { return m_held; }

private:
    void (*m_previousHandler)(int);
    rlimit m_saved {};
    bool m_held = false;
};
