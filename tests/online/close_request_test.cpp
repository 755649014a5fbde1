// A close request (the instance channel's "close", SIGTERM, SIGINT: each posts WM_CLOSE to the
// main window) that arrives while the game waits in one of its boxes ends the program through its
// own exit, with the settings saved, whatever box is up; a save that fails then is said on stderr
// instead of in a box that nobody would answer.
#include "game/app/message_box.h"
#include "game/menu/main_menu_screen.h"
#include "game/settings/options_record.h"
#include "game/settings/settings.h"
#include "game/table/game_board_screen.h"
#include "online/join_screen.h"
#include "online/login_screen.h"
#include "platform/window.h"
#include "tests/framework/support/later_actions.h"
#include "tests/online/support/online_game.h"
#include "tests/platform/support/file_size_limit.h"
#include "tests/platform/support/temp_dir.h"
#include "tests/platform/support/update_test_key.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

// What the process writes on stderr while it lives, through a pipe (a full disk, as a file size
// limit makes it, must not stop the words from arriving).
class CStderrPipe {
public:
    CStderrPipe()
    {
        if (pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
        std::fflush(stderr);
        m_saved = dup(2);
        dup2(m_fds[1], 2);
    }
    ~CStderrPipe()
    {
        Restore();
        close(m_fds[0]);
    }
    CStderrPipe(const CStderrPipe&) = delete;
    CStderrPipe& operator=(const CStderrPipe&) = delete;

    std::string Text()
    {
        std::fflush(stderr);
        char buffer[512];
        for (ssize_t count; (count = read(m_fds[0], buffer, sizeof buffer)) > 0;)
            m_text.append(buffer, static_cast<std::size_t>(count));
        return m_text;
    }

private:
    void Restore()
    {
        if (m_saved < 0) return;
        Text();
        dup2(m_saved, 2);
        close(m_saved);
        close(m_fds[1]);
        m_saved = -1;
    }

    int m_fds[2] = {-1, -1};
    int m_saved = -1;
    std::string m_text;
};

struct CloseCase {
    const char* name;
    // Brings the box up over the game at its main menu and returns once the box has gone.
    std::function<void(COnlineGame&)> showBox;
    const char16_t* boxText;  // The start of the box's text.
    bool fullDisk;            // No file can be written when the close comes.
};

void ShowPlainBox(COnlineGame& online)
{
    ShowMessageBox(online.App().m_pMainMenu, MSGBOX_OK, u"A plain box.");
}

void WaitForLoginAnswer(COnlineGame& online)
{
    ASSERT_TRUE(online.RestartServer(GameServerOptions {}));
    ServerScript script;
    script.withheldTypes = {MSG_LOGIN};  // "Connecting..." stays up.
    online.harness.server.SetScript(script);
    ShowLoginScreen(&online.App());
    GetApp()->GetCurrentScreen<CLoginScreen>()->LoginAsGuest();
}

void OfferUpdate(COnlineGame& online)
{
    const CTempDir files;
    std::ofstream(files.Join("Kuvo-44.cab")) << std::string(3000, 'k');
    GameServerOptions options;
    options.updateFile = files.Join("Kuvo-44.cab");
    options.updateBuild = 44;
    options.updateKeyFile = TestUpdateKeyFile();
    ASSERT_TRUE(online.RestartServer(options));
    ShowLoginScreen(&online.App());
    GetApp()->GetCurrentScreen<CLoginScreen>()->LoginAsGuest();
}

void LoseTheTable(COnlineGame& online)
{
    CGameBoardScreen* board = online.OpenOwnTable();
    ASSERT_NE(board, nullptr);
    // The bot request is answered with a lost connection.
    online.harness.server.SetRequestHandler([](CGameServer& server, int session, const NetMessage& request) {
        if (request.GetType() != MSG_TABLE_COMMAND || request.ChunkText(0) != "3") return false;
        NetMessage answer(MSG_SERVER_ERROR, 2);
        answer.GetChunks().AddText("2");
        server.SendFrame(session, answer);
        return true;
    });
    board->OnPlayBot();
    PumpWithTimeUntil(online.fixture, [&] { return !IsWindow(online.App().GetWindow()); });
}

// Once the box whose text starts so is up: holds the disk full when asked, and posts the close as
// the instance channel does. A box that shows after that is noted and answered, so a close that
// waits on one fails the test instead of hanging it.
void CloseWhenBoxShows(CGameApp& app, const std::u16string& text, bool fullDisk, std::optional<CFileSizeLimit>* limit,
                       std::vector<std::u16string>* boxesAfterClose, bool closing = false)
{
    RunLater(10, [&app, text, fullDisk, limit, boxesAfterClose, closing] {
        if (!IsWindow(app.GetWindow())) return;
        CMessageBox* box = ShownMessageBox(app);
        bool posted = closing;
        if (closing && box != nullptr) {
            boxesAfterClose->push_back(box->Text());
            box->EndModal(IDOK);
        } else if (!closing && box != nullptr && box->Text().starts_with(text)) {
            if (fullDisk) limit->emplace(64);
            PostMessageW(app.GetWindow(), WM_CLOSE, 0, 0);
            posted = true;
        }
        CloseWhenBoxShows(app, text, fullDisk, limit, boxesAfterClose, posted);
    });
}

TEST(CloseRequest, WhileABoxIsUpEndsTheProgramThroughItsExitWithTheSettingsSaved)
{
    setenv("KUVO_UPDATE_KEY", TestUpdatePublicKeyHex().c_str(), 1);
    const CloseCase cases[] = {
        {"a plain message box", &ShowPlainBox, u"A plain box.", false},
        {"the login's Connecting box", &WaitForLoginAnswer, u"Connecting to", false},
        {"the update offer", &OfferUpdate, u"A new version of Kuvo is available.", false},
        {"the table's Disconnected. box", &LoseTheTable, u"Disconnected.", false},
        {"a plain message box, the disk full", &ShowPlainBox, u"A plain box.", true},
        {"the login's Connecting box, the disk full", &WaitForLoginAnswer, u"Connecting to", true},
    };
    for (const CloseCase& row : cases) {
        SCOPED_TRACE(row.name);
        COnlineGame online;
        ASSERT_TRUE(online.Start());
        CGameApp& app = online.App();
        const std::vector<std::uint8_t> before = ReadGameValue(kOptionsValue);
        app.m_bAimHint = 0;  // Only a save writes this.
        std::optional<CFileSizeLimit> limit;
        std::vector<std::u16string> boxesAfterClose;
        std::string said;
        {
            CStderrPipe stderrPipe;
            CloseWhenBoxShows(app, row.boxText, row.fullDisk, &limit, &boxesAfterClose);
            row.showBox(online);
            PumpUntil(online.fixture, [&] { return online.fixture.Harness().QuitReceived(); });
            limit.reset();
            said = stderrPipe.Text();
        }
        EXPECT_FALSE(IsWindow(app.GetWindow()));
        EXPECT_TRUE(online.fixture.Harness().QuitReceived()) << "the program's loop never hears that it ends";
        EXPECT_TRUE(boxesAfterClose.empty()) << "a box came up after the close request";
        // What the close request saved, before the exit runs.
        if (row.fullDisk) {
            EXPECT_NE(said.find("kuvo: Your settings could not be saved."), std::string::npos) << said;
            EXPECT_EQ(ReadGameValue(kOptionsValue), before);
        } else {
            OptionsRecord stored;
            ReadOptionsRecord(ReadGameValue(kOptionsValue), stored);
            EXPECT_EQ(stored.aimHint, 0) << "the close request did not save the settings";
            EXPECT_EQ(said.find("could not be saved"), std::string::npos) << said;
        }
        ForgetLaterActions();
        online.Close();
    }
    unsetenv("KUVO_UPDATE_KEY");
}

}  // namespace
