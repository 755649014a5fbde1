// Two devices meet at a table of the loopback server: one through the game's link, the other
// through a bare client; then the first plays against the server's bot.
#include "engine/game_packet.h"
#include "game/net/game_link.h"
#include "tests/online/support/link_fixture.h"
#include "tests/transport/support/client_harness.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

namespace {

using Chunks = std::vector<std::string>;

std::unique_ptr<NetMessage> Request(std::int32_t type, std::initializer_list<std::string> chunks)
{
    auto message = std::make_unique<NetMessage>(type, 2);
    for (const std::string& chunk : chunks)
        message->GetChunks().AddText(chunk.c_str());
    return message;
}

// The last message of a type the bare client received, as chunk texts.
std::optional<CPackageLog::Entry> LastOf(const CPackageLog& log, std::int32_t type)
{
    std::optional<CPackageLog::Entry> found;
    for (const CPackageLog::Entry& entry : log.Entries())
        if (entry.kind == NetPackage::kMessage && entry.code == type) found = entry;
    return found;
}

GamePacket BotTurn()
{
    GamePacket packet;
    packet.botTurn = true;
    for (int i = 0; i < kGamePacketBalls; ++i) {
        packet.balls[static_cast<std::size_t>(i)] = {static_cast<float>(255 - 12 * i), 185.0f};
        packet.onTable[static_cast<std::size_t>(i)] = false;
    }
    packet.balls[0] = {150.0f, 90.0f};
    packet.onTable[0] = true;
    packet.balls[3] = {30.0f, 29.0f};
    packet.onTable[3] = true;
    packet.senderTarget = 1;
    packet.otherTarget = 0;
    return packet;
}

}  // namespace

TEST(OnlinePlay, TwoDevicesMeetAtATableThenOnePlaysTheBot)
{
    CClientHarness harness;
    CLinkWindow window;
    CRecordingListener listener;
    auto* client = new CNetClient;
    client->SetSettings(harness.settings);
    CGameLink link(client, &listener);
    link.SetWindow(window.Handle());
    EXPECT_FALSE(link.Open(harness.params));
    ASSERT_TRUE(link.Login("", "", nullptr, 8, "1", "PPC"));
    ASSERT_TRUE(window.PumpUntil([&] { return listener.CountOf(MSG_LOGIN) == 1; }));

    CPackageLog otherLog;
    std::unique_ptr<CNetClient> other = harness.MakeClient(otherLog);
    ASSERT_TRUE(LogInAsGuest(*other, otherLog, harness.params));

    // The first device creates an 8-ball table with a 60-second timer.
    NetChunkList settings;
    AddTextChunk(settings, "8,60");
    ASSERT_NE(link.SendCreateTable(settings), 0u);
    ASSERT_TRUE(window.PumpUntil([&] { return listener.CountOf(MSG_CREATE_TABLE) == 1; }));
    EXPECT_EQ(listener.Last(MSG_CREATE_TABLE)->chunks, (Chunks {"1", "table,1"}));

    // The other lists the 8-ball tables and joins seat 2.
    other->Send(Request(MSG_TABLE_LIST, {"8,"}).get());
    ASSERT_TRUE(otherLog.WaitForCount(NetPackage::kMessage, MSG_TABLE_LIST, 1));
    const std::optional<CPackageLog::Entry> list = LastOf(otherLog, MSG_TABLE_LIST);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->chunks.size(), 4u);
    EXPECT_EQ(list->chunks[0], "table,1");
    EXPECT_EQ(list->chunks[1], "8,60");
    EXPECT_EQ(list->chunks[2], "1,Guest1");
    EXPECT_EQ(list->chunks[3], "2");

    other->Send(Request(MSG_JOIN_TABLE, {"table,1", "2"}).get());
    ASSERT_TRUE(otherLog.WaitForCount(NetPackage::kMessage, MSG_JOIN_TABLE, 1));
    const std::optional<CPackageLog::Entry> joined = LastOf(otherLog, MSG_JOIN_TABLE);
    ASSERT_EQ(joined->chunks.size(), 6u);
    EXPECT_EQ(joined->chunks[0], "1");
    EXPECT_EQ(joined->chunks[3], "2");
    EXPECT_EQ(joined->chunks[5], "8,60");
    ASSERT_TRUE(window.PumpUntil([&] { return listener.CountOf(MSG_JOIN_TABLE) == 1; }));
    EXPECT_EQ(listener.Last(MSG_JOIN_TABLE)->chunks.at(0), "3");
    EXPECT_EQ(listener.Last(MSG_JOIN_TABLE)->chunks.at(1), "2");

    // A game packet and a chat line cross the table, each with the sender's seat.
    GamePacket aim;
    aim.aim = true;
    aim.aimAngleRad = 1.25f;
    ASSERT_NE(link.SendGamePacket(2, aim), 0u);
    ASSERT_TRUE(otherLog.WaitForCount(NetPackage::kMessage, MSG_SEAT_DATA, 1));
    const std::optional<CPackageLog::Entry> data = LastOf(otherLog, MSG_SEAT_DATA);
    EXPECT_EQ(data->chunks.at(0), "1");
    std::vector<std::uint8_t> bytes(data->lastChunkBytes.begin(), data->lastChunkBytes.end());
    ASSERT_FALSE(bytes.empty());
    bytes.pop_back();
    GamePacket received;
    ASSERT_EQ(ReadGamePacket(bytes, received), EGamePacketError::None);
    EXPECT_EQ(received.Event(), EGamePacketEvent::Aim);
    EXPECT_EQ(received.aimAngleRad, 1.25f);

    other->Send(Request(MSG_TO_SEAT, {"1", "1", "good luck"}).get());
    ASSERT_TRUE(window.PumpUntil([&] { return listener.CountOf(MSG_TO_SEAT) == 1; }));
    EXPECT_EQ(listener.Last(MSG_TO_SEAT)->chunks, (Chunks {"2", "1", "good luck"}));

    // With both seats taken the bot is refused; when the other leaves it sits down.
    ASSERT_NE(link.RequestBot(2), 0u);
    ASSERT_TRUE(window.PumpUntil([&] { return !listener.seen.empty() && listener.seen.back() == "error 7"; }));
    other->Send(Request(MSG_TABLE_COMMAND, {"1"}).get());
    ASSERT_TRUE(window.PumpUntil([&] { return listener.CountOf(MSG_TABLE_COMMAND) == 1; }));
    EXPECT_EQ(listener.Last(MSG_TABLE_COMMAND)->chunks, (Chunks {"1", "2"}));

    ASSERT_NE(link.RequestBot(2), 0u);
    ASSERT_TRUE(window.PumpUntil([&] { return listener.CountOf(MSG_JOIN_TABLE) == 2; }));
    EXPECT_EQ(listener.Last(MSG_JOIN_TABLE)->chunks, (Chunks {"3", "2", "BOT_1"}));

    // Ready to play, as a device says when the bot sits down; then the turn goes to the bot.
    ASSERT_NE(link.SendGameNumber(2, 1), 0u);
    ASSERT_NE(link.SendGamePacket(2, BotTurn()), 0u);
    ASSERT_TRUE(window.PumpUntil([&] { return listener.CountOf(MSG_SEAT_DATA) == 1; }));
    const CRecordingListener::Message* shot = listener.Last(MSG_SEAT_DATA);
    EXPECT_EQ(shot->chunks.at(0), "2");
    GamePacket botShot;
    ASSERT_EQ(ReadGamePacket(shot->payload, botShot), EGamePacketError::None);
    EXPECT_EQ(botShot.Event(), EGamePacketEvent::Shot);
    EXPECT_EQ(botShot.cueBallX, 150.0f);

    link.Close(false);
    other->Close(false);
}
