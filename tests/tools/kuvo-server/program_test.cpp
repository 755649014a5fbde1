// The kuvo-server program as a person starts it: it prints where it listens, serves a guest login,
// hashes a password for the accounts file, and stops cleanly on SIGTERM.
#include "tools/kuvo-server/account_book.h"

#include "platform/net.h"
#include "transport/protocol/login_scrambler.h"
#include "transport/protocol/net_frame.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawn, so a child runs with
// the environment of the test.
extern char** environ;

namespace {

// How long a test waits for something that must happen: waits end as soon as it does, and the suite
// runs in parallel, under sanitizers, on a loaded machine.
constexpr int kWaitMs = 30000;

// Looks for the server in the directory of the running test program, whatever the current
// directory is: for /build/bin/tests it gives /build/bin/kuvo-server.
std::string ServerProgram()
{
    char path[PATH_MAX] = {};
    // readlink writes no terminating zero, so its return value gives the length of the path.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string self(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return self.substr(0, self.rfind('/') + 1) + "kuvo-server";
}

// Starts the program with its standard input, output and error output on pipes.
struct CChild {
    // Stays -1 when the child could not be started and becomes -1 again once it has been reaped,
    // so a positive value means a child that still has to be waited for.
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    int errors = -1;

    // A failure is not reported from here: it leaves pid at -1, which the tests check before they
    // go on.
    explicit CChild(std::vector<std::string> arguments, const std::string& program = ServerProgram())
    {
        int in[2];
        int out[2];
        int err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // The child must not keep the test's ends of the pipes. With its own copy of the writing
        // end of its input, it would never see that input end.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        // The pointers lead into program and arguments, which both outlive the spawn call. The
        // list must end with a null pointer.
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // The path is used as given, without a search through PATH. On failure posix_spawn returns
        // an error number, so pid is set back explicitly.
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The test gives up the child's ends. If it kept the writing end of the output, ReadLine
        // would not see the end of output when the child exits and would wait out its whole time.
        close(in[0]);
        close(out[1]);
        close(err[1]);
        input = in[1];
        output = out[0];
        errors = err[0];
    }
    ~CChild()
    {
        if (input >= 0) close(input);
        if (output >= 0) close(output);
        if (errors >= 0) close(errors);
        // A child that a test left running, for example after a failed assertion, is killed and
        // reaped here. After WaitForExit has reaped it this is skipped, as the number may by then
        // belong to another process.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // One line of output (or of error output), waiting at most timeoutMs.
    std::string ReadLine(int timeoutMs, bool fromErrors = false)
    {
        // Returns an empty string for a blank line, for output that has ended and for a timeout
        // alike; a line cut short by either of the last two comes back as far as it got.
        const int from = fromErrors ? errors : output;
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            const NetWaitItem item{from, EWaitFor::Read};
            // Waits in slices of 50 ms, so the deadline is looked at again even if the child stays
            // silent.
            if (KtWaitAny(std::span(&item, 1), 50) != 0) continue;
            char character = 0;
            // One character at a time, so nothing past the line end is taken from the pipe and the
            // next call starts at the next line.
            if (read(from, &character, 1) != 1) break;
            if (character == '\n') return line;
            line.push_back(character);
        }
        return line;
    }

    int WaitForExit()
    {
        // 3000 tries 10 ms apart make up the 30 seconds of kWaitMs.
        for (int i = 0; i < kWaitMs / 10; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                // A child ended by a signal gives -1, and one still running after the wait gives
                // -2. An expected 0 after SIGTERM therefore shows that the program handled the
                // signal and was not simply killed by it.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -2;
    }
};

}  // namespace

TEST(KuvoServerProgram, ServesAGuestAndStopsOnRequest)
{
    // Port 0 lets the system choose free ports, so tests running side by side do not collide. The
    // banner is then the one place to learn them.
    CChild server({"--port", "0", "--tunnel-port", "0"});
    ASSERT_GT(server.pid, 0);
    const std::string banner = server.ReadLine(kWaitMs);
    unsigned port = 0;
    unsigned tunnelPort = 0;
    ASSERT_EQ(std::sscanf(banner.c_str(), "kuvo-server: frames and POST on 127.0.0.1:%u, tunnel on 127.0.0.1:%u", &port,
                          &tunnelPort),
              2)
        << banner;

    int error = 0;
    const auto address = KtResolveIPv4("127.0.0.1", static_cast<std::uint16_t>(port), &error);
    CTcpSocket socket;
    ASSERT_TRUE(socket.Open());
    // A connect that has not finished at once is complete when the socket becomes writable.
    if (socket.StartConnect(*address, &error) == EConnectStart::InProgress) {
        const NetWaitItem item{socket.Fd(), EWaitFor::Write};
        ASSERT_EQ(KtWaitAny(std::span(&item, 1), kWaitMs), 0);
    }
    NetMessage login(1, 2);
    for (const char* chunk : {"", "", "", "8", "1", "PPC"})
        login.GetChunks().AddText(chunk);
    const std::string frame = BuildFrameText(login);
    ASSERT_TRUE(socket.SendAll(frame.data(), frame.size(), 2000, &error));
    std::string answer;
    // The answer may arrive in pieces, so they are joined until the closing tag is there, for at
    // most 600 rounds of 50 ms.
    for (int i = 0; i < kWaitMs / 50 && answer.find("</g44>") == std::string::npos; ++i) {
        const NetWaitItem item{socket.Fd(), EWaitFor::Read};
        if (KtWaitAny(std::span(&item, 1), 50) != 0) continue;
        char block[512];
        const long count = socket.Receive(block, sizeof block, &error);
        if (count <= 0) break;
        answer.append(block, static_cast<std::size_t>(count));
    }
    NetMessage reply;
    ASSERT_TRUE(ParseFrame(reply, answer)) << answer;
    EXPECT_EQ(reply.GetType(), 1);
    // The name travels scrambled in the reply and has to be turned back before it is compared.
    EXPECT_EQ(UnscrambledLogin(reply.ChunkText(1)), "GUEST_1");

    kill(server.pid, SIGTERM);
    EXPECT_EQ(server.WaitForExit(), 0);
}

TEST(KuvoServerProgram, StatesItsCapAndRefusesToStartWhenTheDescriptorsLeaveTooFew)
{
    struct Case {
        int descriptorLimit;
        std::string firstWords;  // Of the first line the program writes, to either output.
        std::string capLine;     // Empty: the program does not start.
    };
    // The server keeps 64 descriptors for itself and wants room for at least 100 connections. So
    // 163 leaves 99 and is refused, 164 leaves exactly 100 and is served, and 1024 leaves 960.
    const Case cases[] = {
        {64, "kuvo-server: the descriptor limit of 64 leaves room for 0 connections besides the 64 the server keeps, "
             "fewer than 100; raise it (ulimit -n) to at least 164", ""},
        {163, "kuvo-server: the descriptor limit of 163 leaves room for 99 connections", ""},
        {164, "kuvo-server: frames and POST on 127.0.0.1:",
         "kuvo-server: serves up to 100 connections, as the descriptor limit is 164 (--max-connections 20000)"},
        {1024, "kuvo-server: frames and POST on 127.0.0.1:",
         "kuvo-server: serves up to 960 connections, as the descriptor limit is 1024 (--max-connections 20000)"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.descriptorLimit);
        // The shell lowers both the soft and the hard limit for the program alone.
        CChild server({"-c", "ulimit -n " + std::to_string(row.descriptorLimit) + " && exec \"$0\" --port 0 --tunnel-port 0 2>&1",
                       ServerProgram()},
                      "/bin/sh");
        // The shell replaces itself through exec, so this is the process number of the server and
        // the signal below reaches it directly.
        ASSERT_GT(server.pid, 0);
        const std::string first = server.ReadLine(kWaitMs);
        // Compares the beginning alone, since the rest of the line may hold a port that differs
        // from run to run.
        ASSERT_EQ(first.substr(0, row.firstWords.size()), row.firstWords) << first;
        if (row.capLine.empty()) {
            // Too few descriptors end the program with 1; arguments it cannot use end it with 2 in
            // the tests below.
            EXPECT_EQ(server.WaitForExit(), 1);
            continue;
        }
        EXPECT_EQ(server.ReadLine(kWaitMs), row.capLine);
        kill(server.pid, SIGTERM);
        EXPECT_EQ(server.WaitForExit(), 0);
    }
    // Without a lower limit the program serves the connections asked for.
    CChild server({"--port", "0", "--tunnel-port", "0", "--max-connections", "500"});
    // This server inherits the limit of the test itself, which must leave room for 500 connections
    // besides the 64 descriptors kept.
    ASSERT_GT(server.pid, 0);
    server.ReadLine(kWaitMs);
    EXPECT_EQ(server.ReadLine(kWaitMs), "kuvo-server: serves up to 500 connections");
}

TEST(KuvoServerProgram, ChecksPasswordsOnHalfTheProcessorsOrOnAsManyThreadsAsAsked)
{
    // hardware_concurrency may return 0 when the number is unknown. The lower bound of 2 covers
    // that and small machines: 0 to 5 processors give 2, and 16 give 8.
    const int half = std::max(2, static_cast<int>(std::thread::hardware_concurrency() / 2));
    struct Case {
        std::vector<std::string> arguments;
        std::string line;  // Empty: the program does not start.
    };
    const Case cases[] = {
        {{}, "kuvo-server: checks passwords on " + std::to_string(half) + " threads"},
        {{"--password-workers", "3"}, "kuvo-server: checks passwords on 3 threads"},
        {{"--password-workers", "0"}, ""},
        {{"--password-workers", "many"}, ""},
        {{"--password-workers", "100000"}, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.line);
        std::vector<std::string> arguments = {"--port", "0", "--tunnel-port", "0"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        CChild server(arguments);
        ASSERT_GT(server.pid, 0);
        if (row.line.empty()) {
            // The exit is awaited without reading any output, so the code 2 is what tells a
            // refused argument from a server that started.
            EXPECT_EQ(server.WaitForExit(), 2);
            continue;
        }
        server.ReadLine(kWaitMs);  // Where it listens, and how many it serves.
        server.ReadLine(kWaitMs);
        EXPECT_EQ(server.ReadLine(kWaitMs), row.line);
        kill(server.pid, SIGTERM);
        EXPECT_EQ(server.WaitForExit(), 0);
    }
}

TEST(KuvoServerProgram, HashesAPasswordForTheAccountsFile)
{
    CChild hasher({"--hash-password"});
    ASSERT_GT(hasher.pid, 0);
    // The line end closes the password and is no part of it: the check below passes without it,
    // while an added space makes the password wrong.
    const std::string password = "correct horse\n";
    ASSERT_EQ(write(hasher.input, password.data(), password.size()), static_cast<ssize_t>(password.size()));
    close(hasher.input);
    // Closing ends the child's input. The -1 keeps the destructor from closing the same number
    // again, which might by then belong to another file.
    hasher.input = -1;
    const std::string hash = hasher.ReadLine(kWaitMs);
    EXPECT_EQ(hasher.WaitForExit(), 0);
    EXPECT_EQ(hash.find("correct"), std::string::npos);
    CAccountBook book;
    book.Add("carol", hash);
    EXPECT_TRUE(book.Verify("carol", "correct horse"));
    EXPECT_FALSE(book.Verify("carol", "correct horse "));

    CChild wrongUse({"--port"});
    EXPECT_EQ(wrongUse.WaitForExit(), 2);
}

TEST(KuvoServerProgram, RefusesToHashAPasswordNoLoginCanCarry)
{
    struct Case {
        const char* name;
        std::string password;
        std::string reason;
    };
    // In the third row the line end takes away the \n but leaves the \r, which is refused as a
    // control character. The first row fails on the bytes of its UTF-8 letters, which lie above 7
    // bits.
    const Case cases[] = {
        {"a letter outside 7-bit text", "p\xc3\xa4ssw\xc3\xb6rd\n", "holds a character other than printable 7-bit text"},
        {"a control character", "pass\tword\n", "holds a character other than printable 7-bit text"},
        {"a line ended on another system", "password\r\n", "holds a character other than printable 7-bit text"},
        {"a scrambled form that ends the frame", "abcdez\n", "cannot travel in a login"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CChild hasher({"--hash-password"});
        ASSERT_GT(hasher.pid, 0);
        ASSERT_EQ(write(hasher.input, row.password.data(), row.password.size()), static_cast<ssize_t>(row.password.size()));
        close(hasher.input);
        hasher.input = -1;
        EXPECT_EQ(hasher.WaitForExit(), 1);
        // What the child wrote stays in the pipes after it has exited, so both outputs can still
        // be read here.
        EXPECT_EQ(hasher.ReadLine(kWaitMs), "");  // No hash.
        const std::string told = hasher.ReadLine(kWaitMs, true);
        EXPECT_TRUE(told.starts_with("kuvo-server: the password ")) << told;
        EXPECT_NE(told.find(row.reason), std::string::npos) << told;
    }
}
