#include "tools/kuvo-server/password_checker.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <utility>

namespace {

// The checks whose times the drawn times follow: enough for their spread, few enough to follow a
// change in the machine's load within a few seconds of checks.
constexpr std::size_t kRecentChecks = 32;
// The spread of the logarithm of a check's time assumed until a few checks have been timed.
constexpr double kFirstLogSpread = 0.1;

void Wipe(std::string& password)
{
    sodium_memzero(password.data(), password.size());
}

double SecondsSince(CLoginQueue::Clock::time_point start)
{
    return std::chrono::duration<double>(CLoginQueue::Clock::now() - start).count();
}

// Numbers an attacker cannot foresee from the answers it has seen.
struct SodiumRandom {
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
    result_type operator()() { return randombytes_random(); }
};

}  // namespace

int CPasswordChecker::DefaultWorkers()
{
    // hardware_concurrency may return 0 when the count is unknown, and the lower bound covers that
    // too: 0 or 3 processors give 2 workers, 16 give 8.
    return std::max(2, static_cast<int>(std::thread::hardware_concurrency() / 2));
}

CPasswordChecker::CPasswordChecker(const CAccountBook& accounts, int workers, const CLoginQueue::Limits& limits,
                                   const std::string& checkProgram)
    : m_accounts(accounts), m_queue(limits), m_checkers(static_cast<std::size_t>(workers > 0 ? workers : DefaultWorkers()))
{
    // One check against the hash that stands for names with no account, before any login: the
    // first time a stand-in's answer may be drawn from, and the proof that the child program
    // answers. A server that is only slower without it still lets players in, so it falls back.
    CPasswordCheckProcess probe(checkProgram);
    const auto start = Clock::now();
    bool answered = false;
    m_accounts.Verify(std::string(), std::string(), [&](const std::string& hash, const std::string& password) {
        answered = probe.Check(hash, password).has_value();
        return false;
    });
    // No other thread exists yet, so the mutex is not needed. This leaves at least one time in the
    // list, without which DrawnCheckTime would divide by zero.
    NoteCheckTime(SecondsSince(start));
    if (answered)
        m_checkProgram = probe.Program();
    else
        std::fprintf(stderr, "kuvo-server: %s does not answer: checks passwords in its own threads, which scale poorly\n",
                     probe.Program().c_str());
    // The threads start last: they read m_checkProgram without the mutex and index m_checkers,
    // which must not change size from here on.
    for (std::size_t i = 0; i < m_checkers.size(); ++i)
        m_checkers[i].thread = std::thread(&CPasswordChecker::Check, this, i);
    m_standInChecker = std::thread(&CPasswordChecker::CheckStandIns, this);
    m_timekeeper = std::thread(&CPasswordChecker::KeepTime, this);
}

CPasswordChecker::~CPasswordChecker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_checkerWake.notify_all();
    m_standInWake.notify_all();
    m_timeWake.notify_all();
    for (Checker& checker : m_checkers)
        checker.thread.join();
    m_standInChecker.join();
    m_timekeeper.join();
    // With the threads joined, the tables can be read without the mutex. Jobs still here get no
    // verdict; those in m_drawn were wiped when they were put there.
    for (auto& [ticket, job] : m_jobs)
        Wipe(job.password);
    for (Checker& checker : m_checkers)
        if (checker.job) Wipe(checker.job->password);
    if (m_standIn) Wipe(m_standIn->second.password);
}

bool CPasswordChecker::Submit(const std::string& address, std::string name, std::string password, Verdict verdict)
{
    const bool standIn = !m_accounts.Has(name);
    std::vector<Job> pushedOut;
    {
        std::lock_guard lock(m_mutex);
        const CLoginQueue::Ticket ticket = m_nextTicket++;
        const auto now = Clock::now();
        std::vector<CLoginQueue::Ticket> displaced;
        const bool placed = standIn ? m_queue.OfferStandIn(ticket, address, name, now, &displaced)
                                    : m_queue.Offer(ticket, address, name, now, &displaced);
        if (!placed) {
            Wipe(password);
            return false;
        }
        // The job must be in the table before Dispatch, which may withdraw this very ticket at
        // once. The displaced jobs leave under the same lock, so that table and queue change
        // together.
        m_jobs.emplace(ticket, Job{address, std::move(name), std::move(password), std::move(verdict)});
        pushedOut = Withdraw(displaced);
        Dispatch(now);
    }
    // The new job may expire sooner than the time the timekeeper is sleeping towards, so it has to
    // work out its wake time again.
    m_timeWake.notify_one();
    TellToTryLater(pushedOut);
    return true;
}

void CPasswordChecker::Dispatch(Clock::time_point now)
{
    for (std::size_t i = 0; i < m_checkers.size(); ++i) {
        if (m_checkers[i].job) continue;
        const CLoginQueue::Start start = m_queue.Next(i, now);
        for (const CLoginQueue::Ticket standIn : start.standIns)
            StartStandIn(standIn, !start.check, now);
        if (start.check) {
            m_checkers[i].job = std::move(Withdraw({*start.check}).front());
            // The checkers all sleep on one condition variable: notify_one might wake one whose
            // slot is empty and leave the right one asleep.
            m_checkerWake.notify_all();
        }
    }
}

void CPasswordChecker::StartStandIn(CLoginQueue::Ticket ticket, bool checkerStaysFree, Clock::time_point now)
{
    Job job = std::move(Withdraw({ticket}).front());
    // Hashed beside a check that took its checker, it would be one hash more than a check of its
    // name would have made, and slower for it.
    if (checkerStaysFree && !m_standInBusy) {
        // Stays set until the hash is finished, whereas m_standIn empties as soon as the thread
        // picks the job up. Testing m_standIn alone would line up a second job behind a running
        // one.
        m_standInBusy = true;
        m_standIn.emplace(ticket, std::move(job));
        m_standInWake.notify_one();
        return;
    }
    Wipe(job.password);
    m_drawn.emplace(now + DrawnCheckTime(), std::make_pair(ticket, std::move(job)));
    m_timeWake.notify_one();
}

bool CPasswordChecker::Verify(const Job& job, std::optional<CPasswordCheckProcess>& process) const
{
    if (m_checkProgram.empty()) return m_accounts.Verify(job.name, job.password);
    if (!process) process.emplace(m_checkProgram);
    return m_accounts.Verify(job.name, job.password, [&](const std::string& hash, const std::string& password) {
        // An absent answer compares unequal to Match, so NoMatch, Malformed and no answer all come
        // out as a wrong password.
        return process->Check(hash, password) == CPasswordCheckProcess::EAnswer::Match;
    });
}

void CPasswordChecker::Check(std::size_t checker)
{
    std::optional<CPasswordCheckProcess> process;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_checkerWake.wait(lock, [&] { return m_stop || m_checkers[checker].job; });
        if (m_stop) return;
        // Moving the job out leaves the optional engaged, so the slot still counts as taken and
        // Dispatch passes over it until the reset after the hash.
        Job job = std::move(*m_checkers[checker].job);
        lock.unlock();
        const auto start = Clock::now();
        const bool accepted = Verify(job, process);
        const double seconds = SecondsSince(start);
        Wipe(job.password);
        lock.lock();
        m_checkers[checker].job.reset();
        if (m_accounts.CostsAsUnknownNames(job.name)) NoteCheckTime(seconds);
        const auto now = Clock::now();
        m_queue.Record(job.address, job.name, accepted, now);
        Dispatch(now);
        lock.unlock();
        // Called unlocked: a callback that submitted another login would otherwise lock m_mutex
        // twice on one thread.
        job.verdict(accepted ? EVerdict::Accepted : EVerdict::Refused);
        lock.lock();
    }
}

void CPasswordChecker::CheckStandIns()
{
    std::optional<CPasswordCheckProcess> process;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_standInWake.wait(lock, [&] { return m_stop || m_standIn; });
        if (m_stop) return;
        auto [ticket, job] = std::move(*m_standIn);
        m_standIn.reset();
        lock.unlock();
        // The same work as a check of a name with an account: the time is a check's time.
        const auto start = Clock::now();
        Verify(job, process);
        const double seconds = SecondsSince(start);
        Wipe(job.password);
        lock.lock();
        m_standInBusy = false;
        NoteCheckTime(seconds);
        AnswerStandIn(ticket, job, Clock::now());
        lock.unlock();
        job.verdict(EVerdict::Refused);
        lock.lock();
    }
}

void CPasswordChecker::KeepTime()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stop) return;
        const auto now = Clock::now();
        std::vector<Job> expired = Withdraw(m_queue.TakeExpired(now));
        std::vector<Job> answered;
        while (!m_drawn.empty() && m_drawn.begin()->first <= now) {
            // The entry leaves the map before AnswerStandIn, whose Dispatch may add new ones to
            // it.
            auto [ticket, job] = std::move(m_drawn.extract(m_drawn.begin()).mapped());
            AnswerStandIn(ticket, job, now);
            answered.push_back(std::move(job));
        }
        if (!expired.empty() || !answered.empty()) {
            lock.unlock();
            TellToTryLater(expired);
            for (Job& job : answered)
                job.verdict(EVerdict::Refused);
            lock.lock();
            continue;
        }
        std::optional<Clock::time_point> wake = m_queue.NextExpiry();
        // The earlier time wins: an expiry in 5 s and a drawn answer in 0.1 s give a sleep of 0.1
        // s. With neither, the wait has no time limit. A wake-up without cause just goes round the
        // loop again.
        if (!m_drawn.empty()) wake = std::min(wake.value_or(Clock::time_point::max()), m_drawn.begin()->first);
        if (wake)
            m_timeWake.wait_until(lock, *wake);
        else
            m_timeWake.wait(lock);
    }
}

void CPasswordChecker::AnswerStandIn(CLoginQueue::Ticket ticket, const Job& job, Clock::time_point now)
{
    m_queue.StandInAnswered(ticket);
    m_queue.Record(job.address, job.name, false, now);
    Dispatch(now);
}

void CPasswordChecker::NoteCheckTime(double seconds)
{
    m_checkSeconds.push_back(seconds);
    if (m_checkSeconds.size() > kRecentChecks) m_checkSeconds.pop_front();
}

CPasswordChecker::Clock::duration CPasswordChecker::DrawnCheckTime() const
{
    // A check's time is the product of many small delays: its logarithm spreads about evenly.
    double sum = 0;
    double squares = 0;
    for (const double seconds : m_checkSeconds) {
        sum += std::log(seconds);
        squares += std::log(seconds) * std::log(seconds);
    }
    const auto count = static_cast<double>(m_checkSeconds.size());
    const double mean = sum / count;
    // Fewer than four times say little about their spread. After two checks of 0.1 s the mean is
    // ln 0.1, about -2.30, and the spread 0.1, so about two draws in three fall between 0.090 and
    // 0.111 s. Rounding can take the variance of nearly equal times just below zero, which max
    // keeps from the square root.
    const double spread = m_checkSeconds.size() < 4 ? kFirstLogSpread : std::sqrt(std::max(squares / count - mean * mean, 0.0));
    SodiumRandom random;
    const double seconds = std::lognormal_distribution<double>(mean, spread)(random);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::vector<CPasswordChecker::Job> CPasswordChecker::Withdraw(const std::vector<CLoginQueue::Ticket>& tickets)
{
    std::vector<Job> jobs;
    for (const CLoginQueue::Ticket ticket : tickets) {
        // Every ticket must still be in the table, as the lookup relies on it: a ticket is
        // withdrawn once, by whichever path starts, displaces or expires it.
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
