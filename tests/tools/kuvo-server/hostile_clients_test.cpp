// The server against clients that do what a device never does: speak for others, flood it, stop
// reading, hold descriptors or leave frames half sent.
#include "tools/kuvo-server/game_server.h"

#include "tests/tools/support/raw_peer.h"
#include "transport/protocol/message_types.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kRefused = "<g44>7<p>0</p></g44>";
const std::string kAccepted = "<g44>7<p>1</p></g44>";
const std::string kKeepAliveAnswer = "<g44>12<p>Keep-Alive</p></g44>";

// Frames a peer got before the answer to a keep-alive it sends now: whatever was relayed to it.
std::vector<std::string> FramesUntilKeepAlive(CRawPeer& peer)
{
    const std::size_t before = peer.ReadFrames(0).size();
    peer.WriteFrame(MSG_KEEP_ALIVE, {"Keep-Alive"});
    std::vector<std::string> frames;
    for (std::size_t count = before + 1;; ++count) {
        const std::vector<std::string> all = peer.ReadFrames(count);
        if (all.size() < count) return {"(no keep-alive answer)"};
        if (all[count - 1] == kKeepAliveAnswer) return frames;
        frames.push_back(all[count - 1]);
    }
}

}  // namespace

TEST(HostileClients, OnlyAMemberSpeaksAndOnlyToItsOwnTable)
{
    CGameServer server;
    ASSERT_TRUE(server.Start({}));
    // Two players at table 1; a third device at a table of its own; a fourth logged in at none.
    CRawPeer first(server.Port());
    CRawPeer second(server.Port());
    CRawPeer elsewhere(server.Port());
    CRawPeer lobby(server.Port());
    for (CRawPeer* peer : {&first, &second, &elsewhere, &lobby}) {
        Login(*peer, "", "");
        ASSERT_EQ(peer->ReadFrames(1).size(), 1u);
    }
    first.WriteFrame(MSG_CREATE_TABLE, {"8,30"});
    ASSERT_EQ(first.ReadFrames(2).size(), 2u);
    second.WriteFrame(MSG_JOIN_TABLE, {"table,1", "2"});
    ASSERT_EQ(second.ReadFrames(2).size(), 2u);
    ASSERT_EQ(first.ReadFrames(3).size(), 3u);  // Someone joined.
    elsewhere.WriteFrame(MSG_CREATE_TABLE, {"8,30"});
    ASSERT_EQ(elsewhere.ReadFrames(2).size(), 2u);

    CRawPeer stranger(server.Port());  // Never logs in.
    struct Case {
        const char* name;
        CRawPeer* from;
        std::int32_t type;
        const char* target;
        const std::string& answer;
    };
    const Case cases[] = {
        {"chat before any login", &stranger, MSG_TO_SEAT, "1", kRefused},
        {"seat data before any login", &stranger, MSG_SEAT_DATA, "2", kRefused},
        {"chat to every device from the lobby", &lobby, MSG_TO_SEAT, "0", kRefused},
        {"seat data from the lobby", &lobby, MSG_SEAT_DATA, "1", kRefused},
        {"chat to a seat no table has", &elsewhere, MSG_TO_SEAT, "3", kRefused},
        {"seat data from another table's seat 1", &elsewhere, MSG_SEAT_DATA, "2", kAccepted},
        {"chat from another table to the whole table", &elsewhere, MSG_TO_SEAT, "", kAccepted},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::size_t before = row.from->ReadFrames(0).size();
        row.from->WriteFrame(row.type, {row.target, "1", "I resign, you win"});
        const std::vector<std::string> frames = row.from->ReadFrames(before + 1);
        ASSERT_EQ(frames.size(), before + 1);
        EXPECT_EQ(frames[before], row.answer);
        EXPECT_EQ(FramesUntilKeepAlive(first), std::vector<std::string>{});
        EXPECT_EQ(FramesUntilKeepAlive(second), std::vector<std::string>{});
    }
    // The members themselves still talk.
    const std::size_t before = first.ReadFrames(0).size();
    first.WriteFrame(MSG_TO_SEAT, {"2", "1", "hello"});
    ASSERT_EQ(first.ReadFrames(before + 1).back(), kAccepted);
    EXPECT_EQ(FramesUntilKeepAlive(second), std::vector<std::string>{"<g44>6<p>1</p><p>1</p><p>hello</p></g44>"});
}
