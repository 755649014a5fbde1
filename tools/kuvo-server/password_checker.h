// Checks registered logins away from the server's loop: a password hash costs a tenth of a second
// and 64 MiB, so worker threads (by default half the machine's processors) take the checks from a
// bounded, fair queue (CLoginQueue) and hand each verdict back through the callback given with it.
// Each checker thread hashes in a child process of its own (CPasswordCheckProcess): hashing in the
// threads themselves, the checkers wait on each other for the process's memory map and do not
// scale. When the child program cannot be started at all, the checkers hash in their own threads
// (and say so on stderr): slower, but logins still work.
//
// A wrong password must take a time that does not tell whether the name exists, yet made-up names,
// however many, must never take a checker or a place in the queue from a registered player. So a
// name with no account waits in the queue as a stand-in, starts when a check of its name would have
// started (on a checker coming free, which goes on to the next check at once), and is then checked
// against a hash of the same cost as most accounts' on a thread of its own, the stand-in checker,
// when the checker it started on stays free. When that checker goes on to a check (every checker
// is busy), or the stand-in checker is busy (a flood of made-up names), the answer comes after a
// time drawn from the recent checks' times instead: hashed beside the busy checkers, it would run
// slower than a check of its name, as one hash more. Its wrong password counts against its name and
// address as a check's would, and it is told to try later where a check would have been, so that
// neither the answer, nor its time, nor how the queue treats the name later tells which names exist.
#pragma once

#include "tools/kuvo-server/account_book.h"
#include "tools/kuvo-server/login_queue.h"
#include "tools/kuvo-server/password_check_process.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CPasswordChecker {
public:
    enum class EVerdict { Accepted, Refused, TryLater };
    // Called with the verdict, on a checker's thread, the stand-in checker's or the timekeeper's
    // (or on the thread of a Submit whose check took a waiting one's place, for that one's TryLater).
    using Verdict = std::function<void(EVerdict verdict)>;

    // workers 0: DefaultWorkers(). checkProgram empty: kuvo-password-check beside the running program.
    CPasswordChecker(const CAccountBook& accounts, int workers, const CLoginQueue::Limits& limits,
                     const std::string& checkProgram = {});
    ~CPasswordChecker();
    CPasswordChecker(const CPasswordChecker&) = delete;
    CPasswordChecker& operator=(const CPasswordChecker&) = delete;

    // Queues a check; false (and no verdict ever) when the queue has no place for it: the login
    // is to be told to try later at once.
    bool Submit(const std::string& address, std::string name, std::string password, Verdict verdict);
    int Workers() const { return static_cast<int>(m_checkers.size()); }
    // Half the processors, and at least two: the loop and the rest of the machine keep the others.
    static int DefaultWorkers();

private:
    using Clock = CLoginQueue::Clock;

    struct Job {
        std::string address;
        std::string name;
        std::string password;
        Verdict verdict;
    };
    struct Checker {
        std::thread thread;
        std::optional<Job> job;  // Given, and not yet finished.
    };

    void Check(std::size_t checker);
    void CheckStandIns();
    // Tells the checks that waited too long to try later, and answers the stand-ins whose drawn
    // time has come.
    void KeepTime();
    // Starts what the free checkers take from the queue. Called with the mutex held.
    void Dispatch(Clock::time_point now);
    void StartStandIn(CLoginQueue::Ticket ticket, bool checkerStaysFree, Clock::time_point now);
    // A stand-in's answer: its wrong password is recorded and its checker let go. Called with the
    // mutex held; the caller gives the verdict once it has let the mutex go.
    void AnswerStandIn(CLoginQueue::Ticket ticket, const Job& job, Clock::time_point now);
    // How long a check took, for the times drawn for stand-ins; only checks at the stand-ins' cost.
    void NoteCheckTime(double seconds);
    Clock::duration DrawnCheckTime() const;
    // Takes the jobs of tickets out of the table (the caller runs or refuses them, and wipes their
    // passwords).
    std::vector<Job> Withdraw(const std::vector<CLoginQueue::Ticket>& tickets);
    static void TellToTryLater(std::vector<Job>& jobs);
    // The account book's check of a password, in the calling thread's child process, which is
    // started on first use; a check whose child fails twice is a wrong password.
    bool Verify(const Job& job, std::optional<CPasswordCheckProcess>& process) const;

    const CAccountBook& m_accounts;
    std::string m_checkProgram;  // Empty: the checkers hash in their own threads.
    std::mutex m_mutex;  // Guards everything below.
    std::condition_variable m_checkerWake;
    std::condition_variable m_standInWake;
    std::condition_variable m_timeWake;
    CLoginQueue m_queue;
    std::map<CLoginQueue::Ticket, Job> m_jobs;  // Waiting ones.
    CLoginQueue::Ticket m_nextTicket = 1;
    std::vector<Checker> m_checkers;
    std::optional<std::pair<CLoginQueue::Ticket, Job>> m_standIn;  // Given to the stand-in checker.
    bool m_standInBusy = false;
    std::multimap<Clock::time_point, std::pair<CLoginQueue::Ticket, Job>> m_drawn;  // By answer time.
    std::deque<double> m_checkSeconds;  // The recent checks' times, newest last.
    bool m_stop = false;
    std::thread m_standInChecker;
    std::thread m_timekeeper;
};
