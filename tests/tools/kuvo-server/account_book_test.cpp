// The accounts file: every line a name and a usable hash, or the server does not start and says
// which line is wrong; names unknown or known each cost one hash check.
#include "tools/kuvo-server/account_book.h"

#include "tests/tools/support/raw_peer.h"
#include "tools/kuvo-server/game_server.h"
#include "transport/protocol/login_scrambler.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A hash line with its cost parameters replaced, salt and digest kept.
std::string WithCost(const std::string& hash, const std::string& cost)
{
    // Adding 1 steps over the dollar sign, so start is at the m of "m=...", and end is the next
    // dollar sign. Both separators therefore stay: "$m=8,t=1,p=1$salt" with the cost "m=8,t=0,p=1"
    // becomes "$m=8,t=0,p=1$salt". The hash must hold "$m=".
    const std::size_t start = hash.find("$m=") + 1;
    const std::size_t end = hash.find('$', start);
    return hash.substr(0, start) + cost + hash.substr(end);
}

class AccountsFile : public testing::Test {
protected:
    // Takes away a file or a directory alike, and a path with nothing there is no error.
    void TearDown() override { std::filesystem::remove_all(m_path); }

    // The temporary stream closes at the end of its statement, so the contents are on disk before
    // the path is handed back. Binary mode keeps line ends and zero bytes as given, and any
    // earlier contents are replaced.
    const std::string& Write(const std::string& contents)
    {
        std::ofstream(m_path, std::ios::binary) << contents;
        return m_path;
    }

    // The process id keeps test processes running at the same time from writing over each other's
    // file.
    const std::string m_path =
        (std::filesystem::temp_directory_path() / ("kuvo-accounts-" + std::to_string(getpid()))).string();
};

}  // namespace

TEST_F(AccountsFile, UnusableFilesAndLinesAreRefusedByLine)
{
    const std::string hash = CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal);
    const std::string good = "# name hash\nalice " + hash + "\n";
    struct Case {
        const char* name;
        std::string contents;  // Empty with directory set.
        bool directory;
        // What follows the path in the problem text. Only its beginning is compared, so a row may
        // stop short, as the one for t=0 does.
        std::string message;
    };
    // The binary row gives its length, 12, because its zero bytes would otherwise end the string
    // early, and splits its literal so that the E is not read as another hex digit. In the row too
    // costly together, m=262144 and t=10 each sit exactly on their upper bound, so only the check
    // of their product can refuse it.
    const Case cases[] = {
        {"a directory", "", true, " is not a readable file"},
        {"an empty file", "", false, " holds no account"},
        {"comments and blank lines only", "# name hash\n\n   \n", false, " holds no account"},
        {"a binary file", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n\0", 12), false, " line 1: not text"},
        {"a stray byte in a good file", good + "bob " + hash + "\x01\n", false, " line 3: not text"},
        {"a name without a hash", good + "bob\n", false, " line 3: not a name and a hash"},
        {"three fields", good + "bob " + hash + " extra\n", false, " line 3: not a name and a hash"},
        {"a password in clear", good + "bob s3cret\n", false, " line 3: the hash is not an Argon2id hash"},
        {"an extreme t", good + "bob " + WithCost(hash, "m=8,t=4294967295,p=1") + "\n", false,
         " line 3: the hash's t=4294967295 is not from 1 to 10"},
        {"t of 0", good + "bob " + WithCost(hash, "m=8,t=0,p=1") + "\n", false, " line 3: the hash's t=0 is not"},
        {"an extreme m", good + "bob " + WithCost(hash, "m=4294967295,t=1,p=1") + "\n", false,
         " line 3: the hash's m=4294967295 is not from 8 to 262144"},
        {"an extreme p", good + "bob " + WithCost(hash, "m=65536,t=1,p=16777215") + "\n", false,
         " line 3: the hash's p=16777215 is not 1"},
        {"t and m each in bounds but too costly together", good + "bob " + WithCost(hash, "m=262144,t=10,p=1") + "\n",
         false, " line 3: the hash's t times m is over"},
        {"a number too long to read", good + "bob " + WithCost(hash, "m=8,t=99999999999999999999999,p=1") + "\n",
         false, " line 3: the hash is not an Argon2id hash"},
        {"a name twice", good + "\nalice " + hash + "\n", false, " line 4: the account alice is already on line 2"},
        // Names no device can log in with: the login keeps 7 bits of every byte, and the scrambled
        // form of a few names would end the login frame.
        {"a name with a letter outside 7-bit text", good + "bob.m\xc3\xbcller@x " + hash + "\n", false,
         " line 3: the name bob.m\xc3\xbcller@x holds a character other than printable 7-bit text"},
        {"a name the login frame cannot carry", good + "abcdez " + hash + "\n", false,
         " line 3: the name abcdez cannot travel in a login"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The row before may have left a directory, which cannot be opened for writing as a file.
        std::filesystem::remove_all(m_path);
        if (row.directory)
            std::filesystem::create_directory(m_path);
        else
            Write(row.contents);
        // A new book for every row, so that no account from an earlier row can bear on this one.
        CAccountBook book;
        const std::string problem = book.Load(m_path);
        // Load reports success as an empty string, which fails here as well, so a file wrongly
        // accepted does not pass unnoticed.
        EXPECT_TRUE(problem.starts_with(m_path + row.message)) << problem;
    }

    // The server does not start on such a file, and does on a good one.
    Write(good + "bob " + WithCost(hash, "m=8,t=4294967295,p=1") + "\n");
    GameServerOptions options;
    options.accountsPath = m_path;
    CGameServer refusing;
    EXPECT_FALSE(refusing.Start(options));
    // Mixes line ends: after the two plain lines come a blank one, an indented comment and bob's,
    // all ending in a carriage return and a newline. The carriage return must not count as part of
    // bob's hash.
    Write(good + "\r\n  # carol's comes later\r\nbob " + hash + "\r\n");
    CAccountBook book;
    EXPECT_EQ(book.Load(m_path), "");
    EXPECT_TRUE(book.Has("alice"));
    EXPECT_TRUE(book.Has("bob"));
    CGameServer serving;
    EXPECT_TRUE(serving.Start(options));
}

TEST(AccountNames, AKnownNameCostsOneCheckOfItsHashAnUnknownOneOneOfTheStandInHash)
{
    CGameServer server;
    server.Accounts().Add("alice", CAccountBook::HashPassword("s3cret", CAccountBook::EHashCost::Minimal));
    ASSERT_TRUE(server.Start({}));
    struct Case {
        const char* user;
        const char* password;
        std::vector<std::string> answer;
        std::uint64_t checks;
        std::uint64_t unknownNameChecks;
    };
    // In every row the two counts add up to 1, and a wrong password gets the same answer as an
    // unknown name, so neither the answer nor the number of checks tells which names exist.
    const Case cases[] = {
        {"mallory", "s3cret", {"0", "0"}, 0, 1},
        {"alice", "guess", {"0", "0"}, 1, 0},
        {"alice", "s3cret", {"1", "1", ScrambledLogin("alice")}, 1, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.user) + " " + row.password);
        // The counters run on from row to row, so each row compares against their values just
        // before its login.
        const std::uint64_t before = server.Accounts().HashChecks();
        const std::uint64_t unknownBefore = server.Accounts().UnknownNameChecks();
        CRawPeer peer(server.Port());
        Login(peer, row.user, row.password);
        const std::vector<std::string> frames = peer.ReadFrames(1);
        ASSERT_EQ(frames.size(), 1u);
        const std::vector<std::string> chunks = Chunks(frames[0]);
        // Compares just the leading chunks the row lists. The smaller of the two sizes keeps a
        // short answer from being read past its end; it then fails as unequal.
        EXPECT_EQ(std::vector<std::string>(chunks.begin(), chunks.begin() + std::min(chunks.size(), row.answer.size())),
                  row.answer);
        // Read only after the answer has arrived, when the check behind it has been counted.
        EXPECT_EQ(server.Accounts().HashChecks(), before + row.checks);
        EXPECT_EQ(server.Accounts().UnknownNameChecks(), unknownBefore + row.unknownNameChecks);
    }
}
