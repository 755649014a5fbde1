#include "tools/kuvo-server/password_checker.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// Weight of the latest check in the average check time: a few checks follow a change in the
// machine's load.
constexpr double kLatestCheckWeight = 0.2;

void Wipe(std::string& password)
{
    sodium_memzero(password.data(), password.size());
}

double SecondsSince(CLoginQueue::Clock::time_point start)
{
    return std::chrono::duration<double>(CLoginQueue::Clock::now() - start).count();
}

}  // namespace

CPasswordChecker::CPasswordChecker(const CAccountBook& accounts, int workers, const CLoginQueue::Limits& limits)
    : m_accounts(accounts), m_workerCount(std::max(workers, 1)), m_queue(limits)
{
    // One check against the hash that stands for names with no account, at the cost most accounts
    // have, before any login: its time is what such a name's answer waits for at first.
    const auto start = Clock::now();
    m_accounts.Verify(std::string(), std::string());
    m_checkSeconds = SecondsSince(start);
    for (int i = 0; i < m_workerCount; ++i)
        m_workers.emplace_back(&CPasswordChecker::Work, this);
    m_uncheckedAnswerer = std::thread(&CPasswordChecker::AnswerUnchecked, this);
}

CPasswordChecker::~CPasswordChecker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_uncheckedWake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_uncheckedAnswerer.join();
    for (auto& [ticket, job] : m_jobs)
        Wipe(job.password);
}

bool CPasswordChecker::Submit(const std::string& address, std::string name, std::string password, Verdict verdict)
{
    if (!m_accounts.Has(name)) {
        Wipe(password);
        {
            std::lock_guard lock(m_mutex);
            const auto now = Clock::now();
            if (!m_queue.WouldPlace(address, name, now)) return false;
            m_unchecked.emplace(AnswerTime(address, name, now), Unchecked{address, std::move(name), std::move(verdict)});
        }
        m_uncheckedWake.notify_one();
        return true;
    }
    std::vector<Job> pushedOut;
    {
        std::lock_guard lock(m_mutex);
        const CLoginQueue::Ticket ticket = m_nextTicket++;
        std::vector<CLoginQueue::Ticket> displaced;
        if (!m_queue.Offer(ticket, address, name, Clock::now(), &displaced)) {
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

CPasswordChecker::Clock::time_point CPasswordChecker::AnswerTime(const std::string& address, const std::string& name,
                                                                 Clock::time_point now) const
{
    // The checks that would run first share the checkers; with every checker busy, one of them is
    // free after half a check on average.
    const double before = static_cast<double>(m_queue.Ahead(address, name, now)) / m_workerCount +
                          (m_running >= m_workerCount ? 0.5 : 0.0);
    return now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_checkSeconds * (1 + before)));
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
                const auto now = Clock::now();
                expired = Withdraw(m_queue.TakeExpired(now));
                if (!expired.empty()) break;
                if (const auto ticket = m_queue.Next(now)) {
                    job = std::move(Withdraw({*ticket}).front());
                    ++m_running;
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
        const auto start = Clock::now();
        const bool accepted = m_accounts.Verify(job.name, job.password);
        const double seconds = SecondsSince(start);
        Wipe(job.password);
        {
            std::lock_guard lock(m_mutex);
            --m_running;
            m_checkSeconds += (seconds - m_checkSeconds) * kLatestCheckWeight;
            m_queue.Record(job.address, job.name, accepted, Clock::now());
        }
        job.verdict(accepted ? EVerdict::Accepted : EVerdict::Refused);
    }
}

void CPasswordChecker::AnswerUnchecked()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stop) return;
        if (m_unchecked.empty()) {
            m_uncheckedWake.wait(lock);
            continue;
        }
        const auto now = Clock::now();
        if (m_unchecked.begin()->first > now) {
            m_uncheckedWake.wait_until(lock, m_unchecked.begin()->first);
            continue;
        }
        Unchecked due = std::move(m_unchecked.extract(m_unchecked.begin()).mapped());
        m_queue.Record(due.address, due.name, false, now);
        lock.unlock();
        due.verdict(EVerdict::Refused);
        lock.lock();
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
