// The phrase and smiley pickers over the main menu on the headless device: what they list, and
// what they answer for a pick or Back.
#include "game/pickers/my_text_screen.h"
#include "game/pickers/smileys_screen.h"

#include "framework/app/app_globals.h"
#include "framework/canvas/canvas.h"
#include "framework/render/surface.h"
#include "framework/lists/chat_list.h"
#include "framework/lists/image_grid.h"
#include "framework/skins/skin_data.h"
#include "framework/text/rich_text.h"
#include "game/menu/main_menu_screen.h"
#include "game/settings/options_record.h"
#include "game/settings/smiley_list.h"
#include "tests/game/support/main_menu_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class PickersTest : public MainMenuTest {
protected:
    static int PicturesIn(const CKtRichText& text)
    {
        int pictures = 0;
        for (auto at = text.GetHeadPosition(); at != nullptr; at = text.GetNext(at))
            pictures += text.GetPicture(at) != nullptr ? 1 : 0;
        return pictures;
    }

};

TEST_F(PickersTest, MyTextListsThePhrasesWithSmileysAndAnswersTheIndex)
{
    Settings().SetMyText(5, u"Nice shot :)");
    CMyTextScreen screen(m_game.App().m_pMainMenu);
    CKtChatList& list = *screen.List();
    ASSERT_EQ(list.GetItemCount(), static_cast<int>(kPhraseCount));
    const WCHAR* fifth = list.GetKeyAt(5);
    ASSERT_NE(fifth, nullptr);
    WCHAR text[100] = {};
    list.GetLineText(fifth, text, 100);
    EXPECT_EQ(std::u16string(text), u"Nice shot :)");
    EXPECT_EQ(PicturesIn(*list.GetLine(fifth)), 1);
    EXPECT_EQ(PicturesIn(*list.GetLine(list.GetKeyAt(0))), 0);

    // Nothing picked yet: the pick answers -1.
    screen.OnPick();
    EXPECT_EQ(screen.GetModalResult(), CMyTextScreen::kResultBack);
    list.Select(fifth);
    screen.OnPick();
    EXPECT_EQ(screen.GetModalResult(), 5);
    screen.OnBack();
    EXPECT_EQ(screen.GetModalResult(), CMyTextScreen::kResultBack);
}

// Each picker runs over the chat screen: its buttons must lie where they neither float inside the
// list's lines nor cover the chat line the player types in.
TEST_F(PickersTest, ScrollArrowsAndBackLieInTheirPanelClearOfTheChatLine)
{
    CKtSkinData* skin = m_game.App().m_pSkinMain;
    POINT inputAt {};
    int inputWidth = 0;
    int inputHeight = 0;
    ASSERT_TRUE(skin->GetPosition("wndChatEditFullScreen", &inputAt));
    skin->GetPixels("wndChatEditFullScreen", &inputWidth, &inputHeight);
    const RECT input {inputAt.x, inputAt.y, inputAt.x + inputWidth, inputAt.y + inputHeight};
    auto rectOf = [](CKtControl& control) {
        POINT at {};
        control.GetScreenPos(&at);
        return RECT {at.x, at.y, at.x + control.GetWidth(), at.y + control.GetHeight()};
    };
    auto overlaps = [](const RECT& a, const RECT& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    CMyTextScreen phrases(m_game.App().m_pMainMenu);
    CSmileysScreen smileys(m_game.App().m_pMainMenu);
    for (CKtScreen* screen : {static_cast<CKtScreen*>(&phrases), static_cast<CKtScreen*>(&smileys)}) {
        CKtControl* back = screen->FindChild(CMyTextScreen::ID_BACK);
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(overlaps(rectOf(*back), input));
    }
    CKtChatList& list = *phrases.List();
    const RECT listRect = rectOf(list);
    const RECT panel = rectOf(*phrases.FindChild(CMyTextScreen::ID_FRAME));
    EXPECT_TRUE(overlaps(rectOf(*phrases.FindChild(CMyTextScreen::ID_BACK)), panel));
    for (const int arrowId : {int(CKtGridList::ID_SCROLL_UP), int(CKtGridList::ID_SCROLL_DOWN)}) {
        SCOPED_TRACE(arrowId);
        CKtControl* arrow = list.FindChild(arrowId);
        ASSERT_NE(arrow, nullptr);
        const RECT at = rectOf(*arrow);
        EXPECT_GE(at.left, listRect.left);
        EXPECT_LE(at.right, listRect.right);
        // In the strip below the last line, not among the lines.
        EXPECT_GE(at.top, listRect.bottom - 20);
        EXPECT_LE(at.bottom, listRect.bottom);
    }
}

// The phrase list covers what lies under it: drawn over black and over white, its panel looks the
// same wherever the panel's picture is not its transparent key.
TEST_F(PickersTest, ThePhraseListIsOpaque)
{
    CKtSkinData* skin = m_game.App().m_pSkinMain;
    CSurface* panel = skin->GetBitmap24("wndMyText");
    ASSERT_NE(panel, nullptr);
    COLORREF key = 0;
    ASSERT_TRUE(skin->GetColorKey("wndMyText", &key));
    POINT at {};
    ASSERT_TRUE(skin->GetPosition("wndMyText", &at));
    CMyTextScreen phrases(m_game.App().m_pMainMenu);
    auto drawOver = [&phrases](COLORREF below) {
        auto canvas = std::make_unique<CKtCanvas>(320, 240);
        canvas->GetSurface()->FillFramedRect(0, 0, 319, 239, below, below);
        // The panel's picture and the list over it, as the screen's layers draw them.
        phrases.FindChild(CMyTextScreen::ID_FRAME)->Draw(canvas.get());
        phrases.List()->Draw(canvas.get());
        return canvas;
    };
    const auto overBlack = drawOver(RGB(0, 0, 0));
    const auto overWhite = drawOver(RGB(255, 255, 255));
    int covered = 0;
    int showingThrough = 0;
    for (int y = 0; y < panel->GetHeight(); ++y) {
        for (int x = 0; x < panel->GetWidth(); ++x) {
            if (panel->GetPixel(x, y) == key) continue;
            ++covered;
            const int screenX = at.x + x;
            const int screenY = at.y + y;
            if (overBlack->GetSurface()->GetPixel(screenX, screenY) != overWhite->GetSurface()->GetPixel(screenX, screenY))
                ++showingThrough;
        }
    }
    EXPECT_GT(covered, panel->GetWidth() * panel->GetHeight() / 2);
    EXPECT_EQ(showingThrough, 0) << "of " << covered << " pixels of the panel";
}

TEST_F(PickersTest, SmileysGridAnswersTheSmileyIndex)
{
    CSmileysScreen screen(m_game.App().m_pMainMenu);
    CKtImageGrid& grid = *screen.Grid();
    ASSERT_EQ(grid.GetItemCount(), Settings().GetSmileyCount());
    ASSERT_EQ(grid.GetItemCount(), 15);
    const WCHAR* thirteenth = grid.GetKeyAt(12);
    ASSERT_NE(thirteenth, nullptr);
    EXPECT_EQ(std::u16string(thirteenth), u"8o|");
    grid.Select(thirteenth);
    screen.OnPick();
    EXPECT_EQ(screen.GetModalResult(), 12);
    EXPECT_EQ(Settings().GetSmiley(screen.GetModalResult())->code, u"8o|");
    screen.OnBack();
    EXPECT_EQ(screen.GetModalResult(), CSmileysScreen::kResultBack);
}

TEST_F(PickersTest, TappingAnItemEndsTheModalRunWithIt)
{
    struct SCase {
        const char* name;
        bool smileys;
        POINT tap;
    };
    // The first line of the phrase list and the first cell of the smiley grid, then their Back
    // (the phrase list's inside its panel, clear of the chat line under it).
    const SCase kCases[] = {
        {"phrase", false, {100, 38}},
        {"smiley", true, {126, 78}},
        {"phrase back", false, {74, 167}},
        {"smiley back", true, {160, 140}},
    };
    for (const SCase& row : kCases) {
        SCOPED_TRACE(row.name);
        PostAppMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(row.tap.x, row.tap.y));
        PostAppMessage(WM_LBUTTONUP, 0, MAKELPARAM(row.tap.x, row.tap.y));
        const bool back = std::string(row.name).find("back") != std::string::npos;
        if (row.smileys) {
            CSmileysScreen screen(m_game.App().m_pMainMenu);
            EXPECT_EQ(screen.DoModal(), back ? -1 : 0);
        } else {
            CMyTextScreen screen(m_game.App().m_pMainMenu);
            EXPECT_EQ(screen.DoModal(), back ? -1 : 0);
        }
    }
}

}  // namespace
