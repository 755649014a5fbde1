// Checks registered logins away from the server's loop: a password hash costs a tenth of a second
// and 64 MiB, so a few worker threads take the checks from a bounded, fair queue (CLoginQueue) and
// hand each verdict back through the callback given with it.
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
    // Called with the verdict, on a worker thread (or on the thread of a Submit whose check took
    // a waiting one's place, for that one's TryLater).
    using Verdict = std::function<void(EVerdict verdict)>;

    CPasswordChecker(const CAccountBook& accounts, int workers, const CLoginQueue::Limits& limits);
    ~CPasswordChecker();
    CPasswordChecker(const CPasswordChecker&) = delete;
    CPasswordChecker& operator=(const CPasswordChecker&) = delete;

    // Queues a check; false (and no verdict ever) when the queue has no place for it: the login
    // is to be told to try later at once.
    bool Submit(const std::string& address, std::string name, std::string password, Verdict verdict);

private:
    struct Job {
        std::string address;
        std::string name;
        std::string password;
        Verdict verdict;
    };

    void Work();
    // Takes the jobs of tickets out of the table (the caller runs or refuses them, and wipes their
    // passwords).
    std::vector<Job> Withdraw(const std::vector<CLoginQueue::Ticket>& tickets);
    static void TellToTryLater(std::vector<Job>& jobs);

    const CAccountBook& m_accounts;
    std::mutex m_mutex;  // Guards everything below.
    std::condition_variable m_wake;
    CLoginQueue m_queue;
    std::map<CLoginQueue::Ticket, Job> m_jobs;  // Waiting ones.
    CLoginQueue::Ticket m_nextTicket = 1;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};
