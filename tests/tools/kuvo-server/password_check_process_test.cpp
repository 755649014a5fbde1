// The checkers' child processes: the answers of the real child to right, wrong, malformed and
// oversize requests, a child killed mid-check started again, and a child that keeps failing or
// answers garbage never letting a login in.
#include "tools/kuvo-server/password_check_process.h"

#include "tools/kuvo-server/account_book.h"
#include "tools/kuvo-server/password_checker.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

namespace {

using EAnswer = CPasswordCheckProcess::EAnswer;

// A stand-in for the child program, for the ways a real one might fail.
std::string Script(const std::string& name, const std::string& body)
{
    const std::filesystem::path path = testing::TempDir() + "kuvo-" + std::to_string(getpid()) + "-" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    // A marker a script leaves beside itself belongs to one run of the test.
    std::filesystem::remove(path.string() + ".started");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
}

bool Running(pid_t child)
{
    return child != 0 && waitpid(child, nullptr, WNOHANG) == 0;
}

TEST(PasswordCheckProcess, AnswersEachRequestAndStaysInStepPastMalformedAndOversizeOnes)
{
    const std::string hash = CAccountBook::HashPassword("s3cret pass", CAccountBook::EHashCost::Minimal);
    const std::string binary = CAccountBook::HashPassword(std::string("a\0b", 3), CAccountBook::EHashCost::Minimal);
    ASSERT_FALSE(hash.empty());
    struct Row {
        const char* what;
        std::string hash;
        std::string password;
        EAnswer answer;
    };
    const Row rows[] = {
        {"right", hash, "s3cret pass", EAnswer::Match},
        {"wrong", hash, "s3cret pasS", EAnswer::NoMatch},
        {"empty password", hash, "", EAnswer::NoMatch},
        {"a NUL byte counts", binary, std::string("a\0b", 3), EAnswer::Match},
        {"cut at the NUL byte", binary, "a", EAnswer::NoMatch},
        {"not a hash", "s3cret pass", "s3cret pass", EAnswer::Malformed},
        {"a hash's cost past the bounds", hash.substr(0, hash.find("$m=")) + "$m=16,t=99,p=1" +
                                              hash.substr(hash.find('$', hash.find("$m=") + 1)),
         "s3cret pass", EAnswer::Malformed},
        {"hash past the bound", hash + std::string(CPasswordCheckProcess::kMaxHashBytes, 'A'), "s3cret pass",
         EAnswer::Malformed},
        {"password past the bound", hash, std::string(CPasswordCheckProcess::kMaxPasswordBytes + 1, 's'),
         EAnswer::Malformed},
        {"password within the bound", hash, std::string(CPasswordCheckProcess::kMaxPasswordBytes, 's'),
         EAnswer::NoMatch},
        {"right again, same child", hash, "s3cret pass", EAnswer::Match},
    };
    CPasswordCheckProcess process;
    pid_t child = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(process.Check(row.hash, row.password), row.answer);
        if (child == 0) child = process.Child();
        EXPECT_EQ(process.Child(), child) << "a request was taken for a failure";
    }
}

TEST(PasswordCheckProcess, AChildKilledMidCheckIsStartedAgainAndAskedOnceMore)
{
    const std::string hash = CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal);
    CPasswordCheckProcess process;
    ASSERT_EQ(process.Check(hash, "s3cret"), EAnswer::Match);
    const pid_t first = process.Child();
    ASSERT_GT(first, 0);
    // Stopped, it takes the request without answering until it is killed: mid-check.
    ASSERT_EQ(kill(first, SIGSTOP), 0);
    // The child started again is looked at on the thread that started it: it is bound to end with
    // that thread, as a checker's child ends with its checker.
    auto answer = std::async(std::launch::async, [&] {
        const auto verdict = process.Check(hash, "s3cret");
        return std::pair{verdict, Running(process.Child())};
    });
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    ASSERT_EQ(kill(first, SIGKILL), 0);
    const auto [verdict, running] = answer.get();
    EXPECT_EQ(verdict, EAnswer::Match);
    EXPECT_NE(process.Child(), first);
    ASSERT_TRUE(running);

    // Killed between checks, too.
    const pid_t second = process.Child();
    ASSERT_GT(second, 0);
    ASSERT_EQ(kill(second, SIGKILL), 0);
    EXPECT_EQ(process.Check(hash, "wrong"), EAnswer::NoMatch);
    EXPECT_NE(process.Child(), second);
}

TEST(PasswordCheckProcess, AChildThatCannotAnswerGivesNoAnswerAndNoLoginGetsIn)
{
    const struct {
        const char* what;
        std::string program;
    } rows[] = {
        {"missing", testing::TempDir() + "no-such-kuvo-password-check"},
        {"ends at once", Script("ends", "exit 0")},
        {"ends mid-check", Script("dies", "head -c 8 >/dev/null; exit 1")},
        {"answers garbage", Script("garbage", "printf 'x'; exec cat >/dev/null")},
        {"answers past the last verdict", Script("three", "printf '\\003'; exec cat >/dev/null")},
    };
    CAccountBook accounts;
    accounts.Add("bob", CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal));
    accounts.PrepareUnknownNameCheck();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CPasswordCheckProcess process(row.program);
        EXPECT_EQ(process.Check(CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal), "s3cret"),
                  std::nullopt);
        EXPECT_FALSE(accounts.Verify("bob", "s3cret", [&](const std::string& hash, const std::string& password) {
            return process.Check(hash, password) == EAnswer::Match;
        }));
    }
}

// Started from beside the test program as from beside kuvo-server, the child lets the right
// password in; a child that answers garbage never does, and a missing one leaves the checkers
// hashing in their own threads.
TEST(PasswordCheckProcess, TheCheckersVerdictsFollowTheirChildren)
{
    CAccountBook accounts;
    accounts.Add("bob", CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal));
    accounts.PrepareUnknownNameCheck();
    const struct {
        const char* what;
        std::string program;
        CPasswordChecker::EVerdict right;
        bool saysSo;
    } rows[] = {
        {"beside the program", "", CPasswordChecker::EVerdict::Accepted, false},
        {"missing: hashed in the threads", testing::TempDir() + "no-such-kuvo-password-check",
         CPasswordChecker::EVerdict::Accepted, true},
        {"answering garbage once started",
         // The first child started (the checker's proof that the program answers) answers; the
         // checkers' own children answer garbage.
         Script("late-garbage", "marker=\"$0.started\"; if [ -e \"$marker\" ]; then printf x; else : >\"$marker\"; "
                                "printf '\\002'; fi; exec cat >/dev/null"),
         CPasswordChecker::EVerdict::Refused, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        testing::internal::CaptureStderr();
        std::promise<CPasswordChecker::EVerdict> right;
        std::promise<CPasswordChecker::EVerdict> wrong;
        {
            CPasswordChecker checker(accounts, 2, CLoginQueue::Limits{}, row.program);
            EXPECT_TRUE(checker.Submit("10.0.0.1", "bob", "s3cret", [&](auto verdict) { right.set_value(verdict); }));
            EXPECT_EQ(right.get_future().get(), row.right);
            EXPECT_TRUE(checker.Submit("10.0.0.1", "bob", "wrong", [&](auto verdict) { wrong.set_value(verdict); }));
            EXPECT_EQ(wrong.get_future().get(), CPasswordChecker::EVerdict::Refused);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("checks passwords in its own threads") != std::string::npos, row.saysSo) << said;
    }
}

}  // namespace
