// The information popup's texts and pictures for each kind of table and player, over the real
// main and avatar skins.
#include "framework/skins/skin_data.h"
#include "game/avatars/avatar_store.h"
#include "game/menu/main_menu_screen.h"
#include "game/menu/splash_screen.h"
#include "game/stats/info_wnd.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/label.h"
#include "tests/framework/support/glyph_columns.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Starts the whole game for each test and stores a known record. Windows made in a test body are
// destroyed before m_game, whose skins and avatar store they use.
class InfoWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_game.Start());
        // Every counter gets a different number, so a label that reads the wrong one shows a wrong
        // text instead of passing by chance.
        PlayerStats stored;
        stored.wins = 3;
        stored.losses = 4;
        stored.averageTurn = 12;
        stored.turns = 9;
        stored.beginnerWins = 1;
        stored.beginnerLosses = 2;
        stored.advancedWins = 5;
        stored.advancedLosses = 6;
        // Stored before any test calls Make, so that each window finds this record.
        WriteGameValue(kPlayerStatsValue, WritePlayerStats(stored));
    }

    // Builds a window of either view from the running game's own splash screen, skins and avatars.
    // The table view gets id 26 and the player view 27.
    std::unique_ptr<CInfoWnd> Make(int view)
    {
        CGameApp& app = m_game.App();
        return std::make_unique<CInfoWnd>(view == CInfoWnd::VIEW_TABLE ? 26 : 27, view, app.m_pSplash, app.m_pSkinMain,
                                          app.m_pSkinAvatars, app.m_pAvatarStore);
    }

    // The texts of a view after drawing it.
    std::vector<std::u16string> ReadTexts(CInfoWnd& info, const std::vector<int>& ids)
    {
        // The canvas is only there to make the window draw; the texts are then read from the
        // labels, not from pixels.
        CKtCanvas canvas(320, 240);
        info.Draw(&canvas);
        std::vector<std::u16string> texts;
        for (int id : ids)
            texts.push_back(info.LabelText(id));
        return texts;
    }

    CGameFixture m_game;
};

using Texts = std::vector<std::u16string>;

TEST_F(InfoWndTest, TheTableViewTellsTheTableOnlineAndTheLevelAgainstTheComputer)
{
    auto info = Make(CInfoWnd::VIEW_TABLE);
    InfoWndFacts facts;
    facts.gameType = 1;
    facts.aiLevel = 1;
    info->SetFacts(facts);
    const std::vector<int> ids = {CInfoWnd::ID_TABLE, CInfoWnd::ID_GAME_TYPE, CInfoWnd::ID_DIFFICULTY};
    // Offline there is no table number, so that text is empty, and the difficulty comes from
    // aiLevel.
    EXPECT_EQ(ReadTexts(*info, ids), (Texts{u"", u"GameType  -  9-Ball", u"Difficulty  -  Advanced"}));

    struct Case {
        int timer;
        const char16_t* difficulty;
    };
    // Online the same line tells the turn timer instead, with 0 meaning off. aiLevel is still 1
    // from above and must no longer show.
    for (const Case& c : {Case{60, u"Difficulty  -  60 sec"}, Case{30, u"Difficulty  -  30 sec"}, Case{0, u"Difficulty  -  Timer Off"}}) {
        facts.online = true;
        facts.tableNumber = 7;
        facts.gameType = 0;
        facts.turnTimer = c.timer;
        info->SetFacts(facts);
        EXPECT_EQ(ReadTexts(*info, ids), (Texts{u"Table  -  7", u"GameType  -  8-Ball", c.difficulty}));
    }
}

TEST_F(InfoWndTest, ThePlayerViewTellsEachSideFromTheRecordOrTheTablesCounters)
{
    auto info = Make(CInfoWnd::VIEW_PLAYER);
    const std::vector<int> ids = {CInfoWnd::ID_NAME, CInfoWnd::ID_WINS, CInfoWnd::ID_LOSSES, CInfoWnd::ID_TURN_TIME, CInfoWnd::ID_POCKETED};
    InfoWndFacts facts;
    facts.ownPocketed = 2;
    facts.otherPocketed = 5;
    info->SetFacts(facts);
    // The own side takes wins, losses and average turn from the stored record, and ownPocketed
    // from the facts.
    EXPECT_EQ(ReadTexts(*info, ids), (Texts{u"Username  -  You", u"Wins  -  3", u"Loses  -  4", u"Turn Time  -  12 sec", u"Pocketed  -  2"}));
    // The other side offline is the computer: its wins and losses are the stored counters of the
    // level played, here 1 and 2 for the beginner, and the pocketed count switches to
    // otherPocketed.
    info->SetOpponentMode(1);
    EXPECT_EQ(ReadTexts(*info, ids),
              (Texts{u"Username  -  Beginner", u"Wins  -  1", u"Loses  -  2", u"Turn Time  -  1 sec", u"Pocketed  -  5"}));
    facts.aiLevel = 1;
    info->SetFacts(facts);
    EXPECT_EQ(ReadTexts(*info, ids)[0], u"Username  -  Advanced");
    EXPECT_EQ(ReadTexts(*info, ids)[1], u"Wins  -  5");

    facts.online = true;
    facts.ownSeat = 1;
    facts.displayName = u"Marguerite_long";
    facts.opponentName = u"Bot_Harry";
    info->SetFacts(facts);
    // The online counters are from the player's side, so the opponent's view swaps them: 2 wins
    // and 1 loss here read as 1 win and 2 losses there. The stored advanced counters, 5 and 6,
    // must not appear.
    info->m_onlineWins = 2;
    info->m_onlineLosses = 1;
    EXPECT_EQ(ReadTexts(*info, ids),
              (Texts{u"Username  -  Bot", u"Wins  -  1", u"Loses  -  2", u"Turn Time  -  0.1 sec", u"Pocketed  -  5"}));
    // The own side online shows the counters of this table, 2 wins, and not the 3 of the stored
    // record. The name is cut to eight characters.
    info->SetOpponentMode(0);
    EXPECT_EQ(ReadTexts(*info, ids)[0], u"Username  -  Margueri");
    EXPECT_EQ(ReadTexts(*info, ids)[1], u"Wins  -  2");
    facts.opponentName = u"Alexandrina12";
    info->SetFacts(facts);
    // The measured turn time shows for a human opponent; the bot above showed a fixed 0.1 sec
    // instead.
    info->m_opponentTurnTime = 17;
    info->SetOpponentMode(1);
    EXPECT_EQ(ReadTexts(*info, ids)[0], u"Username  -  Alexandr");
    EXPECT_EQ(ReadTexts(*info, ids)[3], u"Turn Time  -  17 sec");
}

// Every line of both views, in the labels' own narrowed bold fonts, stays inside the popup and
// keeps its letters apart ("Difficulty" never reads "Dffiailty", nor "Username" "Usemame").
TEST_F(InfoWndTest, EveryLineFitsThePopupWithItsLettersApart)
{
    struct Case {
        const char* name;
        int view;
        int opponent;
        bool online;
        int aiLevel;
        int turnTimer;
    };
    // Covers both views, offline and online, and both sides of the player view, since each
    // combination puts different words on the same labels.
    const Case kCases[] = {
        {"table, beginner", CInfoWnd::VIEW_TABLE, 0, false, 0, 0},
        {"table, advanced", CInfoWnd::VIEW_TABLE, 0, false, 1, 0},
        {"table online, timer off", CInfoWnd::VIEW_TABLE, 0, true, 0, 0},
        {"table online, 120 sec", CInfoWnd::VIEW_TABLE, 0, true, 0, 120},
        {"player", CInfoWnd::VIEW_PLAYER, 0, false, 0, 0},
        {"beginner", CInfoWnd::VIEW_PLAYER, 1, false, 0, 0},
        {"advanced", CInfoWnd::VIEW_PLAYER, 1, false, 1, 0},
        {"player online", CInfoWnd::VIEW_PLAYER, 0, true, 0, 0},
        {"opponent online", CInfoWnd::VIEW_PLAYER, 1, true, 0, 0},
    };
    const int kTableIds[] = {CInfoWnd::ID_TABLE, CInfoWnd::ID_GAME_TYPE, CInfoWnd::ID_DIFFICULTY};
    const int kPlayerIds[] = {CInfoWnd::ID_NAME, CInfoWnd::ID_WINS, CInfoWnd::ID_LOSSES, CInfoWnd::ID_TURN_TIME,
                              CInfoWnd::ID_POCKETED};
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        auto info = Make(row.view);
        InfoWndFacts facts;
        facts.online = row.online;
        facts.aiLevel = row.aiLevel;
        facts.turnTimer = row.turnTimer;
        // A five-digit table number and a name of wide letters make the lines long, to press
        // against the popup's edge.
        facts.tableNumber = 12345;
        facts.ownSeat = 1;
        facts.displayName = u"Marguerite";  // Names show their first eight characters.
        facts.opponentName = u"WMWMWMWMWM";
        info->SetFacts(facts);
        info->SetOpponentMode(row.opponent);
        // Drawn before the labels are examined, so that their texts and visibility are those of
        // this case's facts.
        CKtCanvas shown(320, 240);
        info->Draw(&shown);
        const RECT& popup = *info->GetRect();
        std::vector<int> ids(std::begin(kPlayerIds), std::end(kPlayerIds));
        if (row.view == CInfoWnd::VIEW_TABLE)
            ids.assign(std::begin(kTableIds), std::end(kTableIds));
        for (int id : ids) {
            auto* label = dynamic_cast<CKtLabel*>(info->FindChild(id));
            ASSERT_NE(label, nullptr);
            // A label that this case hides has nothing to measure.
            if (!label->IsVisible())
                continue;
            const std::u16string text = label->Text();
            SCOPED_TRACE(std::string(text.begin(), text.end()));
            // Gives the columns each character covers, in the same coordinates as the popup's
            // rectangle, as the comparisons below need.
            const std::vector<SGlyphColumns> glyphs = LabelGlyphColumns(*label, text);
            for (const SGlyphColumns& glyph : glyphs) {
                // A blank has no ink of its own; the word gap check below deals with it.
                if (glyph.character == u' ')
                    continue;
                EXPECT_TRUE(glyph.Inked()) << "'" << static_cast<char>(glyph.character) << "' not drawn";
                if (glyph.Inked()) {
                    // Both comparisons are strict: a glyph may not even touch the popup's leftmost
                    // column.
                    EXPECT_GT(glyph.first, popup.left);
                    EXPECT_LT(glyph.last, popup.right) << "runs into the popup's frame";
                }
            }
            for (const std::u16string& pair : TouchingPairs(glyphs))
                ADD_FAILURE() << "\"" << std::string(pair.begin(), pair.end()) << "\" touch";
            // At least three columns must separate two words, so that a gap stands out from the
            // space inside a word.
            EXPECT_GE(NarrowestWordGap(glyphs), 3) << "a blank shows hardly wider than the column between two letters";
        }
    }
}

TEST_F(InfoWndTest, FinishedGamesAndTurnsCountOnlyForThePlayer)
{
    auto info = Make(CInfoWnd::VIEW_PLAYER);
    InfoWndFacts facts;
    facts.aiLevel = 1;
    info->SetFacts(facts);
    // A win over the advanced computer counts twice: wins goes from 3 to 4, and the computer's
    // advancedLosses from 6 to 7. The beginner's counters stay.
    info->CountGame(true);
    // A separate object loads the record again, which proves that the window saved it and did not
    // just change its own copy.
    CPlayerStats stored;
    stored.LoadSave(false);
    EXPECT_EQ(stored.Record().wins, 4u);
    EXPECT_EQ(stored.Record().advancedLosses, 7u);
    EXPECT_EQ(stored.Record().beginnerLosses, 2u);

    facts.online = true;
    info->SetFacts(facts);
    // An online game changes only the window's counters for the table.
    info->CountGame(false);
    EXPECT_EQ(info->m_onlineLosses, 1);
    // Seat -1 is a watcher: neither the finished game nor the turn time may count, online or in
    // the stored record, so turns is still 9.
    facts.ownSeat = -1;
    info->SetFacts(facts);
    info->CountGame(true);
    info->AddTurnTime(100);
    EXPECT_EQ(info->m_onlineWins, 0);
    stored.LoadSave(false);
    EXPECT_EQ(stored.Record().turns, 9u);
    EXPECT_EQ(stored.Record().losses, 4u);  // The online loss is not stored.
}

TEST_F(InfoWndTest, ThePictureIsTheAvatarTheComputerOrTheSeatsPicture)
{
    CGameApp& app = m_game.App();
    auto info = Make(CInfoWnd::VIEW_PLAYER);
    InfoWndFacts facts;
    facts.aiLevel = 0;
    info->SetFacts(facts);
    // The first argument is the player's picture and the second the opponent's; SetOpponentMode
    // picks which of them is shown.
    info->SetPicture(3, CInfoWnd::kComputerPicture);
    EXPECT_EQ(info->ShownPicture(), app.m_pAvatarStore->GetLarge(3));
    info->SetOpponentMode(1);
    EXPECT_EQ(info->ShownPicture(), app.m_pSkinMain->GetBitmap("wndbotSimpleBig"));
    // The own index of -1 does not matter here, as the opponent's side is still showing.
    info->SetPicture(-1, CInfoWnd::kServerBotPicture);
    EXPECT_EQ(info->ShownPicture(), app.m_pSkinMain->GetBitmap("wndbotOnlineBig"));
    // An index of 13 or more is a seat's picture while the seat has one, else that avatar.
    info->SetPicture(-1, 14);
    EXPECT_EQ(info->ShownPicture(), app.m_pAvatarStore->GetLarge(14));
    // Seat pictures start at index 13, so 14 stands for slot 1. Avatar 5 is borrowed as the
    // picture because it differs from avatar 14, the fallback just checked.
    CSurface* seatPicture = app.m_pAvatarStore->GetLarge(5);
    app.m_pAvatarStore->SetOnlineLarge(seatPicture, 1);
    EXPECT_EQ(info->ShownPicture(), seatPicture);
    // Empties the slot again, as its surface already belongs to the store as avatar 5.
    app.m_pAvatarStore->SetOnlineLarge(nullptr, 1);
}

}  // namespace
