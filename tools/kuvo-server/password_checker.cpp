#include "tools/kuvo-server/password_checker.h"

#include <sodium.h>

#include <utility>

CPasswordChecker::CPasswordChecker(const CAccountBook& accounts, int workers, int perAddress)
    : m_accounts(accounts), m_perAddress(perAddress)
{
    for (int i = 0; i < workers; ++i)
        m_workers.emplace_back(&CPasswordChecker::Work, this);
}

CPasswordChecker::~CPasswordChecker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

bool CPasswordChecker::Submit(const std::string& address, std::string name, std::string password, Verdict verdict)
{
    {
        std::lock_guard lock(m_mutex);
        int& pending = m_pending[address];
        if (pending >= m_perAddress) {
            if (pending == 0) m_pending.erase(address);
            sodium_memzero(password.data(), password.size());
            return false;
        }
        ++pending;
        m_jobs.push_back({address, std::move(name), std::move(password), std::move(verdict)});
    }
    m_wake.notify_one();
    return true;
}

void CPasswordChecker::Work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        const bool accepted = m_accounts.Verify(job.name, job.password);
        sodium_memzero(job.password.data(), job.password.size());
        {
            std::lock_guard lock(m_mutex);
            if (--m_pending[job.address] == 0) m_pending.erase(job.address);
        }
        job.verdict(accepted);
    }
}
