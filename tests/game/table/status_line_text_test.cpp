// The status lines under the table, drawn by the table's own status label in its own narrow font:
// every one fits the label's box, no two of its letters touch ("Your turn." never reads
// "Yourturn.", nor "pocket" "podket"), and its words stand further apart than its letters.
#include "engine/status_lines.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/label.h"
#include "game/table/game_board_screen.h"
#include "platform/resources.h"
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
        kStatusPocketCalledFirst, kStatusPocketCalledFirst + 1, kStatusPocketCalledFirst + 2,
        kStatusPocketCalledFirst + 3, kStatusPocketCalledFirst + 4, kStatusPocketCalledFirst + 5,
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

