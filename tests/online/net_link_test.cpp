/*
 * Drives the game's link with a recording client in place of a real connection, so the tests can
 * check both directions without a server. Outgoing calls are compared with the type, priority and
 * chunks the client recorded. Incoming packages enter through the static handler, wait in the
 * link's queue and reach the listener when the test window pumps its messages or the test
 * dispatches by hand. Holding, releasing and closing change that second path, so the order of
 * those calls matters in the queue tests.
 */
#include "game/net/game_link.h"

#include "engine/game_packet.h"
#include "framework/app/framework_messages.h"
#include "framework/render/surface.h"
#include "platform/headless/harness.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "tests/online/support/link_fixture.h"
#include "transport/model/net_error.h"
#include "transport/model/net_information.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

namespace {

using Chunks = std::vector<std::string>;

// The caller owns the returned package and has to delete it; the tests put it in a unique_ptr.
NetPackage* MessagePackage(std::int32_t type, const char* text)
{
    auto* message = new NetMessage(type, 2);
    message->GetChunks().AddText(text);
    return new NetPackage(NetPackage::kMessage, message);
}

}  // namespace

TEST(GameLink, EachOperationBuildsItsMessage)
{
    CLinkWindow window;
    // Handed to the link and never deleted here; the test keeps the pointer to read what was
    // recorded.
    auto* client = new CRecordingClient;
    CGameLink link(client, nullptr);

    NetChunkList query;
    query.AddText("9,30");
    // The lambdas capture the link and query by reference, so nothing is sent while the table is
    // built, only when the loop calls send.
    struct Case { const char* name; std::function<unsigned()> send; std::int32_t type; std::int32_t priority; Chunks chunks; };
    // In the table commands the first chunk selects the command: "3", "2" asks for a bot at seat
    // 2. In the seat messages the first chunk is the addressed seat and the second the kind of
    // content, so "1", "2", "7" gives seat 1 avatar index 7.
    const Case cases[] = {
        {"table list", [&] { return link.SendTableList(query); }, MSG_TABLE_LIST, 2, {"9,30"}},
        {"create", [&] { return link.SendCreateTable(query); }, MSG_CREATE_TABLE, 2, {"9,30"}},
        {"join", [&] { return link.SendJoinTable("table,4", query); }, MSG_JOIN_TABLE, 2, {"table,4", "9,30"}},
        {"play now", [&] { return link.SendPlayNow(); }, MSG_PLAY_NOW, 2, {"1"}},
        {"seat request", [&] { return link.RequestSeat(2); }, MSG_TABLE_COMMAND, 2, {"2", "2"}},
        {"leave", [&] { return link.LeaveTable(); }, MSG_TABLE_COMMAND, 2, {"1"}},
        {"bot", [&] { return link.RequestBot(2); }, MSG_TABLE_COMMAND, 2, {"3", "2"}},
        {"result", [&] { return link.SendGameResult(1); }, MSG_TABLE_COMMAND, 2, {"4", "1"}},
        {"ready", [&] { return link.SendGameNumber(2, 1); }, MSG_TO_SEAT, 2, {"2", "0", "1"}},
        {"game text", [&] { return link.SendGameText(1, "x", 1); }, MSG_TO_SEAT, 1, {"1", "0", "x"}},
        {"chat to every seat", [&] { return link.SendChat(0, "hi there"); }, MSG_TO_SEAT, 2, {"", "1", "hi there"}},
        {"avatar index", [&] { return link.SendAvatarIndex(1, 7); }, MSG_TO_SEAT, 1, {"1", "2", "7"}},
        {"avatar request", [&] { return link.RequestAvatar(2); }, MSG_TO_SEAT, 1, {"2", "18"}},
        {"state request", [&] { return link.RequestTableState(-3); }, MSG_TO_SEAT, 2, {"-3", "19"}},
        {"picture list", [&] { return link.RequestPictureList(); }, MSG_PICTURE, 2, {"1", std::string(20, 'a'), std::string(21, 'z')}},
        {"picture", [&] { return link.RequestPicture("ann"); }, MSG_PICTURE, 2, {"3", "ann"}},
        {"update chunk", [&] { return link.RequestUpdateChunk("f17", 1); }, MSG_UPDATE, 2, {"1", "f17", "1"}},
        {"built-in avatar 11", [&] { return link.SendAvatar(0, 11, nullptr); }, MSG_TO_SEAT, 1, {"", "2", "11"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // All rows share one client, so the record is emptied to make the count of one below
        // belong to this row.
        client->sent.clear();
        EXPECT_EQ(row.send(), 1u);
        ASSERT_EQ(client->sent.size(), 1u);
        EXPECT_EQ(client->sent[0].type, row.type);
        EXPECT_EQ(client->sent[0].priority, row.priority);
        EXPECT_EQ(client->sent[0].chunks, row.chunks);
        // Every text chunk carries its terminating zero.
        for (const std::uint32_t length : client->sent[0].lengths)
            EXPECT_GE(length, 1u);
    }
    // Reads what the last row left behind, so a row added at the end must also address seat 0 or
    // this check fails.
    EXPECT_EQ(client->sent[0].lengths[0], 1u);  // Seat 0: an empty text, only the zero.
}

TEST(GameLink, AUserPictureTravelsAsOnePicturePacketAheadOfTheQueue)
{
    CLinkWindow window;
    auto* client = new CRecordingClient;
    CGameLink link(client, nullptr);

    // 68 x 50 pixels of three bytes make 10200 bytes.
    std::vector<BYTE> pixels(68 * 50 * 3);
    // The pattern repeats after 256 bytes, not after a row of 204, so shifted rows or swapped
    // colour bytes show up in the comparison.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<BYTE>(i * 7);
    CSurface picture(pixels.data(), 0, 68, 50, 3, 1);
    EXPECT_EQ(link.SendAvatar(2, 12, &picture), 1u);
    EXPECT_EQ(link.SendAvatar(2, 13, nullptr), 0u);  // No picture: nothing is sent.
    ASSERT_EQ(client->sent.size(), 1u);
    const CRecordingClient::Sent& sent = client->sent[0];
    EXPECT_EQ(sent.type, MSG_SEAT_DATA);
    EXPECT_EQ(sent.priority, 1);
    EXPECT_EQ(sent.chunks[0], "2");
    // 64 bytes of header and 10200 of pixels.
    ASSERT_EQ(sent.payload.size(), 10264u);

    AvatarPicture read;
    ASSERT_TRUE(ReadAvatarPicturePacket(sent.payload, &read));
    EXPECT_EQ(read.width, 68);
    EXPECT_EQ(read.height, 50);
    EXPECT_TRUE(std::equal(read.pixels.begin(), read.pixels.end(), pixels.begin(), pixels.end()));
    EXPECT_TRUE(IsAvatarPicturePayload(sent.payload));
    // As the transport hands it back: with two zeros that make whole groups of three bytes.
    std::vector<std::uint8_t> padded = sent.payload;
    // 10264 + 2 = 10266 = 3 x 3422. The reader has to accept the surplus bytes and keep them out
    // of the pixels.
    padded.resize(padded.size() + 2);
    ASSERT_TRUE(ReadAvatarPicturePacket(padded, &read));
    EXPECT_TRUE(std::equal(read.pixels.begin(), read.pixels.end(), pixels.begin(), pixels.end()));

    // Damaged headers are refused: wrong mark, a count that does not match, sizes out of bounds.
    struct Case { const char* name; std::size_t offset; std::uint32_t value; };
    // The count is one below the real 10200. A width of 69 would need 69 x 50 x 3 = 10350 bytes,
    // more than the packet carries.
    const Case damaged[] = {{"mark", 0, 0x4D43}, {"count", 32, 10199}, {"width", 8, 0}, {"huge height", 16, 100000},
                            {"too wide for the pixels", 8, 69}};
    for (const Case& row : damaged) {
        // A fresh copy for each row, so exactly one field is damaged at a time.
        std::vector<std::uint8_t> bytes = sent.payload;
        // Writes the value low byte first: 10199 is 0x27D7 and becomes D7 27 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[row.offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(row.value >> (8 * i));
        EXPECT_FALSE(ReadAvatarPicturePacket(bytes, &read)) << row.name;
    }
    // One byte short of the 64-byte header.
    EXPECT_FALSE(ReadAvatarPicturePacket(std::span(sent.payload).first(63), &read));
}

TEST(NetLink, HeldPackagesWaitAndAreDeliveredInArrivalOrder)
{
    CLinkWindow window;
    CRecordingListener listener;
    CGameLink link(new CRecordingClient, &listener);
    link.SetWindow(window.Handle());

    link.HoldPackages();
    for (const char* text : {"a", "b", "c"}) {
        // The package dies at the end of each pass, before anything is dispatched, so the link
        // cannot rely on the caller's object staying alive.
        std::unique_ptr<NetPackage> package(MessagePackage(MSG_TABLE_LIST, text));
        CKtNetLink::OnNetHandler(package.get());  // The client keeps its own package.
    }
    EXPECT_EQ(window.PumpAndCount(), 0);
    EXPECT_TRUE(listener.seen.empty());

    link.ReleasePackages();
    // Releasing gives the window one message for each package that waited.
    EXPECT_EQ(window.PumpAndCount(), 3);
    EXPECT_EQ(listener.seen, (Chunks {"message a", "message b", "message c"}));
    EXPECT_EQ(link.DispatchPackage(), 0);  // An empty queue does nothing.
}

TEST(NetLink, DispatchByKindAndClosing)
{
    CLinkWindow window;
    CRecordingListener listener;
    auto* client = new CRecordingClient;
    CGameLink link(client, &listener);
    link.SetWindow(window.Handle());

    // Both the error and the information point to this one stack object, so neither may delete it.
    NetMessage request(MSG_TABLE_COMMAND, 2);
    request.GetChunks().AddText("3");
    auto* error = new NetError;
    error->SetCode(7);
    error->SetMessage(&request);
    auto* information = new NetInformation;
    information->SetCode(1);
    information->SetMessage(&request);
    for (NetPackage* package : {new NetPackage(NetPackage::kError, error), new NetPackage(NetPackage::kInformation, information),
                                new NetPackage(5, new NetMessage(MSG_TABLE_LIST, 2))}) {
        CKtNetLink::OnNetHandler(package);
        delete package;
    }
    // The unknown kind still costs a window message: three are counted, but the listener sees two
    // entries.
    EXPECT_EQ(window.PumpAndCount(), 3);
    EXPECT_EQ(listener.seen, (Chunks {"error 7", "reply 1"}));  // The unknown kind reaches nobody.

    // Without flushing, queued packages still reach the listener; with flushing they are dropped.
    listener.seen.clear();
    // Held, so the package stays queued without a window message and the test can dispatch it by
    // hand after closing.
    link.HoldPackages();
    std::unique_ptr<NetPackage> kept(MessagePackage(MSG_TABLE_LIST, "kept"));
    CKtNetLink::OnNetHandler(kept.get());
    link.Close(false);
    EXPECT_EQ(link.DispatchPackage(), 1);
    EXPECT_EQ(listener.seen, (Chunks {"message kept"}));
    // Ends the hold, so the next package takes the normal path and the flushing close has to
    // cancel its delivery too.
    link.ReleasePackages();
    CKtNetLink::OnNetHandler(kept.get());
    link.Close(true);
    EXPECT_EQ(window.PumpAndCount(), 0);
    EXPECT_EQ(link.QueuedCount(), 0u);
    // The flush flag is passed on to the client at each close.
    EXPECT_EQ(client->closes, (std::vector<bool> {false, true}));
}

TEST(NetLink, SeatDataPayloadDropsTheJoinersTrailingZero)
{
    GamePacket packet;
    packet.shot = true;
    packet.cueBallX = 150.0f;
    packet.cueBallY = 90.0f;
    std::vector<std::uint8_t> bytes = GamePacketBytes(packet);
    // Imitates the extra zero a received seat packet ends with; the game data must come out
    // without it.
    bytes.push_back(0);
    NetMessage message(MSG_SEAT_DATA, 2);
    message.GetChunks().AddText("1");
    // Two text chunks stand before the data, so the payload has to be taken from the third.
    message.GetChunks().AddText("1/1");
    message.GetChunks().Add(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    GamePacket read;
    EXPECT_EQ(ReadGamePacket(SeatDataPayload(message), read), EGamePacketError::None);
    // A message with no chunks gives an empty payload.
    NetMessage empty(MSG_SEAT_DATA, 2);
    EXPECT_TRUE(SeatDataPayload(empty).empty());
}
