// Chat lines at a table of the loopback server with two seats and a watcher: each received line is
// named after its speaker, on the table screen (ticker and history) and on the chat screen (list and
// history) alike, and a line from a watcher the table never saw is dropped by both. Two guests know
// each other by the names the server gave them, at the seats and in every line and popup.
#include "framework/app/app_globals.h"
#include "game/app/game_app.h"
#include "framework/edit/rich_edit.h"
#include "framework/canvas/canvas.h"
#include "framework/lists/chat_list.h"
#include "framework/render/surface.h"
#include "platform/headless/headless_backend.h"
#include "platform/input.h"
#include "game/chat/chat_history.h"
#include "game/net/game_link.h"
#include "game/stats/info_wnd.h"
#include "game/table/game_board_screen.h"
#include "online/chat_screen.h"
#include "tests/online/support/table_of_three.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const ChatHistoryEntry* LastEntry(CGameApp& game)
{
    return game.m_pChatHistory->GetAt(game.m_pChatHistory->GetCount() - 1);
}

// The chat screen open over the table screen, as the network link's listener.
class CChatOpen {
public:
    explicit CChatOpen(CGameBoardScreen* board) : m_board(board), chat(std::make_unique<CChatScreen>(board))
    {
        chat->OnActivate(GetApp());
    }
    ~CChatOpen()
    {
        chat.reset();
        if (CGameApp* game = GetGameApp(); game != nullptr && game->m_pNetLink != nullptr) game->m_pNetLink->SetListener(m_board);
    }

private:
    CGameBoardScreen* m_board;

public:
    std::unique_ptr<CChatScreen> chat;
};

// How many pixels of the presented screen differ from the screen drawn afresh (at the display's
// 16 bits; the headless device shows the game's screen turned onto its upright display).
int ShownScreenDiffersFromDrawn(CHeadlessHarness& harness, CKtScreen& screen)
{
    CKtCanvas drawn(320, 240);
    screen.Draw(&drawn);
    const std::vector<std::uint16_t> frame = harness.FrameBuffer();
    const int width = harness.Backend().FrameWidth();
    const bool upright = width == 240;
    int differing = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const std::uint16_t pixel = frame[static_cast<std::size_t>(upright ? (319 - x) * width + y : y * width + x)];
            const COLORREF shown = RGB((pixel >> 8) & 0xF8, (pixel >> 3) & 0xFC, (pixel & 0x1F) << 3);
            differing += shown != (drawn.GetSurface()->GetPixel(x, y) & 0xF8FCF8) ? 1 : 0;
        }
    return differing;
}

// Whether the list's last line is drawn whole: the list draws an element of a line only where it
// ends inside the line's row.
bool LastLineFitsItsRow(const CKtChatList& list)
{
    const CKtRichText* line = list.GetLine(list.GetKeyAt(list.GetItemCount() - 1));
    if (line == nullptr) return false;
    int width = 0;
    line->Measure(0, line->GetCount(), &width, nullptr);
    return width < list.GetCellWidth() - 1;
}

}  // namespace

TEST(TableChat, EachLineCarriesItsSpeakersNameOnBothScreens)
{
    struct Case {
        const char* name;
        ETablePlace game;
        ETablePlace speaker;
        std::u16string shownName;
    };
    const Case cases[] = {
        {"a player hears the watcher", ETablePlace::Seat1, ETablePlace::Watcher, u"Walt"},
        {"a player hears the opponent", ETablePlace::Seat1, ETablePlace::Seat2, u"Tess"},
        {"the watcher hears seat 1", ETablePlace::Watcher, ETablePlace::Seat1, u"Sam"},
        {"the watcher hears seat 2", ETablePlace::Watcher, ETablePlace::Seat2, u"Tess"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CTableOfThree table(row.game);
        CGameBoardScreen* board = table.Open();
        ASSERT_NE(board, nullptr);
        CGameApp& game = table.online.App();
        game.m_Settings.SetChatOn(1);

        // The table screen: the ticker and the history.
        table.SendChat(row.speaker, "hello");
        ASSERT_TRUE(table.PumpUntil([&] { return game.m_pChatHistory->GetCount() == 1; }));
        EXPECT_EQ(board->TickerLine(), row.shownName + u"> hello");
        EXPECT_EQ(LastEntry(game)->name, row.shownName);
        EXPECT_EQ(LastEntry(game)->text, u"hello");

        // The chat screen: the list and the history.
        CChatOpen open(board);
        table.SendChat(row.speaker, "again");
        ASSERT_TRUE(table.PumpUntil([&] { return game.m_pChatHistory->GetCount() == 2; }));
        EXPECT_EQ(LastEntry(game)->name, row.shownName);
        EXPECT_EQ(open.chat->VisibleLines().back(), row.shownName + u" >again");
    }
}

TEST(TableChat, ALineFromAWatcherTheTableNeverSawIsDroppedOnBothScreens)
{
    CTableOfThree table(ETablePlace::Seat1);
    CGameBoardScreen* board = table.Open();
    ASSERT_NE(board, nullptr);
    CGameApp& game = table.online.App();
    game.m_Settings.SetChatOn(1);
    // The known watcher's line goes through, so the stranger's is dropped for who it is.
    table.SendChat(ETablePlace::Watcher, "hello");
    ASSERT_TRUE(table.PumpUntil([&] { return game.m_pChatHistory->GetCount() == 1; }));
    const std::int32_t watcherId = LastEntry(game)->seat;
    ASSERT_LT(watcherId, 0);
    const std::string stranger = std::to_string(watcherId - 1000);

    EXPECT_EQ(board->OnNetPackage(nullptr, ChatLineFrom(stranger, "psst").get()), 1);
    EXPECT_EQ(game.m_pChatHistory->GetCount(), 1);
    EXPECT_EQ(board->TickerLine(), u"Walt> hello");

    CChatOpen open(board);
    const std::vector<std::u16string> shown = open.chat->VisibleLines();
    EXPECT_EQ(open.chat->OnNetPackage(nullptr, ChatLineFrom(stranger, "psst").get()), 1);
    EXPECT_EQ(game.m_pChatHistory->GetCount(), 1);
    EXPECT_EQ(open.chat->VisibleLines(), shown);
}

TEST(TableChat, TwoGuestsKnowEachOtherByTheNamesTheServerGaveThem)
{
    // The game logs in first and is Guest1; the other device is Guest2.
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    CGameApp& game = online.App();
    game.m_Settings.SetChatOn(1);
    CGameBoardScreen* board = online.OpenOwnTable();
    ASSERT_NE(board, nullptr);
    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other = online.SeatOtherDeviceAt(*board, otherLog);
    ASSERT_NE(other, nullptr);
    using Names = std::pair<std::u16string, std::u16string>;
    EXPECT_EQ(board->SeatLabels(), Names(u"Guest1", u"Guest2"));

    // The other device's line: the ticker and the history.
    SendRequest(*other, MSG_TO_SEAT, {"", std::to_string(kSeatChat), "hello"});
    ASSERT_TRUE(PumpWithTimeUntil(online.fixture, [&] { return game.m_pChatHistory->GetCount() == 1; }));
    EXPECT_EQ(board->TickerLine(), u"Guest2> hello");
    EXPECT_EQ(LastEntry(game)->name, u"Guest2");

    // The chat screen: both names, and the game's own line.
    {
        CChatOpen open(board);
        EXPECT_EQ(open.chat->NameLabels(), Names(u"Guest1", u"Guest2"));
        EXPECT_EQ(open.chat->VisibleLines().back(), u"Guest2 >hello");
        open.chat->Input()->SetText(u"gg");
        open.chat->Send();
        EXPECT_EQ(open.chat->VisibleLines().back(), u"Guest1 >gg");
        EXPECT_EQ(LastEntry(game)->name, u"Guest1");
    }

    // Both players' popups.
    struct PopupCase {
        POINT picture;
        const char16_t* name;
    };
    for (const PopupCase& popup : {PopupCase {{25, 209}, u"Username  -  Guest1"}, PopupCase {{294, 209}, u"Username  -  Guest2"}}) {
        online.fixture.Harness().Tap(popup.picture.x, popup.picture.y);
        ASSERT_TRUE(board->PlayerPopup()->IsVisible());
        EXPECT_EQ(board->PlayerPopup()->LabelText(CInfoWnd::ID_NAME), popup.name);
        board->OnInfoPopupCommand(board->PlayerPopup(), CInfoWnd::kClosedCode);
    }

    // The other device knew the game's player by the same name when it sat down.
    bool named = false;
    for (const CPackageLog::Entry& entry : otherLog.Entries())
        named = named || (entry.code == MSG_JOIN_TABLE && entry.chunks.size() > 1 && entry.chunks[1] == "1,Guest1");
    EXPECT_TRUE(named);
    online.Close(other.get());
}

// The own line as a player sees it right after Send, under guest numbers of one to four digits: each
// line typed on the desktop keyboard and sent from the full or the small list is the list's last
// line whole, drawn whole within its row, the table's history keeps it whole, and the screen the
// player sees is the chat screen as drawn. Typing stops at 21 characters, the longest typed line:
// cut to 27 characters with its name, such a line under "Guest1" lost its last two.
TEST(TableChat, TheOwnLineShowsWholeRightAfterSend)
{
    struct Case {
        const char16_t* identity;
        std::u16string shownName;
    };
    const Case cases[] = {
        {u"GUEST_1", u"Guest1"},
        {u"GUEST_12", u"Guest12"},
        {u"GUEST_123", u"Guest123"},
        {u"GUEST_4567", u"Guest4567"},
    };
    struct Line {
        std::string typed;
        std::u16string sent;
    };
    const Line lines[] = {
        {"good bre", u"good bre"},
        {"klmnopqrst", u"klmnopqrst"},
        {"watch this shot now", u"watch this shot now"},
        {"abcdefghijklmnopqrstuvwxyz", u"abcdefghijklmnopqrstu"},
        {"watch this shot now ok", u"watch this shot now o"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.shownName.begin(), row.shownName.end()));
        COnlineGame online;
        ASSERT_TRUE(online.Start());
        CGameApp& game = online.App();
        // The identity a device that played before offers back, and keeps.
        game.m_Settings.SetGuest(1);
        game.m_Settings.SetGuestName(row.identity);
        CGameBoardScreen* board = online.OpenOwnTable();
        ASSERT_NE(board, nullptr);
        CPackageLog otherLog;
        std::unique_ptr<CNetClient> other = online.SeatOtherDeviceAt(*board, otherLog);
        ASSERT_NE(other, nullptr);
        CHeadlessHarness& harness = online.fixture.Harness();
        auto centreOf = [&harness](const CKtControl& control) {
            POINT at {};
            control.GetScreenPos(&at);
            harness.Tap(at.x + control.GetWidth() / 2, at.y + control.GetHeight() / 2);
        };
        // Each line in its own step, so that a failed check still ends the chat's run.
        auto sendLine = [&](CChatScreen& chat, const Line& line, bool small) {
            SCOPED_TRACE(line.typed + (small ? " from the small list" : " from the full list"));
            centreOf(*chat.Input());
            for (const char c : line.typed)
                PostCharMessage(static_cast<char16_t>(c));
            harness.RunUntilIdle();
            // A tap on the input after typing shows the keyboard, and with it the small list.
            if (small) centreOf(*chat.Input());
            harness.RunUntilIdle();
            ASSERT_EQ(chat.IsKeyboardShown(), small);
            ASSERT_EQ(chat.Input()->GetText(), line.sent);
            centreOf(*chat.FindChild(CChatScreen::ID_SEND));
            harness.RunUntilIdle();
            EXPECT_EQ(chat.VisibleLines().back(), row.shownName + u" >" + line.sent);
            EXPECT_TRUE(LastLineFitsItsRow(*chat.VisibleList()));
            EXPECT_EQ(LastEntry(game)->text, line.sent);
            EXPECT_EQ(ShownScreenDiffersFromDrawn(harness, chat), 0);
        };
        bool checked = false;
        RunLater(20, [&] {
            auto* chat = dynamic_cast<CChatScreen*>(game.m_pChatScreen);
            if (chat == nullptr) return;
            for (const bool small : {false, true})
                for (const Line& line : lines)
                    sendLine(*chat, line, small);
            checked = true;
            chat->EndModal(1);
        });
        board->OnToolbarCommand(11);
        EXPECT_TRUE(checked);
        online.Close(other.get());
    }
}
