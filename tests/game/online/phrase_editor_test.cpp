// The phrase editor over the main menu on the headless device: picking, editing and storing a
// phrase, the two layouts, and typed characters from the device keys and the on-screen keyboard.
#include "online/phrase_editor.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/edit/rich_edit.h"
#include "framework/fonts/font_desc.h"
#include "framework/lists/chat_list.h"
#include "framework/text/rich_text.h"
#include "game/menu/main_menu_screen.h"
#include "platform/messages.h"
#include "tests/game/support/main_menu_test.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// CEditMyTextScreen is driven through its handlers and messages, and the results are read from its
// edit box, its lists and Settings(). A phrase takes the same path in several tests: a row is
// selected, OnListSelect loads it into the box, and OnSet writes the box back to the settings and
// refills the list. The screen has a tall and a short list and swaps them with the on-screen
// keyboard, so ShownList() is asked again after a change of layout. The last test sends stylus
// messages through a real modal run instead of calling the handlers.
class PhraseEditorTest : public MainMenuTest {
protected:
    // Sends the text one UTF-16 unit at a time and expects the screen to take every one. KTM_CHAR
    // stands for the on-screen keyboard and carries 1 in its last parameter, WM_CHAR for a device
    // key with 0.
    void Type(CEditMyTextScreen& screen, UINT message, const std::u16string& text)
    {
        for (char16_t c : text) {
            int handled = 0;
            screen.OnMessage(&m_game.App(), message, c, message == KTM_CHAR ? 1 : 0, &handled);
            EXPECT_EQ(handled, 1);
        }
    }
    static int SelectedIndex(const CKtChatList& list) { return list.FindIndex(list.GetSelection()); }
    // The style is looked up by font and colour together, so a line of the right colour in another
    // font counts as not having it.
    static bool LineHasColour(const CKtChatList& list, int index, COLORREF colour)
    {
        const CKtFontDesc font(u"Arial", 13, 0, 400, 0, 0);
        return list.GetLine(list.GetKeyAt(index))->GetStyleUseCount(font, colour) > 0;
    }

};

TEST_F(PhraseEditorTest, OpensOnTheFirstPhrase)
{
    CEditMyTextScreen screen(m_game.App().m_pMainMenu);
    EXPECT_EQ(screen.Edit()->GetText(), std::u16string(Settings().GetMyText(0)));
    // Without this, the comparison above would also pass with both texts empty.
    EXPECT_FALSE(screen.Edit()->GetText().empty());
    EXPECT_EQ(SelectedIndex(*screen.ShownList()), 0);
    EXPECT_EQ(screen.ShownList()->GetItemCount(), 20);
    EXPECT_FALSE(screen.IsKeyboardShown());
    EXPECT_TRUE(LineHasColour(*screen.ShownList(), 0, CEditMyTextScreen::kStartLineColor));
    screen.OnBack();
    EXPECT_EQ(screen.GetModalResult(), CEditMyTextScreen::kResultBack);
}

TEST_F(PhraseEditorTest, SetStoresThePickedPhraseAndKeepsItSelected)
{
    Settings().SetMyText(5, u"Good game");
    // The neighbouring phrase is remembered to catch a Set that writes to the wrong index.
    const std::u16string before = Settings().GetMyText(4);
    CEditMyTextScreen screen(m_game.App().m_pMainMenu);
    CKtChatList& list = *screen.ShownList();
    list.Select(list.GetKeyAt(5));
    screen.OnListSelect();
    EXPECT_EQ(screen.SelectedPhrase(), 5);
    EXPECT_EQ(screen.Edit()->GetText(), u"Good game");
    screen.OnSet();
    EXPECT_EQ(std::u16string(Settings().GetMyText(5)), u"Good game");
    EXPECT_EQ(std::u16string(Settings().GetMyText(4)), before);
    EXPECT_EQ(SelectedIndex(*screen.ShownList()), 5);
    // The refilled list shows the phrases in the refill colour.
    EXPECT_TRUE(LineHasColour(*screen.ShownList(), 5, CEditMyTextScreen::kRefillLineColor));
    EXPECT_FALSE(LineHasColour(*screen.ShownList(), 5, CEditMyTextScreen::kStartLineColor));
}

TEST_F(PhraseEditorTest, TypedSmileyCodesAreStoredAsCodesAndLengthIsBounded)
{
    CEditMyTextScreen screen(m_game.App().m_pMainMenu);
    CKtChatList& list = *screen.ShownList();
    list.Select(list.GetKeyAt(2));
    screen.OnListSelect();
    screen.Edit()->SetText(u"");
    screen.Edit()->StartCaret();
    ASSERT_TRUE(screen.Edit()->IsEditing());
    Type(screen, KTM_CHAR, u":) (y)");
    // The six typed characters shrink to three elements, but the stored phrase must spell out all
    // six again.
    EXPECT_EQ(screen.Edit()->Content().GetCount(), 3);  // Two pictures and a blank.
    screen.OnSet();
    EXPECT_EQ(std::u16string(Settings().GetMyText(2)), u":) (y)");
    EXPECT_EQ(SelectedIndex(*screen.ShownList()), 2);

    // Typing stops once the box holds more than its maximum.
    screen.Edit()->SetText(u"");
    // Characters past the limit must still be reported as handled, because Type checks each one.
    Type(screen, KTM_CHAR, std::u16string(30, u'a'));
    EXPECT_LE(screen.Edit()->Content().GetCount(), CEditMyTextScreen::kMaxPhraseElements + 1);
    EXPECT_GE(screen.Edit()->Content().GetCount(), CEditMyTextScreen::kMaxPhraseElements);
}

TEST_F(PhraseEditorTest, TapOnTheBoxBringsTheKeyboardAndADeviceKeyTakesItAway)
{
    CEditMyTextScreen screen(m_game.App().m_pMainMenu);
    // The rectangle is copied, not kept as a pointer, because the box moves and the old place is
    // compared later.
    const RECT tallEdit = *screen.Edit()->GetRect();
    screen.OnEditNotify(KTN_CLICKED);
    EXPECT_TRUE(screen.IsKeyboardShown());
    EXPECT_EQ(screen.ShownList()->GetId(), CEditMyTextScreen::ID_SHORT_LIST);
    EXPECT_TRUE(screen.FindChild(CEditMyTextScreen::ID_TALL_LIST)->IsDisabled());
    EXPECT_FALSE(screen.FindChild(CEditMyTextScreen::ID_SHORT_LIST)->IsDisabled());
    EXPECT_LT(screen.Edit()->GetRect()->top, tallEdit.top);
    // The Set button sits beside the moved box.
    EXPECT_EQ(screen.FindChild(CEditMyTextScreen::ID_SET)->GetRect()->top, screen.Edit()->GetRect()->top);
    // A second tap changes nothing.
    screen.OnEditNotify(KTN_CLICKED);
    EXPECT_TRUE(screen.IsKeyboardShown());

    // On-screen keys keep the keyboard; a device key is typed and puts the tall list back.
    screen.Edit()->SetText(u"");
    screen.Edit()->StartCaret();
    Type(screen, KTM_CHAR, u"a");
    EXPECT_TRUE(screen.IsKeyboardShown());
    Type(screen, WM_CHAR, u"b");
    EXPECT_FALSE(screen.IsKeyboardShown());
    // The device key that closes the keyboard must also reach the text, after the "a" typed before
    // it.
    EXPECT_EQ(screen.Edit()->GetText(), u"ab");
    EXPECT_EQ(screen.ShownList()->GetId(), CEditMyTextScreen::ID_TALL_LIST);
    EXPECT_EQ(screen.Edit()->GetRect()->top, tallEdit.top);
}

TEST_F(PhraseEditorTest, StylusTapOnTheBoxInAModalRun)
{
    CEditMyTextScreen screen(m_game.App().m_pMainMenu);
    const RECT edit = *screen.Edit()->GetRect();
    const int x = (edit.left + edit.right) / 2;
    const int y = (edit.top + edit.bottom) / 2;
    // The taps are queued before DoModal, which does not return until the screen closes. Queue
    // order makes the box tap come first, while the box is still at the place measured above, and
    // the Back tap then ends the run.
    PostAppMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
    PostAppMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    // Back, at its skin place.
    PostAppMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(30, 224));
    PostAppMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 224));
    EXPECT_EQ(screen.DoModal(), CEditMyTextScreen::kResultBack);
    EXPECT_TRUE(screen.IsKeyboardShown());
}

}  // namespace
