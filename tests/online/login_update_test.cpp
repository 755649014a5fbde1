// The login screen's update offer against the loopback server, whose login reply is the
// protocol's eight chunks: Yes downloads the offered build chunk by chunk into "\Temp" (the
// progress kept in the registry), checks its size and signature, and hands it to the installer,
// which checks the signature again, closes the running game and installs; an update that fails
// its checks is told to the player and not installed; an installer that cannot start leads to the
// lobby.
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/settings/options_record.h"
#include "game/settings/settings.h"
#include "online/login_screen.h"
#include "online/online_entries.h"
#include "online/update_downloader.h"
#include "platform/window.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/picture_files.h"
#include "tests/online/support/online_game.h"
#include "tests/platform/support/file_size_limit.h"
#include "tests/platform/support/update_test_key.h"
#include "tests/transport/support/client_harness.h"
#include "tools/kuvo-server/update_offer.h"
#include "transport/protocol/base64.h"
#include "transport/protocol/login_scrambler.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace {

std::vector<std::uint8_t> ReadHostFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> Build44()
{
    std::vector<std::uint8_t> build(7000);
    for (std::size_t i = 0; i < build.size(); ++i)
        build[i] = static_cast<std::uint8_t>(i * 13 + i / 300);
    return build;
}

// Answers the login screen's boxes as a player would: Yes to the offer (keeping its text), OK to
// a told failure of the update (keeping its text).
void AnswerUpdateBoxes(std::u16string* offer, std::u16string* told)
{
    RunLater(20, [offer, told] {
        auto* login = dynamic_cast<CLoginScreen*>(GetApp()->GetCurrentScreenObject());
        auto* box = login != nullptr ? dynamic_cast<CMessageBox*>(login->GetOverlay()) : nullptr;
        if (box != nullptr && box->GetType() == MSGBOX_YESNO) {
            *offer = box->Text();
            box->EndModal(IDYES);
        } else if (box != nullptr && box->GetType() == MSGBOX_OK_LONG && box->Text().starts_with(u"The update")) {
            *told = box->Text();
            box->EndModal(IDOK);
        }
        AnswerUpdateBoxes(offer, told);
    });
}

// The game at its main menu, with the loopback server offering build 44 signed with the key file
// given (none: the file as it is), and the game trusting the test key.
class LoginUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("KUVO_UPDATE_KEY", TestUpdatePublicKeyHex().c_str(), 1);
        ASSERT_TRUE(fixture.Start());
        fixture.RunToMainMenu();
    }
    void TearDown() override
    {
        CGameApp& game = fixture.App();
        delete game.m_pUpdateDownloader;
        game.m_pUpdateDownloader = nullptr;
        SetInstallerProgram("");
        CloseNetLink(&game);
        CLoginScreen::SetClientFactory(nullptr);
        if (!closed) fixture.Close();
        unsetenv("KUVO_UPDATE_KEY");
    }

    // With damage, chunk 2 of the package signed with the test key is sent with one bit flipped.
    void Offer(const std::string& keyFile, bool announceDigest = false, bool damage = false)
    {
        WriteHostFile(serverFiles.Join("Kuvo-44.cab"), Build44());
        GameServerOptions options;
        options.updateFile = serverFiles.Join("Kuvo-44.cab");
        options.updateBuild = 44;
        options.updateKeyFile = keyFile;
        options.announceUpdateDigest = announceDigest;
        options.recordTraffic = true;
        ASSERT_TRUE(harness.RestartServer(options));
        harness.server.SetRequestHandler(nullptr);
        if (damage) {
            const std::vector<std::uint8_t> package = MakeUpdatePackage(Build44(), TestUpdateSigningKey());
            harness.server.SetRequestHandler([package](CGameServer& server, int session, const NetMessage& request) {
                if (request.GetType() != MSG_UPDATE) return false;
                const std::size_t from = static_cast<std::size_t>(request.ChunkNumber(2) - 1) * CUpdateOffer::kChunkBytes;
                std::vector<std::uint8_t> chunk(package.begin() + static_cast<long>(from),
                                                package.begin() + static_cast<long>(std::min(package.size(), from + CUpdateOffer::kChunkBytes)));
                if (request.ChunkNumber(2) == 2) chunk[10] ^= 1;
                NetMessage answer(MSG_UPDATE, 2);
                for (const std::string& text : {std::string("2"), request.ChunkText(1), request.ChunkText(2),
                                                CBase64::EncodeText(chunk.data(), static_cast<std::uint32_t>(chunk.size()))})
                    answer.GetChunks().AddText(text.c_str());
                server.SendFrame(session, answer);
                return true;
            });
        }
        HarnessClientSettings() = harness.settings;
        *fixture.App().m_Settings.GetNetClientParams() = harness.params;
        CLoginScreen::SetClientFactory(&HarnessClient);
    }

    // Logs in as a guest, answering the offer Yes and any box after it.
    void LogInAndTakeTheOffer(bool lobbyFollows)
    {
        AnswerUpdateBoxes(&offer, &told);
        if (lobbyFollows) AnswerNoTableBox(fixture.App());
        ShowLoginScreen(&fixture.App());
        GetApp()->GetCurrentScreen<CLoginScreen>()->LoginAsGuest();
        fixture.Harness().AdvanceTime(10);
    }

    std::string Device(const std::string& path) const { return fixture.Root().Root() + path; }

    // The game has ended by itself once the installer started; then it is closed.
    void ExpectEndedByItself()
    {
        fixture.Harness().RunUntilIdle();
        EXPECT_FALSE(IsWindow(fixture.App().GetWindow()));
        EXPECT_TRUE(fixture.Harness().QuitReceived()) << "the game runs on after starting the installer";
        fixture.Close();
        closed = true;
    }

    // The game has ended by itself and its exit saved the settings (aim hint off, as set before).
    void ExpectEndedByItselfWithTheSettingsSaved()
    {
        ExpectEndedByItself();
        OptionsRecord saved;
        ReadOptionsRecord(ReadGameValue(kOptionsValue), saved);
        EXPECT_EQ(saved.aimHint, 0);
    }

    CClientHarness harness;
    CGameFixture fixture;
    CTempDir serverFiles;
    std::u16string offer;
    std::u16string told;
    bool closed = false;
};

}  // namespace

TEST_F(LoginUpdate, EightChunkOfferIsDownloadedCheckedAndInstalledOverTheRunningGame)
{
    Offer(TestUpdateKeyFile());
    // The game was installed before: the installer must close the running game first.
    std::filesystem::create_directories(Device("/Program Files/Kuvo"));
    std::ofstream(Device("/Program Files/Kuvo/installed")) << "Kuvo-43.cab";
    std::ofstream(Device("/Program Files/Kuvo/Kuvo-43.cab")) << "build 43";
    setenv("KUVO_HEADLESS", "1", 1);
    setenv("KUVO_SETUP_CLOSE_TIMEOUT_MS", "30000", 1);
    SetInstallerProgram((std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kuvo-install").string());

    LogInAndTakeTheOffer(false);
    EXPECT_NE(offer.find(u"(size: 6.91Kb)"), std::u16string::npos);  // 7,000 bytes and the signature.
    EXPECT_TRUE(told.empty());
    // The installer started: the game let go of the link and the downloader and ends.
    CGameApp& game = fixture.App();
    EXPECT_EQ(game.m_pUpdateDownloader, nullptr);
    EXPECT_EQ(game.m_pNetLink, nullptr);
    EXPECT_EQ(game.m_pJoinScreen, nullptr);
    // The installer waits for the running game to end (its exit), then installs the build the
    // package carries.
    ExpectEndedByItself();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadHostFile(Device("/Program Files/Kuvo/installed")) != std::vector<std::uint8_t>{'K', 'u', 'v', 'o', '-', '4', '4', '.', 'c', 'a', 'b'} &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadHostFile(Device("/Program Files/Kuvo/Kuvo-44.cab")), Build44());
    unsetenv("KUVO_HEADLESS");
    unsetenv("KUVO_SETUP_CLOSE_TIMEOUT_MS");

    EXPECT_EQ(FramesOfType(harness.server, MSG_UPDATE).size(), 5u);  // One request per chunk.
    // The offer in the login reply: the protocol's eight chunks, no digest after them.
    CUpdateOffer served;
    ASSERT_TRUE(served.Load(serverFiles.Join("Kuvo-44.cab"), 44, 0, TestUpdateKeyFile()));
    EXPECT_EQ(2 + served.LoginFields(43).size(), 8u);
}

TEST_F(LoginUpdate, AnUpdateThatFailsItsChecksIsToldAndNotInstalled)
{
    struct Row {
        const char* name;
        std::string keyFile;
        bool announceDigest;
        bool damage;
        std::u16string told;
    };
    const std::u16string unsigned_ = u"The update could not be installed: it is not signed by Club Velnor.";
    const std::u16string damaged = u"The update could not be installed: the file that arrived is damaged. Please try again later.";
    CTempDir keys;
    const std::string otherKey = keys.Join("other-key.txt");
    std::ofstream(otherKey) << std::string(64, '7') << "\n";
    const Row rows[] = {
        {"no signature", "", false, false, unsigned_},
        {"signed by another key", otherKey, false, false, unsigned_},
        {"changed on the way, no digest", TestUpdateKeyFile(), false, true, unsigned_},
        {"changed on the way, against the digest", TestUpdateKeyFile(), true, true, damaged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Offer(row.keyFile, row.announceDigest, row.damage);
        SetInstallerProgram(serverFiles.Join("installer-must-not-run"));
        offer.clear();
        told.clear();
        LogInAndTakeTheOffer(true);
        EXPECT_FALSE(offer.empty());
        EXPECT_EQ(told, row.told);
        // Nothing kept, and the player goes on to the lobby.
        EXPECT_FALSE(std::filesystem::exists(Device("/Temp/Kuvo-44.cab")));
        EXPECT_FALSE(std::filesystem::exists(Device("/Temp/Kuvo-44.cab.part")));
        EXPECT_NE(fixture.App().m_pJoinScreen, nullptr);
        CloseNetLink(&fixture.App());
        delete fixture.App().m_pJoinScreen;
        fixture.App().m_pJoinScreen = nullptr;
    }
}

TEST_F(LoginUpdate, AnOfferOfMoreChunksThanBytesIsToldAndNothingIsAskedFor)
{
    // The server announces its 7,000-byte build in 2,000,000,000 chunks and answers every chunk
    // asked for, the ones past the end empty: such an offer would be fetched without end while the
    // box showed 0 %.
    Offer(TestUpdateKeyFile());
    const std::vector<std::uint8_t> package = MakeUpdatePackage(Build44(), TestUpdateSigningKey());
    harness.server.SetRequestHandler([package](CGameServer& server, int session, const NetMessage& request) {
        if (request.GetType() != MSG_UPDATE) return false;
        const std::size_t from = std::min(package.size(), static_cast<std::size_t>(std::max(0L, request.ChunkNumber(2) - 1)) *
                                                              CUpdateOffer::kChunkBytes);
        const std::size_t to = std::min(package.size(), from + CUpdateOffer::kChunkBytes);
        NetMessage answer(MSG_UPDATE, 2);
        for (const std::string& text : {std::string("2"), request.ChunkText(1), request.ChunkText(2),
                                        CBase64::EncodeText(package.data() + from, static_cast<std::uint32_t>(to - from))})
            answer.GetChunks().AddText(text.c_str());
        server.SendFrame(session, answer);
        return true;
    });
    ServerScript script;
    script.withheldTypes = {MSG_LOGIN};
    harness.server.SetScript(script);
    CUpdateOffer served;
    ASSERT_TRUE(served.Load(serverFiles.Join("Kuvo-44.cab"), 44, 0, TestUpdateKeyFile()));
    std::vector<std::string> fields = served.LoginFields(43);
    fields.back() = "2000000000";  // The chunk count.
    std::thread loginAnswer([this, fields] {
        if (!CGameServer::WaitUntil([&] { return !FramesOfType(harness.server, MSG_LOGIN).empty(); }, kWaitMs)) return;
        NetMessage reply(MSG_LOGIN, 2);
        reply.GetChunks().AddText("1");
        reply.GetChunks().AddText(ScrambledLogin("GUEST_1").c_str());
        for (const std::string& field : fields)
            reply.GetChunks().AddText(field.c_str());
        harness.server.SendFrame(FramesOfType(harness.server, MSG_LOGIN).front().session, reply);
    });

    // Yes to the offer; the box that follows is cancelled once it says what became of the download,
    // or once it has asked for more chunks than the build has (a download that would not end).
    std::u16string downloadBox;
    bool offered = false;
    std::function<void()> answer = [&] {
        auto* login = dynamic_cast<CLoginScreen*>(GetApp()->GetCurrentScreenObject());
        auto* box = login != nullptr ? dynamic_cast<CMessageBox*>(login->GetOverlay()) : nullptr;
        if (box != nullptr && box->GetType() == MSGBOX_YESNO) {
            offered = true;
            box->EndModal(IDYES);
        } else if (offered && box != nullptr && box->GetType() == MSGBOX_CANCEL_LONG &&
            (box->Text() != u"Downloading . . ." || FramesOfType(harness.server, MSG_UPDATE).size() > 10)) {
            downloadBox = box->Text();
            box->EndModal(IDCANCEL);
            return;
        }
        RunLater(20, answer);
    };
    RunLater(20, answer);
    ShowLoginScreen(&fixture.App());
    GetApp()->GetCurrentScreen<CLoginScreen>()->LoginAsGuest();
    loginAnswer.join();

    EXPECT_EQ(downloadBox, u"Unable to download update. Please try again later.");
    EXPECT_TRUE(FramesOfType(harness.server, MSG_UPDATE).empty());
    EXPECT_FALSE(std::filesystem::exists(Device("/Temp/Kuvo-44.cab.part")));
    EXPECT_NE(dynamic_cast<CLoginScreen*>(GetApp()->GetCurrentScreenObject()), nullptr);  // Ready to try again.
}

TEST_F(LoginUpdate, AnInstallerThatCannotStartLeadsToTheLobby)
{
    Offer(TestUpdateKeyFile());
    SetInstallerProgram(serverFiles.Join("no-such-installer"));
    LogInAndTakeTheOffer(true);

    const std::vector<std::uint8_t> package = ReadHostFile(Device("/Temp/Kuvo-44.cab"));
    ASSERT_EQ(package.size(), 7000 + kUpdatePackageHeaderBytes);
    EXPECT_EQ(CheckUpdatePackage(package), EPackageCheck::Signed);
    EXPECT_FALSE(std::filesystem::exists(Device("/Temp/Kuvo-44.cab.part")));
    CGameApp& game = fixture.App();
    ASSERT_NE(game.m_pUpdateDownloader, nullptr);
    EXPECT_EQ(game.m_pUpdateDownloader->State().build, 44);
    EXPECT_EQ(game.m_pUpdateDownloader->State().lastChunk, 5);
    EXPECT_EQ(game.m_pUpdateDownloader->State().chunkCount, 5);
    EXPECT_TRUE(told.empty()) << std::string(told.begin(), told.end());
    EXPECT_NE(game.m_pJoinScreen, nullptr);
}

// Once the installer has started, the game ends through its own exit (the settings saved) whether
// the installer asks it to close or not: after the last chunk, and when the offered build is found
// complete at the offer.
TEST_F(LoginUpdate, AStartedInstallerEndsTheGame)
{
    Offer(TestUpdateKeyFile());
    SetInstallerProgram("/bin/true");  // Starts, and does not ask the game to close.
    fixture.App().m_bAimHint = 0;
    LogInAndTakeTheOffer(false);
    ExpectEndedByItselfWithTheSettingsSaved();
}

TEST_F(LoginUpdate, ABuildFoundCompleteAtTheOfferIsInstalledAtOnceAndTheGameEnds)
{
    Offer(TestUpdateKeyFile());
    SetInstallerProgram(serverFiles.Join("no-such-installer"));
    LogInAndTakeTheOffer(true);
    ASSERT_EQ(fixture.App().m_pUpdateDownloader->State().lastChunk, 5);
    CloseNetLink(&fixture.App());
    delete fixture.App().m_pJoinScreen;
    fixture.App().m_pJoinScreen = nullptr;
    const std::size_t requested = FramesOfType(harness.server, MSG_UPDATE).size();

    SetInstallerProgram("/bin/true");
    fixture.App().m_bAimHint = 0;
    LogInAndTakeTheOffer(false);
    ExpectEndedByItselfWithTheSettingsSaved();
    EXPECT_EQ(FramesOfType(harness.server, MSG_UPDATE).size(), requested);  // Nothing fetched again.
}

TEST_F(LoginUpdate, AChunkThatCannotBeWrittenStopsTheDownloadAndIsTold)
{
    Offer(TestUpdateKeyFile());
    SetInstallerProgram(serverFiles.Join("installer-must-not-run"));
    std::u16string writeFailure;
    std::function<void()> answerWriteFailure = [&] {
        auto* login = dynamic_cast<CLoginScreen*>(GetApp()->GetCurrentScreenObject());
        auto* box = login != nullptr ? dynamic_cast<CMessageBox*>(login->GetOverlay()) : nullptr;
        if (box != nullptr && box->GetType() == MSGBOX_OK_LONG) {
            writeFailure = box->Text();
            box->EndModal(IDOK);
            return;
        }
        RunLater(5, answerWriteFailure);
    };
    RunLater(5, answerWriteFailure);
    // No file of the process may grow past 2,000 bytes: the second chunk of the download cannot be
    // written whole.
    {
        const CFileSizeLimit limit(2000);
        ASSERT_TRUE(limit.Held());
        LogInAndTakeTheOffer(false);
    }

    EXPECT_EQ(writeFailure, u"Could not write to file. Please try again.");
    CGameApp& game = fixture.App();
    EXPECT_EQ(game.m_pNetLink, nullptr);  // The download stopped.
    ASSERT_NE(game.m_pUpdateDownloader, nullptr);
    EXPECT_EQ(game.m_pUpdateDownloader->State().lastChunk, 1);  // Only what was written is claimed.
    EXPECT_NE(dynamic_cast<CLoginScreen*>(GetApp()->GetCurrentScreenObject()), nullptr);  // Ready to try again.
}
