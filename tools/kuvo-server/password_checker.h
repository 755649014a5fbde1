// Checks registered logins away from the server's loop: a password hash costs a tenth of a second
// and 64 MiB, so a few worker threads take the checks from a bounded, fair queue (CLoginQueue) and
// hand each verdict back through the callback given with it.
//
// A name with no account costs no check: made-up names, however many, never take a checker or a
// place in the queue from a registered player. Its wrong password is answered as late as a check
// of its own would have been (the time a check takes now, after the checks the queue would have
// run first), it is told to try later where such a check would have been, and its wrong password
// counts against its name and address as a check's would, so that neither the answer, nor its time,
// nor how the queue treats the name later tells which names exist.
#pragma once

#include "tools/kuvo-server/account_book.h"
#include "tools/kuvo-server/login_queue.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CPasswordChecker {
public:
    enum class EVerdict { Accepted, Refused, TryLater };
    // Called with the verdict, on a worker thread or the thread that answers names with no account
    // (or on the thread of a Submit whose check took a waiting one's place, for that one's TryLater).
    using Verdict = std::function<void(EVerdict verdict)>;

    CPasswordChecker(const CAccountBook& accounts, int workers, const CLoginQueue::Limits& limits);
    ~CPasswordChecker();
    CPasswordChecker(const CPasswordChecker&) = delete;
    CPasswordChecker& operator=(const CPasswordChecker&) = delete;

    // Queues a check; false (and no verdict ever) when the queue has no place for it: the login
    // is to be told to try later at once.
    bool Submit(const std::string& address, std::string name, std::string password, Verdict verdict);

private:
    using Clock = CLoginQueue::Clock;

    struct Job {
        std::string address;
        std::string name;
        std::string password;
        Verdict verdict;
    };
    struct Unchecked {
        std::string address;
        std::string name;
        Verdict verdict;
    };

    void Work();
    // Answers the names with no account when their time comes.
    void AnswerUnchecked();
    // Takes the jobs of tickets out of the table (the caller runs or refuses them, and wipes their
    // passwords).
    std::vector<Job> Withdraw(const std::vector<CLoginQueue::Ticket>& tickets);
    static void TellToTryLater(std::vector<Job>& jobs);
    // When a check submitted now would have been answered.
    Clock::time_point AnswerTime(const std::string& address, const std::string& name, Clock::time_point now) const;

    const CAccountBook& m_accounts;
    const int m_workerCount;
    std::mutex m_mutex;  // Guards everything below.
    std::condition_variable m_wake;
    std::condition_variable m_uncheckedWake;
    CLoginQueue m_queue;
    std::map<CLoginQueue::Ticket, Job> m_jobs;  // Waiting ones.
    std::multimap<Clock::time_point, Unchecked> m_unchecked;  // By answer time.
    CLoginQueue::Ticket m_nextTicket = 1;
    int m_running = 0;  // Checks under way.
    double m_checkSeconds = 0;  // How long a check takes now: the recent checks' average, first one check's at start.
    bool m_stop = false;
    std::vector<std::thread> m_workers;
    std::thread m_uncheckedAnswerer;
};
