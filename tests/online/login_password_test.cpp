// Credentials typed into the real login screen: those the wire can carry log in, a "<" in their
// scrambled form included; a name or password with a character the login cannot carry (outside
// printable 7-bit text, or a blank in a name), or whose scrambled form would end the frame early,
// is refused before anything is sent, and the player is told why.
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/edit/edit.h"
#include "game/text/code_page.h"
#include "online/login_screen.h"
#include "platform/messages.h"
#include "tests/online/support/online_game.h"
#include "transport/protocol/login_scrambler.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

void TypeInto(CGameFixture& fixture, CKtEdit* box, const std::u16string& text)
{
    const RECT rect = *box->GetRect();
    fixture.Harness().Tap((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    for (const char16_t c : text)
        SendAppMessage(KTM_CHAR, c, 1);
}

const std::u16string kNameCharacters =
    u"A user name may use only letters A-Z without accents, digits and English punctuation, and no spaces.";
const std::u16string kPasswordCharacters =
    u"A password may use only letters A-Z without accents, digits, spaces and English punctuation.";
const std::u16string kUnsendablePassword =
    u"This password cannot be used to play online. Please change your password and try again.";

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
        std::u16string name;
        std::u16string password;
        // The account as the server has it: UTF-8, as an accounts file holds it.
        std::string account;
        std::string accountPassword;
        std::u16string told;  // Empty: the login goes through.
    };
    const Row rows[] = {
        {u"alice", u"pass7", "alice", "pass7", {}},      // Scrambled "qcvw<".
        {u"alice", u";x<y", "alice", ";x<y", {}},        // Scrambled "<z?}".
        {u"alice", u"Az9;-m:", "alice", "Az9;-m:", {}},  // The "</p>" of the next row, shifted: harmless here.
        {u"alice", u"abcdez", "alice", "abcdez", kUnsendablePassword},  // The "z" becomes a zero, which would cut the chunk.
        {u"alice", u";-m:", "alice", ";-m:", kUnsendablePassword},      // Scrambled "</p>": the chunk would end there.
        // A blank: a password may hold one, a name may not (no account has one).
        {u"alice", u"correct horse", "alice", "correct horse", {}},
        {u"al ice", u"secret", "alice", "secret", kNameCharacters},
        // Registered with letters the login's 7 bits cannot carry: the server would see other ones.
        {u"bob.m\u00fcller@x", u"secret", "bob.m\xc3\xbcller@x", "secret", kNameCharacters},
        {u"bob", u"p\u00e4ssw\u00f6rd", "bob", "p\xc3\xa4ssw\xc3\xb6rd", kPasswordCharacters},
        // Letters the code page lacks, which single-byte text would make sendable question marks.
        {u"bob", u"\u5bc6\u7801", "bob", "\xe5\xaf\x86\xe7\xa0\x81", kPasswordCharacters},
        // A control character typed into the box.
        {u"bob", u"pass\tword", "bob", "pass word", kPasswordCharacters},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(WideToCodePage(row.name) + " " + WideToCodePage(row.password));
        const bool sendable = row.told.empty();
        COnlineGame game;
        GameServerOptions options;
        options.recordTraffic = true;
        ASSERT_TRUE(game.RestartServer(options, {{row.account, row.accountPassword}}));
        ASSERT_TRUE(game.Start());
        CGameApp& app = game.App();

        ShowLoginScreen(&app);
        auto* login = GetApp()->GetCurrentScreen<CLoginScreen>();
        ASSERT_NE(login, nullptr);
        TypeInto(game.fixture, login->UserNameBox(), row.name);
        TypeInto(game.fixture, login->PasswordBox(), row.password);
        ASSERT_EQ(login->PasswordBox()->Text(), row.password);
        std::u16string told;
        if (sendable)
            AnswerNoTableBox(app);
        else
            AnswerOkBox(&told);
        login->LoginAsUser();
        game.fixture.Harness().AdvanceTime(10);

        std::vector<std::string> passwordsSent;
        for (const ReceivedFrame& frame : game.harness.server.Received())
            if (frame.type == MSG_LOGIN && frame.chunks.size() > 1) passwordsSent.push_back(UnscrambledLogin(frame.chunks[1]));
        if (sendable) {
            EXPECT_EQ(passwordsSent, std::vector<std::string>{row.accountPassword});
            EXPECT_NE(app.m_pJoinScreen, nullptr);  // The server took it: on to the lobby.
        } else {
            EXPECT_TRUE(passwordsSent.empty());
            EXPECT_EQ(told, row.told);
            EXPECT_EQ(app.m_pNetLink, nullptr);
            EXPECT_EQ(GetApp()->GetCurrentScreenObject(), login);  // Ready for another try.
            EXPECT_FALSE(login->FindChild(CLoginScreen::ID_NEXT)->IsDisabled());
        }
        game.Close();
    }
}
