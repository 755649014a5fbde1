// The login screen's update offer against the loopback server: Yes downloads the offered build
// chunk by chunk into "\Temp" (the progress kept in the registry), checks it against the offer's
// SHA-256 and hands it to the installer; an installer that cannot start leads on to the lobby.
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "online/login_screen.h"
#include "online/online_entries.h"
#include "online/update_downloader.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/picture_files.h"
#include "tests/online/support/online_game.h"
#include "tests/transport/support/client_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

std::vector<std::uint8_t> ReadHostFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(LoginUpdate, YesDownloadsTheOfferedBuildAndAnInstallerThatCannotStartLeadsToTheLobby)
{
    CGameFixture fixture;
    ASSERT_TRUE(fixture.Start());
    fixture.RunToMainMenu();
    CGameApp& game = fixture.App();

    CTempDir serverFiles;
    std::vector<std::uint8_t> build(7000);
    for (std::size_t i = 0; i < build.size(); ++i)
        build[i] = static_cast<std::uint8_t>(i * 13 + i / 300);
    WriteHostFile(serverFiles.Join("Kuvo-44.cab"), build);
    CClientHarness harness;
    GameServerOptions options;
    options.updateFile = serverFiles.Join("Kuvo-44.cab");
    options.updateBuild = 44;
    ASSERT_TRUE(RestartServer(harness, options));
    HarnessClientSettings() = harness.settings;
    *game.m_Settings.GetNetClientParams() = harness.params;
    CLoginScreen::SetClientFactory(&HarnessClient);
    SetInstallerProgram(serverFiles.Join("no-such-installer"));

    // The offer (string 20 and the size) is answered Yes; the download box then waits on its own.
    std::u16string offer;
    std::function<void()> answerOffer = [&] {
        auto* login = GetApp()->GetCurrentScreen<CLoginScreen>();
        auto* box = login != nullptr ? dynamic_cast<CMessageBox*>(login->GetOverlay()) : nullptr;
        if (box != nullptr && box->GetType() == MSGBOX_YESNO) {
            offer = box->Text();
            box->EndModal(IDYES);
            return;
        }
        RunLater(20, answerOffer);
    };
    RunLater(20, answerOffer);
    // The lobby that follows finds no tables and says so; that box is answered too.
    AnswerNoTableBox(game);
    ShowLoginScreen(&game);
    GetApp()->GetCurrentScreen<CLoginScreen>()->LoginAsGuest();
    fixture.Harness().AdvanceTime(10);

    EXPECT_NE(offer.find(u"(size: 6.84Kb)"), std::u16string::npos);
    const std::string device = fixture.Root().Root();
    EXPECT_EQ(ReadHostFile(device + "/Temp/Kuvo-44.cab"), build);
    EXPECT_FALSE(std::filesystem::exists(device + "/Temp/Kuvo-44.cab.part"));
    ASSERT_NE(game.m_pUpdateDownloader, nullptr);
    EXPECT_EQ(game.m_pUpdateDownloader->State().build, 44);
    EXPECT_EQ(game.m_pUpdateDownloader->State().lastChunk, 5);
    EXPECT_EQ(game.m_pUpdateDownloader->State().chunkCount, 5);
    // The installer did not start, so the player goes on to the lobby.
    EXPECT_NE(game.m_pJoinScreen, nullptr);

    delete game.m_pUpdateDownloader;
    game.m_pUpdateDownloader = nullptr;
    SetInstallerProgram("");
    CloseNetLink(&game);
    CLoginScreen::SetClientFactory(nullptr);
    fixture.Close();
}
