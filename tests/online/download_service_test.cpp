// The server's downloads end to end over loopback: an update offered in the login reply and
// fetched chunk by chunk through the game's link into the device's download folder, and avatar
// pictures listed and fetched from the server's picture folder.
#include "game/net/game_link.h"
#include "online/decoded_picture.h"
#include "online/update_downloader.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "tests/game/support/picture_files.h"
#include "tests/online/support/link_fixture.h"
#include "tests/platform/support/device_root_env.h"
#include "tests/platform/support/update_test_key.h"
#include "tests/transport/support/client_harness.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>


namespace {

using Chunks = std::vector<std::string>;

// The game's link to the harness's server, logged in as a guest.
struct CLoggedInLink {
    CLinkWindow window;
    CRecordingListener listener;
    std::unique_ptr<CGameLink> link;

    explicit CLoggedInLink(CClientHarness& harness)
    {
        auto* client = new CNetClient;
        client->SetSettings(harness.settings);
        link = std::make_unique<CGameLink>(client, &listener);
        link->SetWindow(window.Handle());
        EXPECT_FALSE(link->Open(harness.params));
        EXPECT_TRUE(link->Login("", "", nullptr, 8, "1", "PPC"));
        EXPECT_TRUE(window.PumpUntil([&] { return listener.CountOf(MSG_LOGIN) == 1; }));
    }
    ~CLoggedInLink() { link->Close(false); }
};

// Requests go out on the test's link; the installer only records its file.
class CLinkUpdateHost : public IUpdateHost {
public:
    explicit CLinkUpdateHost(CGameLink& link) : m_link(link) {}
    void RequestChunk(const char* fileId, int chunk) override { m_link.RequestUpdateChunk(fileId, chunk); }
    bool StartInstaller(const std::u16string& devicePath) override
    {
        installed.push_back(devicePath);
        return true;
    }
    void EndProgram() override {}
    std::vector<std::u16string> installed;

private:
    CGameLink& m_link;
};

}  // namespace

TEST(DownloadService, UpdateOfferedAtLoginArrivesChunkByChunkAndChecksOut)
{
    CDeviceRootEnv root;
    CTempDir serverFiles;
    std::vector<std::uint8_t> file(5000);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
    WriteHostFile(serverFiles.Join("Kuvo-44.cab"), file);

    CClientHarness harness;
    GameServerOptions options;
    options.updateFile = serverFiles.Join("Kuvo-44.cab");
    options.updateBuild = 44;
    options.minimumBuild = 40;
    options.updateKeyFile = TestUpdateKeyFile();  // Offered as a package signed with the test key.
    options.announceUpdateDigest = true;
    ASSERT_TRUE(harness.RestartServer(options));
    setenv("KUVO_UPDATE_KEY", TestUpdatePublicKeyHex().c_str(), 1);

    CLoggedInLink device(harness);
    CLinkWindow& window = device.window;
    CRecordingListener& listener = device.listener;
    CGameLink& link = *device.link;
    const Chunks reply = listener.Last(MSG_LOGIN)->chunks;
    ASSERT_EQ(reply.size(), 9u);
    EXPECT_EQ(Chunks(reply.begin() + 2, reply.begin() + 8), (Chunks{"U44", "44", "Kuvo-44.cab", "5072", "40", "4"}));
    EXPECT_EQ(reply[8].size(), 64u);

    // The login screen's part: the downloader appends what arrives in order and asks for the next.
    CLinkUpdateHost host(link);
    CUpdateDownloader downloader(host);
    downloader.SetDirectory(u"\\Temp");
    downloader.SetFileSize(5072);
    downloader.SetExpectedDigest(reply[8]);
    int current = 0;
    std::vector<std::string> statuses;
    listener.onMessage = [&](NetMessage& message) {
        if (message.GetType() != MSG_UPDATE) return;
        statuses.push_back(message.ChunkText(0));
        if (message.ChunkNumber(0) != 2 || message.ChunkNumber(2) != current + 1) return;
        const NetChunk* data = message.GetChunks().FindIndex(3);
        ASSERT_TRUE(downloader.AppendChunk(data->data, data->length));
        current = static_cast<int>(message.ChunkNumber(2));
        downloader.SetChunkIndex(current);
        downloader.SetChunkCount(4);
        if (current < 4) link.RequestUpdateChunk("U44", current + 1);
    };
    ASSERT_TRUE(downloader.Start(44, "U44", "Kuvo-44.cab"));
    ASSERT_TRUE(window.PumpUntil([&] { return current == 4; }));
    EXPECT_EQ(statuses, (Chunks{"2", "2", "2", "2"}));
    ASSERT_TRUE(downloader.RunInstaller());
    EXPECT_EQ(host.installed, std::vector<std::u16string>{u"\\Temp\\Kuvo-44.cab"});
    unsetenv("KUVO_UPDATE_KEY");

    // A chunk the file does not have is answered with status 0.
    link.RequestUpdateChunk("U44", 5);
    ASSERT_TRUE(window.PumpUntil([&] { return statuses.size() == 5; }));
    EXPECT_EQ(statuses.back(), "0");
}

TEST(DownloadService, PicturesAreListedAndFetchedFromTheServerFolder)
{
    CTempDir pictures;
    WriteHostFile(pictures.Join("alpha.bmp"), MakeBmp24(68, 50, [](int, int) { return PictureColour{200, 10, 10}; }));
    WriteHostFile(pictures.Join("Beta.BMP"), MakeBmp24(68, 50, [](int, int) { return PictureColour{10, 200, 10}; }));
    WriteHostFile(pictures.Join("notes.txt"), {1, 2, 3});
    WriteHostFile(pictures.Join("1st.bmp"), MakeBmp24(2, 2, [](int, int) { return PictureColour{0, 0, 0}; }));  // Sorts before the lower bound.

    CClientHarness harness;
    GameServerOptions options;
    options.pictureFolder = pictures.Path();
    ASSERT_TRUE(harness.RestartServer(options));

    CLoggedInLink device(harness);
    CLinkWindow& window = device.window;
    CRecordingListener& listener = device.listener;
    CGameLink& link = *device.link;

    link.RequestPictureList();
    ASSERT_TRUE(window.PumpUntil([&] { return listener.CountOf(MSG_PICTURE) == 1; }));
    EXPECT_EQ(listener.Last(MSG_PICTURE)->chunks, (Chunks{"2", "Beta.BMP", "alpha.bmp"}));

    // A picture travels in several pieces and arrives joined: name, part text, the file's bytes.
    std::optional<DecodedPicture> decoded;
    listener.onMessage = [&](NetMessage& message) {
        if (message.GetType() != MSG_PICTURE || message.ChunkText(0) != "4" || message.ChunkCount() < 4) return;
        const NetChunk* data = message.GetChunks().FindIndex(3);
        decoded = DecodeBmp({data->data, data->length});
    };
    link.RequestPicture("alpha.bmp");
    ASSERT_TRUE(window.PumpUntil([&] { return listener.CountOf(MSG_PICTURE) == 2; }));
    EXPECT_EQ(listener.Last(MSG_PICTURE)->chunks[1], "alpha.bmp");
    EXPECT_EQ(listener.Last(MSG_PICTURE)->chunks[2], "7/7");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 68);
    EXPECT_EQ(decoded->Pixel(30, 30)[0], 200);

    // Names outside the listing are not opened, whatever they say: the answer is "4" alone, no
    // picture, which reaches the screen to end its wait.
    for (const char* name : {"notes.txt", "../alpha.bmp", "missing.bmp"}) {
        const std::size_t pictures = listener.CountOf(MSG_PICTURE);
        link.RequestPicture(name);
        ASSERT_TRUE(window.PumpUntil([&] { return listener.CountOf(MSG_PICTURE) == pictures + 1; })) << name;
        EXPECT_EQ(listener.Last(MSG_PICTURE)->chunks, Chunks{"4"}) << name;
    }
    EXPECT_EQ(std::count(listener.seen.begin(), listener.seen.end(), "error 7"), 0);
}
