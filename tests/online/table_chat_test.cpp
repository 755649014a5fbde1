// Chat lines at a table of the loopback server with two seats and a watcher: each received line is
// named after its speaker, on the table screen (ticker and history) and on the chat screen (list and
// history) alike, and a line from a watcher the table never saw is dropped by both.
#include "framework/app/app_globals.h"
#include "game/app/game_app.h"
#include "game/chat/chat_history.h"
#include "game/net/game_link.h"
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
