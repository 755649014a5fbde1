// The status lines under the table, drawn by the table's own status label in its own narrow font:
// every one fits the label's box, no two of its letters touch ("Your turn." never reads
// "Yourturn.", nor "pocket" "podket"), and its words stand further apart than its letters.
#include "engine/status_lines.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/label.h"
#include "game/table/game_board_screen.h"
#include "framework/fonts/font_desc.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "tests/framework/support/glyph_columns.h"
#include "tests/game/support/table_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string StringTableText(std::int32_t id)
{
    char16_t buffer[256];
    const int length = LoadStringW(nullptr, static_cast<UINT>(id), buffer, 256);
    return std::u16string(buffer, static_cast<std::size_t>(std::max(0, length)));
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

}  // namespace

TEST(StatusLineText, EveryStatusLineFitsItsBoxWithItsLettersApart)
{
    const std::int32_t kStatusLines[] = {
        kStatusYourTurnBallInHand, kStatusTimeOut, kStatusFoul, kStatusScratch, kStatusCallPocket,
        kStatusYourTurn, kStatusWaiting, kStatusGameOver, kStatusWaitingToJoin, kStatusNewGame,
        kStatusConnectionLost, kStatusWaitForAgreement, kStatusPressSitDown, kStatusBallInHandCallPocket,
    };
    CTableFixture fixture;
    CGameBoardScreen& board = fixture.StartGame();
    auto* label = dynamic_cast<CKtLabel*>(board.FindChild(CGameBoardScreen::ID_STATUS));
    ASSERT_NE(label, nullptr);
    // Both status lines are drawn through this label, the first in this box and the second in one
    // of the same size further right.
    label->SetTextRect(40, 158, 100, 11);
    const RECT box = label->TextRect();
    for (const std::int32_t id : kStatusLines) {
        const std::u16string text = StringTableText(id);
        SCOPED_TRACE(std::to_string(id) + " \"" + Narrow(text) + "\"");
        ASSERT_FALSE(text.empty());
        const std::vector<SGlyphColumns> glyphs = LabelGlyphColumns(*label, text);
        for (const SGlyphColumns& glyph : glyphs) {
            if (glyph.character == u' ')
                continue;
            EXPECT_TRUE(glyph.Inked()) << "'" << static_cast<char>(glyph.character) << "' cut off by the box";
            if (glyph.Inked()) {
                EXPECT_GE(glyph.first, box.left);
                EXPECT_LE(glyph.last, box.right);
            }
        }
        for (const std::u16string& pair : TouchingPairs(glyphs))
            ADD_FAILURE() << "\"" << Narrow(pair) << "\" touch";
        const int wordGap = NarrowestWordGap(glyphs);
        if (text.find(u' ') != std::u16string::npos && wordGap >= 0) {
            EXPECT_GE(wordGap, 3) << "a blank shows hardly wider than the column between two letters";
        }
    }
}


TEST(StatusLineText, TheChatTickersBoldLettersAreWholeAndStandApart)
{
    // The ticker sets its bold glyphs one by one, each in a box of its own measured width: a glyph
    // whose ink reaches past its advance (the t's crossbar) must neither be cut there ("Guest1"
    // reading "Gues(1") nor touch the next.
    CTableFixture fixture;
    CGameBoardScreen& board = fixture.StartGame();
    const CKtFontDesc tickerFace(u"Arial", 10, 5, 700, false, false);
    HFONT font = tickerFace.CreateFont();
    for (const char16_t* line : {u"Guest1 wrote: nice shot!", u"Try a faster break, Guest27", u"fwky TVW4 [a] {y}"}) {
        const std::u16string text = line;
        SCOPED_TRACE(Narrow(text));
        // The strip's rows 13 to 25 hold the rendered line.
        const std::vector<SGlyphColumns> glyphs =
            GlyphColumns(text, 199, 26, [&](CKtCanvas& canvas, const std::u16string& prefix) {
                board.CreateChatEdit(prefix);
                canvas.DrawBitmap(0, 0, 199, 26, board.ChatStrip()->GetSurface(), 0, 0, 0xFFFFFFFF, 100, 0);
            });
        for (const std::u16string& pair : TouchingPairs(glyphs))
            ADD_FAILURE() << "\"" << Narrow(pair) << "\" touch";
        for (const SGlyphColumns& glyph : glyphs) {
            if (glyph.character == u' ') continue;
            // The same character drawn alone in the same face with room to spare.
            const std::vector<SGlyphColumns> alone =
                GlyphColumns(std::u16string(1, glyph.character), 40, 20, [&](CKtCanvas& canvas, const std::u16string& one) {
                    const RECT room{10, 0, 39, 19};
                    canvas.DrawText(one.c_str(), &room, DT_SINGLELINE | DT_NOPREFIX, font, 0x004080, 100, 0xFFFFFF, 0);
                });
            EXPECT_EQ(glyph.last - glyph.first, alone[0].last - alone[0].first)
                << "'" << static_cast<char>(glyph.character) << "' cut in the ticker";
        }
    }
    DeleteObject(font);
}
