/*
 * Checks what CKtLog writes by reading the log file back from the host's file system. The fixture
 * creates the folder that stands for the device root, and a log path such as "\\Debug.log" ends up
 * as a file directly inside it. The log writes only to a file that already exists, so tests that
 * expect output first create an empty one.
 */
#include "framework/io/log.h"

#include "platform/sync.h"
#include "tests/platform/support/device_root_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class LogTest : public testing::Test {
protected:
    // Requires that the folder does not exist yet, since mkdir fails on an existing one; each test
    // thus starts without old log files.
    void SetUp() override { ASSERT_EQ(mkdir(m_env.Root().c_str(), 0700), 0); }

    std::string HostPath(const std::string& name) const { return m_env.Root() + "/" + name; }
    // Reads in binary mode so that the \r\n line ends arrive unchanged.
    std::string Contents(const std::string& name) const
    {
        std::ifstream in(HostPath(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void MakeEmpty(const std::string& name) const { std::ofstream(HostPath(name), std::ios::binary).flush(); }

    CDeviceRootEnv m_env;
};

}  // namespace

TEST_F(LogTest, WritesNothingWhenTheFileDoesNotExist)
{
    CKtLog log(u"\\Debug.log", CKtLog::kTimePrefix);
    log.Write("hello %d", 1);
    log.Close();
    EXPECT_EQ(access(HostPath("Debug.log").c_str(), F_OK), -1) << "the writer never creates the file";
}

TEST_F(LogTest, EntriesCarryTimeThenProcessIdThenText)
{
    MakeEmpty("Debug.log");
    CKtLog log(u"\\Debug.log", CKtLog::kTimePrefix | CKtLog::kProcessIdPrefix);
    log.Write("score %d-%s", 7, "2");
    log.WriteLine("|plain");
    char pid[32];
    // The parentheses are escaped because the text becomes part of a regular expression.
    std::snprintf(pid, sizeof pid, "\\(ProcID: 0x%08x\\) ", static_cast<unsigned>(GetCurrentProcessId()));
    const std::string time = "\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d ";
    // The pattern must match the whole file, which also shows that neither Write nor WriteLine
    // added a line end here.
    EXPECT_TRUE(std::regex_match(Contents("Debug.log"), std::regex(time + pid + "score 7-2" + time + pid + "\\|plain")))
        << Contents("Debug.log");
}

TEST_F(LogTest, CloseWritesTheBannerAndStopsTheLog)
{
    MakeEmpty("Debug.log");
    CKtLog log(u"\\Debug.log", 0);
    log.Write("a");
    log.Close();
    log.Write("after close");
    EXPECT_FALSE(log.IsEnabled());
    const std::string stars(54, '*');
    // Dots stand in for the 54 stars, which would need escaping in the pattern; the last check
    // looks for the real stars. As the whole file must match, "after close" cannot have been
    // written.
    const std::regex expected("a\r\n/" + std::string(54, '.') +
                              "\\\\\r\n/\\* KtLog was stoped on: \\d\\d \\d\\d \\d\\d\\d\\d, at \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d \r\n"
                              "\\\\" + std::string(54, '.') + "/\r\n\r\n");
    const std::string text = Contents("Debug.log");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    EXPECT_NE(text.find("/" + stars + "\\"), std::string::npos);
}

TEST_F(LogTest, LongNamesAndEntriesAreCutNotOverrun)
{
    const std::u16string longName = u"\\" + std::u16string(400, u'n');
    CKtLog named(longName.c_str(), 0);
    // One place of kPathChars is kept for the terminating zero, hence the - 1; entries are cut by
    // the same rule below.
    EXPECT_EQ(std::u16string(named.Path()), longName.substr(0, CKtLog::kPathChars - 1));

    MakeEmpty("Debug.log");
    CKtLog log(u"\\Debug.log", 0);
    const std::string longText(3000, 'x');
    log.Write("%s", longText.c_str());
    EXPECT_EQ(Contents("Debug.log"), std::string(CKtLog::kEntryBytes - 1, 'x'));
}
