#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/controls/button.h"
#include "framework/edit/edit.h"
#include "game/app/game_app.h"
#include "platform/messages.h"
#include "online/login_screen.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

TEST(LoginScreen, BoxesTakeFiftyTypedCharactersAndNextNeedsBoth)
{
    CGameFixture fixture;
    ASSERT_TRUE(fixture.Start());
    fixture.RunToMainMenu();
    ShowLoginScreen(&fixture.App());
    auto* login = GetApp()->GetCurrentScreen<CLoginScreen>();
    ASSERT_NE(login, nullptr);
    CKtControl* next = login->FindChild(CLoginScreen::ID_NEXT);
    EXPECT_TRUE(next->IsDisabled());

    // A tap on the user name box gives it the typing.
    CKtEdit* name = login->UserNameBox();
    const RECT box = *name->GetRect();
    fixture.Harness().Tap((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    for (int i = 0; i < 51; ++i)
        SendAppMessage(KTM_CHAR, 'a' + i % 26, 1);
    EXPECT_EQ(name->Text().size(), 50u);
    SendAppMessage(KTM_CHAR, 8, 1);  // Backspace still works at the limit.
    EXPECT_EQ(name->Text().size(), 49u);
    EXPECT_TRUE(next->IsDisabled());  // No password yet.

    // The down key moves the typing to the password box; text in both enables Next.
    SendAppMessage(WM_KEYDOWN, VK_DOWN, 0);
    SendAppMessage(KTM_CHAR, 'x', 1);
    EXPECT_EQ(login->PasswordBox()->Text(), u"x");
    EXPECT_EQ(name->Text().size(), 49u);
    EXPECT_FALSE(next->IsDisabled());
    fixture.Close();
}
