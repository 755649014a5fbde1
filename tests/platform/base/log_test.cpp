/*
 * Checks what LogLine puts on standard error: the prefix, the formatted text and one newline per
 * call. Said captures that output while a callback runs, so both tests compare exact strings. The
 * second test calls LogLine from eight threads at once and requires that no line is split or mixed
 * with another.
 */
#include "platform/base/log.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs say between the start and the end of the capture. Threads started inside say must be joined
// before it returns, or their output could miss the capture.
std::string Said(const std::function<void()>& say)
{
    testing::internal::CaptureStderr();
    say();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(LogLine, SaysOneLineWithThePrefix)
{
    const std::string longText(10000, 'x');
    struct Case {
        const char* name;
        std::function<void()> say;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", [] { LogLine("sound plays on a device again"); }, "kuvo: sound plays on a device again\n"},
        {"text and number", [] { LogLine("the sound device %s (%d); sound goes on in silence", "went away", -5); },
         "kuvo: the sound device went away (-5); sound goes on in silence\n"},
        {"percent kept", [] { LogLine("%s", "50% done"); }, "kuvo: 50% done\n"},
        {"empty", [] { LogLine("%s", ""); }, "kuvo: \n"},
        {"longer than any stdio buffer", [&] { LogLine("%s", longText.c_str()); }, "kuvo: " + longText + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Said(c.say), c.expected);
    }
}

TEST(LogLine, LinesFromSeveralThreadsStayWhole)
{
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 200;
    std::vector<std::string> texts;
    for (int t = 0; t < kThreads; ++t) texts.push_back(std::string(300, static_cast<char>('a' + t)));

    const std::string said = Said([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&texts, t] {
                for (int i = 0; i < kLinesEach; ++i) LogLine("%s", texts[static_cast<std::size_t>(t)].c_str());
            });
        }
        for (std::thread& thread : threads) thread.join();
    });

    std::map<std::string, int> counts;
    std::istringstream lines(said);
    // Counting by whole text makes the order of the threads irrelevant: a torn or mixed line would
    // appear as an extra key and lower a count of 200.
    for (std::string line; std::getline(lines, line);) ++counts[line];
    std::map<std::string, int> expected;
    for (const std::string& text : texts) expected[kLogPrefix + text] = kLinesEach;
    EXPECT_EQ(counts, expected);
    // getline also accepts a last line without its newline, so the end is checked separately.
    EXPECT_EQ(said.back(), '\n');
}
