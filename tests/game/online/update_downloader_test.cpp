// The update download on a temporary device root: where a download starts or resumes, what an
// interruption leaves, the cut of the last chunk, and the checks before the installer runs.
#include "online/update_downloader.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "tests/platform/support/device_root_env.h"
#include "tests/platform/support/file_size_limit.h"
#include "tests/platform/support/update_test_key.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class CFakeUpdateHost : public IUpdateHost {
public:
    void RequestChunk(const char* fileId, int chunk) override
    {
        ids.push_back(fileId);
        requests.push_back(chunk);
    }
    bool StartInstaller(const std::u16string& devicePath) override
    {
        installed.push_back(devicePath);
        return installerStarts;
    }
    void EndProgram() override { ++ended; }

    std::vector<std::string> ids;
    std::vector<int> requests;
    std::vector<std::u16string> installed;
    bool installerStarts = true;
    int ended = 0;
};

std::vector<std::uint8_t> ReadDeviceFile(const std::u16string& path, bool* exists = nullptr)
{
    std::vector<std::uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (exists != nullptr) *exists = file != INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) return bytes;
    std::uint8_t block[4096];
    DWORD read = 0;
    while (ReadFile(file, block, sizeof block, &read, nullptr) && read > 0)
        bytes.insert(bytes.end(), block, block + read);
    CloseHandle(file);
    return bytes;
}

bool Exists(const std::u16string& path)
{
    bool exists = false;
    ReadDeviceFile(path, &exists);
    return exists;
}

std::string Sha256Hex(const std::vector<std::uint8_t>& bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    std::string hex;
    char two[3];
    for (unsigned char b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// The installation file of a build, 1,950 bytes once signed with the test key.
std::vector<std::uint8_t> Payload()
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < 1950 - kUpdatePackageHeaderBytes; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 7 + i / 100));
    return bytes;
}

// A 20-chunk update package of 100-byte chunks, the last one 50 bytes.
struct CUpdateFile {
    std::vector<std::uint8_t> bytes;
    int chunks = 20;
    int chunkBytes = 100;
    explicit CUpdateFile(std::vector<std::uint8_t> file = MakeUpdatePackage(Payload(), TestUpdateSigningKey()))
        : bytes(std::move(file))
    {
    }
    std::vector<std::uint8_t> Chunk(int number) const
    {
        const std::size_t from = static_cast<std::size_t>(number - 1) * chunkBytes;
        const std::size_t to = std::min(bytes.size(), from + chunkBytes);
        return {bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to)};
    }
};

class UpdateDownloader : public ::testing::Test {
protected:
    UpdateDownloader() { setenv("KUVO_UPDATE_KEY", TestUpdatePublicKeyHex().c_str(), 1); }
    ~UpdateDownloader() override { unsetenv("KUVO_UPDATE_KEY"); }

    // A downloader as the login screen makes it for an offer.
    std::unique_ptr<CUpdateDownloader> Offer(int build, const std::string& digest)
    {
        auto downloader = std::make_unique<CUpdateDownloader>(m_host);
        downloader->SetDirectory(u"\\Temp");
        downloader->SetFileSize(static_cast<std::int32_t>(m_file.bytes.size()));
        downloader->SetExpectedDigest(digest);
        EXPECT_TRUE(downloader->Start(build, "F17", "Kuvo.cab"));
        return downloader;
    }
    // What the login screen does with each chunk that arrives in order.
    // A chunk numbered `damaged` arrives with one bit flipped.
    void Receive(CUpdateDownloader& downloader, int from, int to, bool record = true, int damaged = 0)
    {
        for (int chunk = from; chunk <= to; ++chunk) {
            std::vector<std::uint8_t> bytes = m_file.Chunk(chunk);
            if (chunk == damaged) bytes[5] ^= 1;
            ASSERT_TRUE(downloader.AppendChunk(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
            if (!record) continue;
            downloader.SetChunkIndex(chunk);
            downloader.SetChunkCount(m_file.chunks);
        }
    }

    // A new offer of the same build after chunks 1-7 were kept asks for chunk 8 and completes
    // the file from there.
    void ExpectResumeAtChunk8()
    {
        m_host.requests.clear();
        auto downloader = Offer(44, m_digest);
        EXPECT_EQ(m_host.requests, std::vector<int>{8});
        Receive(*downloader, 8, 20);
        ASSERT_TRUE(downloader->RunInstaller());
        EXPECT_EQ(ReadDeviceFile(u"\\Temp\\Kuvo.cab"), m_file.bytes);
    }

    CDeviceRootEnv m_root;
    CFakeUpdateHost m_host;
    CUpdateFile m_file;
    std::string m_digest = Sha256Hex(m_file.bytes);
};

TEST_F(UpdateDownloader, StateRecordIsTheFixedLayout)
{
    UpdateState state;
    state.build = 44;
    state.lastChunk = 7;
    state.chunkCount = 20;
    std::strcpy(state.fileName.data(), "Kuvo.cab");
    const auto bytes = UpdateStateBytes(state);
    static_assert(kUpdateStateBytes == 272);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16),
              (std::vector<std::uint8_t>{44, 0, 0, 0, 7, 0, 0, 0, 20, 0, 0, 0, 'K', 'u', 'v', 'o'}));
    EXPECT_EQ(bytes[20], 0);
    UpdateState read;
    ASSERT_TRUE(ReadUpdateState(bytes, &read));
    EXPECT_EQ(read.lastChunk, 7);
    EXPECT_STREQ(read.fileName.data(), "Kuvo.cab");
    EXPECT_FALSE(ReadUpdateState(std::span(bytes).first(271), &read));
}

TEST_F(UpdateDownloader, FirstOfferStartsAtChunkOneAndAFinishedFileIsInstalled)
{
    auto downloader = Offer(44, m_digest);
    EXPECT_EQ(m_host.requests, std::vector<int>{1});
    EXPECT_EQ(m_host.ids, std::vector<std::string>{"F17"});
    Receive(*downloader, 1, 20);
    // The last chunk is cut to the announced size even when the server sends more.
    const std::vector<std::uint8_t> extra(300, 0xEE);
    ASSERT_TRUE(downloader->AppendChunk(extra.data(), 300));
    EXPECT_FALSE(Exists(u"\\Temp\\Kuvo.cab"));  // Not before it is checked.
    ASSERT_TRUE(downloader->RunInstaller());
    EXPECT_EQ(ReadDeviceFile(u"\\Temp\\Kuvo.cab"), m_file.bytes);
    EXPECT_FALSE(Exists(u"\\Temp\\Kuvo.cab.part"));
    EXPECT_EQ(m_host.installed, std::vector<std::u16string>{u"\\Temp\\Kuvo.cab"});

    // The same build offered again installs the complete file at once, without a request.
    m_host.requests.clear();
    auto again = Offer(44, m_digest);
    EXPECT_TRUE(m_host.requests.empty());
    EXPECT_EQ(m_host.installed.size(), 2u);
    EXPECT_EQ(m_host.ended, 1);
}

TEST_F(UpdateDownloader, InterruptedDownloadResumesAtTheNextChunk)
{
    {
        auto downloader = Offer(44, m_digest);
        Receive(*downloader, 1, 7);
    }
    ExpectResumeAtChunk8();
}

TEST_F(UpdateDownloader, ChunkWrittenButNotRecordedIsCutOffOnResume)
{
    {
        auto downloader = Offer(44, m_digest);
        Receive(*downloader, 1, 7);
        Receive(*downloader, 8, 8, false);  // The program ended before the chunk was recorded.
    }
    ExpectResumeAtChunk8();
}

TEST_F(UpdateDownloader, RestartsWhenTheFileIsGoneOrTheBuildIsNewer)
{
    {
        auto downloader = Offer(44, m_digest);
        Receive(*downloader, 1, 7);
    }
    DeleteFileW(u"\\Temp\\Kuvo.cab.part");
    m_host.requests.clear();
    {
        auto downloader = Offer(44, m_digest);
        EXPECT_EQ(m_host.requests, std::vector<int>{1});
        EXPECT_EQ(downloader->State().lastChunk, 0);
        Receive(*downloader, 1, 3);
    }
    // A newer build removes the old build's file before asking for chunk 1.
    m_host.requests.clear();
    auto downloader = Offer(45, m_digest);
    EXPECT_EQ(m_host.requests, std::vector<int>{1});
    EXPECT_FALSE(Exists(u"\\Temp\\Kuvo.cab.part"));
    EXPECT_EQ(downloader->State().build, 45);
}

TEST_F(UpdateDownloader, InstallerRunsOnlyOnAFileThatChecksOut)
{
    UpdateSigningKey otherKey {};
    UpdatePublicKey otherPublic {};
    crypto_sign_keypair(otherPublic.data(), otherKey.data());
    std::vector<std::uint8_t> plain = Payload();
    plain.resize(m_file.bytes.size(), 0);  // The announced size, but no signature.
    const struct {
        const char* name;
        CUpdateFile file;
        std::string digest;
        int damagedChunk;
        int sizeError;  // Added to the announced size.
        EUpdateFailure failure;
    } cases[] = {
        {"signed, no digest in the offer", CUpdateFile(), "", 0, 0, EUpdateFailure::None},
        {"signed, the offer's digest", CUpdateFile(), m_digest, 0, 0, EUpdateFailure::None},
        {"a malformed digest counts as none", CUpdateFile(), "xyz", 0, 0, EUpdateFailure::None},
        {"digest of other bytes", CUpdateFile(), Sha256Hex({1, 2, 3}), 0, 0, EUpdateFailure::Damaged},
        {"not the announced size", CUpdateFile(), "", 0, 10, EUpdateFailure::Damaged},
        {"changed on the way, digest given", CUpdateFile(), m_digest, 3, 0, EUpdateFailure::Damaged},
        {"changed on the way, no digest", CUpdateFile(), "", 3, 0, EUpdateFailure::Unsigned},
        {"no signature", CUpdateFile(plain), "", 0, 0, EUpdateFailure::Unsigned},
        {"signed by another key", CUpdateFile(MakeUpdatePackage(Payload(), otherKey)), "", 0, 0, EUpdateFailure::Unsigned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDeviceRootEnv root;
        CFakeUpdateHost host;
        CUpdateDownloader downloader(host);
        m_file = c.file;
        downloader.SetDirectory(u"\\Temp");
        downloader.SetFileSize(static_cast<std::int32_t>(m_file.bytes.size()) + c.sizeError);
        downloader.SetExpectedDigest(c.digest);
        ASSERT_TRUE(downloader.Start(44, "F17", "Kuvo.cab"));
        Receive(downloader, 1, m_file.chunks, true, c.damagedChunk);
        EXPECT_EQ(downloader.RunInstaller(), c.failure == EUpdateFailure::None);
        EXPECT_EQ(downloader.LastFailure(), c.failure);
        if (c.failure == EUpdateFailure::None) {
            EXPECT_EQ(host.installed.size(), 1u);
            continue;
        }
        EXPECT_TRUE(host.installed.empty());
        // The file that failed is gone, and the next offer fetches it from the start.
        EXPECT_FALSE(Exists(u"\\Temp\\Kuvo.cab"));
        EXPECT_FALSE(Exists(u"\\Temp\\Kuvo.cab.part"));
        EXPECT_EQ(downloader.State().lastChunk, 0);
    }
}

TEST_F(UpdateDownloader, AFailedWriteIsReported)
{
    auto downloader = Offer(44, m_digest);
    Receive(*downloader, 1, 3);
    // The file may not grow any more: the next chunk cannot be written whole.
    bool appended = true;
    {
        const CFileSizeLimit limit(350);
        ASSERT_TRUE(limit.Held());
        const std::vector<std::uint8_t> chunk = m_file.Chunk(4);
        appended = downloader->AppendChunk(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
    }
    EXPECT_FALSE(appended);
}

TEST_F(UpdateDownloader, ServerFileNamesStayInTheDownloadFolder)
{
    for (const char* name : {"", "..\\Windows\\x.cab", "../x", "a\\b.cab", "a/b.cab", ".hidden", "C:x", "a\x01.cab",
                             "x..cab"}) {
        CUpdateDownloader downloader(m_host);
        downloader.SetDirectory(u"\\Temp");
        EXPECT_FALSE(downloader.Start(44, "F17", name)) << name;
    }
    EXPECT_TRUE(m_host.requests.empty());
    EXPECT_TRUE(IsSafeUpdateFileName("Kuvo_45-1.cab"));
}

}  // namespace

TEST(UpdateOffer, ChunksMustMakeUpTheAnnouncedSize)
{
    struct Case {
        std::int32_t fileSize;
        std::int32_t chunkCount;
        bool fillable;
    };
    const Case cases[] = {
        {7000, 5, true},           // The loopback server's 1,536-byte chunks.
        {7000, 7000, true},        // A byte a chunk.
        {7000, 7001, false},       // A chunk would bring nothing.
        {7000, 2000000000, false},
        {10000, 2, true},          // Two chunks of the most a chunk brings.
        {10001, 2, false},         // More than two chunks can bring.
        {7000, 0, false},
        {7000, -3, false},
        {0, 0, false},
        {-1, 1, false},
        {2147483647, 2147483647, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileSize) + " bytes in " + std::to_string(c.chunkCount) + " chunks");
        EXPECT_EQ(IsFillableUpdateOffer(c.fileSize, c.chunkCount), c.fillable);
    }
}
