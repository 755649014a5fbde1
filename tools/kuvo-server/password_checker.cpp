#include "tools/kuvo-server/password_checker.h"

#include <sodium.h>

#include <utility>

namespace {

void Wipe(std::string& password)
{
    sodium_memzero(password.data(), password.size());
}

}  // namespace

CPasswordChecker::CPasswordChecker(const CAccountBook& accounts, int workers, const CLoginQueue::Limits& limits)
    : m_accounts(accounts), m_queue(limits)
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
    for (auto& [ticket, job] : m_jobs)
        Wipe(job.password);
}

bool CPasswordChecker::Submit(const std::string& address, std::string name, std::string password, Verdict verdict)
{
    std::vector<Job> pushedOut;
    {
        std::lock_guard lock(m_mutex);
        const CLoginQueue::Ticket ticket = m_nextTicket++;
        std::vector<CLoginQueue::Ticket> displaced;
        if (!m_queue.Offer(ticket, address, name, CLoginQueue::Clock::now(), &displaced)) {
            Wipe(password);
            return false;
        }
        m_jobs.emplace(ticket, Job{address, std::move(name), std::move(password), std::move(verdict)});
        pushedOut = Withdraw(displaced);
    }
    m_wake.notify_one();
    TellToTryLater(pushedOut);
    return true;
}

void CPasswordChecker::Work()
{
    for (;;) {
        Job job;
        std::vector<Job> expired;
        {
            std::unique_lock lock(m_mutex);
            for (;;) {
                if (m_stop) return;
                const auto now = CLoginQueue::Clock::now();
                expired = Withdraw(m_queue.TakeExpired(now));
                if (!expired.empty()) break;
                if (const auto ticket = m_queue.Next(now)) {
                    job = std::move(Withdraw({*ticket}).front());
                    break;
                }
                if (const auto expiry = m_queue.NextExpiry())
                    m_wake.wait_until(lock, *expiry);
                else
                    m_wake.wait(lock);
            }
        }
        if (!expired.empty()) {
            TellToTryLater(expired);
            continue;
        }
        const bool accepted = m_accounts.Verify(job.name, job.password);
        Wipe(job.password);
        {
            std::lock_guard lock(m_mutex);
            m_queue.Record(job.address, job.name, accepted, CLoginQueue::Clock::now());
        }
        job.verdict(accepted ? EVerdict::Accepted : EVerdict::Refused);
    }
}

std::vector<CPasswordChecker::Job> CPasswordChecker::Withdraw(const std::vector<CLoginQueue::Ticket>& tickets)
{
    std::vector<Job> jobs;
    for (const CLoginQueue::Ticket ticket : tickets) {
        auto found = m_jobs.find(ticket);
        jobs.push_back(std::move(found->second));
        m_jobs.erase(found);
    }
    return jobs;
}

void CPasswordChecker::TellToTryLater(std::vector<Job>& jobs)
{
    for (Job& job : jobs) {
        Wipe(job.password);
        job.verdict(EVerdict::TryLater);
    }
}
