// Passwords typed into the real login screen: those the wire can carry log in, a "<" in their
// scrambled form included; those whose scrambled form would end the frame early are refused before
// anything is sent, and the player is told that the password cannot be used.
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/edit/edit.h"
#include "online/login_screen.h"
#include "platform/messages.h"
#include "tests/online/support/online_game.h"
#include "transport/protocol/login_scrambler.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

void TypeInto(CGameFixture& fixture, CKtEdit* box, const std::string& text)
{
    const RECT rect = *box->GetRect();
    fixture.Harness().Tap((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    for (const char c : text)
        SendAppMessage(KTM_CHAR, static_cast<unsigned char>(c), 1);
}

// Answers the login screen's first OK box, keeping its text.
void AnswerOkBox(std::u16string* text)
{
    RunLater(20, [text] {
        auto* login = dynamic_cast<CLoginScreen*>(GetApp()->GetCurrentScreenObject());
        auto* box = login != nullptr ? dynamic_cast<CMessageBox*>(login->GetOverlay()) : nullptr;
        if (box == nullptr || box->GetType() != MSGBOX_OK_LONG) {
            AnswerOkBox(text);
            return;
        }
        *text = box->Text();
        box->EndModal(IDOK);
    });
}

}  // namespace

TEST(LoginPasswords, SendableOnesLogInAndTheOthersAreRefusedPlainly)
{
    struct Row {
        const char* password;
        bool sendable;
    };
    const Row rows[] = {
        {"pass7", true},   // Scrambled "qcvw<".
        {";x<y", true},    // Scrambled "<z?}".
        {"Az9;-m:", true},  // The "</p>" of the next row, shifted: harmless here.
        {"abcdez", false},  // The "z" becomes a zero, which would cut the chunk.
        {";-m:", false},    // Scrambled "</p>": the chunk would end there.
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.password);
        ASSERT_EQ(IsSendableLogin(row.password), row.sendable);
        COnlineGame game;
        GameServerOptions options;
        options.recordTraffic = true;
        ASSERT_TRUE(game.RestartServer(options, {{"alice", row.password}}));
        ASSERT_TRUE(game.Start());
        CGameApp& app = game.App();

        ShowLoginScreen(&app);
        auto* login = GetApp()->GetCurrentScreen<CLoginScreen>();
        ASSERT_NE(login, nullptr);
        TypeInto(game.fixture, login->UserNameBox(), "alice");
        TypeInto(game.fixture, login->PasswordBox(), row.password);
        std::u16string told;
        if (row.sendable)
            AnswerNoTableBox(app);
        else
            AnswerOkBox(&told);
        login->LoginAsUser();
        game.fixture.Harness().AdvanceTime(10);

        std::vector<std::string> passwordsSent;
        for (const ReceivedFrame& frame : game.harness.server.Received())
            if (frame.type == MSG_LOGIN && frame.chunks.size() > 1) passwordsSent.push_back(UnscrambledLogin(frame.chunks[1]));
        if (row.sendable) {
            EXPECT_EQ(passwordsSent, std::vector<std::string>{row.password});
            EXPECT_NE(app.m_pJoinScreen, nullptr);  // The server took it: on to the lobby.
        } else {
            EXPECT_TRUE(passwordsSent.empty());
            EXPECT_EQ(told, u"This password cannot be used to play online. Please change your password and try again.");
            EXPECT_EQ(app.m_pNetLink, nullptr);
            EXPECT_EQ(GetApp()->GetCurrentScreenObject(), login);  // Ready for another try.
            EXPECT_FALSE(login->FindChild(CLoginScreen::ID_NEXT)->IsDisabled());
        }
        game.Close();
    }
}
