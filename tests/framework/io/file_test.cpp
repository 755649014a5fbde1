#include "framework/io/file.h"

#include "platform/device_root.h"
#include "platform/files.h"
#include "tests/platform/support/device_root_env.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A 10-byte device file "0123456789" opened for reading.
class FileTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureDeviceRoot());
        std::ofstream(m_env.Root() + "/Temp/ten", std::ios::binary) << "0123456789";
        ASSERT_TRUE(m_file.Open(u"\\Temp\\ten", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    }

    CDeviceRootEnv m_env;
    CKtFile m_file;
};

}  // namespace

TEST_F(FileTest, OpeningAMissingFileLeavesNoHandle)
{
    CKtFile missing;
    EXPECT_FALSE(missing.Open(u"\\Temp\\none", GENERIC_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(missing.IsOpen());
    char byte = 0;
    EXPECT_EQ(missing.Read(&byte, 1, 1), 0u);
    EXPECT_FALSE(missing.Skip());
}

TEST_F(FileTest, ReadsWholeElementsOrWhatIsLeft)
{
    EXPECT_EQ(m_file.GetSize(), 10u);
    ASSERT_TRUE(m_file.Seek(4, 0));
    char buffer[12] = {};
    EXPECT_EQ(m_file.Read(buffer, 4, 3), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(m_file.Read(buffer, 0x10000, 0x10000), 0u) << "a transfer too large to express reads nothing";
    EXPECT_EQ(m_file.Write("x", 1, 1), 0u) << "opened for reading only";
}

TEST_F(FileTest, SkipMovesOneByteAndAFailedSkipLeavesThePointer)
{
    ASSERT_TRUE(m_file.Seek(2, 0));
    EXPECT_TRUE(m_file.Skip());
    char byte = 0;
    ASSERT_EQ(m_file.Read(&byte, 1, 1), 1u);
    EXPECT_EQ(byte, '3');

    // Put the pointer at the last place a 32-bit pointer can name; one more byte cannot be skipped.
    ASSERT_TRUE(m_file.Seek(0x7FFFFFFF, 0));
    ASSERT_TRUE(m_file.Seek(0x7FFFFFFF, 1));
    EXPECT_FALSE(m_file.Skip());
    // Had the skip stepped back a byte, these two moves would now run before the start.
    ASSERT_TRUE(m_file.Seek(-0x7FFFFFFF, 1));
    ASSERT_TRUE(m_file.Seek(-0x7FFFFFFF, 1));
    ASSERT_EQ(m_file.Read(&byte, 1, 1), 1u);
    EXPECT_EQ(byte, '0');
}
