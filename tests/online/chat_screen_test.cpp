/*
 * Drives the online chat screen in both directions. A typed line leaves through Send into the
 * list, the game's history and the link's client; a received one enters through OnNetPackage and
 * gets its speaker's name from the table screen. The history belongs to the game and not to the
 * chat, so the tests read it beside the visible lines. One test runs against a live server with a
 * second device, the others on CChatFixture, whose client records what it is sent. Where a table
 * screen is the chat's parent, the chat has to be gone before DeleteBoard is called.
 */
#include "engine/match_state.h"
#include "framework/app/app_globals.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/picture.h"
#include "framework/edit/rich_edit.h"
#include "framework/lists/grid_list.h"
#include "framework/render/surface.h"
#include "framework/widgets/container.h"
#include "game/app/game_app.h"
#include "game/chat/chat_history.h"
#include "game/avatars/avatar_store.h"
#include "game/net/game_link.h"
#include "game/stats/info_wnd.h"
#include "game/table/game_board_screen.h"
#include "online/chat_screen.h"
#include "online/online_entries.h"
#include "tests/game/support/game_fixture.h"
#include "tests/online/support/link_fixture.h"
#include "tests/online/support/online_game.h"
#include "online/join_screen.h"
#include "online/online_table_seam.h"
#include "engine/players/player.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

namespace {

// The game started, seated at an online table (a plain screen stands for the table screen), with
// a link whose client only records what it is given.
class CChatFixture {
public:
    // The expected lines rest on these values: seat 2, and a name longer than five letters, so
    // that its cut form Alexa can be told from Alexander. The game's first history is deleted
    // before its pointer is replaced, and the new one starts empty with room for 100 entries. The
    // client is handed to the link; the fixture keeps the pointer to read what was sent and does
    // not delete it.
    CChatFixture()
    {
        EXPECT_TRUE(fixture.Start());
        CGameApp& game = fixture.App();
        game.m_Settings.SetGuest(0);
        game.m_Settings.SetUserName(u"Alexander");
        game.m_nOwnSeat = 2;
        delete game.m_pChatHistory;
        game.m_pChatHistory = new CChatHistory(100);
        client = new CRecordingClient;
        game.m_pNetLink = new CGameLink(client, nullptr);
        table = std::make_unique<CAppScreen>(50, 0, 0, 320, 240, nullptr);
    }
    // The order matters: the link is closed while the game still runs, and the parent screen goes
    // before fixture.Close(). Left to its own destructor, table would outlive the closed game,
    // since members are destroyed after this body has run.
    ~CChatFixture()
    {
        CloseNetLink(&fixture.App());
        table.reset();
        fixture.Close();
    }

    CGameFixture fixture;
    CRecordingClient* client = nullptr;
    std::unique_ptr<CAppScreen> table;
};

// The online table screen of the start, made as the lobby makes it (without a link).
CGameBoardScreen* StartTable(CGameApp& game, const OnlineTableStart& start)
{
    EXPECT_NE(OnlineTableSeams().startTable, nullptr);
    // EXPECT lets the function run on, and ASSERT cannot stand in a function that returns a value,
    // so a missing entry is caught here before it is called.
    if (OnlineTableSeams().startTable == nullptr) return nullptr;
    // The game holds the screen in m_pBoard, so callers finish with DeleteBoard and do not delete
    // the pointer they are given. A screen of another type comes back as null.
    game.m_pBoard = OnlineTableSeams().startTable(&game, nullptr, start);
    return dynamic_cast<CGameBoardScreen*>(game.m_pBoard);
}

}  // namespace

// 35 lines are well under the history's limit of 100, so the cut to 20 is the chat list's own:
// entries 15 to 34 remain. The letters start again after 26, so entry 34 ends in letter 34 % 26 =
// 8 counted from A, an I.
TEST(ChatScreen, ShowsTheLastTwentyLinesOfTheHistory)
{
    CChatFixture setup;
    for (int i = 0; i < 35; ++i)
        setup.fixture.App().m_pChatHistory->Add(u"Ann", 1, (u"line " + std::u16string(1, char16_t(u'A' + i % 26))).c_str());
    CChatScreen chat(setup.table.get());
    chat.RefillChatList();
    const std::vector<std::u16string> lines = chat.VisibleLines();
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.front(), u"Ann >line P");  // Entry 15 of 35.
    EXPECT_EQ(lines.back(), u"Ann >line I");
}

// One Send has to reach three places: the list, the history with the cut name and seat 2, and the
// client as a single MSG_TO_SEAT whose last chunk is the text. The second case is 30 characters
// long, so a cut in any of the three would show. Send must also leave the input empty.
TEST(ChatScreen, SendingShowsTheOwnLineKeepsTheWholeTextAndSendsToTheTable)
{
    CChatFixture setup;
    CChatScreen chat(setup.table.get());
    struct Case { std::u16string typed; std::u16string line; };
    const Case cases[] = {
        {u"hello", u"Alexa >hello"},
        // A phrase makes a longer text than typing does; it is shown whole too, as the history
        // shows it again later.
        {u"abcdefghijklmnopqrstuvwxyz0123", u"Alexa >abcdefghijklmnopqrstuvwxyz0123"},
    };
    for (const Case& row : cases) {
        // Emptied for each case, so that a size of 1 below means one message for this Send.
        setup.client->sent.clear();
        chat.Input()->SetText(row.typed.c_str());
        EXPECT_EQ(chat.Send(), 1);
        EXPECT_EQ(chat.VisibleLines().back(), row.line);
        const ChatHistoryEntry* entry = setup.fixture.App().m_pChatHistory->GetAt(setup.fixture.App().m_pChatHistory->GetCount() - 1);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, u"Alexa");
        EXPECT_EQ(entry->seat, 2);
        EXPECT_EQ(entry->text, row.typed);
        ASSERT_EQ(setup.client->sent.size(), 1u);
        EXPECT_EQ(setup.client->sent[0].type, MSG_TO_SEAT);
        // Copying char16_t to char one by one keeps the text intact because the cases are plain
        // ASCII.
        EXPECT_EQ(setup.client->sent[0].chunks, (std::vector<std::string> {"", "1", std::string(row.typed.begin(), row.typed.end())}));
        EXPECT_TRUE(chat.Input()->GetText().empty());
    }
}

TEST(ChatScreen, TheInputLineShowsAnUnderscore)
{
    CChatFixture setup;
    CChatScreen chat(setup.table.get());
    CKtRichEdit* input = chat.Input();
    // Pixels of the input's text colour where the line is drawn on a white canvas (a memory canvas
    // holds colours whole).
    const COLORREF ink = 0x21437C;
    // Each call draws on a fresh canvas and counts the pixels equal to the ink inside the input's
    // box, right and bottom edges included. The 0 for an empty text shows that the box itself has
    // no such pixel, so the 3 or more for the underscore come from the character.
    auto inked = [&](const char16_t* text) {
        input->SetText(text);
        CKtCanvas canvas(320, 240);
        canvas.FillRect(0, 0, 320, 240, 0xFFFFFF, 0xFFFFFF, 100);
        input->Draw(&canvas);
        const RECT box = *input->GetRect();
        int count = 0;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                count += canvas.GetSurface()->GetPixel(x, y) == ink ? 1 : 0;
        return count;
    };
    EXPECT_EQ(inked(u""), 0);
    EXPECT_GE(inked(u"_"), 3);
}

// ChatLineFrom is given a seat and a text but no name, so the name has to come from the table
// screen: seat 1 is the opponent's, and Annabel is cut to Annab. This is why the chat's parent is
// a real table screen here and not the fixture's plain one.
TEST(ChatScreen, AReceivedLineGoesToTheHistoryAndTheListUnderItsSpeakersName)
{
    CChatFixture setup;
    CGameApp& game = setup.fixture.App();
    OnlineTableStart start;
    start.ownSeat = 2;
    start.opponentName = u"Annabel";
    start.opponentSeated = true;
    start.announce = false;
    CGameBoardScreen* board = StartTable(game, start);
    ASSERT_NE(board, nullptr);
    {
        CChatScreen chat(board);
        EXPECT_EQ(chat.OnNetPackage(nullptr, ChatLineFrom("1", "good game").get()), 1);
        const ChatHistoryEntry* entry = game.m_pChatHistory->GetAt(0);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->seat, 1);
        EXPECT_EQ(entry->name, u"Annab");
        EXPECT_EQ(entry->text, u"good game");
        EXPECT_EQ(chat.VisibleLines().back(), u"Annab >good game");
    }
    game.DeleteBoard();
}

// List and arrow are compared in screen coordinates. An arrow may touch the list's edge, hence the
// LE; the width check keeps an arrow of no width from passing.
TEST(ChatScreen, ScrollArrowsLieInsideTheirList)
{
    CChatFixture setup;
    CChatScreen chat(setup.table.get());
    for (const int listId : {int(CChatScreen::ID_LARGE_LIST), int(CChatScreen::ID_SMALL_LIST)}) {
        SCOPED_TRACE(listId);
        auto* list = dynamic_cast<CKtContainer*>(chat.FindChild(listId));
        ASSERT_NE(list, nullptr);
        POINT listAt {};
        list->GetScreenPos(&listAt);
        for (const int arrowId : {int(CKtGridList::ID_SCROLL_UP), int(CKtGridList::ID_SCROLL_DOWN)}) {
            SCOPED_TRACE(arrowId);
            CKtControl* arrow = list->FindChild(arrowId);
            ASSERT_NE(arrow, nullptr);
            POINT at {};
            arrow->GetScreenPos(&at);
            EXPECT_GT(arrow->GetWidth(), 0);
            EXPECT_GE(at.x, listAt.x);
            EXPECT_GE(at.y, listAt.y);
            EXPECT_LE(at.x + arrow->GetWidth(), listAt.x + list->GetWidth());
            EXPECT_LE(at.y + arrow->GetHeight(), listAt.y + list->GetHeight());
        }
    }
}

// The own avatar is 5 and the other device's is 9, so pictures shown on the wrong side would be
// noticed.
TEST(ChatScreen, ShowsBothSeatsAvatarsAndTheirFiguresFromTheAvatarFrames)
{
    COnlineGame online;
    ASSERT_TRUE(online.Start());
    CGameApp& game = online.App();
    game.m_Settings.SetAvatarIndex(5);
    CGameBoardScreen* board = online.OpenOwnTable();
    ASSERT_NE(board, nullptr);

    // Another device sits down and tells the table its picture.
    CPackageLog otherLog;
    // otherLog is declared before the client that is given it, and so outlives it.
    std::unique_ptr<CNetClient> other = online.SeatOtherDeviceAt(*board, otherLog);
    ASSERT_NE(other, nullptr);
    NetMessage avatar(MSG_TO_SEAT, 2);
    for (const char* chunk : {"1", "2", "9"})
        avatar.GetChunks().AddText(chunk);
    other->Send(&avatar);
    // The message travels through the server, so the game is pumped until its last chunk, 9, has
    // become the avatar at index 1, the second seat.
    ASSERT_TRUE(PumpUntil(online.fixture, [&] { return game.m_nSeatAvatar[1] == 9; }));
    EXPECT_EQ(game.m_nSeatAvatar[0], 5);

    // One popup serves both screens: it is taken from the table here, has to turn up in the chat
    // while that is open, and is back with the table afterwards.
    CInfoWnd* popup = board->PlayerPopup();
    ASSERT_NE(popup, nullptr);
    bool checked = false;
    // Queued before the chat is opened, because OnToolbarCommand below returns only once the
    // chat's modal loop has ended; these checks run inside that loop.
    RunLater(20, [&] {
        auto* chat = dynamic_cast<CChatScreen*>(game.m_pChatScreen);
        ASSERT_NE(chat, nullptr);
        auto* left = dynamic_cast<CKtPicture*>(chat->FindChild(CChatScreen::ID_LEFT_AVATAR));
        auto* right = dynamic_cast<CKtPicture*>(chat->FindChild(CChatScreen::ID_RIGHT_AVATAR));
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(left->Image(), game.m_pAvatarStore->GetSmall(5));
        EXPECT_EQ(right->Image(), game.m_pAvatarStore->GetSmall(9));

        // The right frame shows the opponent's figures over the chat.
        ASSERT_EQ(chat->PlayerPopup(), popup);
        CKtControl* frame = chat->FindChild(CChatScreen::ID_AVATAR_FRAME2);
        ASSERT_NE(frame, nullptr);
        TapAt(online.fixture.Harness(), POINT{frame->GetRect()->left, frame->GetRect()->top}, frame->GetWidth(), frame->GetHeight());
        EXPECT_TRUE(popup->IsVisible());
        EXPECT_EQ(popup->LabelText(CInfoWnd::ID_NAME), u"Username  -  " + board->OpponentName());
        // Kept to compare with the picture shown for the left frame, which must be a different
        // one.
        const CSurface* opponentPicture = popup->ShownPicture();
        // Meanwhile the chat's own buttons and typing do nothing.
        CKtControl* back = chat->FindChild(CChatScreen::ID_BACK);
        TapAt(online.fixture.Harness(), POINT{back->GetRect()->left, back->GetRect()->top}, back->GetWidth(), back->GetHeight());
        EXPECT_EQ(game.m_pChatScreen, chat);
        EXPECT_TRUE(popup->IsVisible());
        // Its OK closes it; the chat goes on.
        CKtControl* ok = popup->FindChild(CInfoWnd::ID_OK);
        ASSERT_NE(ok, nullptr);
        POINT okAt{};
        // The button sits inside the popup, so its place on the screen is asked for; the frames
        // are the chat's own children, and their rectangles serve as they are.
        ok->GetScreenPos(&okAt);
        TapAt(online.fixture.Harness(), okAt, ok->GetWidth(), ok->GetHeight());
        EXPECT_FALSE(popup->IsVisible());
        // The left frame: the own figures.
        frame = chat->FindChild(CChatScreen::ID_AVATAR_FRAME1);
        TapAt(online.fixture.Harness(), POINT{frame->GetRect()->left, frame->GetRect()->top}, frame->GetWidth(), frame->GetHeight());
        EXPECT_TRUE(popup->IsVisible());
        EXPECT_NE(popup->ShownPicture(), opponentPicture);
        popup->SetVisible(false);
        // Set just before the chat is closed, so the test also fails if the command returns
        // without these checks having run.
        checked = true;
        chat->EndModal(1);
    });
    board->OnToolbarCommand(11);
    EXPECT_TRUE(checked);
    // The popup is the table screen's again, and tells the table when it closes.
    EXPECT_EQ(board->FindChild(CGameBoardScreen::ID_PLAYER_INFO), popup);
    EXPECT_EQ(popup->GetNotifyTarget(), static_cast<void*>(board));
    EXPECT_EQ(board->OnAvatarTap(true), 1);
    EXPECT_TRUE(popup->IsVisible());

    online.Close(other.get());
}

// A watcher has no seat, so both players' names come from seatNames and the other watcher's from
// OnPlayerJoined. Bob and Cid are short enough to stay whole. Nobody is known as -3: OnNetPackage
// still returns 1 for that line, but the history does not grow.
TEST(ChatScreen, AWatcherSeesSeatOnesPlayerOnTheLeftAndEachLineUnderItsSpeakersName)
{
    CChatFixture setup;
    CGameApp& game = setup.fixture.App();
    OnlineTableStart start;
    start.ownSeat = -1;
    start.seatsTaken[0] = start.seatsTaken[1] = true;
    start.seatNames[0] = u"Annabel";
    start.seatNames[1] = u"Bob";
    start.announce = false;
    CGameBoardScreen* board = StartTable(game, start);
    ASSERT_NE(board, nullptr);
    // Without this call -4 would be as unknown as -3, and its line would be dropped too.
    board->OnPlayerJoined(-4, u"Cid");
    {
        CChatScreen chat(board);
        struct Case {
            const char* seat;
            std::u16string line;  // Empty: the line is dropped.
        };
        for (const Case& row : {Case{"1", u"Annab >hi"}, Case{"2", u"Bob >hi"}, Case{"-4", u"Cid >hi"}, Case{"-3", u""}}) {
            SCOPED_TRACE(row.seat);
            const int before = game.m_pChatHistory->GetCount();
            EXPECT_EQ(chat.OnNetPackage(nullptr, ChatLineFrom(row.seat, "hi").get()), 1);
            EXPECT_EQ(game.m_pChatHistory->GetCount(), before + (row.line.empty() ? 0 : 1));
            if (!row.line.empty()) {
                EXPECT_EQ(chat.VisibleLines().back(), row.line);
            }
        }
    }
    game.DeleteBoard();
}

TEST(ChatScreen, NameBoxesLieInsideTheScreensFrame)
{
    CChatFixture setup;
    CChatScreen chat(setup.table.get());
    // The background's wooden frame and its brass line take the outer 7 pixels of each side.
    constexpr int kFrame = 7;
    // Left and right edges are checked, not top and bottom: a box has to start at 7 or later and
    // end by 320 - 7 = 313.
    for (const int boxId : {18, 19}) {
        SCOPED_TRACE(boxId);
        CKtControl* box = chat.FindChild(boxId);
        ASSERT_NE(box, nullptr);
        POINT at {};
        box->GetScreenPos(&at);
        EXPECT_GE(at.x, kFrame);
        EXPECT_LE(at.x + box->GetWidth(), 320 - kFrame);
    }
}
