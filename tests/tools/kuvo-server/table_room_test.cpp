#include "tools/kuvo-server/table_room.h"

#include "engine/game_packet.h"
#include "tests/tools/support/bot_turn.h"
#include "transport/protocol/base64.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Sent {
    int session = 0;
    bool answer = false;
    std::int32_t type = 0;
    std::vector<std::string> chunks;
};

// The room with every answer and notification it sends recorded; sessions 1.. are devices named
// after their number.
class CRoomFixture {
public:
    CRoomFixture()
        : room({[this](int session, const NetMessage& message) { Record(session, true, message); },
                [this](int session, const NetMessage& message) { Record(session, false, message); },
                {}})
    {
    }

    // Sends a request and answers what the room sent back to anyone, then forgets it.
    std::vector<Sent> Request(int session, std::int32_t type, std::initializer_list<std::string> chunks)
    {
        NetMessage message(type, 2);
        for (const std::string& chunk : chunks)
            message.GetChunks().AddText(chunk.c_str());
        if (type == MSG_TO_SEAT || type == MSG_SEAT_DATA)
            EXPECT_TRUE(room.Relay(session, message));
        else
            EXPECT_TRUE(room.HandleRequest(session, "P" + std::to_string(session), 7, message));
        return std::exchange(sent, {});
    }

    // The chunks of the answer to the session in a reply list, or empty.
    static std::vector<std::string> AnswerTo(const std::vector<Sent>& replies, int session)
    {
        for (const Sent& reply : replies)
            if (reply.answer && reply.session == session) return reply.chunks;
        return {};
    }
    static std::vector<Sent> NotificationsTo(const std::vector<Sent>& replies, int session)
    {
        std::vector<Sent> found;
        for (const Sent& reply : replies)
            if (!reply.answer && reply.session == session) found.push_back(reply);
        return found;
    }

    CTableRoom room;
    std::vector<Sent> sent;

private:
    void Record(int session, bool answer, const NetMessage& message)
    {
        Sent entry {session, answer, message.GetType(), {}};
        for (std::uint32_t i = 0; i < message.ChunkCount(); ++i)
            entry.chunks.push_back(message.ChunkText(i));
        sent.push_back(entry);
    }
};

using Chunks = std::vector<std::string>;

// A BOT_TURN packet in one seat-data piece, the cue ball at (150, 90).
std::string BotTurnText()
{
    const std::vector<std::uint8_t> bytes = BotTurnBytes(150.0f);
    return CBase64::EncodeText(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

}  // namespace

TEST(TableRoom, CreatesTablesAndListsThemThroughTheLobbysFilters)
{
    CRoomFixture fixture;
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(1, MSG_CREATE_TABLE, {"8,30"}), 1), (Chunks {"1", "table,1"}));
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(2, MSG_CREATE_TABLE, {"9,60"}), 2), (Chunks {"1", "table,2"}));
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(3, MSG_CREATE_TABLE, {"9,0"}), 3), (Chunks {"1", "table,3"}));
    for (const char* refused : {"7,30", "8,45", "8", "", "x,y"})
        EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(4, MSG_CREATE_TABLE, {refused}), 4), (Chunks {"0", ""})) << refused;

    const Chunks table1 {"table,1", "8,30", "1,P1"};
    const Chunks table2 {"table,2", "9,60", "1,P2"};
    const Chunks table3 {"table,3", "9,0", "1,P3"};
    auto joined = [](std::initializer_list<Chunks> tables) {
        Chunks all;
        for (const Chunks& table : tables)
            all.insert(all.end(), table.begin(), table.end());
        all.push_back("7");  // Players online.
        return all;
    };
    struct Case { const char* query; Chunks expected; };
    const Case cases[] = {
        {",", joined({table1, table2, table3})},
        {"9,", joined({table2, table3})},
        {",30", joined({table1})},
        {",60|0", joined({table2, table3})},
        {"8,60|0", joined({})},
        {"9,30|60|0", joined({table2, table3})},
    };
    for (const Case& row : cases)
        EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(5, MSG_TABLE_LIST, {row.query}), 5), row.expected) << row.query;
}

TEST(TableRoom, JoinAnswersTakenMissingOrJoinedAndTellsTheTable)
{
    CRoomFixture fixture;
    fixture.Request(1, MSG_CREATE_TABLE, {"9,60"});
    fixture.Request(2, MSG_JOIN_TABLE, {"table,1", "-1"});  // A watcher first: id -2.

    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(3, MSG_JOIN_TABLE, {"table,1", "1"}), 3), (Chunks {"0"}));
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(3, MSG_JOIN_TABLE, {"table,9", "2"}), 3), (Chunks {"2"}));
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(3, MSG_JOIN_TABLE, {"tablex,1", "2"}), 3), (Chunks {"2"}));
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(3, MSG_JOIN_TABLE, {"table,1", "5"}), 3), (Chunks {"2"}));

    std::vector<Sent> replies = fixture.Request(3, MSG_JOIN_TABLE, {"table,1", "2"});
    EXPECT_EQ(CRoomFixture::AnswerTo(replies, 3), (Chunks {"1", "1,P1", "-2", "2", "0", "9,60"}));
    for (int other : {1, 2}) {
        const std::vector<Sent> told = CRoomFixture::NotificationsTo(replies, other);
        ASSERT_EQ(told.size(), 1u) << other;
        EXPECT_EQ(told[0].type, MSG_JOIN_TABLE);
        EXPECT_EQ(told[0].chunks, (Chunks {"3", "2", "P3"}));
    }

    // Both seats taken: a seat request is refused as taken, however late the list was; a watch
    // request gets no opponent, the seats' ids before the other watchers', its own seat -1, and
    // then who sits where as join events. Everyone at the table hears of the watcher.
    for (const char* seat : {"1", "2"}) {
        replies = fixture.Request(4, MSG_JOIN_TABLE, {"table,1", seat});
        EXPECT_EQ(CRoomFixture::AnswerTo(replies, 4), (Chunks {"0"})) << seat;
        EXPECT_EQ(replies.size(), 1u) << seat;
    }
    replies = fixture.Request(4, MSG_JOIN_TABLE, {"table,1", "-1"});
    EXPECT_EQ(CRoomFixture::AnswerTo(replies, 4), (Chunks {"1", "", "1,2,-2", "-1", "0", "9,60"}));
    std::vector<Chunks> seatsTold;
    for (const Sent& told : CRoomFixture::NotificationsTo(replies, 4)) {
        EXPECT_EQ(told.type, MSG_JOIN_TABLE);
        seatsTold.push_back(told.chunks);
    }
    EXPECT_EQ(seatsTold, (std::vector<Chunks> {{"3", "1", "P1"}, {"3", "2", "P3"}}));
    for (int other : {1, 2, 3}) {
        const std::vector<Sent> told = CRoomFixture::NotificationsTo(replies, other);
        ASSERT_EQ(told.size(), 1u) << other;
        EXPECT_EQ(told[0].chunks, (Chunks {"3", "-4", "P4"}));
    }
    // A seated player asking for the other, taken seat is told it is taken.
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(3, MSG_JOIN_TABLE, {"table,1", "1"}), 3), (Chunks {"0"}));
}

TEST(TableRoom, AWatcherAsksAPersonForTheStateBeforeTheBot)
{
    // The player at seat 2 asked for the bot, which took seat 1: the watcher's first id is seat 2.
    CRoomFixture fixture;
    fixture.Request(1, MSG_CREATE_TABLE, {"8,0"});
    fixture.Request(2, MSG_JOIN_TABLE, {"table,1", "2"});
    fixture.Request(1, MSG_TABLE_COMMAND, {"1"});
    fixture.Request(2, MSG_TABLE_COMMAND, {"3", "2"});
    const std::vector<Sent> replies = fixture.Request(3, MSG_JOIN_TABLE, {"table,1", "-1"});
    EXPECT_EQ(CRoomFixture::AnswerTo(replies, 3), (Chunks {"1", "", "2,1", "-1", "0", "8,0"}));
    const std::vector<Sent> told = CRoomFixture::NotificationsTo(replies, 3);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].chunks, (Chunks {"3", "1", "BOT_1"}));
    EXPECT_EQ(told[1].chunks, (Chunks {"3", "2", "P2"}));
}

TEST(TableRoom, PlayNowSeatsAtAHalfFullTableWatchesAFullOneOrFindsNone)
{
    CRoomFixture fixture;
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(1, MSG_PLAY_NOW, {"1"}), 1), (Chunks {"2"}));
    fixture.Request(1, MSG_CREATE_TABLE, {"8,0"});
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(1, MSG_PLAY_NOW, {"1"}), 1), (Chunks {"2"}));  // Not its own.
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(2, MSG_PLAY_NOW, {"1"}), 2), (Chunks {"1", "1,P1", "", "2", "0", "8,0"}));

    // Full now: the next ones watch the game, told who sits where; the table hears of each.
    std::vector<Sent> replies = fixture.Request(3, MSG_PLAY_NOW, {"1"});
    EXPECT_EQ(CRoomFixture::AnswerTo(replies, 3), (Chunks {"1", "", "1,2", "-1", "0", "8,0"}));
    EXPECT_EQ(CRoomFixture::NotificationsTo(replies, 3).size(), 2u);  // Who sits in seats 1 and 2.
    for (int seated : {1, 2}) {
        const std::vector<Sent> told = CRoomFixture::NotificationsTo(replies, seated);
        ASSERT_EQ(told.size(), 1u) << seated;
        EXPECT_EQ(told[0].chunks, (Chunks {"3", "-3", "P3"}));
    }
    replies = fixture.Request(4, MSG_PLAY_NOW, {"1"});
    EXPECT_EQ(CRoomFixture::AnswerTo(replies, 4), (Chunks {"1", "", "1,2,-3", "-1", "0", "8,0"}));
    EXPECT_EQ(CRoomFixture::NotificationsTo(replies, 3).size(), 1u);
    ASSERT_EQ(fixture.room.Tables().size(), 1u);
    EXPECT_EQ(fixture.room.Tables()[0].watcherIds, (std::vector<int> {-3, -4}));
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(1, MSG_PLAY_NOW, {"1"}), 1), (Chunks {"2"}));  // Not its own game.

    // A free seat beside a waiting player goes before a game to watch.
    fixture.Request(5, MSG_CREATE_TABLE, {"9,30"});
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(6, MSG_PLAY_NOW, {"1"}), 6), (Chunks {"1", "1,P5", "", "2", "0", "9,30"}));
}

TEST(TableRoom, RelaysWithinTheTableWithTheSendersSeat)
{
    CRoomFixture fixture;
    fixture.Request(1, MSG_CREATE_TABLE, {"8,30"});
    fixture.Request(2, MSG_JOIN_TABLE, {"table,1", "2"});
    fixture.Request(3, MSG_JOIN_TABLE, {"table,1", "-1"});
    fixture.Request(4, MSG_CREATE_TABLE, {"8,30"});  // Another table hears nothing.

    struct Case { int from; std::string target; std::vector<int> reached; std::string senderSeat; };
    const Case cases[] = {
        {1, "2", {2}, "1"},
        {2, "1", {1}, "2"},
        {1, "", {2, 3}, "1"},
        {1, "-3", {3}, "1"},
        {3, "1", {1}, "-3"},
        {2, "2", {}, "2"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.from * 100 + row.reached.size());
        const std::vector<Sent> replies = fixture.Request(row.from, MSG_TO_SEAT, {row.target, "1", "hello"});
        std::vector<int> reached;
        for (const Sent& reply : replies) {
            reached.push_back(reply.session);
            EXPECT_EQ(reply.chunks, (Chunks {row.senderSeat, "1", "hello"}));
        }
        EXPECT_EQ(reached, row.reached);
    }
    // Refused and relayed to nobody: a device at no table, a seat no table has.
    const std::pair<int, const char*> refused[] = {{9, "1"}, {1, "3"}, {4, "7"}};
    for (const auto& [from, target] : refused) {
        SCOPED_TRACE(target);
        NetMessage stray(MSG_TO_SEAT, 2);
        stray.GetChunks().AddText(target);
        stray.GetChunks().AddText("1");
        EXPECT_FALSE(fixture.room.Relay(from, stray));
        EXPECT_TRUE(fixture.sent.empty());
    }
}

TEST(TableRoom, LeavingWatchersSeatsAndTheEmptyTable)
{
    CRoomFixture fixture;
    fixture.Request(1, MSG_CREATE_TABLE, {"8,30"});
    fixture.Request(2, MSG_JOIN_TABLE, {"table,1", "-1"});

    // The watcher takes seat 2; a second request for it is refused.
    std::vector<Sent> replies = fixture.Request(2, MSG_TABLE_COMMAND, {"2", "2"});
    EXPECT_EQ(CRoomFixture::AnswerTo(replies, 2), (Chunks {"1"}));
    ASSERT_EQ(CRoomFixture::NotificationsTo(replies, 1).size(), 1u);
    EXPECT_EQ(CRoomFixture::NotificationsTo(replies, 1)[0].chunks, (Chunks {"2", "2", "-2", "P2"}));
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(2, MSG_TABLE_COMMAND, {"2", "1"}), 2), (Chunks {"0"}));

    replies = fixture.Request(1, MSG_TABLE_COMMAND, {"1"});
    EXPECT_EQ(CRoomFixture::AnswerTo(replies, 1), (Chunks {"1"}));
    ASSERT_EQ(CRoomFixture::NotificationsTo(replies, 2).size(), 1u);
    EXPECT_EQ(CRoomFixture::NotificationsTo(replies, 2)[0].chunks, (Chunks {"1", "1"}));
    ASSERT_EQ(fixture.room.Tables().size(), 1u);

    fixture.room.Forget(2);  // The last player's connection went away.
    EXPECT_TRUE(fixture.room.Tables().empty());
}

TEST(TableRoom, TheBotSitsDownAndAnswersABotTurnWithAShot)
{
    CRoomFixture fixture;
    fixture.Request(1, MSG_CREATE_TABLE, {"8,30"});
    fixture.Request(2, MSG_JOIN_TABLE, {"table,1", "-1"});
    std::vector<Sent> replies = fixture.Request(1, MSG_TABLE_COMMAND, {"3", "2"});
    EXPECT_EQ(CRoomFixture::AnswerTo(replies, 1), (Chunks {"1"}));
    for (int told : {1, 2}) {
        ASSERT_EQ(CRoomFixture::NotificationsTo(replies, told).size(), 1u);
        EXPECT_EQ(CRoomFixture::NotificationsTo(replies, told)[0].chunks, (Chunks {"3", "2", "BOT_1"}));
    }
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(1, MSG_TABLE_COMMAND, {"3", "2"}), 1), (Chunks {"0"}));  // Seat taken.

    // The player's ready number to the bot's seat: the bot answers with its own, to that player only;
    // other texts to the bot (a "no", chat) go nowhere. The game is on after the last of them.
    struct ReadyCase {
        const char* sub;
        const char* text;
        bool answered;
    };
    for (const ReadyCase& c : {ReadyCase {"0", "0", false}, ReadyCase {"1", "1", false}, ReadyCase {"0", "1", true}}) {
        SCOPED_TRACE(std::string(c.sub) + "/" + c.text);
        replies = fixture.Request(1, MSG_TO_SEAT, {"2", c.sub, c.text});
        const std::vector<Sent> toPlayer = CRoomFixture::NotificationsTo(replies, 1);
        EXPECT_TRUE(CRoomFixture::NotificationsTo(replies, 2).empty());
        if (!c.answered) {
            EXPECT_TRUE(toPlayer.empty());
            continue;
        }
        ASSERT_EQ(toPlayer.size(), 1u);
        EXPECT_EQ(toPlayer[0].type, MSG_TO_SEAT);
        EXPECT_EQ(toPlayer[0].chunks, (Chunks {"2", "0", "1"}));
    }

    replies = fixture.Request(1, MSG_SEAT_DATA, {"2", "1/1", BotTurnText()});

    for (int told : {1, 2}) {
        const std::vector<Sent> shots = CRoomFixture::NotificationsTo(replies, told);
        ASSERT_EQ(shots.size(), 1u) << told;
        EXPECT_EQ(shots[0].type, MSG_SEAT_DATA);
        ASSERT_EQ(shots[0].chunks.size(), 3u);
        EXPECT_EQ(shots[0].chunks[0], "2");
        EXPECT_EQ(shots[0].chunks[1], "1/1");
        GamePacket shot;
        ASSERT_EQ(ReadGamePacket(CBase64::DecodeText(shots[0].chunks[2]), shot), EGamePacketError::None);
        EXPECT_EQ(shot.Event(), EGamePacketEvent::Shot);
        EXPECT_EQ(shot.cueBallX, 150.0f);
    }
    // A damaged payload is dropped without an answer.
    EXPECT_TRUE(CRoomFixture::NotificationsTo(fixture.Request(1, MSG_SEAT_DATA, {"2", "1/1", "QUJD"}), 2).empty());

    // The last player leaves: the bot gets up and the watcher hears of both.
    replies = fixture.Request(1, MSG_TABLE_COMMAND, {"1"});
    const std::vector<Sent> told = CRoomFixture::NotificationsTo(replies, 2);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].chunks, (Chunks {"1", "1"}));
    EXPECT_EQ(told[1].chunks, (Chunks {"1", "2"}));
}

TEST(TableRoom, APlayerAtSeat2HandsTheBotAtSeat1ItsTurnAtSeat2)
{
    // Seat 1 leaves the player at seat 2, who calls the bot: it sits at seat 1. The device hands it
    // the turn at seat 2, where every device shows its opponent.
    CRoomFixture fixture;
    fixture.Request(1, MSG_CREATE_TABLE, {"8,30"});
    fixture.Request(2, MSG_JOIN_TABLE, {"table,1", "2"});
    fixture.Request(1, MSG_TABLE_COMMAND, {"1"});
    EXPECT_EQ(CRoomFixture::AnswerTo(fixture.Request(2, MSG_TABLE_COMMAND, {"3", "1"}), 2), (Chunks {"1"}));
    ASSERT_EQ(fixture.room.Tables().at(0).seats[0].session, CTableRoom::kBotSession);
    EXPECT_EQ(CRoomFixture::NotificationsTo(fixture.Request(2, MSG_TO_SEAT, {"1", "0", "1"}), 2).at(0).chunks,
              (Chunks {"1", "0", "1"}));

    const std::vector<Sent> shots = CRoomFixture::NotificationsTo(fixture.Request(2, MSG_SEAT_DATA, {"2", "1/1", BotTurnText()}), 2);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].chunks.at(0), "1");
    GamePacket shot;
    ASSERT_EQ(ReadGamePacket(CBase64::DecodeText(shots[0].chunks.at(2)), shot), EGamePacketError::None);
    EXPECT_TRUE(shot.shot);
}
