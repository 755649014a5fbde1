#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/render/surface.h"
#include "framework/controls/button.h"
#include "framework/edit/edit.h"
#include "framework/fonts/measure_text_gdi.h"
#include "game/app/game_app.h"
#include "platform/messages.h"
#include "online/login_screen.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The login screen, shown from the real main menu.
class LoginScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.Start());
        fixture.RunToMainMenu();
        ShowLoginScreen(&fixture.App());
        login = GetApp()->GetCurrentScreen<CLoginScreen>();
        ASSERT_NE(login, nullptr);
    }

    CGameFixture fixture;
    CLoginScreen* login = nullptr;
};

}  // namespace

TEST_F(LoginScreen, BoxesTakeFiftyTypedCharactersAndNextNeedsBoth)
{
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

namespace {

// The rows (top, bottom) where a label draws anything, alone on a black canvas; {-1, -1} for none.
std::pair<int, int> DrawnRows(CKtControl* label)
{
    CKtCanvas canvas(320, 240);
    canvas.FillRect(0, 0, 320, 240, 0, 0, 100);
    label->Draw(&canvas);
    std::pair<int, int> rows {-1, -1};
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if ((canvas.GetSurface()->GetPixel(x, y) & 0xFFFFFF) != 0) {
                if (rows.first < 0) rows.first = y;
                rows.second = y;
                break;
            }
    return rows;
}

}  // namespace

TEST_F(LoginScreen, HelpTextEndsAboveTheChargesNotice)
{
    CKtControl* help = login->FindChild(13);
    CKtControl* notice = login->FindChild(14);
    ASSERT_NE(help, nullptr);
    ASSERT_NE(notice, nullptr);
    const auto helpRows = DrawnRows(help);
    const auto noticeRows = DrawnRows(notice);
    ASSERT_GE(helpRows.first, 0);
    ASSERT_GE(noticeRows.first, 0);
    // All of the help is drawn (its last line is the registration address), above the notice.
    EXPECT_LT(helpRows.second, noticeRows.first);
    EXPECT_LT(helpRows.second, help->GetRect()->bottom - 1);
    fixture.Close();
}

TEST_F(LoginScreen, NextShowsEnabledAsSoonAsBothBoxesHoldText)
{
    CKtControl* next = login->FindChild(CLoginScreen::ID_NEXT);
    ASSERT_NE(next, nullptr);
    CHeadlessHarness& harness = fixture.Harness();
    // What the Next button's place shows on the screen's canvas.
    auto nextPixels = [&] {
        POINT at {};
        next->GetScreenPos(&at);
        std::vector<COLORREF> pixels;
        const CSurface* screen = fixture.App().GetCanvas()->GetSurface();
        for (int y = at.y; y < at.y + next->GetHeight(); ++y)
            for (int x = at.x; x < at.x + next->GetWidth(); ++x)
                pixels.push_back(screen->GetPixel(x, y));
        return pixels;
    };
    harness.RunUntilIdle();
    const std::vector<COLORREF> disabled = nextPixels();

    // Typing with the on-screen keyboard open: a letter in each box.
    const RECT nameBox = *login->UserNameBox()->GetRect();
    harness.Tap((nameBox.left + nameBox.right) / 2, (nameBox.top + nameBox.bottom) / 2);
    SendAppMessage(KTM_CHAR, 'q', 1);
    const RECT passwordBox = *login->PasswordBox()->GetRect();
    harness.Tap((passwordBox.left + passwordBox.right) / 2, (passwordBox.top + passwordBox.bottom) / 2);
    SendAppMessage(KTM_CHAR, 'x', 1);
    harness.RunUntilIdle();
    ASSERT_FALSE(next->IsDisabled());
    const std::vector<COLORREF> shown = nextPixels();
    EXPECT_NE(shown, disabled);
    // And it is the enabled button a full redraw shows.
    SendAppMessage(WM_PAINT, 0, 0);
    harness.RunUntilIdle();
    EXPECT_EQ(nextPixels(), shown);
    fixture.Close();
}

namespace {

int DefaultFontWidth(const std::u16string& text)
{
    int width = 0;
    MeasureTextGdi(nullptr, text.c_str(), static_cast<int>(text.size()), &width, nullptr);
    return width;
}

}  // namespace

TEST_F(LoginScreen, TypedUnderscoreShowsInTheUserNameBox)
{
    CKtEdit* name = login->UserNameBox();
    const RECT box = *name->GetRect();
    fixture.Harness().Tap((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    for (char16_t character : std::u16string(u"a_b")) SendAppMessage(KTM_CHAR, character, 1);
    fixture.Harness().RunUntilIdle();
    ASSERT_EQ(name->Text(), u"a_b");

    // The underscore's ink lies between the a and the b, inside the box.
    const int textLeft = box.left + 8;  // The boxes' left margin.
    const COLORREF ink = 0x21437C;  // The boxes' text colour, held whole by the game's canvas.
    const CSurface* screen = fixture.App().GetCanvas()->GetSurface();
    int inked = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = textLeft + DefaultFontWidth(u"a"); x < textLeft + DefaultFontWidth(u"a_"); ++x)
            inked += screen->GetPixel(x, y) == ink ? 1 : 0;
    EXPECT_GE(inked, 3);
    fixture.Close();
}
