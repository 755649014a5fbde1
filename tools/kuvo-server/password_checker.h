// Checks registered logins away from the server's loop: a password hash costs tens of
// milliseconds and 64 MiB, so a few worker threads take the checks from a queue and hand each
// verdict back through the callback given with it. The queue is bounded per client address, so a
// flood of wrong logins waits its turn instead of delaying everyone else.
#pragma once

#include "tools/kuvo-server/account_book.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CPasswordChecker {
public:
    // Called on a worker thread with the verdict.
    using Verdict = std::function<void(bool accepted)>;

    CPasswordChecker(const CAccountBook& accounts, int workers, int perAddress);
    ~CPasswordChecker();
    CPasswordChecker(const CPasswordChecker&) = delete;
    CPasswordChecker& operator=(const CPasswordChecker&) = delete;

    // Queues a check; false (and no verdict ever) when the address already has its share of
    // checks queued or running.
    bool Submit(const std::string& address, std::string name, std::string password, Verdict verdict);

private:
    struct Job {
        std::string address;
        std::string name;
        std::string password;
        Verdict verdict;
    };

    void Work();

    const CAccountBook& m_accounts;
    const int m_perAddress;
    std::mutex m_mutex;  // Guards everything below.
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::map<std::string, int> m_pending;  // Queued or running checks by address.
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};
